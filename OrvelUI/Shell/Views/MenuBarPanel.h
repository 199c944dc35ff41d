#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Shell/MenuBarPresenter.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/RefreshCoordinator.h"

class QSystemTrayIcon;
class QVBoxLayout;

class QMenu;

namespace orvel::views {

// The day at a glance: the panel that drops down from the tray icon.
// Everything it offers is also in the main window.
class MenuBarView final : public QWidget {
public:
    struct Wiring {
        RefreshCoordinator& refresh;
        OrvelNavigator& navigator;
        std::function<const DailyBrief*()> brief;  // none until a brief is built
        std::function<void()> openMainWindow;
        std::function<void()> quit;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
        // Builds the brief once, each time the panel is shown.
        std::function<void()> loadBrief{};
        // Calls back whenever the brief changes, while the subscription lives.
        std::function<Subscription(std::function<void()>)> observeBrief{};
    };

    explicit MenuBarView(Wiring wiring, QWidget* parent = nullptr);

    const MenuBarState& shown() const { return shown_; }
    void render();

private:
    Wiring w_;
    MenuBarState shown_;
    QVBoxLayout* column_;
    Subscription refreshSubscription_;
    Subscription briefSubscription_;
};

// The tray icon and its popup; made only where the desktop has a tray.
class MenuBarTray {
public:
    // Nothing when the desktop has no tray.
    static std::unique_ptr<MenuBarTray> createIfAvailable(MenuBarView::Wiring wiring);
    ~MenuBarTray();

    MenuBarView& panel() { return *panel_; }
    // Adds an item to the icon's context menu (a right click), made on first use.
    void addMenuAction(const QString& text, std::function<void()> action);

private:
    explicit MenuBarTray(MenuBarView::Wiring wiring);
    QSystemTrayIcon* icon_;
    MenuBarView* panel_;
    QMenu* menu_ = nullptr;
};

}  // namespace orvel::views
