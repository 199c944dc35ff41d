/*
 * Gives the wording the owner reads about a join: a short label for how two records were matched,
 * and a caveat that suggests separating them where the join did not come from the owner.
 */
#include "OrvelCore/People/PersonMatch.h"

namespace orvel {

std::string displayName(PersonMatch value) {
    switch (value) {
        case PersonMatch::fullName: return "Matched by full name";
        case PersonMatch::contactCard: return "Matched by a card in your Contacts";
        case PersonMatch::confirmedByYou: return "You said these are the same person";
    }
    // Reached only with a value outside the enumerators.
    return {};
}

std::string caveat(PersonMatch value) {
    switch (value) {
        case PersonMatch::fullName:
            return "Orvel matched these on the name alone. If they are two different people, separate them.";
        case PersonMatch::contactCard:
            return "A card in your Contacts lists both of these addresses. If that card covers more than one person, "
                   "separate them.";
        case PersonMatch::confirmedByYou: return "You confirmed this.";
    }
    return {};
}

}  // namespace orvel
