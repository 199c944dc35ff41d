/*
 * Builds the main window and keeps it in step with the navigator and the mode. Both report changes
 * to one render pass, which works out the whole state, compares it with the one on show and
 * rebuilds the band, section list and screen only where they differ. Clicks and shortcuts go to
 * the navigator or the mode and come back as a render. The section list and first screen can be
 * put off: flags mark them as pending, and a timer, the first paint or a showing spread over turns
 * puts them in. Placing clears the flag, so whichever comes first does the work.
 */
#include "OrvelUI/Shell/Views/RootWindow.h"

#include <QAction>
#include <QBackingStore>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstddef>
#include <utility>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/MarkWidget.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QFrame* hairline() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
    return line;
}

// The same groups of the same rows in the same order, whichever is selected.
bool sameRowsWhateverSelected(const std::vector<SidebarGroupRows>& a, const std::vector<SidebarGroupRows>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t g = 0; g < a.size(); ++g) {
        if (a[g].title != b[g].title || a[g].rows.size() != b[g].rows.size()) return false;
        for (std::size_t r = 0; r < a[g].rows.size(); ++r) {
            // Copies, so the selection can be levelled before whole rows are compared: lists that
            // differ only in which row is selected count as the same.
            auto x = a[g].rows[r];
            auto y = b[g].rows[r];
            x.selected = y.selected = false;
            if (x != y) return false;
        }
    }
    return true;
}

// A section row's look, selected or not: a gold edge and tint and bright
// texts for the section on show.
PaletteToken rowTone(bool selected) { return selected ? PaletteToken::goldBright : PaletteToken::textSecondary; }

// An unselected row keeps a transparent left border of the same two pixels, so its texts do not
// shift when it is selected.
void showSelection(QPushButton* button, bool selected) {
    button->setProperty("selected", selected);
    button->setChecked(selected);
    button->setStyleSheet(
        QStringLiteral("QPushButton { margin: 0 8px 0 10px; border: none; border-left: 2px solid %1; "
                       "border-radius: 5px; background: %2; }")
            .arg(selected ? css(PaletteToken::gold) : QStringLiteral("transparent"),
                 selected ? css(PaletteToken::gold, 0.09) : QStringLiteral("transparent")));
}

}  // namespace

