// Opening a 2 MB note and jumping through it in the real editor, for three
// kinds of text: lines of colour emoji (some with a skin tone, some joined
// into one picture, flags), lines of Hangul, and lines of plain ASCII words
// (the emoji figures' baseline).
// Under the offscreen platform a shown NoteEditor opens the note; then
// Ctrl+End, Ctrl+Home and PageDown are pressed in turn, each with the focus
// in the text. Every figure is the longest single turn of the screen
// thread, in processor time of that thread: "open" from the note's opening
// through the three seconds after (the layout in slices runs meanwhile),
// each key from its press through the two seconds after; the note opens a
// second and a half before the keys. Ctrl+End is followed at once by a
// typed "x", and its figure runs until the "x" has landed at the end of
// the note (checked), "wait_s" being how long that took on the clock.
// Ctrl+Home is pressed once Ctrl+End has landed. The project's aim is no
// turn over 50 ms.
//
// `--load N` starts N busy processes first and keeps them spinning to the
// end; the machine's load average is printed before and after either way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "BaselineReporter.h"
#include "BusyLoad.h"
#include "IdleTime.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/Views/NoteDocument.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"

#include <time.h>

namespace {

using namespace orvel;
using bench::FixedNow;
using bench::IdleScheduler;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
constexpr std::size_t twoMegabytes = 2u * 1024 * 1024;

class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

enum class Kind { emoji, hangul, ascii };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::emoji: return "emoji";
        case Kind::hangul: return "Hangul";
        case Kind::ascii: return "ASCII";
    }
    return "";
}

// About 2 MB of lines of the kind, each ending in a line feed.
const std::string& twoMegabyteNote(Kind kind) {
    static std::string notes[3];
    auto& note = notes[static_cast<int>(kind)];
    if (!note.empty()) return note;
    static constexpr const char* pictures[] = {
        "😀", "🎉", "🚀", "🌍", "❤️", "👍🏽", "👩‍💻", "👨‍👩‍👧‍👦", "🏳️‍🌈", "🇩🇪", "🍕", "🐈",
        "☕", "✅", "👋🏿", "🧑🏻‍🚀", "📅", "🔥", "🎂", "🇯🇵", "🙂", "🌻", "🤝🏼", "🐶"};
    static constexpr const char* words[] = {"board", "deck", "hiring", "plan", "agenda", "follow", "notes",
                                            "budget", "review", "call", "Ada", "up", "the", "draft"};
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    while (note.size() < twoMegabytes) {
        switch (kind) {
            case Kind::emoji:
                for (int i = 0, n = 12 + static_cast<int>(next(12)); i < n; ++i) note += pictures[next(std::size(pictures))];
                break;
            case Kind::hangul:
                for (int i = 0, n = 30 + static_cast<int>(next(20)); i < n; ++i) {
                    if (i > 0 && next(4) == 0) note += ' ';
                    const char32_t syllable = 0xAC00 + next(11172);
                    note += static_cast<char>(0xE0 | (syllable >> 12));
                    note += static_cast<char>(0x80 | ((syllable >> 6) & 0x3F));
                    note += static_cast<char>(0x80 | (syllable & 0x3F));
                }
                break;
            case Kind::ascii:
                for (int i = 0, n = 10 + static_cast<int>(next(6)); i < n; ++i) {
                    if (i > 0) note += ' ';
                    note += words[next(std::size(words))];
                }
                break;
        }
        note += '\n';
    }
    return note;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The longest turn seen, in processor time of the screen thread.
struct Turns {
    double longest = 0;
    void time(const std::function<void()>& turn) {
        const auto start = threadSeconds();
        turn();
        longest = std::max(longest, threadSeconds() - start);
    }
    // Every turn of the event loop over the next `span`, or until `done`.
    void over(std::chrono::milliseconds span, const std::function<bool()>& done = {}) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until && !(done && done())) {
            const auto wall = std::chrono::steady_clock::now();
            time([] { QApplication::processEvents(); });
            if (std::chrono::steady_clock::now() - wall < std::chrono::microseconds(500))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
};

void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

enum class Act { open, end, home, pageDown };

void run(benchmark::State& state, Kind kind, Act act) {
    const auto& body = twoMegabyteNote(kind);
    for (auto _ : state) {
        NotesModel model{[](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(), std::make_shared<IdleScheduler>(),
                         std::make_shared<FixedNow>(::now)};
        std::optional<views::NoteEditor> editor;
        editor.emplace(model, Calendar("UTC", "en_US"));
        editor->resize(900, 700);
        editor->show();
        editor->textEdit()->setFocus();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        auto note = NotesModel::makeNew(now, std::nullopt);
        note.setRichText(body, std::nullopt);
        Turns open;
        open.time([&] { model.open(note); });
        open.over(std::chrono::milliseconds(act == Act::open ? 3000 : 1500));
        auto* edit = editor->textEdit();
        Turns keys;
        if (act == Act::open) {
            state.SetIterationTime(open.longest);
            continue;
        }
        const auto kept = [&model]() -> const std::string& { return model.state().editing->body; };
        const auto landed = [&] { return kept().size() == body.size() + 1 && kept().back() == 'x'; };
        if (act == Act::home) {
            press(edit, Qt::Key_End, Qt::ControlModifier);
            Turns().over(std::chrono::minutes(5), [&] { return !edit->laysOutAhead(); });
        }
        const auto key = act == Act::pageDown ? Qt::Key_PageDown : act == Act::end ? Qt::Key_End : Qt::Key_Home;
        const auto modifiers = act == Act::pageDown ? Qt::NoModifier : Qt::ControlModifier;
        const auto start = std::chrono::steady_clock::now();
        keys.time([&] { press(edit, key, modifiers); });
        if (act == Act::end) {
            // A key typed right after lands at the end, however long the jump waits.
            keys.time([&] { press(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
            keys.over(std::chrono::minutes(5), landed);
            state.counters["wait_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!landed()) state.SkipWithError("the key after Ctrl+End did not land at the end");
        }
        keys.over(std::chrono::milliseconds(2000));
        state.SetIterationTime(keys.longest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const orvel::bench::LoadOption load(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using orvel::bench::baselineName;
    for (const auto act : {Act::open, Act::end, Act::home, Act::pageDown}) {
        const char* what = act == Act::open ? "open" : act == Act::end ? "Ctrl+End" : act == Act::home ? "Ctrl+Home" : "PageDown";
        // Emoji read against the same on plain ASCII lines; Hangul alone.
        for (const auto kind : {Kind::emoji, Kind::hangul}) {
            const auto name = std::string("Note longest turn ") + what + " 2 MB " + nameOf(kind);
            benchmark::RegisterBenchmark(name.c_str(), [kind, act](benchmark::State& s) { run(s, kind, act); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
            if (kind == Kind::emoji)
                benchmark::RegisterBenchmark(baselineName(name, "ASCII lines").c_str(),
                                             [act](benchmark::State& s) { run(s, Kind::ascii, act); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
        }
    }
    const int result = orvel::bench::runWithBaselines(argc, argv);
    std::printf("Load average at the end: %s\n", orvel::bench::loadAverage().c_str());
    return result;
}
