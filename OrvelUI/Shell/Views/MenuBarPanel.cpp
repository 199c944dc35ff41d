/*
 * Shows a small panel with the date, the next item, counts and a few links, and opens it from a
 * system tray icon. The panel has one way to change: render presents the current state, clears the
 * column and builds it again, whether a refresh, a changed brief or a click on the icon asked for
 * it. The tray class owns the icon, the panel and the optional menu.
 */
#include "OrvelUI/Shell/Views/MenuBarPanel.h"

#include <QMenu>

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/MarkWidget.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// Makes a new line at each call, since a widget can stand in only one place of a layout.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairlineStrong)));
    return line;
}

}  // namespace

MenuBarView::MenuBarView(Wiring wiring, QWidget* parent)
    : QWidget(parent), w_(std::move(wiring)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("menuBarPanel"));
    // A subclass of QWidget does not paint a style sheet's background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#menuBarPanel { background: %1; }").arg(css(PaletteToken::background)));
    setFixedWidth(320);
    column_->setContentsMargins(13, 13, 13, 13);
    column_->setSpacing(13);
    refreshSubscription_ = w_.refresh.subscribe([this](const auto&) { render(); });
    // Without this source the panel still follows refresh events.
    if (w_.observeBrief) briefSubscription_ = w_.observeBrief([this] { render(); });
    render();
}

// Reads the clock once, so the date and the time since the last refresh belong to the same
// instant. The clock must be set, while the brief source may be left out and then counts as no
// brief. Widgets from the render before are removed, so no pointer to one may be kept between
// calls.
void MenuBarView::render() {
    const auto now = w_.clock->now();
    shown_ = presentMenuBar(w_.brief ? w_.brief() : nullptr, w_.refresh.sinceLastRefresh(now), w_.refresh.isRefreshing(),
                            now, w_.calendar);
    clearLayout(column_);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new MarkWidget(17), 0, Qt::AlignTop);
    auto* dates = new QVBoxLayout;
    dates->setSpacing(1);
    auto* date = plainLabel(shown_.date, text::callout, PaletteToken::text, QFont::DemiBold);
    date->setObjectName(QStringLiteral("menuDate"));
    dates->addWidget(date);
    if (shown_.updated) {
        auto* updated = plainLabel(*shown_.updated, text::caption2, PaletteToken::textTertiary);
        updated->setObjectName(QStringLiteral("menuUpdated"));
        dates->addWidget(updated);
    }
    header->addLayout(dates, 1);
    column_->addLayout(header);
    column_->addWidget(divider());

    if (shown_.next) {
        auto* next = new QVBoxLayout;
        next->setSpacing(2);
        next->addWidget(eyebrow("Next"));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(plainLabel(shown_.next->time, 11, PaletteToken::goldBright, QFont::Medium));
        auto* title = plainLabel(shown_.next->title, text::callout, PaletteToken::text, QFont::Normal, true);
        title->setObjectName(QStringLiteral("menuNextTitle"));
        row->addWidget(title, 1);
        next->addLayout(row);
        auto* relative = plainLabel(shown_.next->relative, text::caption, shown_.next->relativeTone);
        relative->setObjectName(QStringLiteral("menuNextRelative"));
        next->addWidget(relative);
        column_->addLayout(next);
        column_->addWidget(divider());
    }

    auto* counts = new QHBoxLayout;
    counts->setSpacing(8);
    for (const auto& cell : shown_.counts) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        auto* value = plainLabel(cell.value, 14, cell.tone, QFont::Medium);
        // Lets a cell be found by its label as given: "Open" is named "count:Open", though it is
        // shown in capitals.
        value->setObjectName(QStringLiteral("count:") + QString::fromStdString(cell.label));
        value->setProperty("tone", QString::fromUtf8(theme::name(cell.tone).data()));
        box->addWidget(value);
        auto* label = plainLabel("", text::caption2, PaletteToken::textTertiary, QFont::DemiBold);
        label->setText(QString::fromStdString(cell.label).toUpper());
        box->addWidget(label);
        // Equal stretches share the row evenly among the cells.
        counts->addLayout(box, 1);
    }
    column_->addLayout(counts);

    if (shown_.sourcesNotCurrent) {
        auto* line = symbolLine("eye.slash", *shown_.sourcesNotCurrent, PaletteToken::textSecondary, text::caption2);
        line->setObjectName(QStringLiteral("menuSources"));
        column_->addWidget(line);
    }
    column_->addWidget(divider());

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    auto* open = linkButton(shown_.openLabel, text::footnote);
    open->setObjectName(QStringLiteral("menuOpen"));
    // Goes to the section before asking for the window, so the window comes up with it already
    // chosen.
    connect(open, &QPushButton::clicked, this, [this] {
        w_.navigator.go(OrvelSection::chiefOfStaff);
        if (w_.openMainWindow) w_.openMainWindow();
    });
    auto* refresh = linkButton(shown_.refreshLabel, text::footnote);
    refresh->setObjectName(QStringLiteral("menuRefresh"));
    refresh->setEnabled(shown_.refreshEnabled);
    // If the refresh reports back at once, render replaces this very button during its click;
    // clearLayout puts off the deletion, so the click can finish.
    connect(refresh, &QPushButton::clicked, this, [this] { w_.refresh.refresh(); });
    auto* quit = linkButton(shown_.quitLabel, text::footnote);
    quit->setObjectName(QStringLiteral("menuQuit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (w_.quit) w_.quit();
    });
    buttons->addWidget(open);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(quit);
    column_->addLayout(buttons);
    // The width is fixed, so this fits the height to the parts shown, such as when there is no
    // next item.
    adjustSize();
}

