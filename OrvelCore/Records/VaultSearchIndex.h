#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/SearchText.h"
#include "OrvelCore/Records/VaultContents.h"

namespace orvel {

// A snapshot's records folded once for the Vault search, made where the
// snapshot is read (off the screen's thread) and searched as it stands: it
// holds the snapshot it was made from, which nobody may change after, so a
// search checks nothing and folds nothing. Each field's folded texts lie back
// to back in one block, so a word found nowhere costs one pass over memory
// read in order; only the texts holding the query's bytes are graded.
class VaultSearchIndex {
public:
    // The titles, or the bodies, of one kind of record, in the snapshot's order.
    class Field {
    public:
        void add(std::string_view text);
        // Once every text is added: trims the memory it holds, and notes
        // which bytes, byte pairs and byte triples its texts hold, so that
        // a needle none of them holds is known without reading them.
        void seal();
        // False when no text can hold `folded` (always true before seal()).
        bool mayHold(std::string_view folded) const;
        // False when text i holds no occurrence of the needle's folded bytes.
        bool mayContain(std::size_t i, std::string_view folded) const {
            const auto start = i == 0 ? 0 : ends_[i - 1];
            return folded.size() <= ends_[i] - start &&
                   std::string_view(bytes_).substr(start, ends_[i] - start).find(folded) != std::string_view::npos;
        }
        // Per text, 1 where its folded bytes hold `folded`: one pass over
        // the block, none when the field cannot hold it.
        std::vector<char> holding(std::string_view folded) const;
        const SearchText& at(std::size_t i) const { return texts_[i]; }
        std::size_t size() const { return texts_.size(); }

    private:
        std::string bytes_;              // every folded text, back to back
        std::vector<std::size_t> ends_;  // where each ends in `bytes_`
        std::vector<SearchText> texts_;  // each with its way back to its characters
        // Bit sets, filled by seal(): every byte and byte pair any text
        // holds, and its byte triples, each at a slot that several may share.
        std::vector<std::uint64_t> singles_, pairs_, triples_;
        unsigned tripleShift_ = 0;  // 32 less the log2 of the triples' slots
    };

    struct Shelf {
        Field titles, bodies;
        std::vector<Instant> dates;    // each record's, as the search ranks by it
        std::vector<char> isCurrent;   // memory: not superseded; others: 1
    };
    struct Shelves {
        Shelf notes, memory, events, projects, actions;
    };

    // From this many records on, a search reads each kind of record on a
    // thread of its own.
    static constexpr std::size_t defaultSearchApartFrom = 20'000;

    // Folds every record of the snapshot: about 10 µs a record.
    explicit VaultSearchIndex(std::shared_ptr<const VaultContents> contents,
                              std::size_t searchApartFrom = defaultSearchApartFrom);

    const VaultContents& contents() const { return *contents_; }
    const std::shared_ptr<const VaultContents>& snapshot() const { return contents_; }
    const Shelves& shelves() const { return shelves_; }
    bool searchesApart() const { return searchesApart_; }

private:
    std::shared_ptr<const VaultContents> contents_;
    Shelves shelves_;
    bool searchesApart_ = false;
};

}  // namespace orvel
