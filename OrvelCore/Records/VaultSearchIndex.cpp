#include "OrvelCore/Records/VaultSearchIndex.h"

#include <stdexcept>

#include "OrvelCore/Records/VaultSearch.h"

namespace orvel {

void VaultSearchIndex::Field::add(std::string_view text) {
    texts_.emplace_back(text);
    bytes_.append(texts_.back().folded());
    ends_.push_back(bytes_.size());
}

void VaultSearchIndex::Field::shrink() {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
    texts_.shrink_to_fit();
}

VaultSearchIndex::VaultSearchIndex(std::shared_ptr<const VaultContents> contents) : contents_(std::move(contents)) {
    if (!contents_) throw std::invalid_argument("A search index needs a snapshot.");
    const auto& c = *contents_;
    auto fill = [](Shelf& shelf, const auto& records, auto&& title, auto&& body) {
        std::string scratch;
        for (const auto& record : records) {
            shelf.titles.add(title(record));
            shelf.bodies.add(body(record, scratch));
        }
        shelf.titles.shrink();
        shelf.bodies.shrink();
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
