// Writing a 10 MB note into a real Vault: the note of the keystroke
// benchmark (1.6 million words, 20,000 marks) open in the notes model beside
// 200 short notes, all in a record store on disk.
//
// "Note write 10 MB": from Done to the write landed, the list read again
// after it: the store's save, the list and rows made on the worker, the
// landing, the read that follows and its landing, all run on this thread in
// turn. Must land within one second. Counted as processor time (a machine
// shared with other builds stretches the wall clock, not this); the wall
// clock is a counter beside it. Baseline: the store's save of the same note
// alone.
//
// "Note Done 10 MB": what Done holds the screen for before the list shows
// (the model's part: the note leaves the editor and its write is queued).
// Must stay within 100 ms.
//
// `--load N` starts N busy processes first and keeps them spinning to the end.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "BaselineReporter.h"
#include "BusyLoad.h"
#include "HeldExecutor.h"
#include "IdleTime.h"
#include "LongNote.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Notes/NotesModel.h"

namespace {

using namespace orvel;
using bench::FixedNow;
using bench::IdleScheduler;
using bench::HeldExecutor;
using bench::LongNote;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const LongNote& tenMegabyteNote() {
    static const LongNote note(1'600'000, 20'000);
    return note;
}

// A Vault of its own in the temporary directory, with 200 short notes.
struct Vault {
    std::filesystem::path directory;
    std::shared_ptr<VaultStore> store;

    Vault() {
        directory = std::filesystem::temp_directory_path() / ("orvel-note-write-" + std::to_string(::getpid()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        store = VaultStore::open(directory / "records.store", SqliteDatabase::Mode::create);
        for (int i = 0; i < 200; ++i) {
            auto note = NotesModel::makeNew(now - 3600.0 * i, std::nullopt);
            note.body = "short note " + std::to_string(i) + "\nthe agenda for the board call";
            note.title = Note::derivedTitle(note.body, Note::titleLimit);
            store->notes()->save(note);
        }
    }
    ~Vault() {
        store.reset();
        std::filesystem::remove_all(directory);
    }
};

Note longNoteAt(Instant at) {
    auto note = NotesModel::makeNew(at, std::nullopt);
    note.body = tenMegabyteNote().body;
    note.formatting = tenMegabyteNote().formatting;
    return note;
}

// Each iteration opens the 10 MB note (untimed), types into it, and presses
// Done; `done` times the call, else the whole write to its landing.
void writeTenMegabytes(benchmark::State& state, bool doneOnly) {
    Vault vault;
    auto executor = std::make_shared<HeldExecutor>();
    NotesModel model([](const OrvelEvent&) {}, executor, std::make_shared<IdleScheduler>(), std::make_shared<FixedNow>(::now));
    model.attach(vault.store->notes());
    executor->drain();
    const auto note = longNoteAt(now);
    double wall = 0;
    for (auto _ : state) {
        model.open(note);
        executor->drain();
        model.edited(model.editing()->body + "x", model.editing()->formatting);
        const auto cpu = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        model.saveEditing();
        if (!doneOnly) executor->drain();
        const auto seconds = processorSeconds() - cpu;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (doneOnly) executor->drain();
        if (model.editing() || !model.state().closing.empty()) state.SkipWithError("the note was not written");
    }
    state.counters["wall ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
}

// The store's save alone.
void saveTenMegabytes(benchmark::State& state) {
    Vault vault;
    auto note = longNoteAt(now);
    note.title = Note::derivedTitle(note.body, Note::titleLimit);
    for (auto _ : state) {
        const auto cpu = processorSeconds();
        vault.store->notes()->save(note);
        state.SetIterationTime(processorSeconds() - cpu);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const orvel::bench::LoadOption load(argc, argv);
    const std::string write = "Note write 10 MB";
    benchmark::RegisterBenchmark(write.c_str(), [](benchmark::State& s) { writeTenMegabytes(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(write, "the store's save alone").c_str(), saveTenMegabytes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Note Done 10 MB", [](benchmark::State& s) { writeTenMegabytes(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    const int result = orvel::bench::runWithBaselines(argc, argv);
    std::printf("Load average at the end: %s\n", orvel::bench::loadAverage().c_str());
    return result;
}