RootWindow::RootWindow(OrvelNavigator& navigator, CompanyModeModel& mode, ScreenFactory screens, QWidget* voiceBar,
                       QWidget* parent, bool firstScreenAfterFirstFrame)
    : QMainWindow(parent),
      navigator_(navigator),
      mode_(mode),
      screens_(std::move(screens)),
      firstScreenAfterFirstFrame_(firstScreenAfterFirstFrame) {
    setObjectName(QStringLiteral("rootWindow"));
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("rootCentral"));
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    band_ = new QWidget;
    band_->setObjectName(QStringLiteral("companyBand"));
    band_->setAttribute(Qt::WA_StyledBackground);
    band_->setStyleSheet(QStringLiteral("QWidget#companyBand { background: %1; border-left: 3px solid %2; "
                                        "border-bottom: 1px solid %3; }")
                             .arg(css(PaletteToken::gold, 0.12), css(PaletteToken::gold), css(PaletteToken::gold, 0.35)));
    // Installs itself as the band's layout. `renderBand` fetches it from the band and casts it to
    // this type, so the two must change together.
    new QVBoxLayout(band_);
    outer->addWidget(band_);

    auto* split = new QHBoxLayout;
    split->setSpacing(0);
    outer->addLayout(split, 1);

    sidebar_ = new QWidget;
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setAttribute(Qt::WA_StyledBackground);
    sidebar_->setStyleSheet(QStringLiteral("QWidget#sidebar { background: %1; }").arg(css(PaletteToken::sidebar)));
    sidebar_->setMinimumWidth(214);
    sidebar_->setMaximumWidth(300);
    sidebar_->resize(224, sidebar_->height());
    split->addWidget(sidebar_);
    // Shown over turns, the window fills its sidebar on a turn of its own.
    if (!firstScreenAfterFirstFrame_) buildSidebar();

    auto* detailBox = new QWidget;
    detailBox->setObjectName(QStringLiteral("detail"));
    detailBox->setAttribute(Qt::WA_StyledBackground);
    detailBox->setStyleSheet(QStringLiteral("QWidget#detail { background: %1; }").arg(css(PaletteToken::background)));
    // From the top this holds the vault notice, the screen and the voice bar. The notice is
    // inserted at index 0 and the bar added at the end, so the order holds whichever of them
    // arrives first.
    auto* detailColumn = detailColumn_ = new QVBoxLayout(detailBox);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    // A layout of its own for the screen, so replacing the screen does not disturb its place
    // between notice and bar.
    detail_ = new QVBoxLayout;
    detailColumn->addLayout(detail_, 1);
    voiceBar_ = voiceBar;
    if (voiceBar) detailColumn->addWidget(voiceBar);
    split->addWidget(detailBox, 1);

    auto* toolbar = toolbar_ = addToolBar(QStringLiteral("Navigation"));
    toolbar->setObjectName(QStringLiteral("navigationToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setStyleSheet(QStringLiteral("QToolBar { background: %1; border: none; border-bottom: 1px solid %2; "
                                          "spacing: 4px; padding: 4px; } QToolButton { color: %3; } "
                                          "QToolButton:disabled { color: %4; }")
                               .arg(css(PaletteToken::background), css(PaletteToken::hairline),
                                    css(PaletteToken::textSecondary), css(PaletteToken::textTertiary)));
    back_ = toolbar->addAction(symbolGlyph("chevron.left") + QStringLiteral(" Back"));
    back_->setObjectName(QStringLiteral("backAction"));
    back_->setProperty("symbol", QStringLiteral("chevron.left"));
    back_->setShortcut(QKeySequence(QStringLiteral("Ctrl+[")));
    forward_ = toolbar->addAction(symbolGlyph("chevron.right") + QStringLiteral(" Forward"));
    forward_->setObjectName(QStringLiteral("forwardAction"));
    forward_->setProperty("symbol", QStringLiteral("chevron.right"));
    forward_->setShortcut(QKeySequence(QStringLiteral("Ctrl+]")));
    connect(back_, &QAction::triggered, this, [this] { navigator_.goBack(); });
    connect(forward_, &QAction::triggered, this, [this] { navigator_.goForward(); });

    auto* search = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(search, &QShortcut::activated, this, [this] { navigator_.go(OrvelSection::search); });
    auto* leave = new QShortcut(QKeySequence(QString::fromLatin1(leaveCompanyShortcut)), this);
    leave->setObjectName(QStringLiteral("leaveCompanyShortcut"));
    connect(leave, &QShortcut::activated, this, [this] { mode_.leave(); });

    navigatorSubscription_ = navigator_.subscribe([this](const auto&) { render(); });
    modeSubscription_ = mode_.subscribe([this](const auto&) { render(); });
    // Comes last because it uses the band, both toolbar actions and the detail layout made above.
    render();
}

// `show()` passes through here too, so the sidebar is in place before the window appears,
// whichever way it is shown.
void RootWindow::setVisible(bool visible) {
    if (visible) ensureSidebar();
    QMainWindow::setVisible(visible);
}

// Can be called any number of times: the flag is set as building starts, and the sidebar gets its
// layout once.
void RootWindow::ensureSidebar() {
    if (!sidebarBuilt_) buildSidebar();
}

