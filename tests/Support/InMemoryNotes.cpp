/*
 * Holds notes in a vector in the order first saved, guarded by one mutex, and sorts only the
 * copies it lists.
 */
#include "Support/InMemoryNotes.h"

#include <algorithm>

namespace orvel::testing {

std::vector<Note> InMemoryNotes::notes(bool includeArchived) {
    std::lock_guard lock(mutex_);
    std::vector<Note> out;
    for (const auto& n : notes_)
        if (includeArchived || !n.isArchived()) out.push_back(n);
    // The stable sort keeps notes with equal update times in the order first saved.
    std::stable_sort(out.begin(), out.end(), [](const Note& a, const Note& b) { return a.updatedAt > b.updatedAt; });
    return out;
}

std::optional<Note> InMemoryNotes::note(const NoteID& id) {
    std::lock_guard lock(mutex_);
    for (const auto& n : notes_)
        if (n.id == id) return n;
    return std::nullopt;
}

void InMemoryNotes::save(const Note& note) {
    std::lock_guard lock(mutex_);
    for (auto& n : notes_) {
        if (n.id == note.id) {
            // Replaces the whole note in place, so its rank among ties stays the same.
            n = note;
            return;
        }
    }
    notes_.push_back(note);
}

void InMemoryNotes::archive(const NoteID& id, Instant at) {
    std::lock_guard lock(mutex_);
    for (auto& n : notes_) {
        if (n.id == id) {
            // Leaves `updatedAt` alone, so archiving does not move the note in a full listing.
            // Archiving again overwrites the earlier time.
            n.archivedAt = at;
            return;
        }
    }
    throw NoteNotFoundError("That note is not in the Vault.");
}

}  // namespace orvel::testing
