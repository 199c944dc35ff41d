#pragma once

#include <mutex>
#include <vector>

#include "OrvelCore/Records/NoteRepository.h"

namespace orvel::testing {

// The reference note store: lists the most recently updated notes first.
class InMemoryNotes final : public NoteRepository {
public:
    std::vector<Note> notes(bool includeArchived) override;
    std::optional<Note> note(const NoteID& id) override;
    void save(const Note& note) override;
    void archive(const NoteID& id, Instant at) override;

private:
    std::mutex mutex_;
    std::vector<Note> notes_;
};

}  // namespace orvel::testing
