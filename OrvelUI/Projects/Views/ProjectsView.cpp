/*
 * Builds the page's lasting widgets once, in the constructor, and afterwards redraws only what a
 * new page changes. A change in the projects model or the company mode queues one render(), which
 * asks the screen model to present a page; the screen model's notifications run draw(), which puts
 * a newly landed page into the headline, the widgets above the list and the rows. Clicks and
 * typing go the other way, as calls on the projects model or the screen model. The steps share
 * renderQueued_, presentedFor_ and pendingScroll_, so the order in which these are set and read
 * matters.
 */
#include "OrvelUI/Projects/Views/ProjectsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "OrvelUI/Projects/Views/ProjectListView.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/HeldBackNoteView.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* statusChipButton(const StatusChipState& chip) {
    QString label = chip.status ? QStringLiteral("\u25CF  ") : QString();
    label += q(chip.title) + QStringLiteral("  ") + QString::number(chip.count);
    auto* b = new QPushButton(label);
    b->setObjectName(QStringLiteral("statusChip:") + q(chip.title));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(views::font(text::callout));
    b->setCheckable(true);
    b->setChecked(chip.selected);
    // The colours are fixed here from chip.selected, so a click does not restyle the button; a new
    // selection shows when renderTop() builds the chips again.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px; "
                                    "padding: 4px 8px; }")
                         .arg(css(PaletteToken::text), chip.selected ? css(chip.color, 0.18) : QStringLiteral("transparent"),
                              chip.selected ? css(chip.color, 0.5) : css(PaletteToken::hairlineStrong)));
    return b;
}

QPushButton* officeChipButton(const OfficeChipState& chip) {
    auto* b = new QPushButton(buttonText(chip.title));
    b->setObjectName(QStringLiteral("officeChip:") + q(chip.title));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(views::font(text::caption));
    b->setCheckable(true);
    b->setChecked(chip.selected);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                                    "padding: 2px 8px; }")
                         .arg(chip.selected ? css(PaletteToken::goldBright) : css(PaletteToken::textSecondary),
                              chip.selected ? css(PaletteToken::gold, 0.16) : QStringLiteral("transparent"),
                              chip.selected ? css(PaletteToken::gold, 0.5) : css(PaletteToken::hairline)));
    return b;
}

// The page without its rows: what the widgets above the list draw.
ProjectsPageState topOf(const ProjectsPageState& page) {
    // The fields left out keep their defaults and so compare equal in renderTop(): a page that
    // differs only in its rows, headline or quick-add hint leaves the chips and cards standing.
    // Anything new that renderTop() draws must be copied here too, or a change in it alone would
    // not show.
    ProjectsPageState top;  // field by field: the rows are not copied
    top.title = page.title;
    top.failureSummary = page.failureSummary;
    top.failureRecovery = page.failureRecovery;
    top.body = page.body;
    top.bodyLines = page.bodyLines;
    top.statusChips = page.statusChips;
    top.showsFinished = page.showsFinished;
    top.officeChips = page.officeChips;
    top.heldNote = page.heldNote;
    top.footer = page.footer;
    return top;
}

}  // namespace

