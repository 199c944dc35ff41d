// One keystroke in a long note: a 20,000-word note with 2,000 bold and
// italic marks and a list every few lines is open in the notes model; a
// character is typed into the editor's text, the lines it touched are parsed
// back into body and formatting, and that is handed to the model (which
// restarts its quiet timer). Must stay well under 8 ms. Baseline: parsing the
// whole text, as before the parse was kept current.
//
// The same for a 10 MB note (1.6 million words, 20,000 marks): opening it
// (the body and formatting made into the editor's text) must stay under 1 s
// and hold under 10 times the text in memory; a keystroke under 16 ms.
//
// "Note autosave screen thread 10 MB": the write that follows a keystroke in
// the open 10 MB note (listed with 200 short notes), as the screen thread
// pays for it: the flush that starts it and the landing of the write, the
// store's own work on the worker left out.
//
// "Note search key screen thread 10 MB open" and "Note list read screen
// thread 10 MB open": with the 10 MB note open among 200 short notes, a
// key typed into the search (its matching on the worker left out) and a
// read of the list landing, as the screen thread pays for them.
//
// `--load N` starts N busy processes first and keeps them spinning to the end.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <optional>

#include "BaselineReporter.h"
#include "BusyLoad.h"
#include "HeldExecutor.h"
#include "IdleTime.h"
#include "LongNote.h"
#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelUI/Notes/NotesModel.h"

