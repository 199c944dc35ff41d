/*
 * Builds the two kinds of notification, words them for the owner, and turns them into a journal
 * event or JSON. The factories briefReady and interruption set the id, subject, permission and
 * time; title, body, level and journalEntry then derive their results from those fields. They
 * branch on which payload the subject holds: the variant has two alternatives, so a null
 * briefReadyPayload means an interruption. A third kind of subject would need a branch in each of
 * these methods and in the codec.
 */
#include "OrvelCore/Interruptions/OrvelNotification.h"

#include <cmath>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // The separator depends on out having text already, so the first name gets no comma before it.
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace

std::optional<OrvelNotification> OrvelNotification::briefReady(const DailyBrief& brief,
                                                               const DeliveryPermission& permission, Instant at,
                                                               const Calendar& calendar) {
    // A brief without highlights is handled as one with default highlights, so the code below
    // needs no separate case.
    auto highlights = brief.highlights.value_or(BriefHighlights{});
    std::vector<std::string> blind;
    for (const auto& source : brief.unhealthySources()) blind.push_back(source.sourceName);
    // Quiet highlights alone do not suppress the announcement: if a source could not be read, the
    // owner is still told which one.
    if (highlights.isQuiet() && blind.empty()) return std::nullopt;

    auto dayStart = calendar.startOfDay(at);
    // Rounds down to whole seconds, also before 1970, where -0.5 becomes -1. The id depends only
    // on the start of the day, so calls at different times of one calendar day yield the same id.
    auto seconds = static_cast<long long>(std::floor(dayStart.secondsSinceEpoch()));
    return OrvelNotification{
        .id = "brief." + std::to_string(seconds),
        .subject = Subject::briefReady(std::move(highlights), std::move(blind)),
        .permission = permission,
        .raisedAt = at,
    };
}

OrvelNotification OrvelNotification::interruption(const BriefItem& item, const DeliveryPermission& permission,
                                                  Instant at) {
    // The id comes from the item alone, so raising the same item again gives the same id even when
    // its effective level has changed. The level is copied into the subject and does not follow
    // later changes to the item.
    return OrvelNotification{
        .id = "item." + item.id.rawValue,
        .subject = Subject::interruption(item.effectiveLevel()),
        .permission = permission,
        .reference = OrvelReference(OrvelReference::Kind::briefItem, item.id.rawValue),
        .raisedAt = at,
    };
}

InterruptionLevel OrvelNotification::level() const {
    if (const auto* interruption = subject.interruptionPayload()) return interruption->level;
    return InterruptionLevel::important;
}

std::string OrvelNotification::title() const {
    if (subject.briefReadyPayload()) return "Your brief is ready";
    return "Something " + text::lowercased(displayName(level())) + " is on your brief";
}

std::string OrvelNotification::body() const {
    const auto* ready = subject.briefReadyPayload();
    // Interruptions get a fixed text, so nothing from the item can reach the body.
    if (!ready) return "Not saying what, here \u2014 a lock screen is not private. It is at the top of your brief.";

    const auto& h = ready->highlights;
    std::vector<std::string> phrases;
    // Each count of zero adds no phrase, so the sentence names only what there is.
    if (h.meetingsLeft >= 1)
        phrases.push_back(std::to_string(h.meetingsLeft) + " meeting" + (h.meetingsLeft == 1 ? "" : "s"));
    if (h.peopleWaiting > 0) phrases.push_back(std::to_string(h.peopleWaiting) + " waiting on you");
    if (h.dueToday > 0) phrases.push_back(std::to_string(h.dueToday) + " due today");
    if (h.focusMinutes > 0) phrases.push_back(h.focusDescription() + " of focus");

    // Two meetings and an unreadable source called Mail give "2 meetings. Orvel could not see
    // Mail." Without phrases the text stays empty, which also drops the joining space below.
    std::string text = phrases.empty() ? std::string() : joined(phrases) + ".";
    if (!ready->blindTo.empty()) {
        if (!text.empty()) text += " ";
        text += "Orvel could not see " + joined(ready->blindTo) + ".";
    }
    return text;
}

