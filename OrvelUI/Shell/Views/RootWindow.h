#pragma once

#include <QMainWindow>
#include <functional>

#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/RootPresenter.h"

class QAction;
class QToolBar;
class QScrollArea;
class QVBoxLayout;

namespace orvel::views {

// The main window: the company band over a sidebar of sections and the
// selected section's screen, Back and Forward in the toolbar, and the voice
// bar along the bottom. It owns no model: it follows the navigator and
// company mode, and builds a section's screen afresh each time it is shown.
class RootWindow final : public QMainWindow {
public:
    using ScreenFactory = std::function<QWidget*(OrvelSection)>;

    RootWindow(OrvelNavigator& navigator, CompanyModeModel& mode, ScreenFactory screens, QWidget* voiceBar,
               QWidget* parent = nullptr);

    const RootViewState& shown() const { return shown_; }
    QWidget* currentScreen() const { return screen_; }
    // The window's toolbar, for the host's own actions after Back and Forward.
    QToolBar* toolbar() const { return toolbar_; }

private:
    void render();
    void buildSidebar();

    OrvelNavigator& navigator_;
    CompanyModeModel& mode_;
    ScreenFactory screens_;
    RootViewState shown_;
    bool hasRendered_ = false;

    QWidget* band_;
    QWidget* sidebar_;
    QVBoxLayout* groupsColumn_;
    QVBoxLayout* detail_;
    QWidget* screen_ = nullptr;
    QToolBar* toolbar_;
    QAction* back_;
    QAction* forward_;
    Subscription navigatorSubscription_;
    Subscription modeSubscription_;
};

}  // namespace orvel::views