// The model and the mode are held by reference and must outlive the view. The widgets are made
// before the subscriptions and the first render(), because draw() uses them without a null check.
ProjectsView::ProjectsView(ProjectsModel& model, OrvelNavigator& navigator, CompanyModeModel& mode,
                           std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const Clock> clock, Calendar calendar,
                           QWidget* parent, std::shared_ptr<Executor> executor)
    : QWidget(parent),
      model_(model),
      mode_(mode),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      screen_(std::make_unique<ProjectsScreenModel>(model, navigator, mode, std::move(scheduler), std::move(executor))) {
    setObjectName(QStringLiteral("projectsView"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(22, 22, 22, 22);
    auto* holder = new QWidget;
    holder->setMaximumWidth(900);
    outer->addWidget(holder, 1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(pageTitle("Projects & Tasks", ""));
    headline_ = plainLabel("", text::subheadline, PaletteToken::textSecondary, QFont::Normal, true);
    headline_->setObjectName(QStringLiteral("projectsHeadline"));
    header->addWidget(headline_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    auto* newProject = linkButton("New project…", text::footnote);
    newProject->setObjectName(QStringLiteral("projectsNewProject"));
    connect(newProject, &QPushButton::clicked, this, [this] { screen_->openNewProject(); });
    auto* refresh = linkButton("Refresh", text::footnote);
    refresh->setObjectName(QStringLiteral("projectsRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { model_.reload(); });
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("projectsLoading"));
    // An empty range makes the bar a busy indicator, with no progress to report.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    loading_ = spinner;
    buttons->addWidget(newProject);
    buttons->addWidget(refresh);
    buttons->addWidget(loading_);
    buttons->addStretch(1);
    header->addLayout(buttons);
    column->addLayout(header);

    // Stays empty until renderTop() has a failure to show; adding it now keeps its place between
    // the header and the quick add.
    banner_ = new QVBoxLayout;
    column->addLayout(banner_);

    // Quick add, shown whatever the state.
    auto* quick = card();
    auto* quickRow = new QHBoxLayout(quick);
    quickRow->setContentsMargins(13, 9, 13, 9);
    quickRow->setSpacing(8);
    auto* plus = plainLabel("", text::callout, PaletteToken::goldDim);
    plus->setText(symbolGlyph("plus.circle"));
    plus->setProperty("symbol", QStringLiteral("plus.circle"));
    quickRow->addWidget(plus);
    quickAdd_ = new QLineEdit;
    quickAdd_->setObjectName(QStringLiteral("projectsQuickAdd"));
    quickAdd_->setPlaceholderText(QStringLiteral("Add a task…"));
    quickAdd_->setFrame(false);
    quickAdd_->setFont(views::font(text::callout));
    quickAdd_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(css(PaletteToken::text)));
    // textEdited fires for typing but not for setText(), so the text that draw() writes into the
    // field is not sent back to the model as an edit.
    connect(quickAdd_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setDraftTitle(t.toStdString()); });
    // No title is passed: the handler above has already stored what was typed as the model's
    // draft.
    connect(quickAdd_, &QLineEdit::returnPressed, this, [this] { model_.addAction(std::nullopt); });
    quickRow->addWidget(quickAdd_, 1);
    quickAddHint_ = plainLabel("", text::caption2, PaletteToken::textTertiary);
    quickAddHint_->setObjectName(QStringLiteral("projectsQuickAddHint"));
    quickRow->addWidget(quickAddHint_);
    column->addWidget(quick);

    top_ = new QVBoxLayout;
    top_->setSpacing(13);
    column->addLayout(top_);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("projectsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Rows differ in height, so scrolling row by row would move the page in uneven jumps.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row's height depends on its width, so the rows are laid out again when the list is
    // resized.
    list_->setResizeMode(QListView::Adjust);
    list_->setLayoutMode(QListView::Batched);
    // Rows are laid out in batches with the event loop running in between: 1,000 rows take five
    // batches instead of one long stall.
    list_->setBatchSize(200);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A view does not take ownership of its model or its delegate, so both are given the list as
    // parent and go when it goes.
    rows_ = new ProjectRowsModel(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new ProjectRowDelegate(
        {[this](const NextAction& a) { model_.toggleComplete(a); },
         [this](const ProjectID& id) { screen_->toggleExpanded(id); }},
        list_));
    // The position arrives in the viewport's coordinates, which is what indexAt() expects; the
    // menu needs it on the screen, hence the mapping. A right click below the last row finds no
    // valid index and opens nothing.
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const auto index = list_->indexAt(at);
        if (index.isValid()) showTaskMenu(index.row(), list_->viewport()->mapToGlobal(at));
    });
    column->addWidget(list_, 1);

    auto* footer = plainLabel(
        "Orvel owns this. Everything here lives in your Vault, and every change is written to the audit trail. "
        "OmniFocus brought the data across once and is not consulted again — import from it any time in "
        "Settings › OmniFocus.",
        text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    footer->setObjectName(QStringLiteral("projectsFooter"));
    column->addWidget(footer);

    screen_->onScroll([this](const std::string& id, ProjectsScreenModel::ScrollTo where) {
        // The revealed row is listed once the page asked for with the reveal lands.
        pendingScroll_ = std::pair{id, where};
        // A page on its way will bring a draw() that does the scroll. With none queued or in the
        // making there may be no later draw(), so the scroll is done now on the rows already
        // listed. A second reveal before then replaces the first.
        if (renderQueued_ || screen_->state().isPresenting)
            return;
        draw();
    });
    modelSubscription_ = model_.subscribe([this](const ProjectsState&) { scheduleRender(); });
    screenSubscription_ = screen_->subscribe([this](const ProjectsScreenState& s) {
        // A change of this screen's own choices asks for a page; a page
        // landing is drawn.
        auto asked = s;
        // These three are results, not choices. Left in, they would make each landing page differ
        // from presentedFor_, and each page would ask for the next without end.
        asked.page.reset();
        asked.rowsChange.reset();
        asked.isPresenting = false;
        // scheduleRender() must come before draw(): it sets renderQueued_, which makes draw() keep
        // a pending scroll for the new page rather than spend it on the old rows.
        if (!presentedFor_ || *presentedFor_ != asked) scheduleRender();
        draw();
        renderSheet();
    });
    modeSubscription_ = mode_.subscribe([this](const CompanyModeState&) { scheduleRender(); });
    // Called directly rather than queued, so the first page has been asked for by the time
    // appeared() runs.
    render();
    screen_->appeared();
}

// Members are destroyed in reverse order of declaration, so the three subscriptions go before
// screen_ and the state their callbacks read. Keep them last in the class.
ProjectsView::~ProjectsView() = default;

void ProjectsView::scheduleRender() {
    if (renderQueued_) return;
    // Also tells draw() and the scroll handler that the page on show is about to be replaced.
    renderQueued_ = true;
    // The queued call lets a chip's click handler return before render() runs and the chips are
    // rebuilt. With this view as its context, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
}

void ProjectsView::render() {
    // Cleared first, so a change that arrives while the page is being asked for can queue another
    // render() instead of being lost.
    renderQueued_ = false;
    auto asked = screen_->state();
    asked.page.reset();
    asked.rowsChange.reset();
    asked.isPresenting = false;
    // Stored before present(), so that a notification sent from within it is compared with the
    // choices this page is made for, not with the previous ones.
    presentedFor_ = std::move(asked);
    screen_->present(clock_->now(), calendar_);
    draw();
}

// Cheap to call on every notification: the loading bar and the draft are checked each time, but
// the page's widgets are touched only when the page is a different object.
void ProjectsView::draw() {
    const auto& screen = screen_->state();
    // Shown in three cases: no page yet, a page whose own data is still loading, and a new page in
    // the making while the old one stays on show.
    loading_->setVisible(!screen.page || screen.page->isLoading || screen.isPresenting);
    // Written only when it differs, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle of the line.
    if (quickAdd_->text().toStdString() != model_.state().draftTitle)
        quickAdd_->setText(q(model_.state().draftTitle));
    if (!screen.page) return;  // the first page is being made
    // Comparing pointers is enough because drawn_ keeps the old page alive: a new page cannot turn
    // up at the same address and be taken for it.
    if (screen.page != drawn_) {
        drawn_ = screen.page;
        const auto& page = *screen.page;
        headline_->setText(q(page.headline));
        quickAddHint_->setText(page.quickAddHint ? q(*page.quickAddHint) : QString());
        quickAddHint_->setVisible(page.quickAddHint.has_value());
        renderTop(page);
        list_->setVisible(page.body == ProjectsPageState::Body::list);
        // The page's rows, shared with it rather than copied; what differs
        // from the page before was found where the page was made.
        rows_->setRows(std::shared_ptr<const std::vector<ProjectsRow>>(screen.page, &page.rows),
                       screen.rowsChange.get());
    }
    // Until the awaited page has landed the revealed row may not be listed, so the request is kept
    // for a later draw().
    if (pendingScroll_ && !screen.isPresenting && !renderQueued_) {
        // Taken out before use, so it scrolls once. If the row is not listed after all, indexOf()
        // gives a negative number and the request is dropped, not tried again on every later page.
        const auto [id, where] = *std::exchange(pendingScroll_, std::nullopt);
        const int row = rows_->indexOf(id);
        if (row >= 0)
            list_->scrollTo(rows_->index(row), where == ProjectsScreenModel::ScrollTo::top
                                                   ? QAbstractItemView::PositionAtTop
                                                   : QAbstractItemView::PositionAtCenter);
    }
}

void ProjectsView::renderTop(const ProjectsPageState& page) {
    auto top = topOf(page);
    // Rebuilding would throw away the keyboard focus and hover of the chips, so an unchanged top
    // is left alone.
    if (shownTop_ && *shownTop_ == top) return;
    shownTop_ = top;
    clearLayout(banner_);
    clearLayout(top_);

    // The failure card stands above any kind of body. Recovery text is drawn only along with a
    // summary.
    if (page.failureSummary) {
        auto* c = card(nullptr, PaletteToken::alarm);
        auto* inner = new QVBoxLayout(c);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(5);
        auto* summary = symbolLine("exclamationmark.octagon.fill", *page.failureSummary, PaletteToken::alarm,
                                   text::callout, QFont::Medium, true);
        summary->setObjectName(QStringLiteral("projectsFailure"));
        inner->addWidget(summary);
        if (page.failureRecovery) {
            auto* recovery =
                plainLabel(*page.failureRecovery, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            recovery->setObjectName(QStringLiteral("projectsFailureRecovery"));
            inner->addWidget(recovery);
        }
        auto* dismiss = linkButton("Dismiss", text::footnote);
        dismiss->setObjectName(QStringLiteral("projectsDismiss"));
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissFailure(); });
        inner->addWidget(dismiss, 0, Qt::AlignLeft);
        banner_->addWidget(c);
    }

    if (page.body != ProjectsPageState::Body::list) {
        auto* c = card(nullptr, page.body == ProjectsPageState::Body::notReady ? std::optional(PaletteToken::caution)
                                                                               : std::nullopt);
        c->setProperty("projectsState", true);
        c->setObjectName(QStringLiteral("projectsState"));
        auto* inner = new QVBoxLayout(c);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(8);
        for (std::size_t i = 0; i < page.bodyLines.size(); ++i) {
            const bool first = i == 0;
            // The first line leads in a stronger tone than the rest: a page that is not ready,
            // with two lines, gets text and then textTertiary; in the other states the first line
            // is textSecondary.
            const auto tone = page.body == ProjectsPageState::Body::notReady && first ? PaletteToken::text
                              : first                                                ? PaletteToken::textSecondary
                                                                                     : PaletteToken::textTertiary;
            inner->addWidget(plainLabel(page.bodyLines[i], first ? text::callout : text::footnote, tone, QFont::Normal,
                                        true));
        }
        top_->addWidget(c);
        // The list is hidden in these states, so the stretch takes up the spare height and keeps
        // the card at the top.
        top_->addStretch(1);
        return;
    }

    // Filter bar.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    for (const auto& chip : page.statusChips) {
        auto* b = statusChipButton(chip);
        // The chip is copied into the handler, since the page it belongs to may have been replaced
        // by the time of the click. A chip without a status clears the filter, and so does a click
        // on the selected chip; any other chip sets its own status.
        connect(b, &QPushButton::clicked, this, [this, chip] {
            if (!chip.status)
                model_.setStatusFilter(std::nullopt);
            else
                model_.setStatusFilter(chip.selected ? std::nullopt : chip.status);
        });
        statusRow->addWidget(b);
    }
    statusRow->addStretch(1);
    auto* finished = new QCheckBox(QStringLiteral("Show finished"));
    finished->setObjectName(QStringLiteral("projectsShowFinished"));
    finished->setFont(views::font(text::footnote));
    finished->setChecked(page.showsFinished);
    // Connected after setChecked(), so building the box does not send the value straight back to
    // the model.
    connect(finished, &QCheckBox::toggled, this, [this](bool on) { model_.setShowsCompleted(on); });
    statusRow->addWidget(finished);
    top_->addLayout(statusRow);
    if (!page.officeChips.empty()) {
        auto* officeRow = new QHBoxLayout;
        officeRow->setSpacing(5);
        for (const auto& chip : page.officeChips) {
            auto* b = officeChipButton(chip);
            // Works as the status chips do: the chip without an office, or a second click on the
            // selected one, lifts the filter.
            connect(b, &QPushButton::clicked, this, [this, chip] {
                if (!chip.office)
                    model_.setOfficeFilter(std::nullopt);
                else
                    model_.setOfficeFilter(chip.selected ? std::nullopt : chip.office);
            });
            officeRow->addWidget(b);
        }
        officeRow->addStretch(1);
        top_->addLayout(officeRow);
    }
    if (page.heldNote) top_->addWidget(heldBackNote(*page.heldNote, [this] { screen_->toggleHeld(); }));
}

void ProjectsView::showTaskMenu(int row, const QPoint& at) {
    // Callers may pass any number, and rows_->row() does not check its index.
    if (row < 0 || row >= rows_->rowCount()) return;
    const auto& r = rows_->row(row);
    if (!r.task) return;
    // Copied because popup() returns at once and a new page can replace the rows while the menu is
    // open, which would leave r dangling. The menu therefore acts on the task as it was when
    // opened.
    const NextAction action = r.task->action;
    const auto menuState = presentTaskMenu(action, model_.portfolio());
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("taskMenu"));
    // Nothing waits for the menu to close, so it deletes itself; otherwise each one opened would
    // stay as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    using K = TaskMenuEntry::Kind;
    for (const auto& entry : menuState.entries) {
        switch (entry.kind) {
            case K::divider: menu->addSeparator(); break;
            case K::flag:
                // The new value comes from the copy: a task that was flagged when the menu opened
                // is set to unflagged, whatever has happened to it since.
                menu->addAction(q(entry.title), this, [this, action] { model_.setFlagged(action, !action.isFlagged); });
                break;
            case K::dueToday:
                // The time is read at the click, not when the menu opens: opened at 23:59 and
                // chosen at 00:01, it passes the new day.
                menu->addAction(q(entry.title), this, [this, action] { model_.setDue(action, clock_->now()); });
                break;
            case K::clearDue:
                menu->addAction(q(entry.title), this, [this, action] { model_.setDue(action, std::nullopt); });
                break;
            case K::fileUnder: {
                auto* sub = menu->addMenu(q(menuState.fileUnderTitle));
                // Each handler copies its own project, as menuState is gone by the time an entry
                // is chosen.
                for (const auto& target : menuState.fileUnder)
                    sub->addAction(buttonText(target.title), this,
                                   [this, action, project = target.project] { model_.move(action, project); });
                break;
            }
            case K::remove:
                menu->addAction(q(entry.title), this, [this, action] { model_.deleteAction(action); });
                break;
        }
    }
    menu->popup(at);
}

