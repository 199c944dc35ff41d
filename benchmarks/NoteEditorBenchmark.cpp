// Typing into a 10 MB note in the real editor: the note of
// NoteKeystrokeBenchmark (1.6 million words, 20,000 marks, 64,000 lines)
// opens in a shown NoteEditor under the offscreen platform, and a character
// is typed in the middle, each keystroke timed from the key event to the
// events it set off handled. Every keystroke, the first after the open
// included, must stay under 50 ms. Each iteration opens the note afresh
// (untimed); "first" times the first keystroke after the open, "later" the
// median of the next eight (typing and deleting by turns). Baseline: the same
// keystrokes with the editor's reading of changes cut off, which is Qt's own
// part.
//
// "Longest pause after open": once the note shows, the lines around what it
// shows (and its last page) are laid out while the screen is idle; the
// figure is the longest single pass of the event loop in the three seconds
// after the open (a keystroke waits that long at worst).
//
// "Paste 10 MB": a new, empty note open in the shown editor takes 10 MB of
// plain text (twelve words a line, 150,000 lines) pasted with Ctrl+V; the
// figure is the key event and the events it set off, which is what the
// screen thread is held for at once. "Longest pause after paste" is the
// longest single pass of the event loop in the five seconds after it, the
// lines around the caret being laid out meanwhile, and Ctrl pressed in the
// text and the focus going to another field after a second (as Ctrl+F
// takes it to the search).
//
// "Keystroke after paste 10 MB": the same paste into a new note; once the
// lines around the caret are laid out, a character is typed where the paste left the caret,
// timed as the keystrokes above. Must stay under 50 ms like any other.
//
// "Note editor Done 10 MB": the 10 MB note open in the Notes screen among
// 200 short notes; Done is clicked and the figure is the screen thread's
// processor time from the click until the list shows and the editor has
// been deleted (the write itself is held, and lands afterwards, untimed).
// Must stay within 100 ms.
//
// `--load N` starts N busy processes first and keeps them spinning to the
// end, the way an owner's other programs fill every core; the machine's
// load average is printed before and after either way.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BaselineReporter.h"
#include "BusyLoad.h"
#include "LongNote.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "HeldExecutor.h"
#include "IdleTime.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelUI/Notes/Views/NoteDocument.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Shell/OrvelNavigator.h"

#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <time.h>

