/*
 * Stores notes as JSON beside the update time and archived flag that order and filter the list.
 * Saving and archiving end in the same upsert, which derives both columns from the note.
 */
#include "OrvelHost/Vault/SqliteNotes.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

void store(SqliteConnection& c, const Note& note) {
    c.execute("INSERT INTO notes (id, updated_at, archived, body) VALUES (?, ?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET updated_at = excluded.updated_at, archived = excluded.archived,"
              " body = excluded.body",
              {note.id.rawValue, note.updatedAt.microseconds(), note.isArchived(), encodeJson(note)});
}

}  // namespace

std::vector<Note> SqliteNotes::notes(bool includeArchived) {
    // Rows are copied under the database's lock and decoded after it is released.
    return readDecoded<Note>(*database_, "notes", [&](SqliteConnection& c) {
        return c.query(includeArchived ? "SELECT id, body FROM notes ORDER BY updated_at DESC, seq"
                                       : "SELECT id, body FROM notes WHERE archived = 0 ORDER BY updated_at DESC, seq");
    });
}

std::optional<Note> SqliteNotes::note(const NoteID& id) {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM notes WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    return decodeStored<Note>("notes", id.rawValue, *body);
}

void SqliteNotes::save(const Note& note) {
    database_->transaction([&](SqliteConnection& c) { store(c, note); });
}

void SqliteNotes::archive(const NoteID& id, Instant at) {
    // Reading and writing back in one transaction keeps another save from landing between them and
    // being overwritten.
    database_->transaction([&](SqliteConnection& c) {
        auto body = c.textValue("SELECT body FROM notes WHERE id = ?", {id.rawValue});
        if (!body) throw NoteNotFoundError("That note is not in the Vault.");
        auto note = decodeStored<Note>("notes", id.rawValue, *body);
        // Only archivedAt changes, so the note keeps its position by updated_at. Archiving again
        // replaces the earlier time.
        note.archivedAt = at;
        store(c, note);
    });
}

}  // namespace orvel
