#pragma once

#include <cstddef>

namespace orvel::memory {

// Asks the system to back a large block about to be filled with large
// pages, where it offers them. A long note's per-character tables are
// blocks of tens of megabytes that the allocator maps afresh each time they
// are made, and touching them a small page at a time costs a fault per
// 4 KB; large pages cost one per 2 MB. Blocks under `largeBlock` bytes and
// systems without large pages are left as they are; the block's contents
// never change.
inline constexpr std::size_t largeBlock = std::size_t{8} << 20;
void preferLargePages(const void* data, std::size_t bytes);

}  // namespace orvel::memory
