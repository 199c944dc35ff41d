/*
 * Draws the spend figures as a column of cards from the state that presentSpendScreen computes.
 * Construction renders once and then subscribes; each notice queues another render, which leaves
 * the widgets alone when the new state equals the last one. Otherwise the column is emptied and
 * filled again, so no card is updated in place. Show and hide events only tell the wiring when the
 * view is on screen, with polling_ keeping the two calls paired. Every function in the wiring is
 * tested before its call, so it may be empty.
 */
#include "OrvelUI/Providers/Views/SpendView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString qsp(const std::string& s) { return QString::fromStdString(s); }

QVBoxLayout* cardColumnOf(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// The layout returned has no parent. The caller must add it to column_, or to a layout that ends
// up there, because until then nothing owns it.
QVBoxLayout* section(const SectionHeading& heading, int spacing) {
    auto* s = new QVBoxLayout;
    s->setSpacing(spacing);
    s->addWidget(sectionHeader(heading.title, heading.subtitle));
    return s;
}

// QLabel::font() gives a const reference, so the font is copied, altered and set back. There is no
// argument for wrapping; a caller with longer text turns it on itself.
QLabel* mono(const std::string& text, double size, PaletteToken color, QFont::Weight weight = QFont::Normal) {
    auto* label = plainLabel(text, size, color, weight);
    auto font = label->font();
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    return label;
}

}  // namespace

CapBar::CapBar(double fraction, PaletteToken tone, QWidget* parent)
    : QWidget(parent), fraction_(fraction), tone_(tone) {
    // The corner radius of 3 in paintEvent is half of this height and gives round ends, so the two
    // numbers change together.
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CapBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), height());
    painter.setBrush(color(PaletteToken::hairline));
    painter.drawRoundedRect(track, 3, 3);
    painter.setBrush(color(tone_));
    // The fill is worked out from the current width at each paint, so it keeps its share of the
    // track after a resize. It lies over the track and must be drawn second.
    painter.drawRoundedRect(QRectF(0, 0, capBarWidth(fraction_, width()), height()), 3, 3);
}

SpendView::SpendView(Wiring wiring, QWidget* parent)
    : QWidget(parent), w_(std::move(wiring)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("spendView"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    render();
    if (w_.observe)
        subscription_ = w_.observe([this] {
            // A notice does not render directly. The call is queued to this widget's thread and
            // runs from its event loop, so a notice from another thread or in the midst of other
            // work rebuilds nothing there. With this as the context object, Qt drops a call still
            // waiting when the view is destroyed.
            QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
        });
}

SpendView::~SpendView() {
    // A view destroyed while on screen does not reach its own hideEvent: when QWidget's destructor
    // runs, the override is already gone. The polling is ended here instead, unless hideEvent has
    // done so.
    if (polling_ && w_.hidden) w_.hidden();
}

void SpendView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can repeat without a hide between them. The flag lets only the first through:
    // show, show, hide gives one call of shown and one of hidden.
    if (polling_) return;
    polling_ = true;
    if (w_.shown) w_.shown();
}

void SpendView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!polling_) return;
    polling_ = false;
    if (w_.hidden) w_.hidden();
}

