#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/SearchText.h"

namespace orvel {

// The folded texts of a Vault snapshot's records, kept from one search to
// the next so that a record is folded once for as long as it is unchanged.
// Each search checks every entry against its record's texts and folds anew
// only what changed. It belongs to the snapshot object that holds it: a
// copy of the snapshot starts empty, and assigning another snapshot keeps
// it. Searches over one snapshot from several threads take turns.
class SearchTextCache {
public:
    // One record's folded title and body.
    struct Entry {
        std::string id;
        SearchText title;
        SearchText body;
    };

    // The entries of one kind of record, in the snapshot's order.
    class Shelf {
    public:
        // Lines the entries up with the snapshot's `count` records, whose
        // identifiers `idAt(i)` gives; entries of records no longer there
        // are dropped.
        template <class IdAt>
        void arrange(std::size_t count, IdAt idAt) {
            bool same = entries_.size() == count;
            for (std::size_t i = 0; same && i < count; ++i) same = entries_[i].id == idAt(i);
            if (same) return;
            std::vector<std::string> ids;
            ids.reserve(count);
            for (std::size_t i = 0; i < count; ++i) ids.emplace_back(idAt(i));
            rearrange(std::move(ids));
        }

        // Record i's entry, refreshed where its texts differ from these.
        const Entry& at(std::size_t i, std::string_view title, std::string_view body);
        // Record i's folded title, or body, alone: refreshed where it
        // differs from `text`, the other left as it is until asked for.
        const SearchText& title(std::size_t i, std::string_view text);
        const SearchText& body(std::size_t i, std::string_view text);

    private:
        void rearrange(std::vector<std::string> ids);
        std::vector<Entry> entries_;
    };

    struct Shelves {
        Shelf notes, memory, events, projects, actions;
    };

    // The shelves, held for one search until the returned lock is released.
    class Use {
    public:
        Shelves& shelves() { return shelves_; }

    private:
        friend class SearchTextCache;
        Use(std::unique_lock<std::mutex> lock, Shelves& shelves) : lock_(std::move(lock)), shelves_(shelves) {}
        std::unique_lock<std::mutex> lock_;
        Shelves& shelves_;
    };

    SearchTextCache() = default;
    ~SearchTextCache();
    SearchTextCache(const SearchTextCache&) {}
    SearchTextCache(SearchTextCache&& other) noexcept : shelves_(std::move(other.shelves_)) {}
    SearchTextCache& operator=(const SearchTextCache&) { return *this; }
    SearchTextCache& operator=(SearchTextCache&&) noexcept { return *this; }

    Use use() const;

private:
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Shelves> shelves_;  // made by the first search
};

}  // namespace orvel