OrvelEvent OrvelNotification::journalEntry() const {
    std::string delivery;
    if (const auto* ready = subject.briefReadyPayload()) {
        const auto& h = ready->highlights;
        // Unlike the body, the journal text states all three counts even at zero, and it leaves
        // out focus time.
        delivery = "Orvel announced today's brief: " + std::to_string(h.meetingsLeft) + " meeting(s), " +
                   std::to_string(h.peopleWaiting) + " waiting on you, " + std::to_string(h.dueToday) + " due today";
        if (!ready->blindTo.empty()) delivery += "; could not see " + joined(ready->blindTo);
        delivery += ".";
    } else {
        delivery = "Orvel interrupted you about one " + text::lowercased(displayName(level())) +
                   " item on today's brief.";
    }

    AuditDetails audit;
    audit.action = "notification.deliver";
    audit.toolOrModel = "User notifications";
    audit.destination = "Notification Centre";
    // Records the raw level value, which for a brief announcement is "important", as level()
    // returns.
    audit.result = std::string(rawValue(level()));

    OrvelEvent event;
    event.kind = OrvelEventKind::system;
    // Both branches above end their text with a full stop, so the permission's sentence can follow
    // after a space.
    event.summary = delivery + " " + permission.sentence();
    event.occurredAt = raisedAt;
    event.actor = OrvelActor::system();
    // Stays empty for a brief announcement, because briefReady sets no reference; an interruption
    // points to its item.
    event.subject = reference;
    event.audit = std::move(audit);
    return event;
}

Json Codec<OrvelNotification::Subject>::encode(const OrvelNotification::Subject& value) {
    if (const auto* ready = value.briefReadyPayload())
        return taggedCase("briefReady",
                          Json{{"_0", orvel::encode(ready->highlights)}, {"blindTo", orvel::encode(ready->blindTo)}});
    // The pointer is not null here, because a subject that is not briefReady holds the
    // interruption payload.
    return taggedCase("interruption", Json{{"_0", orvel::encode(value.interruptionPayload()->level)}});
}

OrvelNotification::Subject Codec<OrvelNotification::Subject>::decode(const Decoder& decoder) {
    using Subject = OrvelNotification::Subject;
    auto tagged = decodeTagged(decoder, {"briefReady", "interruption"});
    // The case name must be checked before the payload is read, because "_0" holds highlights in
    // one case and a level in the other.
    if (tagged.key == "briefReady")
        return Subject::briefReady(tagged.payload.required<BriefHighlights>("_0"),
                                   tagged.payload.required<std::vector<std::string>>("blindTo"));
    // Any key other than briefReady ends up here, so a name added to the list above needs its own
    // branch before this line.
    return Subject::interruption(tagged.payload.required<InterruptionLevel>("_0"));
}

Json Codec<OrvelNotification>::encode(const OrvelNotification& value) {
    Json out = Json::object();
    out["id"] = value.id;
    out["subject"] = orvel::encode(value.subject);
    out["permission"] = orvel::encode(value.permission);
    putOptional(out, "reference", value.reference);
    out["raisedAt"] = orvel::encode(value.raisedAt);
    return out;
}

// Only the reference may be absent, which is how a brief announcement is written; the other four
// keys are required.
OrvelNotification Codec<OrvelNotification>::decode(const Decoder& decoder) {
    return OrvelNotification{
        .id = decoder.required<std::string>("id"),
        .subject = decoder.required<OrvelNotification::Subject>("subject"),
        .permission = decoder.required<DeliveryPermission>("permission"),
        .reference = decoder.optional<OrvelReference>("reference"),
        .raisedAt = decoder.required<Instant>("raisedAt"),
    };
}

}  // namespace orvel
