/*
 * Puts the result of a noticing run into words for the screen. The outcome holds one variant
 * alternative per ending, and its accessors return the reason, count or failure only where that
 * ending carries one. Both text methods switch on the ending first and then dereference what it
 * guarantees, so a new ending needs a branch in each of them and in the matching accessors.
 */
#include "OrvelCore/Attention/Noticing.h"

namespace orvel {

namespace {

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// The pointer refers into the outcome itself, so it is valid only while that outcome lives and is
// not assigned to.
const std::string* Noticing::Outcome::reason() const {
    if (auto c = std::get_if<CannotLook>(&value_)) return &c->reason;
    return nullptr;
}

int Noticing::Outcome::dropped() const {
    if (auto n = std::get_if<NothingToSuggest>(&value_)) return n->dropped;
    if (auto s = std::get_if<Suggested>(&value_)) return s->dropped;
    return 0;
}

const OrvelFailure* Noticing::Outcome::failure() const {
    if (auto r = std::get_if<Refused>(&value_)) return &r->failure;
    if (auto f = std::get_if<Failed>(&value_)) return &f->failure;
    return nullptr;
}

const OrvelFailure* Noticing::refusal() const {
    // Narrower than the plain failure accessor: a run that broke off also carries a failure but
    // gives null here.
    return outcome.kind() == Outcome::Case::refused ? outcome.failure() : nullptr;
}

std::string Noticing::sentence() const {
    using C = Outcome::Case;
    const auto n = outcome.dropped();
    // The kind is the variant's index cast to the enum, so both must list the endings in the same
    // order. The dereferences below rely on that match.
    switch (outcome.kind()) {
        case C::notLookedYet:
            return "Orvel has not looked yet. Reading the day costs a model call, so it waits to be asked.";
        case C::cannotLook: return "Orvel cannot look yet. " + *outcome.reason();
        case C::nothingToRead:
            return "Nothing to read. No watched conversation, meeting or open task had anything in it.";
        case C::nothingToSuggest:
            // Zero discarded means no suggestion was thrown out; otherwise the text says how many
            // were, as in "1 suggestion was" or "3 suggestions were".
            if (n == 0)
                return "Orvel read " + plural(signals.size(), "signal") +
                       " and has nothing to suggest. It will not invent one to fill the screen.";
            return "Orvel read " + plural(signals.size(), "signal") + " and has nothing it can stand behind: " +
                   std::to_string(n) + " suggestion" + (n == 1 ? " was" : "s were") +
                   " discarded for naming something Orvel does not hold.";
        case C::suggested: {
            auto out = plural(suggestions.size(), "suggestion") + ", each tied to what it came from. ";
            if (n > 0)
                out += std::to_string(n) + " more " + (n == 1 ? "was" : "were") +
                       " discarded for naming something Orvel does not hold. ";
            return out + "Nothing has been done.";
        }
        case C::refused:
        case C::failed: return outcome.failure()->summary;
    }
    return {};
}

std::string Noticing::nothingRead() const {
    using C = Outcome::Case;
    switch (outcome.kind()) {
        case C::notLookedYet: return "Nothing yet \u2014 Orvel has not looked. It reads the day when you ask it to.";
        case C::cannotLook:
            return "Orvel has not been able to look, so it does not know what was there. " + *outcome.reason();
        case C::nothingToRead: return "Nothing. No watched conversation, meeting or dated task had anything in it.";
        case C::nothingToSuggest:
        case C::suggested: return "Nothing reached the model, so nothing above rests on a signal.";
        // The main sentence treats refused and failed alike, but here they differ: a refused run
        // read nothing, while a failed one may have stopped partway.
        case C::refused: return "Orvel gathered the day and would not send it, so it has read none of it.";
        case C::failed: return "Orvel did not finish reading, so this is not what was there.";
    }
    return {};
}

}  // namespace orvel