void SpendView::render() {
    auto s = presentSpendScreen(w_.read ? w_.read() : SpendScreenInput{}, w_.calendar);
    // Whatever is drawn below has to come from s. A value read from elsewhere would not count in
    // this comparison, and a change in it alone would stay off the screen.
    if (shown_ && *shown_ == s) return;
    shown_ = s;
    clearLayout(column_);

    // Today.
    {
        auto* block = section(s.todayHeading, 13);
        auto* c = card(nullptr, s.todayTint);
        c->setObjectName(QStringLiteral("spendToday"));
        c->setProperty("tint", s.todayTint ? qsp(std::string(theme::name(*s.todayTint))) : QString());
        auto* col = cardColumnOf(c, 13);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(18);
        stats->addWidget(stat(s.spent.value, s.spent.label, s.spent.tone, s.spent.isMuted));
        stats->addWidget(stat(s.cap.value, s.cap.label, s.cap.tone, s.cap.isMuted));
        stats->addStretch(1);
        col->addLayout(stats);
        // The missing cap wins over the bar: its caution line replaces both the bar and the sum
        // left. With neither noCap nor capBar set, the two stats stand alone.
        if (s.noCap) {
            auto* none = plainLabel(*s.noCap, text::footnote, PaletteToken::caution, QFont::Normal, true);
            none->setObjectName(QStringLiteral("spendNoCap"));
            col->addWidget(none);
        } else if (s.capBar) {
            auto* bar = new CapBar(s.capBar->fraction, s.capBar->tone);
            bar->setObjectName(QStringLiteral("spendCapBar"));
            bar->setProperty("tone", qsp(std::string(theme::name(s.capBar->tone))));
            col->addWidget(bar);
            auto* left = plainLabel(s.capLeft, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            left->setObjectName(QStringLiteral("spendLeft"));
            col->addWidget(left);
        }
        // Outside the cap branches, so the count is shown with or without a cap. Only its bar
        // depends on the state.
        auto* unpriced = new QVBoxLayout;
        unpriced->setSpacing(5);
        unpriced->addWidget(rule(""));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(plainLabel("Calls Orvel cannot price", text::callout, PaletteToken::text, QFont::Medium));
        row->addStretch(1);
        auto* count = mono(s.unpricedCount, text::callout, s.unpricedTone);
        count->setObjectName(QStringLiteral("spendUnpricedCount"));
        count->setProperty("tone", qsp(std::string(theme::name(s.unpricedTone))));
        row->addWidget(count);
        unpriced->addLayout(row);
        if (s.unpricedBar) {
            auto* bar = new CapBar(s.unpricedBar->fraction, s.unpricedBar->tone);
            bar->setObjectName(QStringLiteral("spendUnpricedBar"));
            unpriced->addWidget(bar);
        }
        unpriced->addWidget(plainLabel(s.unpricedExplanation, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        col->addLayout(unpriced);
        col->addWidget(plainLabel(s.capProvenance, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        block->addWidget(c);
        // The card was made without a parent. Joining column_, which is installed on this widget,
        // gives it one, and with it an owner.
        column_->addLayout(block);
    }

    // Context window.
    {
        auto* block = section(s.contextHeading, 13);
        // The heading is added whatever showsContext says; when it is false, no card follows it.
        if (s.showsContext) {
            // The presence of trimmedCount picks the card, not the length of the trimmed list.
            if (s.trimmedCount) {
                auto* c = card(nullptr, PaletteToken::caution);
                c->setObjectName(QStringLiteral("spendTrimmed"));
                auto* col = cardColumnOf(c, 8);
                col->addWidget(symbolLine("exclamationmark.triangle", *s.trimmedCount, PaletteToken::caution,
                                          text::callout, QFont::Medium, true));
                for (const auto& t : s.trimmed) {
                    auto* rowBox = new QVBoxLayout;
                    rowBox->setSpacing(2);
                    rowBox->addWidget(plainLabel(t.summary, text::footnote, PaletteToken::text, QFont::Normal, true));
                    if (t.window) rowBox->addWidget(mono(*t.window, text::caption, PaletteToken::textTertiary));
                    rowBox->addWidget(plainLabel(t.when, text::caption, PaletteToken::textTertiary));
                    col->addLayout(rowBox);
                }
                col->addWidget(plainLabel(s.trimNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
                block->addWidget(c);
            } else {
                auto* c = card();
                c->setObjectName(QStringLiteral("spendNoTrim"));
                auto* col = cardColumnOf(c, 8);
                col->addWidget(symbolLine("checkmark.circle", "No call this month lost context to the token budget.",
                                          PaletteToken::vital, text::callout));
                block->addWidget(c);
            }
        }
        column_->addLayout(block);
    }

    if (s.month) {
        // A reference into s, which is local to render, so nothing that outlives this call may
        // capture it.
        const auto& m = *s.month;
        auto* month = section(m.heading, 13);
        auto* c = card();
        c->setObjectName(QStringLiteral("spendMonth"));
        auto* col = cardColumnOf(c, 8);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(18);
        stats->addWidget(stat(m.money.value, m.money.label, m.money.tone, m.money.isMuted));
        stats->addWidget(stat(m.calls.value, m.calls.label, m.calls.tone, m.calls.isMuted));
        stats->addStretch(1);
        col->addLayout(stats);
        if (m.unpricedSentence)
            col->addWidget(plainLabel(*m.unpricedSentence, text::footnote, PaletteToken::caution, QFont::Normal, true));
        col->addWidget(plainLabel(m.provenance, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        col->addWidget(plainLabel(m.readAt, text::caption, PaletteToken::textTertiary));
        month->addWidget(c);
        column_->addLayout(month);

        auto* tables = new QVBoxLayout;
        tables->setSpacing(13);
        // Addresses rather than values, so one loop draws both breakdowns without copying them.
        // Provider comes first, office below it.
        for (const auto* t : {&m.byProvider, &m.byOffice}) {
            auto* tableBox = section({t->title, ""}, 8);
            auto* tc = card();
            tc->setObjectName(qsp("spendTable:" + t->title));
            auto* tcol = cardColumnOf(tc, 5);
            if (t->rows.empty())
                tcol->addWidget(plainLabel("No calls this month.", text::callout, PaletteToken::textTertiary));
            for (const auto& r : t->rows) {
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(plainLabel(r.label, text::callout, PaletteToken::text, QFont::Normal, true), 1);
                row->addSpacing(13);
                if (r.unpriced) row->addWidget(chip(*r.unpriced));
                row->addWidget(mono(r.calls, text::caption, PaletteToken::textTertiary));
                auto* money = mono(r.money, text::callout, r.moneyTone);
                // The fixed width and right alignment set the amounts under each other whatever
                // their length. The label, with its stretch of 1, takes the width left over.
                money->setFixedWidth(72);
                money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(money);
                tcol->addLayout(row);
            }
            tableBox->addWidget(tc);
            tables->addLayout(tableBox);
        }
        tables->addWidget(plainLabel(m.tablesNote, text::caption, PaletteToken::textTertiary));
        column_->addLayout(tables);

        auto* recent = section({"Recent calls", "Each one as the audit trail recorded it."}, 8);
        auto* rc = card();
        auto* rcol = cardColumnOf(rc, 13);
        if (m.recent.empty())
            rcol->addWidget(plainLabel("No model calls are recorded this month.", text::callout, PaletteToken::textTertiary));
        for (const auto& r : m.recent) {
            // A widget rather than a bare layout holds each call, so it can be found by name among
            // the pane's widgets. Its margins are zero to keep it from adding space of its own.
            auto* entry = new QWidget;
            entry->setObjectName(QStringLiteral("spendRecentCall"));
            auto* box = new QVBoxLayout(entry);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(3);
            auto* top = new QHBoxLayout;
            top->setSpacing(5);
            top->addWidget(preferOneLine(plainLabel(r.provider, text::callout, PaletteToken::text, QFont::Medium, true)));
            if (r.destination) top->addWidget(chip(*r.destination));
            top->addStretch(1);
            top->addWidget(mono(r.cost, text::callout, r.costTone));
            box->addLayout(top);
            box->addWidget(plainLabel(r.summary, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
            box->addWidget(plainLabel(r.when, text::caption, PaletteToken::textTertiary));
            rcol->addWidget(entry);
        }
        recent->addWidget(rc);
        column_->addLayout(recent);
    }

    // This card and the waiting card hang on their own fields, not on the absence of a month.
    // Which of the three appear together is decided by the presenter.
    if (s.unreadable) {
        auto* c = card(nullptr, PaletteToken::alarm);
        c->setObjectName(QStringLiteral("spendUnreadable"));
        auto* col = cardColumnOf(c, 5);
        col->addWidget(symbolLine("exclamationmark.triangle.fill", "Orvel could not read the spend history",
                                  PaletteToken::alarm, text::body, QFont::DemiBold));
        col->addWidget(plainLabel("This is not the same as nothing having been spent — it means the journal did not "
                                  "answer, so no total here would be true. Today's ceiling above is still enforced.",
                                  text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        auto* message = mono(*s.unreadable, text::caption, PaletteToken::textTertiary);
        // Without wrapping, a long message would force the label, and the pane with it, to the
        // width of the whole line.
        message->setWordWrap(true);
        message->setObjectName(QStringLiteral("spendUnreadableMessage"));
        col->addWidget(message);
        column_->addWidget(c);
    }
    if (s.waiting) {
        auto* c = card();
        c->setObjectName(QStringLiteral("spendWaiting"));
        auto* col = cardColumnOf(c, 5);
        col->addWidget(symbolLine("clock", "Spend history is in the Vault, and it is not open yet", PaletteToken::text,
                                  text::body, QFont::DemiBold));
        col->addWidget(plainLabel("Today's ceiling above is live and enforced. The month, the breakdown by provider and "
                                  "by office, and the per-call context figures all come from the journal, so they "
                                  "arrive with the Vault.",
                                  text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        column_->addWidget(c);
    }
    // Takes the spare height, so the cards stay together at the top. It has to be the last item
    // and is added anew with each rebuild.
    column_->addStretch(1);
}

}  // namespace orvel::views
