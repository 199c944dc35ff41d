#pragma once

#include <cstddef>

namespace orvel {

// Folds one more hash into a running one.
inline void hashCombine(std::size_t& seed, std::size_t hash) noexcept {
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace orvel
