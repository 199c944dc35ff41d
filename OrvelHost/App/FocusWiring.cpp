// The Focus area: the focus block and its card on Today, the focus music
// and its settings pane, the meeting preparation card and the miss ledger.

#include <QDesktopServices>
#include <QUrl>

#include "OrvelHost/App/AppParts.h"
#include "OrvelUI/Today/FocusToday.h"
#include "OrvelUI/Today/Views/FocusViews.h"

namespace orvel {

namespace {

struct FocusArea {
    std::unique_ptr<FocusMusicModel> music;
    std::unique_ptr<FocusMusicPlayer> player;
    std::unique_ptr<FocusToday> today;
};

}  // namespace

void wireFocus(OrvelApp::Parts& p) {
    auto record = [services = p.services.get()](const OrvelEvent& event) { services->record(event); };

    // The focus block. Its journal entries go through the services object's
    // writer (the screens' window follows); its changes reach the
    // notifications side through `focusChanged` and the widget through
    // `runningFocus`.
    p.focusSession = std::make_shared<FocusSessionModel>(
        record,
        [&p] {
            if (p.focusChanged) p.focusChanged();
        },
        p.scheduler, p.options.clock);
    p.areaState.push_back(p.focusSession);
    p.runningFocus = [model = p.focusSession.get(), clock = p.options.clock] {
        return model->running(clock->now());
    };

    // Focus music: no in-app backend on this build, so every saved link is
    // handed to the desktop's default handler.
    auto area = std::make_shared<FocusArea>();
    area->music = std::make_unique<FocusMusicModel>(p.options.settings, record, p.options.clock);
    area->player = std::make_unique<FocusMusicPlayer>(nullptr, p.executor);
    area->today = std::make_unique<FocusToday>(FocusToday::Wiring{
        *p.focusSession, *area->music, *area->player,
        [](const std::string& link) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(link))); },
        [&p] { return p.workingHours ? p.workingHours() : WorkingHours::stated(); }, p.options.clock,
        p.options.calendar});
    p.areaState.push_back(area);

    auto* today = area->today.get();
    p.todaySlots.focusCard = [&p, today]() -> QWidget* {
        return new views::FocusCardView(*today, *p.briefModel, p.options.clock);
    };
    p.todaySlots.musicRow = [today]() -> QWidget* { return new views::FocusMusicRowView(*today); };
    p.panes[SettingsFramePane::focus] = [music = area->music.get()](const SettingsFrameState&) -> QWidget* {
        return new views::FocusMusicSettingsPane(*music);
    };
}

}  // namespace orvel
