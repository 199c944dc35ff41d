/*
 * Folds a snapshot's records once into shelves, one per kind of record, and answers which of their
 * texts can hold a needle. The constructor puts each record's title and body into two fields and
 * then seals them, which fills bit sets of the bytes, pairs and triples present. A lookup asks
 * those sets first through `mayHold`, and `holding` scans the block of folded bytes only when they
 * allow it. Every text has to be added before sealing, since texts added later would be missing
 * from the sets and wrongly ruled out.
 */
#include "OrvelCore/Records/VaultSearchIndex.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "OrvelCore/Records/VaultSearch.h"

namespace orvel {

// Each end is exclusive and doubles as the next text's start, so an empty text repeats the end
// before it: folded texts "ab", "" and "c" give the ends 2, 2 and 3.
void VaultSearchIndex::Field::add(std::string_view text) {
    texts_.emplace_back(text);
    bytes_.append(texts_.back().folded());
    ends_.push_back(bytes_.size());
}

namespace {

// The high bits of the slot pick the 64-bit word and the low six the bit in it: slot 130 is bit 2
// of word 2.
bool isSet(const std::vector<std::uint64_t>& bits, std::uint32_t slot) { return (bits[slot >> 6] >> (slot & 63)) & 1; }
void set(std::vector<std::uint64_t>& bits, std::uint32_t slot) { bits[slot >> 6] |= std::uint64_t{1} << (slot & 63); }
std::uint32_t pair(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
}
// With a shift of 8 the 24-bit triple is its own slot, so nothing is shared. Any other shift keeps
// the top bits of a multiplicative hash, so different triples can meet in one slot. Filling and
// asking must use the same shift.
std::uint32_t triple(const char* p, unsigned shift) {
    const auto t = pair(p) << 8 | static_cast<unsigned char>(p[2]);
    return shift == 8 ? t : (t * 0x9E3779B1u) >> shift;
}

}  // namespace

void VaultSearchIndex::Field::seal() {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
    texts_.shrink_to_fit();
    // About one slot per byte, from 4,096 up to one per possible triple.
    unsigned bits = 12;
    while (bits < 24 && (std::size_t{1} << bits) < bytes_.size()) ++bits;
    // For 10,000 bytes the loop stops at 14 bits (16,384 slots), which makes the shift 18.
    tripleShift_ = 32 - bits;
    singles_.assign(256 / 64, 0);
    pairs_.assign(65536 / 64, 0);
    triples_.assign((std::size_t{1} << bits) / 64, 0);
    const char* data = bytes_.data();
    std::size_t start = 0;
    for (const auto end : ends_) {
        for (auto i = start; i < end; ++i) {
            set(singles_, static_cast<unsigned char>(data[i]));
            // Pairs and triples stop at the text's end, so bytes that only meet across two
            // neighbouring texts are not noted.
            if (i + 1 < end) set(pairs_, pair(data + i));
            if (i + 2 < end) set(triples_, triple(data + i, tripleShift_));
        }
        start = end;
    }
}

// Once sealed, false is certain but true is only a maybe: the needle's triples may come from
// different texts or share slots with others.
bool VaultSearchIndex::Field::mayHold(std::string_view folded) const {
    if (triples_.empty() || folded.empty()) return true;
    if (folded.size() == 1) return isSet(singles_, static_cast<unsigned char>(folded[0]));
    if (folded.size() == 2) return isSet(pairs_, pair(folded.data()));
    for (std::size_t i = 0; i + 2 < folded.size(); ++i)
        if (!isSet(triples_, triple(folded.data() + i, tripleShift_))) return false;
    return true;
}

std::vector<char> VaultSearchIndex::Field::holding(std::string_view folded) const {
    std::vector<char> out(ends_.size(), folded.empty() ? 1 : 0);
    if (folded.empty() || !mayHold(folded)) return out;
    const std::string_view all(bytes_);
    std::size_t from = 0;
    auto text = ends_.begin();
    for (auto at = all.find(folded); at != std::string_view::npos; at = all.find(folded, from)) {
        // The text the bytes start in (an empty text holds none): most
        // often a few texts on, so the search gallops from the last one.
        std::size_t step = 1;
        auto bound = text;
        // Doubles the step while the text it lands on ends at or before `at`, then leaves the last
        // stretch to the binary search. Taking the first end greater than `at` also passes over
        // empty texts.
        while (ends_.end() - bound > static_cast<std::ptrdiff_t>(step) && bound[static_cast<std::ptrdiff_t>(step)] <= at) {
            bound += static_cast<std::ptrdiff_t>(step);
            step *= 2;
        }
        const auto limit = ends_.end() - bound > static_cast<std::ptrdiff_t>(step) ? bound + static_cast<std::ptrdiff_t>(step) + 1 : ends_.end();
        text = std::upper_bound(bound, limit, at);
        // A match may straddle two texts: with "ab" and "cd" back to back, "bc" is found at 1 but
        // would end at 3, past the first text's end at 2, so it does not count.
        if (at + folded.size() <= *text) out[static_cast<std::size_t>(text - ends_.begin())] = 1;
        // Found in this text, or running past its end from here on: the
        // rest of it adds nothing.
        from = *text;
        if (++text == ends_.end()) break;
    }
    return out;
}

VaultSearchIndex::VaultSearchIndex(std::shared_ptr<const VaultContents> contents, std::size_t searchApartFrom)
    : contents_(std::move(contents)) {
    if (!contents_) throw std::invalid_argument("A search index needs a snapshot.");
    searchesApart_ = contents_->count() >= searchApartFrom;
    const auto& c = *contents_;
    auto fill = [](Shelf& shelf, const auto& records, auto&& title, auto&& body) {
        // One buffer serves all records of a shelf; a body's view into it must be used before the
        // next record overwrites it.
        std::string scratch;
        shelf.dates.reserve(records.size());
        shelf.isCurrent.reserve(records.size());
        for (const auto& record : records) {
            shelf.titles.add(title(record));
            shelf.bodies.add(body(record, scratch));
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, Note> || std::is_same_v<Record, MemoryRecord>)
                shelf.dates.push_back(record.updatedAt);
            else if constexpr (std::is_same_v<Record, OrvelEvent>)
                shelf.dates.push_back(record.occurredAt);
            else
                shelf.dates.push_back(record.modifiedAt);
            if constexpr (std::is_same_v<Record, MemoryRecord>)
                shelf.isCurrent.push_back(record.isCurrent() ? 1 : 0);
            else
                shelf.isCurrent.push_back(1);
        }
        shelf.titles.seal();
        shelf.bodies.seal();
    };
    fill(
        shelves_.notes, c.notes, [](const Note& n) -> std::string_view { return n.title; },
        [](const Note& n, std::string&) -> std::string_view { return n.body; });
    fill(
        shelves_.memory, c.memory, [](const MemoryRecord& m) -> std::string_view { return m.title; },
        [](const MemoryRecord& m, std::string& scratch) -> std::string_view {
            m.writeSearchableText(scratch);
            return scratch;
        });
    fill(
        shelves_.events, c.events, [](const OrvelEvent& e) -> std::string_view { return e.summary; },
        [](const OrvelEvent& e, std::string& scratch) -> std::string_view {
            scratch = VaultSearch::searchText(e);
            return scratch;
        });
    fill(
        shelves_.projects, c.projects, [](const Project& p) -> std::string_view { return p.name; },
        [](const Project& p, std::string&) -> std::string_view { return p.purpose; });
    fill(
        shelves_.actions, c.actions, [](const NextAction& a) -> std::string_view { return a.title; },
        [](const NextAction& a, std::string& scratch) -> std::string_view {
            scratch = VaultSearch::searchText(a);
            return scratch;
        });
}

}  // namespace orvel
