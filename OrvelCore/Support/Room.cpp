/*
 * Edits a string in its own buffer while the result fits, and otherwise assembles the result in a
 * roomier one that replaces it.
 */
#include "OrvelCore/Support/Room.h"

#include <stdexcept>

#include "OrvelCore/Support/LargePages.h"

namespace orvel::memory {

void replaceWithRoom(std::string& text, std::size_t at, std::size_t count, std::string_view with) {
    if (at > text.size()) throw std::out_of_range("replaceWithRoom: the place is past the end");
    // Without this clamp, a count past the end could make the subtraction below wrap.
    count = std::min(count, text.size() - at);
    const auto needed = text.size() - count + with.size();
    if (needed <= text.capacity()) {
        text.replace(at, count, with);
        return;
    }
    // `with` may lie in `text`, which stays whole until the end.
    std::string grown;
    grown.reserve(grownCapacity(text.capacity(), needed));
    // Must precede the append, whose writes first touch the new pages.
    preferLargePages(grown.data(), grown.capacity());
    grown.append(text, 0, at).append(with).append(text, at + count);
    text = std::move(grown);
}

}  // namespace orvel::memory