// Gives null where the desktop has no tray, so the caller must test the result.
std::unique_ptr<MenuBarTray> MenuBarTray::createIfAvailable(MenuBarView::Wiring wiring) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return std::unique_ptr<MenuBarTray>(new MenuBarTray(std::move(wiring)));
}

MenuBarTray::MenuBarTray(MenuBarView::Wiring wiring) : icon_(new QSystemTrayIcon), panel_(nullptr) {
    // Copied before the wiring is moved into the panel, because its members cannot be relied on
    // after the move.
    auto load = wiring.loadBrief;
    panel_ = new MenuBarView(std::move(wiring));
    // A popup closes by itself when the user clicks outside it.
    panel_->setWindowFlags(Qt::Popup);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        MarkWidget mark(32);
        // With DrawChildren alone the widget's background is left out, so the icon stays
        // transparent around the mark.
        mark.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    icon_->setIcon(QIcon(pixmap));
    icon_->setToolTip(QStringLiteral("Orvel"));
    QObject::connect(icon_, &QSystemTrayIcon::activated, panel_, [this, load](QSystemTrayIcon::ActivationReason reason) {
        // A right click opens the context menu instead, where there is one.
        if (reason == QSystemTrayIcon::Context && menu_) return;
        // Load, then render, then show: the panel opens with what the load has already brought in,
        // and later changes arrive through the subscriptions.
        if (load) load();
        panel_->render();
        const auto at = QCursor::pos();
        // Centres the panel on the cursor and sets it 8 below: at x 1000, a panel 320 wide starts
        // at 840.
        panel_->move(at.x() - panel_->width() / 2, at.y() + 8);
        panel_->show();
        panel_->raise();
    });
    icon_->show();
}

// The menu is made with the first action. Until then a right click opens the panel like any other
// click.
void MenuBarTray::addMenuAction(const QString& text, std::function<void()> action) {
    if (!menu_) {
        menu_ = new QMenu;
        icon_->setContextMenu(menu_);
    }
    auto* item = menu_->addAction(text);
    QObject::connect(item, &QAction::triggered, menu_, std::move(action));
}

// The icon goes first, so no click can reach the panel or the menu while they are being deleted.
// QSystemTrayIcon does not own its context menu, so the menu is deleted here; it may be null.
MenuBarTray::~MenuBarTray() {
    delete icon_;
    delete panel_;
    delete menu_;
}

}  // namespace orvel::views
