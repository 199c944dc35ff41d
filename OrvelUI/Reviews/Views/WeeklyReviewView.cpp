/*
 * Draws the weekly review as a column of parts and replaces only those whose content changed. Each
 * model notice runs render(), which asks present() for the state to show, gives the two list
 * models new rows where needed, then compares each visible part with madeFrom_ through differs()
 * and swaps in a new widget with make() and put(). The stalled and unkept lists are made once and
 * move between their cards and a hidden shelf, so they survive a card being replaced. present()
 * and differs() both record what they report (page_, madeFrom_), so their results must be drawn in
 * the same render.
 */
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"

#include <QLabel>
#include <tuple>
#include <utility>
#include <QPushButton>

#include "OrvelUI/Reviews/Views/ReviewWidgets.h"
#include "OrvelUI/Reviews/Views/WeeklyRowLists.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace reviews;

WeeklyReviewView::WeeklyReviewView(WeeklyReviewModel& model, std::function<OfficeDirectory()> offices,
                                   std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent)
    : QWidget(parent),
      model_(model),
      offices_(std::move(offices)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      column_(scrollingColumn(this)),
      shelf_(new QWidget(this)) {
    shelf_->hide();
    setObjectName(QStringLiteral("weeklyReviewView"));
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    // Runs while appeared_ is still false, so of the parts only the header, and the reading line
    // if there is one, get real content; the others get empty placeholders until the first show.
    render();
}

void WeeklyReviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The exchange yields true for `first` just once. The flag is set before loadIfNeeded() so
    // that a render started by that call already makes the cards.
    const bool first = !std::exchange(appeared_, true);
    model_.loadIfNeeded();
    // Its cards are made now, or, when that began the first review, once it
    // has been read.
    if (first) render();
}

