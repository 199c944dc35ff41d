// The notes area: the Notes section with its editor, and the quick-capture
// sheet (a toolbar action and, where the desktop has a tray, its menu).
#include <QAction>
#include <QToolBar>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/QuickCaptureModel.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Notes/Views/QuickCaptureView.h"

namespace orvel {

namespace {

constexpr std::int64_t notesMeetingChoices = 12;

void openNotesCapture(OrvelApp::Parts& p, QuickCaptureModel& capture) {
    auto* sheet = p.window->findChild<views::QuickCaptureView*>(QStringLiteral("quickCapture"));
    if (!sheet) {
        // When a capture is kept, a Notes list on screen reads it in.
        sheet = new views::QuickCaptureView(capture, p.options.clock, nullptr, p.window.get());
    }
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

}  // namespace

void wireNotes(OrvelApp::Parts& p) {
    auto record = [services = p.services.get()](const OrvelEvent& event) { services->record(event); };
    auto notes = std::make_shared<NotesModel>(record, p.executor, p.scheduler, p.options.clock, p.options.calendar);
    auto capture = std::make_shared<QuickCaptureModel>(record, p.executor, p.options.clock);
    p.areaState.push_back(notes);
    p.areaState.push_back(capture);

    // Today's timed meetings, read off the screen thread; none without a calendar.
    notes->attachMeetings([source = p.calendar, calendar = p.options.calendar](Instant now) {
        if (!source->availability().isAvailable()) return std::vector<MeetingLink>{};
        const auto start = calendar.startOfDay(now);
        return MeetingLink::candidates(source->events(start, start + 24 * 3600, now), now, calendar, notesMeetingChoices);
    });
    // Reading for commitments goes through Inbox & approvals, which files
    // what it finds as proposals.
    if (p.commitmentReader) {
        auto* approvals = dynamic_cast<ApprovalsModel*>(p.commitmentReader);
        if (approvals)
            notes->attachCommitments([approvals](const Note& note, std::function<void(CommitmentSweep)> done) {
                const auto described =
                    note.meeting ? "your notes from \u201C" + note.meeting->title + "\u201D" : "your note \u201C" + note.title + "\u201D";
                approvals->read(note.body, note.office, note.sensitivity, described, std::move(done));
            });
    }

    p.onVaultOpened.push_back([n = notes.get(), c = capture.get()](const OpenedVault& vault) {
        n->attach(vault.store->notes());
        c->attach(vault.store->notes());
    });
    // Quitting, or the desktop session asking for a save, writes what the
    // owner typed in the last second.
    p.onStop.push_back({"the note being edited", [n = notes.get()] { n->flushBeforeQuit(); }, true});

    p.openNotesForMeeting = [&p](const MeetingLink& meeting) {
        p.navigator->go(OrvelSection::notes, OrvelFocus::meetingNotes(meeting));
    };
    p.screens[OrvelSection::notes] = [&p, n = notes.get()]() -> QWidget* {
        return new views::NotesView(*n, *p.navigator, p.options.clock, p.options.calendar);
    };

    // No portable system-wide hotkey exists on Linux desktops; the capture
    // opens from the window's toolbar and from the tray's menu.
    p.onWindowBuilt.push_back([&p, c = capture.get(), n = notes.get()] {
        auto* action = new QAction(QStringLiteral("Capture"), p.window.get());
        action->setObjectName(QStringLiteral("captureAction"));
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
        action->setToolTip(QStringLiteral("File a thought as a note (Ctrl+Shift+N)"));
        auto* toolbar = p.window->toolbar();
        const auto actions = toolbar->actions();
        // Before the spacer that pushes Refresh and Quit to the end.
        toolbar->insertAction(actions.size() >= 3 ? actions[actions.size() - 3] : nullptr, action);
        QObject::connect(action, &QAction::triggered, [&p, c] { openNotesCapture(p, *c); });
        // A kept capture shows in the Notes list at once.
        auto subscription = std::make_shared<Subscription>(c->subscribe(
            [n, last = std::optional<std::string>()](const QuickCaptureState& s) mutable {
                if (s.savedTitle && s.savedTitle != last) n->reload();
                last = s.savedTitle;
            }));
        p.areaState.push_back(subscription);
    });
    p.onTrayMade.push_back([&p, c = capture.get()](views::MenuBarTray& tray) {
        tray.addMenuAction(QStringLiteral("Capture a thought"), [&p, c] { openNotesCapture(p, *c); });
    });
}

}  // namespace orvel
