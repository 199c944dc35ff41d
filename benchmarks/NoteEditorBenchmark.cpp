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
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <vector>

#include "BaselineReporter.h"
#include "LongNote.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"

namespace {

using namespace orvel;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

class IdleScheduler final : public Scheduler {
    struct Idle final : ScheduledAction {
        void cancel() override {}
    };

public:
    std::shared_ptr<ScheduledAction> after(TimeInterval, Action) override { return std::make_shared<Idle>(); }
    std::shared_ptr<ScheduledAction> every(TimeInterval, Action) override { return std::make_shared<Idle>(); }
};

class FixedNow final : public Clock {
public:
    Instant now() const override { return ::now; }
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

// Opens the note in a fresh editor and types into it; `qtAlone` cuts the
// editor's reading of the document's changes off first.
void typeInto(benchmark::State& state, bool first, bool qtAlone) {
    const auto& long_ = tenMegabyteNote();
    for (auto _ : state) {
        NotesModel model([](const OrvelEvent&) {}, std::make_shared<InlineExecutor>(),
                         std::make_shared<IdleScheduler>(), std::make_shared<FixedNow>());
        auto note = NotesModel::makeNew(now, std::nullopt);
        note.setRichText(long_.body, long_.formatting);
        model.open(note);
        views::NoteEditor editor(model, Calendar("UTC", "en_US"));
        editor.resize(900, 700);
        editor.show();
        settle();
        auto* edit = editor.textEdit();
        auto* document = edit->document();
        if (qtAlone) QObject::disconnect(document, nullptr, &editor, nullptr);
        QTextCursor middle(document);
        middle.setPosition(document->characterCount() / 2);
        edit->setTextCursor(middle);
        edit->setFocus();
        settle();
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
        if (!qtAlone && editor.forwardedEdits() == 0) state.SkipWithError("the keystrokes never reached the model");
    }
}

}  // namespace

int main(int argc, char** argv) {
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
    return orvel::bench::runWithBaselines(argc, argv);
}