namespace {

QLabel* weeklyText(const std::string& text, double size, PaletteToken tone, const char* name = nullptr,
                   QFont::Weight weight = QFont::Normal) {
    auto* label = plainLabel(text, size, tone, weight, true);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// Also moves page_ on to the page it returns, so a second call before drawing would report both
// lists as unchanged when the screen had not caught up.
WeeklyScreenState WeeklyReviewView::present(bool& stalledSame, bool& unkeptSame) {
    stalledSame = unkeptSame = false;
    const auto& state = model_.state();
    const auto& page = state.page;
    // A review that already has source health counts as read: while it is loaded again the old one
    // stays up instead of the reading line.
    const bool reading = state.isLoading && state.review.sourceHealth.empty();
    if (reading || !page) {
        // Before the first review: presented here, as a whole.
        page_.reset();
        return presentWeeklyReview(state, offices_(), calendar_, *clock_);
    }
    // The call is queued so that it runs from the event loop, after this render has ended, and not
    // inside it. With `this` as its context, Qt drops it if the view is destroyed first.
    if (!(page->offices == offices_())) {
        // Offices renamed since the page was made: the model names them
        // again off the screen thread (the host tells it of every saved
        // edit; this covers any other), and until then the page shows as
        // it was made.
        QMetaObject::invokeMethod(this, [this] { model_.officesChanged(); }, Qt::QueuedConnection);
    }
    // Starts from the screen the page already holds; the two lists are copied from the page
    // further down, and only when they may differ from those on show.
    auto next = presentWeeklyReview(state, page->screen);
    if (page == page_) {
        stalledSame = unkeptSame = true;  // only the model's own flags changed
    } else {
        // The page's "as since" flags compare it with the page it names in `since`, so they count
        // only if that one is on show. Say A is shown, and B and then C are made before the next
        // render: C's flags speak of B, which was never drawn, so both lists are copied. The test
        // of page_ matters because an expired `since` locks to null, which would equal a null
        // page_.
        const bool fromShown = page_ && page->since.lock() == page_;
        stalledSame = fromShown && page->stalledAsSince;
        unkeptSame = fromShown && page->unkeptAsSince;
        if (!stalledSame) next.stalled = page->stalled;
        if (!unkeptSame) next.unkept = page->unkept;
        page_ = page;
    }
    return next;
}

// By the time this runs, make() has already moved a list that still has rows into the new card.
// The shelf loop therefore catches a list whose new card has no place for it, which would
// otherwise be deleted along with the old card.
void WeeklyReviewView::put(Part part, QWidget* widget) {
    auto*& slot = parts_[part];
    if (!slot) {
        // The first render fills the parts in order from 0 and the stretch is already in the
        // column, so index `part` is the right place and the stretch stays last.
        column_->insertWidget(part, widget);
    } else {
        // A list's card goes; the list stays, on the shelf, with its rows.
        for (auto* list : {stalled_, unkept_})
            if (list && slot->isAncestorOf(list)) list->setParent(shelf_);
        delete column_->replaceWidget(slot, widget);  // the old widget's layout item is ours
        // Deletion waits for the event loop, and until then the old widget is still a child of the
        // page though no longer in its layout; left visible, it could be painted over the new one.
        slot->hide();
        slot->deleteLater();  // it may hold the button whose press led here
    }
    slot = widget;
}

// Every field that make() reads for a part must be listed here under the same part, or a change to
// it will leave the old card standing.
bool WeeklyReviewView::differs(Part part, const WeeklyScreenState& next) {
    // Compares what `part` is drawn from with what it was made from, and
    // takes it when it differs. The lists' rows are not among it, only
    // whether there are any.
    const auto took = [&](auto pick) {
        // `pick` returns a tuple of references, so the assignment below writes straight into the
        // fields of madeFrom_ and leaves those of other parts alone.
        if (pick(next) == pick(madeFrom_)) return false;
        pick(madeFrom_) = pick(next);
        return true;
    };
    // Reports only a change between no rows and some. Going from 0 rows to 3 gives true and the
    // card is made again to take the list in; going from 3 to 5 gives false, and the list's own
    // model shows the new rows.
    const auto rows = [](bool any, bool& made) { return std::exchange(made, any) != any; };
    switch (part) {
    case header: return took([](auto& x) { return std::tie(x.range, x.title, x.headline); });
    case reading: return took([](auto& x) { return std::tie(x.reading); });
    case coverage:
        return took([](auto& x) { return std::tie(x.coverageThin, x.coverageSymbol, x.coverageSentence, x.noTrend); });
    case incomplete: return took([](auto& x) { return std::tie(x.incomplete); });
    case counts: return took([](auto& x) { return std::tie(x.stats); });
    case stalled:
        // Uses `|` and not `||` so that both sides run. With `||`, a change in the first would
        // skip the second, madeStalledRows_ would stay behind, and the next render would make the
        // card again for nothing.
        return took([](auto& x) { return std::tie(x.stalledEmpty); }) | rows(!next.stalled.empty(), madeStalledRows_);
    case unkept:
        return took([](auto& x) { return std::tie(x.unkeptTinted, x.unkeptEmpty, x.olderOverdue); }) |
               rows(!next.unkept.empty(), madeUnkeptRows_);
    case waiting: return took([](auto& x) { return std::tie(x.waitingEmpty, x.waiting, x.waitingMore); });
    case went: return took([](auto& x) { return std::tie(x.went, x.offices, x.stated); });
    case cost: return took([](auto& x) { return std::tie(x.cost); });
    case nextWeek: return took([](auto& x) { return std::tie(x.refusal, x.proposal, x.lastWrite, x.vaultClosed); });
    case parts: break;
    }
    return false;
}

void WeeklyReviewView::render() {
    bool stalledSame = false;
    bool unkeptSame = false;
    auto next = present(stalledSame, unkeptSame);
    // The lists keep their rows when the page says they read the same.
    if (stalledSame) next.stalled = std::move(shown_.stalled);
    // Moved rather than copied, as shown_ is replaced at the end of this method; nothing in
    // between may read its lists.
    if (unkeptSame) next.unkept = std::move(shown_.unkept);
    if (!stalled_) {
        stalled_ = stalledList(new StalledListModel(stalledRowText));
        stalled_->setParent(shelf_);
    }
    if (!unkept_) {
        unkept_ = unkeptList(new UnkeptListModel(unkeptRowText));
        unkept_->setParent(shelf_);
    }
    // On the first render page_ was null, so both flags are false and the new models get their
    // rows. Later, skipping setRows() is what leaves an unchanged list undisturbed.
    if (!stalledSame) static_cast<StalledListModel*>(stalled_->model())->setRows(next.stalled);
    if (!unkeptSame) static_cast<UnkeptListModel*>(unkept_->model())->setRows(next.unkept);

    const bool first = !parts_[header];
    if (first) column_->addStretch(1);
    // Each part shown would lay the column out again at once; it is laid
    // out once, when all are in.
    column_->setEnabled(false);
    for (int i = 0; i < parts; ++i) {
        const auto part = static_cast<Part>(i);
        // While the first review is read, the page says only that; before
        // the page is first shown, its cards are not made. A part not shown
        // keeps what it was made from until it shows again.
        const bool shows =
            part == header || (part == reading ? next.reading.has_value()
                                               : appeared_ && !next.reading &&
                                                     (part != incomplete || !next.incomplete.empty()));
        if (shows) {
            // made_ covers the first time: a part whose fields equal the blank ones in madeFrom_
            // does not differ, yet its slot is empty or holds only a placeholder.
            if (differs(part, next) | !made_[part]) put(part, make(part, next));
            made_[part] = true;
        } else if (!parts_[part]) {
            // An empty widget keeps the slot, so that later parts are inserted at their own index
            // and put() has something to replace when this part is first shown.
            put(part, new QWidget(column_->parentWidget()));
        }
        parts_[part]->setVisible(shows);
    }
    // invalidate() drops the sizes cached from before the changes and asks for a new layout pass,
    // which the disabled column did not make.
    column_->setEnabled(true);
    column_->invalidate();
    shown_ = std::move(next);
}

// Builds the part from `s` alone, except that the two lists are existing widgets which it moves
// in. The result is returned hidden; render() shows it once it is in the column.
QWidget* WeeklyReviewView::make(Part part, const WeeklyScreenState& s) {
    // Made inside the page, so that its children are styled once, there.
    auto* widget = new QWidget(column_->parentWidget());
    widget->hide();
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);

    // Qt hides a widget when its parent changes, so the list has to be shown again after it leaves
    // the shelf or its former card.
    auto placeList = [](QVBoxLayout* col, FittedListView* list) {
        col->addWidget(list);
        list->show();
    };
    const auto& sections = weeklySections();
    // Puts the title above the card and the note below it, then returns the card's inner layout
    // for the caller to fill. The indexes 0 to 5 used below must keep to the order of
    // weeklySections().
    auto section = [&](std::size_t index, std::optional<PaletteToken> tint, int spacing, const char* name) {
        box->addWidget(eyebrow(sections[index].first));
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(tint, spacing, col, name);
        box->addWidget(frame);
        box->addWidget(weeklyText(sections[index].second, text::caption2, PaletteToken::textTertiary));
        return col;
    };

    switch (part) {
    case header:
        box->setSpacing(5);
        box->addWidget(eyebrow(s.range));
        box->addWidget(pageTitle(s.title, ""));
        if (s.headline) box->addWidget(weeklyText(*s.headline, text::title3, PaletteToken::textSecondary, "weeklyHeadline"));
        break;
    case reading:
        if (s.reading) box->addWidget(weeklyText(*s.reading, text::callout, PaletteToken::textTertiary, "weeklyReading"));
        break;
    case coverage: {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(s.coverageThin ? std::optional(PaletteToken::caution) : std::nullopt, 5, col, "coverageCard");
        auto* row = rowOf(5);
        row->addWidget(symbolMark(s.coverageSymbol, s.coverageThin ? PaletteToken::caution : PaletteToken::textSecondary,
                                  text::callout));
        row->addWidget(plainLabel("What this rests on", text::callout, PaletteToken::text, QFont::Medium));
        row->addStretch(1);
        col->addLayout(row);
        col->addWidget(weeklyText(s.coverageSentence, text::callout, PaletteToken::textSecondary, "coverageSentence"));
        col->addWidget(weeklyText(s.noTrend, text::caption, PaletteToken::textTertiary));
        box->addWidget(frame);
        break;
    }
    case incomplete: {
        if (s.incomplete.empty()) break;
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::caution, 5, col, "incompleteCard");
        col->addWidget(symbolLine("eye.slash", "The week is incomplete", PaletteToken::caution, text::callout, QFont::Medium));
        for (const auto& line : s.incomplete) col->addWidget(weeklyText(line, text::caption, PaletteToken::textSecondary));
        box->addWidget(frame);
        break;
    }
    case counts: {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 0, col, "countsCard");
        auto* row = rowOf(13);
        // An equal stretch of 1 shares the row's width among the figures, and the top alignment
        // keeps them level when their heights differ.
        for (const auto& st : s.stats) row->addWidget(stat(st.value, st.label, st.tone, st.isMuted), 1, Qt::AlignTop);
        col->addLayout(row);
        box->addWidget(frame);
        break;
    }
    case stalled: {
        auto* col = section(0, std::nullopt, 13, "stalledCard");
        if (s.stalledEmpty) col->addWidget(weeklyText(*s.stalledEmpty, text::callout, PaletteToken::text));
        if (!s.stalled.empty()) placeList(col, stalled_);
        break;
    }
    case unkept: {
        auto* col = section(1, s.unkeptTinted ? std::optional(PaletteToken::alarm) : std::nullopt, 8, "unkeptCard");
        if (s.unkeptEmpty) col->addWidget(weeklyText(*s.unkeptEmpty, text::callout, PaletteToken::text));
        if (!s.unkept.empty()) placeList(col, unkept_);
        if (s.olderOverdue) col->addWidget(weeklyText(*s.olderOverdue, text::caption, PaletteToken::textTertiary, "olderOverdue"));
        break;
    }
    case waiting: {
        auto* col = section(2, std::nullopt, 8, "waitingCard");
        if (s.waitingEmpty) col->addWidget(weeklyText(*s.waitingEmpty, text::callout, PaletteToken::text));
        for (const auto& w : s.waiting) {
            auto* row = rowOf(8);
            // The name takes all the spare width, which pushes the days to the right edge.
            row->addWidget(plainLabel(w.name, text::callout, PaletteToken::text), 1);
            if (w.days) row->addWidget(plainLabel(*w.days, text::caption, w.daysTone));
            col->addLayout(row);
        }
        if (s.waitingMore) col->addWidget(weeklyText(*s.waitingMore, text::caption, PaletteToken::textTertiary, "waitingMore"));
        break;
    }
    case went: {
        auto* col = section(3, std::nullopt, 13, "wentCard");
        col->addWidget(weeklyText(s.went, text::callout, PaletteToken::text));
        if (!s.offices.empty()) {
            auto* rows = new QVBoxLayout;
            rows->setSpacing(8);
            for (const auto& o : s.offices) {
                auto* row = rowOf(8);
                row->addWidget(plainLabel(o.name, text::caption, PaletteToken::text), 1);
                row->addWidget(plainLabel(o.figure, text::caption, PaletteToken::goldBright));
                rows->addLayout(row);
            }
            col->addLayout(rows);
        }
        col->addWidget(rule("Against what you said"));
        col->addWidget(weeklyText(s.stated, text::callout, PaletteToken::textSecondary));
        break;
    }
    case cost: {
        auto* col = section(4, std::nullopt, 8, "costCard");
        col->addWidget(weeklyText(s.cost, text::callout, PaletteToken::text, "costSentence"));
        break;
    }
    case nextWeek: {
        auto* col = section(5, PaletteToken::cool, 8, "nextWeekCard");
        if (s.refusal) col->addWidget(weeklyText(*s.refusal, text::callout, PaletteToken::text, "focusRefusal"));
        if (s.proposal) {
            col->addWidget(weeklyText(s.proposal->summary, text::callout, PaletteToken::text, "focusSummary", QFont::Medium));
            col->addWidget(weeklyText(s.proposal->rationale, text::caption, PaletteToken::textSecondary));
            for (const auto& q : s.proposal->questions) col->addWidget(weeklyText(q, text::caption, PaletteToken::textTertiary));
            // Qt reads a single ampersand in a button's text as a shortcut marker; the doubled one
            // shows as one.
            auto* write = new QPushButton(QStringLiteral("Write it to Inbox && approvals"));
            write->setObjectName(QStringLiteral("writeFocusBlock"));
            write->setEnabled(s.proposal->buttonEnabled);
            // The clock is read at the press, not when the card was made, which may be long
            // before.
            connect(write, &QPushButton::clicked, this, [this] { model_.writeFocusBlock(clock_->now()); });
            auto* row = rowOf(0);
            row->setContentsMargins(0, 5, 0, 0);
            row->addWidget(write);
            row->addStretch(1);
            col->addLayout(row);
        }
        if (s.lastWrite) col->addWidget(weeklyText(*s.lastWrite, text::caption, PaletteToken::vital, "lastWrite"));
        if (s.vaultClosed) col->addWidget(weeklyText(*s.vaultClosed, text::caption, PaletteToken::textTertiary, "vaultClosedNote"));
        break;
    }
    case parts: break;
    }
    return widget;
}

}  // namespace orvel::views
