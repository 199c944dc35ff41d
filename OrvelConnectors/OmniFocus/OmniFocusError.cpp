/*
 * Turns each reason an OmniFocus read can fail into a sentence for the owner and a suggested next
 * step. The named factories are the way in: each pairs a case with its detail, and the private
 * constructor builds the summary from both. The summary wording depends on the case and its text,
 * while the recovery advice depends on the case alone.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusError.h"

namespace orvel {
namespace {

std::string summaryOf(OmniFocusError::Case c, const std::string& text) {
    using Case = OmniFocusError::Case;
    switch (c) {
        case Case::unreachable: return "Orvel can no longer open the OmniFocus database: " + text;
        case Case::notAnOmniFocusPackage: return text + " does not look like an OmniFocus database.";
        case Case::unreadable: return "Orvel could not read the OmniFocus database: " + text;
        case Case::notChosen: return "Orvel has not been shown an OmniFocus database.";
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so a
    // compiler can warn when a new case lacks a sentence.
    return {};
}

}  // namespace

// The base class is initialised before the members, so the summary is built while `text` is still
// whole; only then is it moved into `text_`.
OmniFocusError::OmniFocusError(Case c, std::string text)
    : OwnerFacingError(summaryOf(c, text)), case_(c), text_(std::move(text)) {}

OmniFocusError OmniFocusError::unreachable(std::string detail) {
    return OmniFocusError(Case::unreachable, std::move(detail));
}
OmniFocusError OmniFocusError::notAnOmniFocusPackage(std::string name) {
    return OmniFocusError(Case::notAnOmniFocusPackage, std::move(name));
}
OmniFocusError OmniFocusError::unreadable(std::string detail) {
    return OmniFocusError(Case::unreadable, std::move(detail));
}
OmniFocusError OmniFocusError::notChosen() { return OmniFocusError(Case::notChosen, {}); }

std::string OmniFocusError::summary() const { return summaryOf(case_, text_); }

std::optional<std::string> OmniFocusError::recoveryAction() const {
    switch (case_) {
        case Case::unreachable: return "The file may have moved. Choose it again in Settings › OmniFocus.";
        case Case::notAnOmniFocusPackage: return "Choose the OmniFocus.ofocus folder itself, not a file inside it.";
        case Case::unreadable:
            return "If OmniFocus is mid-sync, try again in a moment. If it persists, re-export the database.";
        case Case::notChosen: return "Choose your OmniFocus database in Settings › OmniFocus.";
    }
    return std::nullopt;
}

}  // namespace orvel
