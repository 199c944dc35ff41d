#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Support/Errors.h"

namespace orvel {

// A note named by an operation is not stored. Nothing was changed.
class NoteNotFoundError : public OrvelError {
public:
    using OrvelError::OrvelError;
};

// The store of notes. Implementations are thread-safe; every operation may
// throw, and callers then treat the change as not made.
class NoteRepository {
public:
    virtual ~NoteRepository() = default;

    // Live notes, or every note with `includeArchived`, each as last saved,
    // in the store's order (the notes screen shows that order).
    virtual std::vector<Note> notes(bool includeArchived) = 0;
    // The stored note with that id, archived or not.
    virtual std::optional<Note> note(const NoteID& id) = 0;
    // Adds the note, or replaces the stored note with its id.
    virtual void save(const Note& note) = 0;
    // Sets the stored note's `archivedAt` and nothing else; throws
    // NoteNotFoundError when no note has that id.
    virtual void archive(const NoteID& id, Instant at) = 0;
};

}  // namespace orvel
