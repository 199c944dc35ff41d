#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvel {

// Names held by their folded token sets (PersonName::tokens), for finding
// which names stand in a subset relation to a given one without comparing
// it with every name. Each name is added under a caller's number; several
// names may share a number (one person's records) and a number is answered
// once. A name of up to `widest` tokens is filed under every part of its
// set, so both questions cost about what they answer; wider names are
// compared one by one.
class NameTokenIndex {
public:
    static constexpr std::size_t widest = 6;

    // Files the name's token set under `item`; an empty set is not filed.
    void add(std::size_t item, const std::vector<std::string>& tokens);

    // The items with a name whose tokens are all in `tokens` (and at least
    // `fewest` of them), ascending.
    std::vector<std::size_t> within(const std::vector<std::string>& tokens, std::size_t fewest = 1) const;
    // The items with a name holding every one of `tokens` (a non-empty set),
    // ascending.
    std::vector<std::size_t> holding(const std::vector<std::string>& tokens) const;

private:
    using Set = std::vector<std::string>;  // sorted, unique

    static Set setOf(const std::vector<std::string>& tokens);
    static std::string keyOf(const Set& set);

    std::vector<std::pair<std::size_t, Set>> names_;                    // item and set, as added
    std::unordered_map<std::string, std::vector<std::size_t>> exact_;   // a narrow set -> places in names_
    std::unordered_map<std::string, std::vector<std::size_t>> parts_;   // every part of a narrow set -> items
    std::unordered_map<std::string, std::vector<std::size_t>> byToken_;  // token -> places in names_
    std::unordered_map<std::string, std::vector<std::size_t>> wide_;    // token -> places of the sets wider than `widest`
};

}  // namespace orvel