namespace {

using namespace orvel;
using bench::FixedNow;
using bench::IdleScheduler;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

const bench::LongNote& tenMegabyteNote() {
    static const bench::LongNote note(1'600'000, 20'000);
    return note;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

double keystroke(QWidget* target, Qt::Key key, const QString& text) {
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    settle();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens the note in a fresh, shown editor with the cursor in the middle.
// Until a long note, made ready off the screen thread, is in the editor.
void loaded(const views::NoteEditor& editor) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!editor.isLoaded() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct OpenNote {
    NotesModel model{[](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(), std::make_shared<IdleScheduler>(),
                     std::make_shared<FixedNow>(::now)};
    std::optional<views::NoteEditor> editor;

    OpenNote() {
        const auto& long_ = tenMegabyteNote();
        auto note = NotesModel::makeNew(now, std::nullopt);
        note.setRichText(long_.body, long_.formatting);
        model.open(note);
        editor.emplace(model, Calendar("UTC", "en_US"));
        editor->resize(900, 700);
        editor->show();
        loaded(*editor);
        settle();
    }
    QTextDocument& document() { return *editor->textEdit()->document(); }
    void cursorToTheMiddle() {
        auto* edit = editor->textEdit();
        QTextCursor middle(&document());
        middle.setPosition(document().characterCount() / 2);
        edit->setTextCursor(middle);
        edit->setFocus();
        settle();
    }
};

// Plain text of some 10 MB, twelve words a line, as the owner pastes it.
const QString& tenMegabytesToPaste() {
    static const QString text = [] {
        const char* words[] = {"board", "deck",   "hiring", "plan", "agenda", "follow", "notes",
                               "budget", "review", "call",   "Ada",  "up",     "the",    "draft"};
        std::string out = "Big note\n";
        std::uint32_t seed = 1;
        while (out.size() < 10u * 1024 * 1024) {
            for (int w = 0; w < 12; ++w) {
                seed = seed * 1664525u + 1013904223u;
                if (w > 0) out += ' ';
                out += words[(seed >> 16) % 14];
            }
            out += '\n';
        }
        return QString::fromStdString(out);
    }();
    return text;
}

// The longest pass of the event loop over the next `seconds`; `then` runs
// once, a second in, as an event of its own.
double longestPass(std::chrono::seconds seconds, const std::function<void()>& then = {}) {
    double longest = 0;
    const auto begin = std::chrono::steady_clock::now();
    const auto until = begin + seconds;
    bool done = !then;
    while (std::chrono::steady_clock::now() < until) {
        if (!done && std::chrono::steady_clock::now() - begin > std::chrono::seconds(1)) {
            done = true;
            QTimer::singleShot(0, then);
        }
        const auto start = std::chrono::steady_clock::now();
        QApplication::processEvents();
        const auto pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, pass);
        if (pass < 0.0005) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return longest;
}

// Pastes 10 MB into a new note: `after` times the longest pause after the
// paste instead of the paste itself.
void pasteInto(benchmark::State& state, bool after) {
    QGuiApplication::clipboard()->setText(tenMegabytesToPaste());
    for (auto _ : state) {
        NotesModel model{[](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(), std::make_shared<IdleScheduler>(),
                         std::make_shared<FixedNow>(::now)};
        model.open(NotesModel::makeNew(now, std::nullopt));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* search = new QLineEdit;
        layout->addWidget(search);
        auto* editorPtr = new views::NoteEditor(model, Calendar("UTC", "en_US"));
        auto& editor = *editorPtr;
        layout->addWidget(editorPtr);
        window.resize(900, 760);
        window.show();
        editor.textEdit()->setFocus();
        settle();
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(editor.textEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(editor.textEdit(), &release);
        settle();
        const double paste = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(after ? longestPass(std::chrono::seconds(5),
                                            [&] {
                                                QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
                                                QApplication::sendEvent(editor.textEdit(), &control);
                                                search->setFocus();
                                            })
                                      : paste);
        if (!model.state().editing || model.state().editing->body.size() < 10u * 1024 * 1024)
            state.SkipWithError("the paste never reached the model");
    }
}

// Pastes 10 MB into a new note, as `pasteInto` does, and once the paste
// has landed and its lines are laid out types one character where it left
// the cursor (at the end of what was pasted): the figure is that key event
// and the events it set off.
void keystrokeAfterPaste(benchmark::State& state) {
    QGuiApplication::clipboard()->setText(tenMegabytesToPaste());
    for (auto _ : state) {
        NotesModel model{[](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(), std::make_shared<IdleScheduler>(),
                         std::make_shared<FixedNow>(::now)};
        model.open(NotesModel::makeNew(now, std::nullopt));
        views::NoteEditor editor(model, Calendar("UTC", "en_US"));
        editor.resize(900, 700);
        editor.show();
        auto* edit = editor.textEdit();
        edit->setFocus();
        settle();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(edit, &release);
        settle();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (edit->laysOutAhead() && std::chrono::steady_clock::now() < until) {
            const auto start = std::chrono::steady_clock::now();
            QApplication::processEvents();
            if (std::chrono::steady_clock::now() - start < std::chrono::microseconds(500))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        settle();
        const auto pasted = editor.forwardedEdits();
        state.SetIterationTime(keystroke(edit, Qt::Key_X, QStringLiteral("x")));
        if (editor.forwardedEdits() == pasted) state.SkipWithError("the keystroke never reached the model");
        if (!model.state().editing || model.state().editing->body.size() < 10u * 1024 * 1024)
            state.SkipWithError("the paste never reached the model");
    }
}

// Types into the open note; `qtAlone` cuts the editor's reading of the
// document's changes off first.
void typeInto(benchmark::State& state, bool first, bool qtAlone) {
    for (auto _ : state) {
        OpenNote open;
        auto* edit = open.editor->textEdit();
        if (qtAlone) QObject::disconnect(&open.document(), nullptr, &*open.editor, nullptr);
        open.cursorToTheMiddle();
        double seconds = keystroke(edit, Qt::Key_X, QStringLiteral("x"));
        if (!first) {
            std::vector<double> later;
            for (int i = 0; i < 8; ++i)
                later.push_back(i % 2 == 0 ? keystroke(edit, Qt::Key_Backspace, QString())
                                           : keystroke(edit, Qt::Key_X, QStringLiteral("x")));
            std::sort(later.begin(), later.end());
            seconds = later[later.size() / 2];
        }
        state.SetIterationTime(seconds);
        if (!qtAlone && open.editor->forwardedEdits() == 0) state.SkipWithError("the keystrokes never reached the model");
    }
}

// The longest pass of the event loop in the seconds after the open.
void pauseAfterOpen(benchmark::State& state) {
    for (auto _ : state) {
        OpenNote open;
        open.cursorToTheMiddle();
        double longest = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            const auto start = std::chrono::steady_clock::now();
            QApplication::processEvents();
            const auto pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, pass);
            if (pass < 0.0005) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        state.SetIterationTime(longest);
    }
}

class ListedNotes final : public NoteRepository {
public:
    std::vector<Note> notes(bool) override { return notes_; }
    std::optional<Note> note(const NoteID& id) override {
        for (const auto& n : notes_)
            if (n.id == id) return n;
        return std::nullopt;
    }
    void save(const Note& note) override {
        for (auto& n : notes_)
            if (n.id == note.id) {
                n = note;
                return;
            }
        notes_.insert(notes_.begin(), note);
    }
    void archive(const NoteID&, Instant) override {}

private:
    std::vector<Note> notes_;
};

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Done on the 10 MB note in the Notes screen.
void doneOnTheScreen(benchmark::State& state) {
    auto store = std::make_shared<ListedNotes>();
    for (int i = 0; i < 200; ++i) {
        auto note = NotesModel::makeNew(now - 3600.0 * i, std::nullopt);
        note.body = "short note " + std::to_string(i) + "\nthe agenda for the board call";
        note.title = Note::derivedTitle(note.body, Note::titleLimit);
        store->save(note);
    }
    const auto& long_ = tenMegabyteNote();
    auto big = NotesModel::makeNew(now, std::nullopt);
    big.setRichText(long_.body, long_.formatting);
    big.title = Note::derivedTitle(big.body, Note::titleLimit);
    store->save(big);
    auto executor = std::make_shared<bench::HeldExecutor>();
    NotesModel model{[](const OrvelEvent&) {}, executor, std::make_shared<IdleScheduler>(), std::make_shared<FixedNow>(::now)};
    model.attach(store);
    executor->drain();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, std::make_shared<FixedNow>(::now), Calendar("UTC", "en_US"));
    view.resize(1000, 760);
    view.show();
    executor->drain();
    settle();
    for (auto _ : state) {
        model.open(big.id);
        executor->drain();
        settle();
        if (view.editor()) loaded(*view.editor());
        longestPass(std::chrono::seconds(2));  // the lines around what it shows laid out
        auto* edit = view.editor()->textEdit();
        auto cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        keystroke(edit, Qt::Key_X, QStringLiteral("x"));
        auto* done = view.editor()->findChild<QPushButton*>(QStringLiteral("noteDone"));
        QPointer<views::NoteEditor> closed = view.editor();
        const auto cpu = processorSeconds();
        done->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        state.SetIterationTime(processorSeconds() - cpu);
        if (view.editor() || !view.list()->isVisible()) state.SkipWithError("the list did not show");
        if (closed) state.SkipWithError("the editor was not deleted");
        executor->drain();
        settle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const orvel::bench::LoadOption load(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using orvel::bench::baselineName;
    for (const bool first : {true, false}) {
        const std::string name = std::string("Note editor ") + (first ? "first" : "later") + " keystroke 10 MB";
        benchmark::RegisterBenchmark(name.c_str(), [first](benchmark::State& s) { typeInto(s, first, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(baselineName(name, "Qt alone").c_str(),
                                     [first](benchmark::State& s) { typeInto(s, first, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    const std::string pause = "Note editor longest pause after open 10 MB";
    benchmark::RegisterBenchmark(pause.c_str(), pauseAfterOpen)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    for (const bool after : {false, true})
        benchmark::RegisterBenchmark(after ? "Note editor longest pause after paste 10 MB" : "Note editor paste 10 MB",
                                     [after](benchmark::State& s) { pasteInto(s, after); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    benchmark::RegisterBenchmark("Note editor keystroke after paste 10 MB", keystrokeAfterPaste)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Note editor Done 10 MB", doneOnTheScreen)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    const int result = orvel::bench::runWithBaselines(argc, argv);
    std::printf("Load average at the end: %s\n", orvel::bench::loadAverage().c_str());
    return result;
}
