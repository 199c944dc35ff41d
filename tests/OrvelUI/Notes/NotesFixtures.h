/*
 * Supplies the notes tests with a store that fails on demand and a fixture that drives a notes
 * model by hand. The store checks its failure flags, then forwards to an in-memory store. The
 * fixture hands the model that store, a manual executor and a manual clock, and collects the
 * events it emits in a vector. Queued work runs when a test runs the executor.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "OrvelUI/Notes/NotesModel.h"
#include "Support/InMemoryNotes.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {

// The reference store, with saves that can be made to fail and counted.
class FlakyNotes final : public NoteRepository {
public:
    std::vector<Note> notes(bool includeArchived) override {
        if (failReads) throw std::runtime_error("disk read error");
        return inner.notes(includeArchived);
    }
    std::optional<Note> note(const NoteID& id) override { return inner.note(id); }
    void save(const Note& note) override {
        if (failSaves) throw std::runtime_error("disk full");
        // Reached only when the save is not refused, so a failed attempt leaves the count
        // unchanged.
        ++saves;
        inner.save(note);
    }
    void archive(const NoteID& id, Instant at) override {
        if (failArchives) throw std::runtime_error("locked");
        inner.archive(id, at);
    }

    InMemoryNotes inner;
    std::atomic<bool> failSaves = false;
    std::atomic<bool> failReads = false;
    std::atomic<bool> failArchives = false;
    std::atomic<int> saves = 0;
};

struct NotesFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<FlakyNotes> store = std::make_shared<FlakyNotes>();
    std::vector<OrvelEvent> journal;
    // Declared last because its initializer reads the executor and clock, and its callback appends
    // to the journal; members are built in declaration order.
    NotesModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, executor, clock, clock};

    void attach() {
        model.attach(store);
        executor->runAll();
    }
    const NotesState& s() const { return model.state(); }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        // An event without audit details yields an empty string, keeping positions aligned with
        // the journal.
        for (const auto& e : journal) out.push_back(e.audit ? e.audit->action : "");
        return out;
    }
    Note stored(const std::string& body, Instant at, std::optional<MeetingLink> meeting = std::nullopt) {
        auto note = NotesModel::makeNew(at, std::move(meeting));
        note.body = body;
        note.title = Note::derivedTitle(body, 60);
        note.updatedAt = at;
        // Writes past the wrapper, so the seed ignores failSaves and is not counted in saves.
        store->inner.save(note);
        return note;
    }
};

}  // namespace orvel::testing
