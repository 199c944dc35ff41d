#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

// Raw-value enumerations. A type opts in by specialising EnumTraits:
//
//   template <> struct EnumTraits<Sensitivity> {
//       static constexpr std::string_view name = "Sensitivity";
//       static constexpr std::array cases{
//           std::pair{Sensitivity::general, std::string_view{"general"}}, ...};
//   };
//
// The order of `cases` is the declaration order and the order of allCases.
// Raw values match exactly and case-sensitively; there is no fallback.
template <class E>
struct EnumTraits;

template <class E>
concept RawEnum = requires {
    EnumTraits<E>::cases;
    EnumTraits<E>::name;
};

template <RawEnum E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, raw] : EnumTraits<E>::cases)
        if (c == value) return raw;
    return {};
}

template <RawEnum E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [c, r] : EnumTraits<E>::cases)
        if (r == raw) return c;
    return std::nullopt;
}

template <RawEnum E>
std::vector<E> allCases() {
    std::vector<E> out;
    out.reserve(EnumTraits<E>::cases.size());
    for (const auto& [c, raw] : EnumTraits<E>::cases) out.push_back(c);
    return out;
}

// Position of a case in declaration order.
template <RawEnum E>
constexpr std::size_t caseIndex(E value) {
    std::size_t i = 0;
    for (const auto& [c, raw] : EnumTraits<E>::cases) {
        if (c == value) return i;
        ++i;
    }
    return i;
}

}  // namespace orvel
