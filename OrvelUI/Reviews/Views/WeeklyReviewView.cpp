#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"

#include <QLabel>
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
    render();
}

void WeeklyReviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.loadIfNeeded();
}

namespace {

QLabel* weeklyText(const std::string& text, double size, PaletteToken tone, const char* name = nullptr,
                   QFont::Weight weight = QFont::Normal) {
    auto* label = plainLabel(text, size, tone, weight, true);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

void WeeklyReviewView::render() {
    shown_ = presentWeeklyReview(model_.state(), offices_(), calendar_, *clock_);
    const auto& s = shown_;
    for (auto* list : {stalled_, unkept_})
        if (list) list->setParent(shelf_);
    clearLayout(column_);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(eyebrow(s.range));
    header->addWidget(pageTitle(s.title, ""));
    if (s.headline) header->addWidget(weeklyText(*s.headline, text::title3, PaletteToken::textSecondary, "weeklyHeadline"));
    column_->addLayout(header);
    if (s.reading) {
        column_->addWidget(weeklyText(*s.reading, text::callout, PaletteToken::textTertiary, "weeklyReading"));
        column_->addStretch(1);
        return;
    }

    {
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
        column_->addWidget(frame);
    }

    if (!s.incomplete.empty()) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::caution, 5, col, "incompleteCard");
        col->addWidget(symbolLine("eye.slash", "The week is incomplete", PaletteToken::caution, text::callout, QFont::Medium));
        for (const auto& line : s.incomplete) col->addWidget(weeklyText(line, text::caption, PaletteToken::textSecondary));
        column_->addWidget(frame);
    }

    {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 0, col, "countsCard");
        auto* row = rowOf(13);
        for (const auto& st : s.stats) row->addWidget(stat(st.value, st.label, st.tone, st.isMuted), 1, Qt::AlignTop);
        col->addLayout(row);
        column_->addWidget(frame);
    }

    auto placeList = [this](QVBoxLayout* col, FittedListView* list) {
        col->addWidget(list);
        // Shown at once rather than on the next pass of the event loop.
        if (isVisible()) list->show();
    };

    const auto& sections = weeklySections();
    auto section = [&](std::size_t index, std::optional<PaletteToken> tint, int spacing, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(eyebrow(sections[index].first));
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(tint, spacing, col, name);
        box->addWidget(frame);
        box->addWidget(weeklyText(sections[index].second, text::caption2, PaletteToken::textTertiary));
        column_->addLayout(box);
        return col;
    };

    {
        auto* col = section(0, std::nullopt, 13, "stalledCard");
        if (s.stalledEmpty) col->addWidget(weeklyText(*s.stalledEmpty, text::callout, PaletteToken::text));
        if (!stalled_) {
            stalled_ = stalledList(new StalledListModel(stalledRowText));
            stalled_->setParent(shelf_);
        }
        static_cast<StalledListModel*>(stalled_->model())->setRows(s.stalled);
        if (!s.stalled.empty()) placeList(col, stalled_);
    }
    {
        auto* col = section(1, s.unkeptTinted ? std::optional(PaletteToken::alarm) : std::nullopt, 8, "unkeptCard");
        if (s.unkeptEmpty) col->addWidget(weeklyText(*s.unkeptEmpty, text::callout, PaletteToken::text));
        if (!unkept_) {
            unkept_ = unkeptList(new UnkeptListModel(unkeptRowText));
            unkept_->setParent(shelf_);
        }
        static_cast<UnkeptListModel*>(unkept_->model())->setRows(s.unkept);
        if (!s.unkept.empty()) placeList(col, unkept_);
        if (s.olderOverdue) col->addWidget(weeklyText(*s.olderOverdue, text::caption, PaletteToken::textTertiary, "olderOverdue"));
    }
    {
        auto* col = section(2, std::nullopt, 8, "waitingCard");
        if (s.waitingEmpty) col->addWidget(weeklyText(*s.waitingEmpty, text::callout, PaletteToken::text));
        for (const auto& w : s.waiting) {
            auto* row = rowOf(8);
            row->addWidget(plainLabel(w.name, text::callout, PaletteToken::text), 1);
            if (w.days) row->addWidget(plainLabel(*w.days, text::caption, w.daysTone));
            col->addLayout(row);
        }
        if (s.waitingMore) col->addWidget(weeklyText(*s.waitingMore, text::caption, PaletteToken::textTertiary, "waitingMore"));
    }
    {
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
    }
    {
        auto* col = section(4, std::nullopt, 8, "costCard");
        col->addWidget(weeklyText(s.cost, text::callout, PaletteToken::text, "costSentence"));
    }
    {
        auto* col = section(5, PaletteToken::cool, 8, "nextWeekCard");
        if (s.refusal) col->addWidget(weeklyText(*s.refusal, text::callout, PaletteToken::text, "focusRefusal"));
        if (s.proposal) {
            col->addWidget(weeklyText(s.proposal->summary, text::callout, PaletteToken::text, "focusSummary", QFont::Medium));
            col->addWidget(weeklyText(s.proposal->rationale, text::caption, PaletteToken::textSecondary));
            for (const auto& q : s.proposal->questions) col->addWidget(weeklyText(q, text::caption, PaletteToken::textTertiary));
            auto* write = new QPushButton(QStringLiteral("Write it to Inbox && approvals"));
            write->setObjectName(QStringLiteral("writeFocusBlock"));
            write->setEnabled(s.proposal->buttonEnabled);
            connect(write, &QPushButton::clicked, this, [this] { model_.writeFocusBlock(clock_->now()); });
            auto* row = rowOf(0);
            row->setContentsMargins(0, 5, 0, 0);
            row->addWidget(write);
            row->addStretch(1);
            col->addLayout(row);
        }
        if (s.lastWrite) col->addWidget(weeklyText(*s.lastWrite, text::caption, PaletteToken::vital, "lastWrite"));
        if (s.vaultClosed) col->addWidget(weeklyText(*s.vaultClosed, text::caption, PaletteToken::textTertiary, "vaultClosedNote"));
    }
    column_->addStretch(1);
}

}  // namespace orvel::views
