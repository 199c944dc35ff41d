/*
 * Shows the brief for tomorrow as a column of cards and rebuilds that column when the presented
 * state changes. Showing the view asks the model to load, and model changes come back through the
 * subscription to render, which presents the state, compares it with what is on the page and then
 * replaces the cards. The list of due items is the one widget kept across rebuilds: it waits under
 * a hidden shelf widget whenever it has no card.
 */
#include "OrvelUI/Reviews/Views/TomorrowView.h"

#include <QLabel>

#include "OrvelUI/Reviews/Views/ReviewWidgets.h"
#include "OrvelUI/Reviews/Views/WeeklyRowLists.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace reviews;

// The shelf is a child outside any layout; it exists only to own the due list while no card does.
// The constructor renders once itself, so the page has content before the model reports a change.
TomorrowView::TomorrowView(TomorrowModel& model, std::function<OfficeDirectory()> offices, Calendar calendar,
                           QWidget* parent)
    : QWidget(parent),
      model_(model),
      offices_(std::move(offices)),
      calendar_(std::move(calendar)),
      column_(scrollingColumn(this)),
      shelf_(new QWidget(this)),
      due_(dueList(new DueListModel(dueRowText))) {
    shelf_->hide();
    due_->setParent(shelf_);
    setObjectName(QStringLiteral("tomorrowView"));
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    render();
}

// Loading waits until the view is shown, and each later showing asks again, leaving it to the
// model whether there is anything to do.
void TomorrowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.loadIfNeeded();
}

// Presents anew from the model, the offices as they are now and the calendar, so a change in the
// offices alone shows up only at the next call.
void TomorrowView::render() {
    auto next = presentTomorrow(model_.state().brief, offices_(), calendar_);
    // A change that shows nothing new (a reading begun, a reading that found
    // the same) leaves the page as it is.
    if (rendered_ && next == shown_) return;
    rendered_ = true;
    shown_ = std::move(next);
    const auto& s = shown_;
    // The list stays; the card around it goes.
    due_->setParent(shelf_);
    // Set even when there are none, so the shelved list doesn't keep old rows.
    static_cast<DueListModel*>(due_->model())->setRows(s.due);
    // Has to follow the move to the shelf, since the list may still sit in one of the cards being
    // cleared.
    clearLayout(column_);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(eyebrow(s.eyebrow));
    header->addWidget(pageTitle(s.title, ""));
    if (s.summary) {
        auto* summary = plainLabel(*s.summary, text::title3, PaletteToken::textSecondary, QFont::Normal, true);
        summary->setObjectName(QStringLiteral("tomorrowSummary"));
        header->addWidget(summary);
    }
    column_->addLayout(header);

    if (!s.incomplete.empty()) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::caution, 5, col, "incompleteCard");
        col->addWidget(symbolLine("eye.slash", "Tomorrow is incomplete", PaletteToken::caution, text::callout, QFont::Medium));
        for (const auto& line : s.incomplete)
            col->addWidget(plainLabel(line, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
        column_->addWidget(frame);
    }

    {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 0, col, "figuresCard");
        auto* row = rowOf(13);
        // An equal stretch gives the figures even shares of the row.
        for (const auto& f : s.figures) row->addWidget(stat(f.value, f.label, f.tone, f.isMuted), 1, Qt::AlignTop);
        col->addLayout(row);
        column_->addWidget(frame);
    }

    if (!s.due.empty()) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(eyebrow("Due tomorrow"));
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::caution, 8, col, "dueCard");
        col->addWidget(due_);
        // Qt hides a widget when its parent changes, so the list must be shown again after each
        // move.
        due_->show();
        col->addWidget(plainLabel(s.dueNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        box->addWidget(frame);
        column_->addLayout(box);
    }

    // Judged apart from the due items: both the due card and this one can appear on the same page.
    if (s.nothingScheduled) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 5, col, "nothingScheduledCard");
        col->addWidget(plainLabel("Nothing scheduled.", text::callout, PaletteToken::text, QFont::Medium));
        col->addWidget(plainLabel("Worth deciding tonight what tomorrow is for, while it is still yours.", text::caption,
                                  PaletteToken::textTertiary, QFont::Normal, true));
        column_->addWidget(frame);
    } else {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(eyebrow("The day"));
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 13, col, "dayCard");
        for (const auto& r : s.rows) {
            auto* row = rowOf(13);
            auto* time = plainLabel(r.time, 10.5, PaletteToken::goldBright, QFont::Medium);
            // A fixed width makes the titles of all rows start at the same place, however long the
            // time text is.
            time->setFixedWidth(66);
            row->addWidget(time, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(r.title, text::callout, PaletteToken::text, QFont::Normal, true));
            if (r.detail) texts->addWidget(plainLabel(*r.detail, text::caption2, PaletteToken::textTertiary));
            row->addLayout(texts, 1);
            col->addLayout(row);
            // The row itself says whether a line follows, so the loop needs no test for the last
            // one.
            if (r.ruleAfter) col->addWidget(rule(""));
        }
        box->addWidget(frame);
        column_->addLayout(box);
    }
    // Takes up spare height below the last block, so the blocks aren't spread apart.
    column_->addStretch(1);
}

}  // namespace orvel::views
