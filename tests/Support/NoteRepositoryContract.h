/*
 * Checks a note store through its base interface, so the same tests run against each Store type.
 * They cover saving and reading back whole notes, archiving, which hides a note from the default
 * list but keeps it stored, and saves, archives and listings from several threads at once. Each
 * test starts with its own empty store, and the counts depend on sampleNote() giving each note its
 * own id.
 */
#pragma once

// What every NoteRepository must do. Include this header in one test source
// of an executable and instantiate it, inside namespace orvel::testing, for a
// store type that default-constructs as an empty store:
//
//   using Stores = ::testing::Types<InMemoryNotes>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, NoteRepositoryContract, Stores);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Records/NoteRepository.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"

namespace orvel::testing {

template <class Store>
class NoteRepositoryContract : public ::testing::Test {
protected:
    std::unique_ptr<NoteRepository> store = std::make_unique<Store>();

    // Sorted, so that a store may list its notes in whatever order it likes.
    static std::vector<std::string> titles(const std::vector<Note>& notes) {
        std::vector<std::string> out;
        for (const auto& n : notes) out.push_back(n.title);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TYPED_TEST_SUITE_P(NoteRepositoryContract);

TYPED_TEST_P(NoteRepositoryContract, SavedNotesComeBackWhole) {
    auto& store = *this->store;
    EXPECT_TRUE(store.notes(true).empty());
    auto first = sampleNote("First");
    auto second = sampleNote("Second");
    // With these optional fields cleared, the second note checks that an absent value comes back
    // absent and not as an empty one.
    second.meeting.reset();
    second.formatting.reset();
    second.promotedTo.reset();
    store.save(first);
    store.save(second);

    EXPECT_EQ(store.note(first.id), first);
    EXPECT_EQ(store.note(second.id), second);
    EXPECT_FALSE(store.note(NoteID("MISSING")));
    EXPECT_EQ(this->titles(store.notes(false)), (std::vector<std::string>{"First", "Second"}));

    // Saving again replaces every field.
    first.title = "First, edited";
    first.body = "New body";
    first.updatedAt = first.updatedAt + 600;
    store.save(first);
    EXPECT_EQ(store.note(first.id), first);
    // Still two after three saves: the edited note took the place of the first instead of being
    // added beside it.
    EXPECT_EQ(store.notes(true).size(), 2u);
}

TYPED_TEST_P(NoteRepositoryContract, ArchivingHidesALiveNote) {
    auto& store = *this->store;
    auto live = sampleNote("Live");
    auto old = sampleNote("Old");
    store.save(live);
    store.save(old);
    const auto when = at("2026-12-20T08:00:00Z");
    store.archive(old.id, when);

    EXPECT_EQ(this->titles(store.notes(false)), std::vector<std::string>{"Live"});
    // Passing true lists archived notes too, so the archived one must appear beside the live one.
    EXPECT_EQ(this->titles(store.notes(true)), (std::vector<std::string>{"Live", "Old"}));
    auto archived = store.note(old.id);
    ASSERT_TRUE(archived);
    EXPECT_TRUE(archived->isArchived());
    EXPECT_EQ(archived->archivedAt, when);
    // With the archive time cleared, the note must equal the one saved, which covers the remaining
    // fields in one check.
    archived->archivedAt.reset();
    EXPECT_EQ(*archived, old) << "archiving changes nothing else";

    // Archiving an unknown id must be reported by an exception, not passed over in silence.
    EXPECT_THROW(store.archive(NoteID("MISSING"), when), NoteNotFoundError);
}

TYPED_TEST_P(NoteRepositoryContract, AcceptsConcurrentCalls) {
    auto& store = *this->store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto note = sampleNote("Note " + std::to_string(t) + "-" + std::to_string(i));
                store.save(note);
                // Archives the even values of i, so 0, 2, 4, 6 and 8: five of each thread's ten
                // notes.
                if (i % 2 == 0) store.archive(note.id, at("2026-12-20T08:00:00Z"));
                (void)store.notes(false);
            }
        });
    for (auto& thread : threads) thread.join();
    // Four threads save ten notes each, which gives 40, and five archived per thread leave 20
    // live. A lost save or archive would change one of these counts.
    EXPECT_EQ(store.notes(true).size(), 40u);
    EXPECT_EQ(store.notes(false).size(), 20u);
}

REGISTER_TYPED_TEST_SUITE_P(NoteRepositoryContract, SavedNotesComeBackWhole, ArchivingHidesALiveNote,
                            AcceptsConcurrentCalls);

}  // namespace orvel::testing
