/*
 * Keeps folded record texts between searches and folds again only what changed. A caller takes the
 * lock through use(), arranges a shelf to the current ids, then asks for texts by index; the index
 * must be below the arranged count, since nothing here checks it.
 */
#include "OrvelCore/Records/SearchTextCache.h"

#include <unordered_map>

namespace orvel {

SearchTextCache::~SearchTextCache() = default;

SearchTextCache::Use SearchTextCache::use() const {
    std::unique_lock lock(mutex_);
    // Made under the lock, so two first searches cannot both create it.
    if (!shelves_) shelves_ = std::make_unique<Shelves>();
    return Use(std::move(lock), *shelves_);
}

const SearchTextCache::Entry& SearchTextCache::Shelf::at(std::size_t i, std::string_view title,
                                                        std::string_view body) {
    auto& entry = entries_[i];
    if (entry.title.source() != title) entry.title = SearchText(title);
    if (entry.body.source() != body) entry.body = SearchText(body);
    return entry;
}

const SearchText& SearchTextCache::Shelf::title(std::size_t i, std::string_view text) {
    auto& folded = entries_[i].title;
    if (folded.source() != text) folded = SearchText(text);
    return folded;
}

const SearchText& SearchTextCache::Shelf::body(std::size_t i, std::string_view text) {
    auto& folded = entries_[i].body;
    if (folded.source() != text) folded = SearchText(text);
    return folded;
}

void SearchTextCache::Shelf::rearrange(std::vector<std::string> ids) {
    std::unordered_map<std::string, Entry> kept;
    kept.reserve(entries_.size());
    for (auto& entry : entries_) {
        // Copied, because the moved entry must keep its own id for the next arrange to compare.
        auto id = entry.id;
        kept.insert_or_assign(std::move(id), std::move(entry));
    }
    entries_.clear();
    entries_.reserve(ids.size());
    for (auto& id : ids) {
        if (auto it = kept.find(id); it != kept.end()) {
            entries_.push_back(std::move(it->second));
            // Erased so that a repeated id gets a fresh entry, not the moved-from one.
            kept.erase(it);
        } else {
            entries_.push_back(Entry{std::move(id), {}, {}});
        }
    }
}

}  // namespace orvel