namespace {

using namespace orvel;
using bench::FixedNow;
using bench::IdleScheduler;
using bench::HeldExecutor;
using bench::LongNote;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

// A store that lists the notes it was given and takes every save.
class ListingStore final : public NoteRepository {
public:
    explicit ListingStore(std::vector<Note> notes) : notes_(std::move(notes)) {}
    std::vector<Note> notes(bool) override { return notes_; }
    std::optional<Note> note(const NoteID& id) override {
        for (const auto& n : notes_)
            if (n.id == id) return n;
        return std::nullopt;
    }
    void save(const Note&) override {}
    void archive(const NoteID&, Instant) override {}

private:
    std::vector<Note> notes_;
};

const LongNote& longNote() {
    static const LongNote note;
    return note;
}

const LongNote& tenMegabyteNote() {
    static const LongNote note(1'600'000, 20'000);
    return note;
}

std::size_t heapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and mapped ones
}

// One keystroke at `at`: a letter typed when `insert`, else deleted (and
// `insert` turned for the next), read back from the lines it touched and
// handed to the model as the editor does.
void typeOrDelete(AttributedText& text, NoteRichText::Parser& parser, NotesModel& model, std::size_t at,
                  bool& insert) {
    if (insert)
        text.insert(at, "x", text.attributes(at));
    else
        text.remove(at, 1);
    parser.update(text, at, insert ? 0 : 1);
    insert = !insert;
    model.edited(parser.parsed().body, parser.parsed().formatting, parser.takeKept());
}

void keystrokeIn(benchmark::State& state, const LongNote& long_) {
    NotesModel model([](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(), std::make_shared<IdleScheduler>(),
                     std::make_shared<FixedNow>(::now));
    auto note = NotesModel::makeNew(now, std::nullopt);
    note.setRichText(long_.body, long_.formatting);
    model.open(note);
    auto text = NoteRichText::attributed(note.body, note.formatting);
    NoteRichText::Parser parser(text);
    parser.takeKept();  // the model holds the opened body, as the editor finds
    const auto middle = text.length() / 2;
    bool insert = true;
    for (auto _ : state) {
        // Typing a letter, then deleting it: each a keystroke, read back
        // from the lines it touched.
        typeOrDelete(text, parser, model, middle, insert);
    }
    state.counters["marks"] = static_cast<double>(long_.formatting.marks.size());
    state.counters["characters"] = static_cast<double>(text.length());
}

// The first keystroke after a note opens, which met buffers just made to
// the note's size: each iteration opens the note afresh (untimed) in a new
// model, with the editor's text a copy of the opened one as the editor
// keeps it, and times one typed character.
void firstKeystrokeIn(benchmark::State& state, const LongNote& long_) {
    for (auto _ : state) {
        NotesModel model([](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(),
                         std::make_shared<IdleScheduler>(), std::make_shared<FixedNow>(::now));
        auto note = NotesModel::makeNew(now, std::nullopt);
        note.setRichText(long_.body, long_.formatting);
        model.open(note);
        const auto opened = NoteRichText::attributed(note.body, note.formatting);
        auto text = opened;
        // The room the editor gives the text it keeps.
        text.reserveMore(text.utf8().size() / 8 + 4096, text.length() / 8 + 4096);
        NoteRichText::Parser parser(text);
        parser.takeKept();
        const auto middle = text.length() / 2;
        const auto start = std::chrono::steady_clock::now();
        text.insert(middle, "x", text.attributes(middle));
        parser.update(text, middle, 0);
        model.edited(parser.parsed().body, parser.parsed().formatting, parser.takeKept());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The 10 MB note open in a model listing it with 200 short notes.
struct OpenAmongShortNotes {
    std::shared_ptr<HeldExecutor> executor = std::make_shared<HeldExecutor>();
    NotesModel model{[](const OrvelEvent&) {}, executor, std::make_shared<IdleScheduler>(), std::make_shared<FixedNow>(::now)};
    Note note = NotesModel::makeNew(now, std::nullopt);

    OpenAmongShortNotes() {
        const auto& long_ = tenMegabyteNote();
        note.setRichText(long_.body, long_.formatting);
        std::vector<Note> listed{note};
        for (int i = 0; i < 200; ++i) {
            auto other = NotesModel::makeNew(now, std::nullopt);
            other.setRichText("A short note " + std::to_string(i) + "\nwith a second line.", std::nullopt);
            listed.push_back(std::move(other));
        }
        model.attach(std::make_shared<ListingStore>(std::move(listed)));
        executor->drain();
        model.open(note.id);
        executor->drain();
    }
};

// The autosave after a keystroke in the open 10 MB note: each iteration
// types a character (untimed) and times the flush plus the write's landing.
void autosaveTenMegabytes(benchmark::State& state) {
    OpenAmongShortNotes open;
    auto& model = open.model;
    auto& executor = open.executor;
    const auto& note = open.note;
    auto text = NoteRichText::attributed(note.body, note.formatting);
    NoteRichText::Parser parser(text);
    parser.takeKept();  // the model holds the opened body, as the editor finds
    const auto middle = text.length() / 2;
    bool insert = true;
    for (auto _ : state) {
        typeOrDelete(text, parser, model, middle, insert);
        const auto start = std::chrono::steady_clock::now();
        model.flush();
        double screen = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        screen += executor->drain();
        state.SetIterationTime(screen);
        if (model.state().autosave.kind != NotesAutosave::Case::saved) state.SkipWithError("the note was not saved");
    }
}

// Each iteration types one key into the search: the call and the landing
// of its matches are timed, the matching itself is not.
void searchKeyTenMegabytesOpen(benchmark::State& state) {
    OpenAmongShortNotes open;
    int key = 0;
    for (auto _ : state) {
        const auto search = "short note " + std::to_string(key++ % 10);
        const auto start = std::chrono::steady_clock::now();
        open.model.setSearch(search);
        double screen = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        screen += open.executor->drain();
        state.SetIterationTime(screen);
        if (open.model.state().matchedSearch != search) state.SkipWithError("the search did not land");
    }
}

// Each iteration reads the list again: the call and the landing are timed,
// the read itself is not.
void listReadTenMegabytesOpen(benchmark::State& state) {
    OpenAmongShortNotes open;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        open.model.reload();
        double screen = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        screen += open.executor->drain();
        state.SetIterationTime(screen);
        if (open.model.state().isLoading || open.model.notes().size() != 201) state.SkipWithError("the read did not land");
    }
}

void keystroke(benchmark::State& state) { keystrokeIn(state, longNote()); }
void firstKeystrokeTenMegabytes(benchmark::State& state) { firstKeystrokeIn(state, tenMegabyteNote()); }
void keystrokeTenMegabytes(benchmark::State& state) { keystrokeIn(state, tenMegabyteNote()); }

// Opening: the stored body and formatting made into the editor's text. The
// memory counter is the heap the opened text holds, per byte of body.
void openTenMegabytes(benchmark::State& state) {
    const auto& long_ = tenMegabyteNote();
    double held = 0;
    for (auto _ : state) {
        const auto before = heapInUse();
        auto text = NoteRichText::attributed(long_.body, long_.formatting);
        held = static_cast<double>(heapInUse() - before);
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(long_.body.size());
    state.counters["memory per byte"] = held / static_cast<double>(long_.body.size());
}

void parseAloneTenMegabytes(benchmark::State& state) {
    const auto& long_ = tenMegabyteNote();
    const auto text = NoteRichText::attributed(long_.body, long_.formatting);
    for (auto _ : state) benchmark::DoNotOptimize(NoteRichText::parse(text));
}

void parseAlone(benchmark::State& state) {
    const auto& long_ = longNote();
    const auto text = NoteRichText::attributed(long_.body, long_.formatting);
    for (auto _ : state) benchmark::DoNotOptimize(NoteRichText::parse(text));
}

}  // namespace

int main(int argc, char** argv) {
    const orvel::bench::LoadOption load(argc, argv);
    const std::string name = "Note keystroke 20k words 2k marks";
    benchmark::RegisterBenchmark(name.c_str(), keystroke)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(name, "the parse alone").c_str(), parseAlone)
        ->Unit(benchmark::kMillisecond);
    const std::string big = "Note keystroke 10 MB 20k marks";
    benchmark::RegisterBenchmark(big.c_str(), keystrokeTenMegabytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(big, "the parse alone").c_str(), parseAloneTenMegabytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Note first keystroke 10 MB 20k marks", firstKeystrokeTenMegabytes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("Note open 10 MB 20k marks", openTenMegabytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Note autosave screen thread 10 MB", autosaveTenMegabytes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("Note search key screen thread 10 MB open", searchKeyTenMegabytesOpen)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("Note list read screen thread 10 MB open", listReadTenMegabytesOpen)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    const int result = orvel::bench::runWithBaselines(argc, argv);
    std::printf("Load average at the end: %s\n", orvel::bench::loadAverage().c_str());
    return result;
}
