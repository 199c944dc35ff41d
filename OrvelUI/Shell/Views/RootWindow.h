#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/RootPresenter.h"
#include "OrvelUI/Shell/VaultNoticePresenter.h"

class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class QScrollArea;
class QVBoxLayout;

namespace orvel::views {

// The main window: the company band over a sidebar of sections and the
// selected section's screen, Back and Forward in the toolbar, and the voice
// bar along the bottom. It owns no model: it follows the navigator and
// company mode, and builds a section's screen afresh each time it is shown.
//
// With `firstScreenAfterFirstFrame` and shown at once, the window's first
// frame is the frame alone: the toolbar, the sidebar's header and footer,
// and an empty detail. The sidebar's section list goes in on the turn after
// that frame and the first section's screen on the turn after the list, so
// no one turn waits for all their styles and sizes to be worked out. Asking
// for the current screen, or going to another section, puts both in at
// once; a window never shown (nor being shown by `showOverTurns`) gets them
// on the next turn. A voice bar handed to `setVoiceBarAfterFirstScreen` is
// made and put in on a turn of its own after the first screen.
//
// Going to another section changes only the rows whose selection changed;
// the section list is built again only when its groups or rows change.
class RootWindow final : public QMainWindow {
public:
    using ScreenFactory = std::function<QWidget*(OrvelSection)>;

    RootWindow(OrvelNavigator& navigator, CompanyModeModel& mode, ScreenFactory screens, QWidget* voiceBar,
               QWidget* parent = nullptr, bool firstScreenAfterFirstFrame = false);

    const RootViewState& shown() const { return shown_; }
    QWidget* currentScreen() const;
    // Makes the voice bar with `make` on the turn after the first screen is
    // in (the next turn, when it is in already) and puts it below the
    // screen, in the place of any given to the constructor.
    void setVoiceBarAfterFirstScreen(std::function<QWidget*()> make);
    // Shows the window over turns of the event loop of their own, so that
    // the turn that made it does not wait for all of it, and the first
    // frame is the whole window: the system's font list read; the
    // sidebar's header and footer; its
    // section list, made on one turn and put in on the next; the first
    // screen, then a turn for what the screen leaves for its next turn;
    // the voice bar; the window's styles and sizes (the first fonts are
    // loaded with them); its native window and the image it is drawn into,
    // that image's memory touched a band a turn (otherwise most of the
    // first frame's cost); then the showing itself. Nothing in the window
    // is shown one widget at a time, and nothing waits to be drawn just
    // after the first frame, when the display server may still be taking
    // that frame in. A window shown meanwhile gets the rest as a shown
    // window does.
    void showOverTurns();
    // A window made to be shown over turns fills its sidebar before it is
    // shown, however it is shown.
    void setVisible(bool visible) override;
    // Follows the Vault's state: over every section that reads it, a line
    // saying when it did not open.
    void watchVault(OrvelServices& services);
    // The window's toolbar, for the host's own actions after Back and Forward.
    QToolBar* toolbar() const { return toolbar_; }

private:
    void render();
    void ensureSidebar();
    void buildSidebar();
    void renderSidebarTexts();
    void renderBand(bool changed);
    void renderSidebarList();
    void buildSidebarList();
    void makeSidebarList();
    void placeHeldSidebarList();
    void placePendingSidebarList();
    void placeScreen();
    void placePendingScreen();
    void queueVoiceBar();
    void makeVoiceBarNow();
    void showStep(int step);
    void renderVaultNotice();
    bool eventFilter(QObject* watched, QEvent* event) override;

    OrvelNavigator& navigator_;
    CompanyModeModel& mode_;
    ScreenFactory screens_;
    RootViewState shown_;
    bool hasRendered_ = false;
    bool firstScreenAfterFirstFrame_ = false;
    bool screenPending_ = false;       // the first screen waits for the first frame
    bool sidebarListPending_ = false;  // and so does the sidebar's section list
    bool showingOverTurns_ = false;
    bool sidebarBuilt_ = false;  // its header, footer and the list's place

    // One sidebar row as built, to change its selection in place.
    struct SectionRow {
        OrvelSection section{};
        QPushButton* button = nullptr;
        QLabel* glyph = nullptr;
        QLabel* title = nullptr;
        bool selected = false;
    };
    std::vector<SectionRow> sectionRows_;
    std::optional<std::vector<SidebarGroupRows>> listBuiltFrom_;  // none until the list is built
    std::unique_ptr<QWidget> heldList_;  // made ahead, to go in on a later turn

    QWidget* band_;
    QWidget* sidebar_;
    QScrollArea* sidebarScroll_ = nullptr;
    QVBoxLayout* detail_;
    QVBoxLayout* detailColumn_;
    QWidget* voiceBar_ = nullptr;
    std::function<QWidget*()> makeVoiceBar_;
    QWidget* screen_ = nullptr;
    QToolBar* toolbar_;
    QAction* back_;
    QAction* forward_;
    Subscription navigatorSubscription_;
    Subscription modeSubscription_;
    OrvelServices* services_ = nullptr;
    Subscription servicesSubscription_;
    std::optional<VaultNotice> shownNotice_;
    QWidget* vaultNotice_ = nullptr;
};

}  // namespace orvel::views
