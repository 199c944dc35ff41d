/*
 * Shows recorded events as a filterable list of painted cards. The constructor builds the fixed
 * frame of layouts, then subscribes to the services object and draws; from there each notification
 * or filter click runs render. That method computes a complete new state, compares it with shown_
 * to leave unchanged card lists alone, and stores it as the new shown_. auditCard turns one row
 * into the structs that CardListView paints, both for the main list and for the pinned event.
 */
#include "OrvelUI/Knowledge/Views/JournalView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Knowledge/Views/CardListView.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds a header line, the wrapped summary and then one line for each detail. The braces fill
// PaintedSegment by position: text, colour, size, weight, chip, monospaced digits, fixed width.
PaintedCard auditCard(const AuditRow& row) {
    PaintedCard card;
    PaintedLine header;
    header.leading = {{row.kind.text, row.kind.color, text::caption2, QFont::Normal, true},
                      {row.actor, PaletteToken::textSecondary, text::caption}};
    if (row.office) header.leading.push_back({*row.office, PaletteToken::textTertiary, text::caption});
    // The last leading segment is the one that wraps in what is left of the line. An empty one
    // takes that place here, so a long actor or office is cut short on a single line and stays
    // clear of the time.
    header.leading.push_back({"", PaletteToken::textTertiary, text::caption});
    header.trailing = {{row.time, PaletteToken::textTertiary, text::caption, QFont::Normal, false, true}};
    card.lines.push_back(header);
    PaintedLine summary;
    summary.leading = {{row.summary, PaletteToken::text, text::callout}};
    summary.maxLines = 12;
    card.lines.push_back(summary);
    auto details = [&](const std::vector<AuditDetailLine>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            PaintedLine line;
            // The fixed 96 lines the values up in a column: each starts 96 + 8 = 104 after the
            // card's padding, however short its label is.
            line.leading = {{lines[i].label, PaletteToken::textTertiary, text::caption, QFont::Normal, false, false, 96},
                            {lines[i].value, PaletteToken::textSecondary, text::caption}};
            line.maxLines = 6;
            // This adds to the list's own gap of 5 between lines. The first detail of each group
            // stands 5 + 2 = 7 below what precedes it, and the following ones only 5 - 3 = 2
            // apart.
            line.spaceAbove = i == 0 ? 2 : -3;
            card.lines.push_back(line);
        }
    };
    details(row.audit);
    details(row.failure);
    return card;
}

JournalView::JournalView(OrvelServices& services, OfficeDirectory offices, Calendar calendar,
                         std::optional<OrvelEvent> pinned, QWidget* parent)
    : QWidget(parent),
      services_(services),
      offices_(std::move(offices)),
      calendar_(std::move(calendar)),
      pinned_(std::move(pinned)) {
    setObjectName(QStringLiteral("journalView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    // A default state already carries the title and subtitle, so the header is made once and
    // render leaves it alone.
    const AuditTrailState texts;
    column->addWidget(sectionHeader(texts.title, texts.subtitle));
    filters_ = new QHBoxLayout;
    filters_->setSpacing(5);
    column->addLayout(filters_);
    pinnedHolder_ = new QVBoxLayout;
    pinnedHolder_->setSpacing(5);
    column->addLayout(pinnedHolder_);
    list_ = new CardListView(true);
    list_->setObjectName(QStringLiteral("journalList"));
    column->addWidget(list_);
    emptyHolder_ = new QVBoxLayout;
    column->addLayout(emptyHolder_);
    footer_ = plainLabel("", text::footnote, PaletteToken::textTertiary, QFont::Normal, true);
    footer_->setObjectName(QStringLiteral("journalFooter"));
    column->addWidget(footer_);

    // Subscribing comes before the refresh at the end, so news from that refresh finds render
    // already connected. The widgets above must exist by then, because render uses them without a
    // check.
    subscription_ = services_.subscribe([this](const ServicesState&) { render(); });
    render();
    services_.refreshIfNeeded();
}

void JournalView::render() {
    auto next = presentAuditTrail(services_.recentEvents(), services_.storedEventCount(), services_.isRecording(),
                                  filter_, pinned_, offices_, calendar_);
    clearLayout(filters_);
    for (const auto& f : next.filters) {
        auto* b = new QPushButton(q(f.label));
        b->setObjectName(QStringLiteral("journalFilter:") + q(f.label));
        b->setCheckable(true);
        b->setChecked(f.selected);
        b->setFont(views::font(text::callout));
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 8px; border-radius: 5px; background: %1; "
                                        "border: 1px solid %2; color: %3; }")
                             .arg(f.selected ? css(PaletteToken::gold, 0.18) : QStringLiteral("transparent"),
                                  f.selected ? css(PaletteToken::gold, 0.5) : css(PaletteToken::textSecondary, 0.2),
                                  css(PaletteToken::text)));
        // Copied because f refers into next, which is moved away at the end of render, long before
        // a click.
        const auto kind = f.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            filter_ = toggledFilter(filter_, kind);
            render();
        });
        filters_->addWidget(b);
    }
    filters_->addStretch(1);

    // The empty holder also counts as a reason to build, which covers the first call.
    if (next.pinned != shown_.pinned || pinnedHolder_->count() == 0) {
        clearLayout(pinnedHolder_);
        if (next.pinned) {
            pinnedHolder_->addWidget(eyebrow("From search"));
            auto* pinnedList = new CardListView(true);
            pinnedList->setObjectName(QStringLiteral("journalPinned"));
            pinnedList->setCards({auditCard(*next.pinned)});
            pinnedHolder_->addWidget(pinnedList);
        }
    }
    // setCards resets the model and lays the cards out again, so equal rows skip it.
    if (next.rows != shown_.rows || list_->cards().size() != next.rows.size()) {
        std::vector<PaintedCard> cards;
        for (const auto& row : next.rows) cards.push_back(auditCard(row));
        list_->setCards(std::move(cards));
    }
    list_->setVisible(!next.rows.empty());
    clearLayout(emptyHolder_);
    if (next.emptyCard) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("journalEmpty"));
        frame->setStyleSheet(QStringLiteral("QFrame#journalEmpty { background: %1; border-radius: 10px; }")
                                 .arg(css(PaletteToken::surface)));
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(13, 13, 13, 13);
        auto* words = plainLabel(*next.emptyCard, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
        words->setObjectName(QStringLiteral("journalEmptyText"));
        inner->addWidget(words);
        emptyHolder_->addWidget(frame);
    }
    footer_->setText(q(next.footer));
    // Stored last, because the comparisons above need the state still on screen.
    shown_ = std::move(next);
}

}  // namespace orvel::views
