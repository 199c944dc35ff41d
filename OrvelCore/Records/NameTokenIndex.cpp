/*
 * Finds names by subset relations between token sets, trading memory for fast look-ups. add()
 * files a narrow name under its whole set and under each part of it, and a wide name under its
 * single tokens. within() then looks up the parts of the query among whole sets, while holding()
 * looks up the whole query among the parts. Keys match only because setOf() sorts and dedupes on
 * both sides. Lists stores items in some tables and places in names_ in others, and the two must
 * not be mixed.
 */
#include "OrvelCore/Records/NameTokenIndex.h"

#include <algorithm>
#include <functional>

namespace orvel {

namespace {

// A query's set wider than this is answered from its tokens' lists rather
// than by looking up each of its parts (2^12 of them).
constexpr std::size_t partsLimit = 12;

void sortUnique(std::vector<std::size_t>& items) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// std::includes needs both ranges sorted, which setOf() provides.
bool includes(const std::vector<std::string>& big, const std::vector<std::string>& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Visits each non-empty subset, one per bit mask: for {a, b, c}, mask 5 (binary 101) gives {a, c}.
// Parts keep the sorted order, so their keys match those of whole sets. The cost doubles with each
// token, so callers bound the size first. `part` is reused between visits and must not be kept by
// reference.
template <typename Visit>
void forEachPart(const std::vector<std::string>& set, Visit&& visit) {
    const std::size_t parts = std::size_t{1} << set.size();
    std::vector<std::string> part;
    for (std::size_t mask = 1; mask < parts; ++mask) {
        part.clear();
        for (std::size_t i = 0; i < set.size(); ++i)
            if (mask & (std::size_t{1} << i)) part.push_back(set[i]);
        visit(part);
    }
}

}  // namespace

// Probes linearly and wraps by the mask, which needs a power-of-two table. The loop ends because
// at least half the slots are empty. The table must not be empty itself: operator[] grows it first
// and find() returns early.
std::size_t NameTokenIndex::Lists::slotOf(std::uint64_t hash, std::string_view key) const {
    const auto mask = slots_.size() - 1;
    for (auto i = hash & mask;; i = (i + 1) & mask) {
        const auto& slot = slots_[i];
        if (slot.list == 0) return i;
        if (slot.hash == hash && slot.length == key.size() &&
            std::string_view(text_).substr(slot.offset, slot.length) == key)
            return i;
    }
}

// A clear bit proves the key was never added; two set bits may come from other keys, so the table
// still decides.
bool NameTokenIndex::Lists::maybeHeld(std::uint64_t hash) const {
    const auto bits = seen_.size() * 64 - 1;  // a power of two, less one
    const auto a = (hash >> 20) & bits;
    const auto b = (hash >> 42) & bits;
    return (seen_[a / 64] >> (a % 64) & 1) && (seen_[b / 64] >> (b % 64) & 1);
}

void NameTokenIndex::Lists::markHeld(std::uint64_t hash) {
    const auto bits = seen_.size() * 64 - 1;
    const auto a = (hash >> 20) & bits;
    const auto b = (hash >> 42) & bits;
    seen_[a / 64] |= std::uint64_t{1} << (a % 64);
    seen_[b / 64] |= std::uint64_t{1} << (b % 64);
}

void NameTokenIndex::Lists::grow() {
    // After the swap `old` holds the former slots. Keys are distinct and their hashes stored, so
    // slots move without comparing text, and offsets and list numbers stay valid. The bits are set
    // anew because their mask widens with the table.
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    seen_.assign(slots_.size() / 8, 0);
    const auto mask = slots_.size() - 1;
    for (const auto& slot : old) {
        if (slot.list == 0) continue;
        auto i = slot.hash & mask;
        while (slots_[i].list != 0) i = (i + 1) & mask;
        slots_[i] = slot;
        markHeld(slot.hash);
    }
}

std::vector<std::size_t>& NameTokenIndex::Lists::operator[](std::string_view key) {
    // Done before a slot is chosen, since growing moves them all. With 16 slots, 8 keys fit; at
    // the next call (8 + 1) * 2 = 18 exceeds 16 and the table doubles.
    if ((lists_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    auto& slot = slots_[slotOf(hash, key)];
    if (slot.list == 0) {
        // Offset and list number are taken before the text and the list are appended, so they
        // point at what the next lines add.
        slot = Slot{hash, text_.size(), static_cast<std::uint32_t>(key.size()),
                    static_cast<std::uint32_t>(lists_.size() + 1)};
        text_.append(key);
        lists_.emplace_back();
        markHeld(hash);
    }
    return lists_[slot.list - 1];
}

const std::vector<std::size_t>* NameTokenIndex::Lists::find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    if (!maybeHeld(hash)) return nullptr;
    const auto& slot = slots_[slotOf(hash, key)];
    return slot.list == 0 ? nullptr : &lists_[slot.list - 1];
}

NameTokenIndex::Set NameTokenIndex::setOf(const std::vector<std::string>& tokens) {
    Set set(tokens);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

std::string NameTokenIndex::keyOf(const Set& set) {
    std::string key;
    for (const auto& token : set) {
        key += token;
        // Ending each token keeps {"ab", "c"} and {"a", "bc"} from sharing a key.
        key += '\x1f';
    }
    return key;
}

void NameTokenIndex::add(std::size_t item, const std::vector<std::string>& tokens) {
    auto set = setOf(tokens);
    if (set.empty()) return;
    const std::size_t place = names_.size();
    for (const auto& token : set) byToken_[token].push_back(place);
    if (set.size() > widest) {
        for (const auto& token : set) wide_[token].push_back(place);
    } else {
        auto& exact = exact_[keyOf(set)];
        // Checking the last entry drops repeats only when an item's names are added in a row; the
        // queries remove the rest.
        if (exact.empty() || exact.back() != item) exact.push_back(item);
        forEachPart(set, [&](const Set& part) {
            auto& list = parts_[keyOf(part)];
            if (list.empty() || list.back() != item) list.push_back(item);
        });
    }
    names_.emplace_back(item, std::move(set));
}

std::vector<std::size_t> NameTokenIndex::within(const std::vector<std::string>& tokens, std::size_t fewest) const {
    // Only tokens some name holds can be part of a name found.
    Set set;
    for (auto& token : setOf(tokens))
        if (byToken_.find(token)) set.push_back(std::move(token));
    std::vector<std::size_t> out;
    if (set.empty() || set.size() < std::max<std::size_t>(fewest, 1)) return out;

    auto take = [&](std::size_t place) {
        const auto& [item, name] = names_[place];
        if (name.size() >= fewest && name.size() <= set.size() && includes(set, name)) out.push_back(item);
    };
    if (set.size() <= partsLimit) {
        forEachPart(set, [&](const Set& part) {
            // Longer parts cannot be in exact_, which holds only narrow sets.
            if (part.size() < fewest || part.size() > widest) return;
            if (const auto* found = exact_.find(keyOf(part)))
                out.insert(out.end(), found->begin(), found->end());
        });
        for (const auto& token : set)
            if (const auto* found = wide_.find(token))
                for (auto place : *found) take(place);
    } else {
        // Every name within the set holds one of its tokens.
        for (const auto& token : set)
            for (auto place : *byToken_.find(token)) take(place);
    }
    sortUnique(out);
    return out;
}

std::vector<std::size_t> NameTokenIndex::holding(const std::vector<std::string>& tokens) const {
    const auto set = setOf(tokens);
    std::vector<std::size_t> out;
    if (set.empty()) return out;
    if (set.size() <= widest)
        if (const auto* found = parts_.find(keyOf(set))) out = *found;
    // The wide names holding the set's first token, checked one by one.
    if (const auto* found = wide_.find(set.front()))
        for (auto place : *found)
            if (includes(names_[place].second, set)) out.push_back(names_[place].first);
    sortUnique(out);
    return out;
}

}  // namespace orvel
