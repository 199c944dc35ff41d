/*
 * Builds the journal entry that a settings change leaves, and the wording that goes with it. The
 * functions work on their arguments alone, apart from the fresh id in settingsEvent; the time of
 * the entry comes from the caller. The sensitivity wording rests on the order of the levels, with
 * restricted as the highest.
 */
#include "OrvelUI/Setup/SettingsJournal.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

OrvelEvent settingsEvent(OrvelEventKind kind, std::string summary, Instant now, std::string action,
                         std::optional<std::string> tool, std::optional<std::string> destination,
                         std::optional<std::string> result, std::optional<Office> office, OrvelActor actor) {
    return OrvelEvent{.id = OrvelEventID(newUUIDString()),
                      .kind = kind,
                      .summary = std::move(summary),
                      .occurredAt = now,
                      .actor = std::move(actor),
                      .office = std::move(office),
                      .subject = std::nullopt,
                      .audit = AuditDetails{.action = std::move(action),
                                            .toolOrModel = std::move(tool),
                                            .destination = std::move(destination),
                                            .result = std::move(result)},
                      .failure = std::nullopt};
}

std::string sensitivityLabel(Sensitivity sensitivity) {
    switch (sensitivity) {
        case Sensitivity::general: return "General";
        case Sensitivity::internal: return "Internal";
        case Sensitivity::confidential: return "Confidential";
        case Sensitivity::restricted: return "Restricted";
    }
    // Reached only by a value outside the four levels, which then gets the strictest label.
    return "Restricted";
}

std::string residencyLabel(Sensitivity sensitivity) {
    return sensitivity < Sensitivity::restricted ? "Cloud-eligible" : "On device";
}

std::string classificationEnding(Sensitivity before, Sensitivity after, const std::string& subject) {
    // Confidential to internal gives the cloud ending, internal to restricted the device one, and
    // general to confidential none. Restricted that stays restricted also gets the device ending.
    if (after < before) return ". " + subject + " may now be sent to a permitted cloud model.";
    if (after == Sensitivity::restricted) return ". " + subject + " stay on this device.";
    return "";
}

namespace {
std::string trimmed(const std::string& text, const char* set) {
    // Text made only of characters in the set has no first match and gives an empty string. For "
    // a b\t" with blanks, first is 1 and last is 3, so three characters are kept.
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}
}  // namespace

std::string trimmedWhitespace(const std::string& text) { return text::trimmed(text); }
std::string trimmedBlanks(const std::string& text) { return trimmed(text, " \t"); }

}  // namespace orvel
