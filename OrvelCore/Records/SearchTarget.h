#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// What the Vault search can find.
enum class SearchKind { note, memory, journal, task, project };

template <>
struct EnumTraits<SearchKind> {
    static constexpr std::string_view name = "SearchKind";
    static constexpr std::array cases{std::pair{SearchKind::note, std::string_view{"note"}},
                                      std::pair{SearchKind::memory, std::string_view{"memory"}},
                                      std::pair{SearchKind::journal, std::string_view{"journal"}},
                                      std::pair{SearchKind::task, std::string_view{"task"}},
                                      std::pair{SearchKind::project, std::string_view{"project"}}};
};

// The label of a hit's kind ("Note").
std::string displayName(SearchKind kind);
// Where in the application a hit of that kind lives ("Notes").
std::string homeName(SearchKind kind);

// The record a search hit opens.
class SearchTarget {
public:
    static SearchTarget note(NoteID id) { return SearchTarget(std::move(id)); }
    static SearchTarget memory(MemoryRecordID id) { return SearchTarget(std::move(id)); }
    static SearchTarget journalEvent(OrvelEventID id) { return SearchTarget(std::move(id)); }
    static SearchTarget project(ProjectID id) { return SearchTarget(std::move(id)); }
    static SearchTarget action(TaskID id) { return SearchTarget(std::move(id)); }

    SearchKind kind() const;
    // The kind's prefix and the identifier's text: "note.<id>", "memory.<id>",
    // "journal.<id>", "project.<id>", "task.<id>".
    std::string identifier() const;

    friend bool operator==(const SearchTarget&, const SearchTarget&) = default;

private:
    using Value = std::variant<NoteID, MemoryRecordID, OrvelEventID, ProjectID, TaskID>;
    explicit SearchTarget(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
