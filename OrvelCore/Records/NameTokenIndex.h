#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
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

    // Lists of numbers by a text key: a flat table of open addressing over
    // one block of the keys' text, so that a look-up is one probe and one
    // comparison rather than a walk through separately allocated nodes.
    class Lists {
    public:
        // The key's list, made empty when the key is new. Valid until the
        // next key is added.
        std::vector<std::size_t>& operator[](std::string_view key);
        const std::vector<std::size_t>* find(std::string_view key) const;

    private:
        struct Slot {
            std::uint64_t hash = 0;
            std::size_t offset = 0;   // of the key in text_
            std::uint32_t length = 0;  // a key's length: far below four billion
            std::uint32_t list = 0;    // its list's place in lists_, plus one; 0 for an empty slot
        };
        std::size_t slotOf(std::uint64_t hash, std::string_view key) const;
        void grow();
        // Two bits of the key's hash in `seen_`: most keys asked for are in
        // no name, and a bit clear answers them without a probe of the table.
        bool maybeHeld(std::uint64_t hash) const;
        void markHeld(std::uint64_t hash);

        std::vector<Slot> slots_;  // a power of two, at most half full
        std::vector<std::uint64_t> seen_;  // eight bits for each slot
        std::string text_;
        std::vector<std::vector<std::size_t>> lists_;
    };

    static Set setOf(const std::vector<std::string>& tokens);
    static std::string keyOf(const Set& set);

    std::vector<std::pair<std::size_t, Set>> names_;  // item and set, as added
    Lists exact_;    // a narrow set -> items
    Lists parts_;    // every part of a narrow set -> items
    Lists byToken_;  // token -> places in names_
    Lists wide_;     // token -> places of the sets wider than `widest`
};

}  // namespace orvel
