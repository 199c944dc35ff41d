/*
 * Prints a text in quotes, so an empty one differs from an absent one.
 */
#include "OrvelCore/Support/SharedText.h"

#include <ostream>

namespace orvel {

std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    if (!t) return out << "(none)";
    return out << '"' << *t << '"';
}

}  // namespace orvel