void RootWindow::buildSidebar() {
    sidebarBuilt_ = true;
    auto* column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(13, 8, 13, 13);
    headerRow->setSpacing(9);
    headerRow->addWidget(new MarkWidget(26));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = plainLabel("ORVEL", 12, PaletteToken::goldBright, QFont::DemiBold);
    auto f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4.5);
    title->setFont(f);
    title->setObjectName(QStringLiteral("headerTitle"));
    titles->addWidget(title);
    auto* subtitle = plainLabel("", text::caption2, PaletteToken::textTertiary, QFont::Normal, true);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    titles->addWidget(subtitle);
    headerRow->addLayout(titles, 1);
    column->addWidget(header);
    column->addWidget(hairline());

    auto* scroll = sidebarScroll_ = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    scroll->setWidget(new QWidget);  // the section list goes in by buildSidebarList
    column->addWidget(scroll, 1);

    column->addWidget(hairline());
    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(13, 8, 13, 8);
    footerRow->setSpacing(8);
    footerRow->addWidget(plainLabel("\u25CF", 5, PaletteToken::caution), 0, Qt::AlignVCenter);
    auto* footerTexts = new QVBoxLayout;
    footerTexts->setSpacing(1);
    auto* footerTitle = plainLabel("", text::caption2, PaletteToken::textSecondary, QFont::Medium);
    footerTitle->setObjectName(QStringLiteral("footerTitle"));
    auto* footerDetail = plainLabel("", text::caption2, PaletteToken::textTertiary, QFont::Normal, true);
    footerDetail->setObjectName(QStringLiteral("footerDetail"));
    footerTexts->addWidget(footerTitle);
    footerTexts->addWidget(footerDetail);
    footerRow->addLayout(footerTexts, 1);
    column->addWidget(footer);
    // A sidebar built late has missed the texts of earlier renders and takes them from the state
    // on show. Before the first render there is nothing to take.
    if (hasRendered_) renderSidebarTexts();
}

// Finds the labels by the object names given in `buildSidebar`, so the names must match there and
// the sidebar must have been built.
void RootWindow::renderSidebarTexts() {
    auto* subtitle = findChild<QLabel*>(QStringLiteral("headerSubtitle"));
    subtitle->setText(q(shown_.headerSubtitle));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(css(shown_.headerSubtitleTone)));
    findChild<QLabel*>(QStringLiteral("footerTitle"))->setText(q(shown_.footerTitle));
    findChild<QLabel*>(QStringLiteral("footerDetail"))->setText(q(shown_.footerDetail));
}

void RootWindow::render() {
    const auto next = presentRoot(navigator_.state(), mode_.state());
    // Compared before `shown_` is overwritten. The first render counts as a change of both section
    // and band, so each is set up once even if it equals the default state.
    const bool sectionChanged = !hasRendered_ || next.section != shown_.section;
    const bool bandChanged = !hasRendered_ || next.band != shown_.band;
    shown_ = next;
    const bool first = !hasRendered_;
    hasRendered_ = true;

    setWindowTitle(q(shown_.windowTitle));
    if (sidebarBuilt_) renderSidebarTexts();

    renderBand(bandChanged);
    // Only the first render puts the list off. A second one arriving before the list is placed
    // builds it at once and clears the flag.
    if (first && firstScreenAfterFirstFrame_)
        sidebarListPending_ = true;  // after the first frame, ahead of the screen
    else
        renderSidebarList();

    back_->setEnabled(shown_.back.enabled);
    back_->setToolTip(plainToolTip(shown_.back.help));
    forward_->setEnabled(shown_.forward.enabled);
    forward_->setToolTip(plainToolTip(shown_.forward.help));

    // The notice depends on the section, so it follows the update of `shown_`; it stands ahead of
    // the return below so that a render without a change of section refreshes it as well.
    renderVaultNotice();
    // The same section keeps its screen widget, and with it whatever the owner has typed or
    // scrolled there.
    if (!sectionChanged) return;
    if (firstScreenAfterFirstFrame_ && !screen_) {
        // An empty stand-in until the window's first frame has been drawn;
        // a window never shown gets its screen on the next turn.
        screen_ = new QWidget;
        screen_->setObjectName(QStringLiteral("pendingScreen"));
        // Never the widget under the pointer: taking out the one that is
        // asks the display server where the pointer is and waits for it.
        screen_->setAttribute(Qt::WA_TransparentForMouseEvents);
        screen_->installEventFilter(this);
        detail_->addWidget(screen_);
        screenPending_ = true;
        // Covers only the window that is not shown. A visible one waits for the paint, and one
        // being shown over turns has a step of its own for the screen.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible() && !showingOverTurns_) placePendingScreen();
        });
        return;
    }
    placeScreen();
}

