#pragma once

#include <memory>

#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Notes in the Vault's record store, listed most recently updated first
// (notes updated at the same moment in the order they were first saved).
class SqliteNotes : public NoteRepository {
public:
    explicit SqliteNotes(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<Note> notes(bool includeArchived) override;
    std::optional<Note> note(const NoteID& id) override;
    void save(const Note& note) override;
    void archive(const NoteID& id, Instant at) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
