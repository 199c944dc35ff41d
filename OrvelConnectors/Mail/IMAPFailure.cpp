/*
 * Builds the failures the mail connection throws and the sentence that goes with each. The named
 * factories pick the case and hand its texts to the private constructor, which gives the finished
 * sentence to the base class and keeps the parts for the accessors; summary builds the same
 * sentence again from those parts.
 */
#include "OrvelConnectors/Mail/IMAPFailure.h"

namespace orvel {
namespace {

// `first` is a detail, a command or a field name depending on the case; `second` is used for
// rejected alone.
std::string summaryOf(IMAPFailure::Case c, const std::string& first, const std::string& second) {
    switch (c) {
        case IMAPFailure::Case::connectionFailed: return "Orvel could not reach the mail server. (" + first + ")";
        case IMAPFailure::Case::rejected: return "The mail server refused " + first + ". (" + second + ")";
        case IMAPFailure::Case::timedOut: return "The mail server stopped responding to " + first + ".";
        case IMAPFailure::Case::malformed: return "Orvel could not read the mail server's reply. (" + first + ")";
        case IMAPFailure::Case::unsendableCredential:
            return "That " + first +
                   " has a line break or control character in it, which IMAP cannot carry — so this was never "
                   "sent. Pasting an app-specific password usually brings a newline with it: retype it, or paste "
                   "it and delete the last character.";
    }
    // Reached only if c holds a value outside the enumeration, since every listed case returns
    // above.
    return {};
}

}  // namespace

// The base class is initialised before the members, so summaryOf reads both strings before they
// are moved from.
IMAPFailure::IMAPFailure(Case c, std::string first, std::string second)
    : OwnerFacingError(summaryOf(c, first, second)), case_(c), first_(std::move(first)), second_(std::move(second)) {}

IMAPFailure IMAPFailure::connectionFailed(std::string detail) {
    return IMAPFailure(Case::connectionFailed, std::move(detail), {});
}
IMAPFailure IMAPFailure::rejected(std::string command, std::string response) {
    return IMAPFailure(Case::rejected, std::move(command), std::move(response));
}
IMAPFailure IMAPFailure::timedOut(std::string command) { return IMAPFailure(Case::timedOut, std::move(command), {}); }
IMAPFailure IMAPFailure::malformed(std::string detail) { return IMAPFailure(Case::malformed, std::move(detail), {}); }
IMAPFailure IMAPFailure::unsendableCredential(std::string field) {
    return IMAPFailure(Case::unsendableCredential, std::move(field), {});
}

std::string IMAPFailure::summary() const { return summaryOf(case_, first_, second_); }

}  // namespace orvel