// Until this is called no vault notice appears. Only the address is kept, so the services must
// outlive their use by the window.
void RootWindow::watchVault(OrvelServices& services) {
    services_ = &services;
    servicesSubscription_ = services.subscribe([this](const auto&) { renderVaultNotice(); });
    renderVaultNotice();
}

void RootWindow::renderVaultNotice() {
    if (!services_) return;
    auto next = presentVaultNotice(services_->vaultState(), shown_.section);
    // Runs on each render and each change of the services; an equal notice, or none both times,
    // leaves the widgets alone.
    if (next == shownNotice_) return;
    shownNotice_ = std::move(next);
    if (vaultNotice_) {
        detailColumn_->removeWidget(vaultNotice_);
        // Hidden at once because the deletion waits for the event loop, and the old notice would
        // otherwise stay in view beside the new one.
        vaultNotice_->hide();
        vaultNotice_->deleteLater();
        vaultNotice_ = nullptr;
    }
    if (!shownNotice_) return;
    const auto& n = *shownNotice_;
    auto* holder = vaultNotice_ = new QWidget;
    holder->setObjectName(QStringLiteral("vaultNotice"));
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(22, 13, 22, 0);
    auto* frame = card(nullptr, n.tone);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(13, 13, 13, 13);
    inner->setSpacing(5);
    auto* title = symbolLine(n.symbol, n.title, n.tone, text::callout, QFont::Medium, true);
    title->setObjectName(QStringLiteral("vaultNoticeTitle"));
    inner->addWidget(title);
    auto* sentence = plainLabel(n.sentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    sentence->setObjectName(QStringLiteral("vaultNoticeSentence"));
    inner->addWidget(sentence);
    margins->addWidget(frame);
    detailColumn_->insertWidget(0, holder);
}

void RootWindow::renderBand(bool changed) {
    if (!changed) return;
    // The band is emptied and filled afresh on each change; its layout stays and is used again
    // below.
    clearLayout(band_->layout());
    // Hidden without a band, so it takes up no height above the sidebar and the screen.
    band_->setVisible(shown_.band.has_value());
    if (!shown_.band) return;
    const auto& b = *shown_.band;
    auto* column = static_cast<QVBoxLayout*>(band_->layout());
    column->setContentsMargins(16, 8, 13, 8);
    column->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* inside = chip({b.chip, PaletteToken::gold, true});
    inside->setObjectName(QStringLiteral("bandChip"));
    row->addWidget(inside, 0, Qt::AlignVCenter);
    auto* title = plainLabel(b.name, text::body, PaletteToken::goldBright, QFont::DemiBold);
    title->setObjectName(QStringLiteral("bandTitle"));
    row->addWidget(title);
    if (b.role) {
        auto* role = plainLabel(*b.role, text::subheadline, PaletteToken::textSecondary);
        role->setObjectName(QStringLiteral("bandRole"));
        row->addWidget(role);
    }
    row->addStretch(1);
    row->addSpacing(8);
    auto* since = plainLabel(b.since, text::caption, PaletteToken::textTertiary);
    since->setObjectName(QStringLiteral("bandSince"));
    // Keeps the width of its own text, so a long name or role cannot squeeze it.
    since->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(since);
    auto* leave = linkButton(b.leaveLabel, text::callout);
    leave->setFont(views::font(text::callout, QFont::Medium));
    leave->setObjectName(QStringLiteral("bandLeave"));
    leave->setToolTip(plainToolTip(b.leaveHelp));
    connect(leave, &QPushButton::clicked, this, [this] { mode_.leave(); });
    row->addWidget(leave);
    column->addLayout(row);
    auto* explanation = plainLabel(b.explanation, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    explanation->setObjectName(QStringLiteral("bandExplanation"));
    column->addWidget(explanation);
}

void RootWindow::renderSidebarList() {
    // Cleared on both paths below, so a pending placement queued earlier finds nothing left to do.
    sidebarListPending_ = false;
    if (!listBuiltFrom_ || !sameRowsWhateverSelected(*listBuiltFrom_, shown_.groups)) {
        buildSidebarList();
        return;
    }
    // The list may have been made on an earlier turn and not yet put in; it goes in before its
    // rows are restyled.
    placeHeldSidebarList();
    // The same rows: only those whose selection changed are styled again.
    std::size_t i = 0;
    // `sectionRows_` was filled in this same order, and the check above has shown that the groups
    // and rows still agree. With groups of two and three rows, the second group therefore starts
    // at index 2.
    for (const auto& group : shown_.groups)
        for (const auto& row : group.rows) {
            auto& built = sectionRows_[i++];
            // Moving from one section to another styles just two rows again, the one left and the
            // one entered.
            if (built.selected == row.selected) continue;
            built.selected = row.selected;
            showSelection(built.button, row.selected);
            for (auto* l : {built.glyph, built.title})
                l->setStyleSheet(
                    QStringLiteral("color: %1; background: transparent;").arg(css(rowTone(row.selected))));
        }
}

void RootWindow::buildSidebarList() {
    makeSidebarList();
    placeHeldSidebarList();
}

void RootWindow::makeSidebarList() {
    // Made whole outside the window and put in at once: each widget added to
    // a shown one is shown on its own, and each such showing asks the display
    // server where the pointer is.
    heldList_.reset();
    // These entries point at widgets of the list being replaced, so they go before the new ones
    // are gathered.
    sectionRows_.clear();
    auto* groups = new QWidget;
    auto* groupsColumn = new QVBoxLayout(groups);
    groupsColumn->setContentsMargins(0, 13, 0, 13);
    groupsColumn->setSpacing(18);
    for (const auto& group : shown_.groups) {
        auto* block = new QVBoxLayout;
        block->setSpacing(1);
        auto* eyebrowLabel = eyebrow(group.title);
        eyebrowLabel->setContentsMargins(13, 0, 13, 5);
        block->addWidget(eyebrowLabel);
        for (const auto& row : group.rows) {
            auto* button = new QPushButton;
            button->setAccessibleName(q(row.title));
            // The raw value is passed with its length and so does not need a terminating zero.
            button->setObjectName(QStringLiteral("section:") + QString::fromUtf8(rawValue(row.section).data(),
                                                                                  rawValue(row.section).size()));
            button->setProperty("symbol", q(row.symbol));
            button->setCheckable(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setMinimumHeight(28);
            auto* inside = new QHBoxLayout(button);
            inside->setContentsMargins(10, 0, 8, 0);
            inside->setSpacing(8);
            auto* glyph = plainLabel("", text::callout, rowTone(row.selected));
            glyph->setText(symbolGlyph(row.symbol));
            glyph->setFixedWidth(17);
            glyph->setAlignment(Qt::AlignCenter);
            auto* label = plainLabel(row.title, text::callout, rowTone(row.selected));
            label->setObjectName(QStringLiteral("sectionTitle"));
            // The labels lie on top of the button; letting the mouse through makes a click on the
            // text or glyph a click on the button.
            for (auto* l : {glyph, label}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(glyph);
            inside->addWidget(label, 1);
            showSelection(button, row.selected);
            // A copy, since `row` belongs to `shown_.groups`, which the next render replaces while
            // the button may still be there.
            const auto section = row.section;
            connect(button, &QPushButton::clicked, this, [this, section] { navigator_.go(section); });
            block->addWidget(button);
            sectionRows_.push_back({row.section, button, glyph, label, row.selected});
        }
        groupsColumn->addLayout(block);
    }
    // Takes up the spare height, so the groups stay together at the top.
    groupsColumn->addStretch(1);
    heldList_.reset(groups);
    // Recorded together with `sectionRows_`, so that the comparison and the row indexes in
    // `renderSidebarList` describe the same list.
    listBuiltFrom_ = shown_.groups;
}

void RootWindow::placeHeldSidebarList() {
    if (!heldList_) return;
    // The scroll area exists only once the sidebar is built, and the list can be made before that.
    ensureSidebar();
    // The list left behind may hold the row whose click brought us here.
    if (auto* old = sidebarScroll_->takeWidget()) old->deleteLater();
    // Ownership passes to the scroll area here, and the empty `heldList_` tells later calls that
    // nothing is waiting.
    sidebarScroll_->setWidget(heldList_.release());
}

void RootWindow::placePendingSidebarList() {
    if (sidebarListPending_) renderSidebarList();
}

// Takes the means of making the bar rather than the bar itself. If the first screen is already in,
// the bar is queued now; otherwise `placeScreen` queues it.
void RootWindow::setVoiceBarAfterFirstScreen(std::function<QWidget*()> make) {
    makeVoiceBar_ = std::move(make);
    if (screen_ && !screenPending_) queueVoiceBar();
}

void RootWindow::queueVoiceBar() {
    if (!makeVoiceBar_ || showingOverTurns_) return;  // there, a step of the showing makes it
    // A turn after the next: what the screen itself left for the next turn
    // goes first, on a turn without the bar.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { makeVoiceBarNow(); }); });
}

void RootWindow::makeVoiceBarNow() {
    if (!makeVoiceBar_) return;
    // The maker is emptied before it is called, so it runs once however many turns were queued for
    // it. It may return null, which leaves the present bar in place.
    auto* bar = std::exchange(makeVoiceBar_, {})();
    if (!bar) return;
    if (voiceBar_) {
        detailColumn_->removeWidget(voiceBar_);
        voiceBar_->deleteLater();
    }
    voiceBar_ = bar;
    detailColumn_->addWidget(bar);
    // Added to a window already on show, the bar is shown here instead of waiting for Qt's own
    // turn.
    if (isVisible()) bar->show();
}

void RootWindow::showOverTurns() {
    // A second call while the steps are running is ignored, so there is one chain of steps at a
    // time.
    if (isVisible() || showingOverTurns_) return;
    showingOverTurns_ = true;
    // Its first step waits a turn: what the caller's turn queued (more of
    // the making) has the next one.
    QTimer::singleShot(0, this, [this] { showStep(0); });
}

void RootWindow::showStep(int step) {
    // The image is touched in this many bands, a turn each.
    constexpr int bands = 3;
    // The named steps run from 0 to 7, and `firstBand` is 8. With three bands, steps 8 to 10 each
    // touch one, and step 11 falls through to the end and shows the window.
    enum : int { fontList, sidebar, makeList, placeList, screen, screensOwnTurn, voiceBar, sizes, firstBand };
    QTimer::singleShot(0, this, [this, step] {
        if (isVisible()) {
            // Shown meanwhile: the rest comes as it does for a shown window.
            showingOverTurns_ = false;
            // The bar's step will not come any more. With the flag down, `queueVoiceBar` no longer
            // leaves the bar to it.
            if (screen_ && !screenPending_) queueVoiceBar();
            return;
        }
        if (step == fontList) {
            // The system's font list, which the first text measured reads.
            // Read here rather than on a worker: the screen thread would wait
            // for the font database's lock while a starved worker held it.
            QFontDatabase::families();
        } else if (step == sidebar) {
            ensureSidebar();
        } else if (step == makeList) {
            // Made on one turn, put in (its sizes worked out) on the next.
            if (sidebarListPending_ && !heldList_) makeSidebarList();
        } else if (step == placeList) {
            placePendingSidebarList();
        } else if (step == screen) {
            placePendingScreen();
        } else if (step == screensOwnTurn) {
            // What the screen left for its next turn has this one.
        } else if (step == voiceBar) {
            makeVoiceBarNow();
        } else if (step == sizes) {
            // Styles and then layouts are settled here, so that this work is not left for the turn
            // that shows the window.
            ensurePolished();
            if (auto* outer = layout()) outer->activate();
        } else if (step < firstBand + bands) {
            // Drawn over in full by the first frame; what counts is that
            // the memory is the process's before that frame.
            winId();
            // The store comes with the native window, so `winId()` has to be called before it.
            if (auto* store = backingStore()) {
                const QRect all(QPoint(), size());
                if (store->size() != all.size()) store->resize(all.size());
                const int band = step - firstBand;
                // Multiplying before dividing leaves no gap: a height of 100 gives bands at 0, 33
                // and 66 with heights 33, 33 and 34.
                const QRect part(0, all.height() * band / bands, all.width(),
                                 all.height() * (band + 1) / bands - all.height() * band / bands);
                store->beginPaint(part);
                if (auto* device = store->paintDevice()) {
                    QPainter painter(device);
                    painter.fillRect(part, palette().window());
                }
                store->endPaint();
            }
        } else {
            // Lowered before showing, so whatever the showing sets off meets the state of an
            // ordinary visible window.
            showingOverTurns_ = false;
            show();
            return;
        }
        // Each step queues the next after its own work, so events that are waiting get their turn
        // in between.
        showStep(step + 1);
    });
}

QWidget* RootWindow::currentScreen() const {
    const_cast<RootWindow*>(this)->placePendingScreen();
    return screen_;
}

bool RootWindow::eventFilter(QObject* watched, QEvent* event) {
    // The stand-in is drawn as part of the first frame: the screen goes in
    // once that frame is out.
    // The section list goes in first, on a turn of its own.
    if (screenPending_ && watched == screen_ && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, [this] {
            if (!sidebarListPending_) return placePendingScreen();
            placePendingSidebarList();
            QTimer::singleShot(0, this, [this] { placePendingScreen(); });
        });
    // The event is only watched here and goes on to be handled as usual.
    return QMainWindow::eventFilter(watched, event);
}

void RootWindow::placePendingScreen() {
    // The list goes in even when no screen is pending, since the two flags are cleared separately.
    placePendingSidebarList();
    if (!screenPending_) return;
    placeScreen();
}

void RootWindow::placeScreen() {
    // Cleared before the factory runs, so a call to `currentScreen` while the screen is being made
    // does not start placing it again.
    screenPending_ = false;
    if (screen_) {
        detail_->removeWidget(screen_);
        // Deleted where it stands: taken out of the window first, every
        // widget in it would have its style worked out again.
        screen_->hide();
        screen_->deleteLater();
    }
    // With no factory, or one that returns null for this section, a placeholder fills the space,
    // with default content if the section has none of its own.
    screen_ = screens_ ? screens_(shown_.section) : nullptr;
    if (!screen_) screen_ = placeholder(placeholderFor(shown_.section).value_or(PlaceholderContent{}));
    // A screen that already has an object name keeps it.
    screen_->setObjectName(screen_->objectName().isEmpty() ? QStringLiteral("screen") : screen_->objectName());
    screen_->setProperty("section",
                         QString::fromUtf8(rawValue(shown_.section).data(), rawValue(shown_.section).size()));
    detail_->addWidget(screen_);
    // Shown now, not on the turn Qt would give a widget added to a shown
    // one: keys typed while the screen thread was busy arrive in one burst
    // (Ctrl+F, then the word), and the field a screen focuses as it shows
    // must hold the focus before the next of them is delivered.
    if (isVisible()) screen_->show();
    // Asked after each screen placed, but it has an effect only while the bar's maker is still
    // waiting.
    queueVoiceBar();
}

}  // namespace orvel::views