// Runs on every notification from the screen model and brings the dialog in line with
// isAddingProject, so opening and closing the sheet are both done by changing that state.
void ProjectsView::renderSheet() {
    const auto& s = screen_->state();
    if (!s.isAddingProject) {
        if (sheet_) {
            sheet_->hide();
            // Deleted later, not here, because this can run inside a signal of the dialog or of
            // its Cancel button. Clearing the pointer makes the next opening build a fresh sheet.
            sheet_->deleteLater();
            sheet_ = nullptr;
        }
        return;
    }
    // The name and office are filled from the state only when the sheet is built. Later calls
    // update just the problem line and the Create button, so typing is not overwritten.
    if (!sheet_) {
        sheet_ = new QDialog(this);
        sheet_->setObjectName(QStringLiteral("newProjectSheet"));
        sheet_->setWindowModality(Qt::WindowModal);
        sheet_->setFixedWidth(420);
        auto* column = new QVBoxLayout(sheet_);
        column->setContentsMargins(22, 22, 22, 22);
        column->setSpacing(13);
        column->addWidget(sectionHeader("New project", "It starts on this device until you say otherwise."));
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("newProjectName"));
        name->setPlaceholderText(QStringLiteral("Name"));
        name->setText(q(s.newProjectName));
        connect(name, &QLineEdit::textEdited, this, [this](const QString& t) { screen_->setNewProjectName(t.toStdString()); });
        column->addWidget(name);
        auto* office = new QComboBox;
        office->setObjectName(QStringLiteral("newProjectOffice"));
        const auto& offices = model_.state().offices;
        const auto options = offices.selectable(s.newProjectOffice);
        for (const auto& o : options) {
            office->addItem(q(offices.name(o)), q(o.rawValue));
            if (o == s.newProjectOffice) office->setCurrentIndex(office->count() - 1);
        }
        // Connected after the list is filled: adding the first item moves the current index from
        // -1 to 0 and signals it. With offices A and B and B chosen, an earlier connection would
        // have set the choice to A.
        connect(office, &QComboBox::currentIndexChanged, this, [this, office](int) {
            screen_->setNewProjectOffice(Office(office->currentData().toString().toStdString()));
        });
        column->addWidget(office);
        auto* problem = plainLabel("", text::footnote, PaletteToken::alarm, QFont::Normal, true);
        problem->setObjectName(QStringLiteral("newProjectProblem"));
        column->addWidget(problem);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("newProjectCancel"));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the name
        // field would then press one of them.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, [this] { screen_->cancelNewProject(); });
        auto* create = new QPushButton(QStringLiteral("Create"));
        create->setObjectName(QStringLiteral("newProjectCreate"));
        create->setAutoDefault(false);
        connect(create, &QPushButton::clicked, this, [this] { screen_->create(); });
        buttons->addWidget(cancel);
        buttons->addWidget(create);
        column->addLayout(buttons);
        // Closing the window is a Cancel.
        connect(sheet_, &QDialog::rejected, this, [this] {
            // Escape gets here while the project is still being added, and the cancel then leads
            // renderSheet() to remove the sheet. If the state has already moved on, there is
            // nothing left to cancel.
            if (screen_->state().isAddingProject) screen_->cancelNewProject();
        });
        sheet_->show();
    }
    // Found by object name and used without a null check, so the names here must match those given
    // when the sheet was built.
    auto* problem = sheet_->findChild<QLabel*>(QStringLiteral("newProjectProblem"));
    problem->setText(s.newProjectProblem ? q(*s.newProjectProblem) : QString());
    problem->setVisible(s.newProjectProblem.has_value());
    sheet_->findChild<QPushButton*>(QStringLiteral("newProjectCreate"))->setEnabled(screen_->canCreate());
}

}  // namespace orvel::views
