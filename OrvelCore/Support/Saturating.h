#pragma once

// Whole numbers computed from stored values, which may hold anything a file
// held: a result beyond the type's range stops at its nearest bound instead
// of overflowing.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace orvel {

// `value` cut toward zero and clamped to Int's range; not a number gives 0.
template <std::signed_integral Int>
Int saturatingTrunc(double value) {
    if (std::isnan(value)) return 0;
    // The lowest value is a power of two and exact as a double; its
    // negation is one past the highest.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    if (value <= lowest) return std::numeric_limits<Int>::min();
    if (value >= -lowest) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Seconds as whole minutes, cut toward zero, clamped to Int's range.
template <std::signed_integral Int>
Int saturatingMinutes(double seconds) {
    return saturatingTrunc<Int>(seconds / 60);
}

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace orvel
