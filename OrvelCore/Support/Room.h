#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvel::memory {

// Room for a buffer edited in place. A standard buffer that an edit
// outgrows takes twice its old room, or exactly what the edit needs when
// that is more: after a paste of megabytes into a short text the very next
// character finds no room and copies the whole text into a new buffer. An
// edit that outgrows a buffer here leaves an eighth of its need free as
// well, so the keys after it edit in place.
inline std::size_t grownCapacity(std::size_t capacity, std::size_t needed) {
    return std::max(2 * capacity, needed + needed / 8);
}

// Room in a string or vector for `needed` elements, grown as above when it
// has less.
template <class Buffer>
void makeRoom(Buffer& buffer, std::size_t needed) {
    if (needed > buffer.capacity()) buffer.reserve(grownCapacity(buffer.capacity(), needed));
}

// `text.replace(at, count, with)`; a result that outgrows the buffer is
// made in a new one with room as above, the old text copied into it once.
// Throws std::out_of_range for `at` past the end.
void replaceWithRoom(std::string& text, std::size_t at, std::size_t count, std::string_view with);

}  // namespace orvel::memory
