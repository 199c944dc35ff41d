#include "OrvelUI/Reviews/Views/ApprovalsView.h"

#include <QLabel>
#include <QPushButton>

#include "OrvelUI/Reviews/Views/ReviewWidgets.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace reviews;

ApprovalsView::ApprovalsView(ApprovalsModel& model, std::function<OfficeDirectory()> offices,
                             std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent)
    : QWidget(parent),
      model_(model),
      offices_(std::move(offices)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      column_(scrollingColumn(this)) {
    setObjectName(QStringLiteral("approvalsView"));
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    render();
}

void ApprovalsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.load();
}

QWidget* ApprovalsView::proposalCard(const ProposalCardState& c) {
    QVBoxLayout* col = nullptr;
    auto* frame = cardWith(PaletteToken::caution, 8, col);
    frame->setProperty("proposalId", qstr(c.id));

    auto* head = rowOf(8);
    head->addWidget(chip(c.tierChip), 0, Qt::AlignTop);
    auto* summary = plainLabel(c.summary, text::body, PaletteToken::text, QFont::DemiBold, true);
    summary->setObjectName(QStringLiteral("proposalSummary"));
    head->addWidget(summary, 1);
    if (c.age) {
        auto* age = plainLabel(*c.age, text::caption, PaletteToken::caution);
        age->setObjectName(QStringLiteral("proposalAge"));
        head->addWidget(age, 0, Qt::AlignTop);
    }
    col->addLayout(head);

    auto* where = rowOf(8);
    where->addWidget(plainLabel(c.officeName, text::caption, PaletteToken::textTertiary));
    if (c.onDevice) where->addWidget(chip({"On device", PaletteToken::vital, false}));
    where->addStretch(1);
    col->addLayout(where);

    col->addWidget(plainLabel(c.rationale, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));

    if (c.evidence) {
        // The owner's own words, set off by a thin gold bar down their side.
        auto* quote = new QWidget;
        quote->setObjectName(QStringLiteral("evidence"));
        auto* row = new QHBoxLayout(quote);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* bar = new QFrame;
        bar->setFixedWidth(2);
        bar->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(PaletteToken::goldDim)));
        row->addWidget(bar);
        auto* words = plainLabel(*c.evidence, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
        auto f = words->font();
        f.setItalic(true);
        words->setFont(f);
        words->setObjectName(QStringLiteral("evidenceText"));
        row->addWidget(words, 1);
        col->addWidget(quote);
    }

    auto* buttons = rowOf(13);
    buttons->setContentsMargins(0, 5, 0, 0);
    auto* add = new QPushButton(QStringLiteral("Add it"));
    add->setObjectName(QStringLiteral("approveButton"));
    add->setDefault(true);
    add->setEnabled(c.buttonsEnabled);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 3px 12px; "
                                      "font-weight: 600; } QPushButton:disabled { background: %3; color: %4; }")
                           .arg(css(PaletteToken::gold), css(PaletteToken::background), css(PaletteToken::gold, 0.3),
                                css(PaletteToken::textTertiary)));
    auto* no = new QPushButton(QStringLiteral("No thanks"));
    no->setObjectName(QStringLiteral("declineButton"));
    no->setEnabled(c.buttonsEnabled);
    const auto id = c.id;
    auto find = [this, id]() -> std::optional<ProposedAction> {
        for (const auto& p : model_.state().pending)
            if (p.id.rawValue == id) return p;
        return std::nullopt;
    };
    connect(add, &QPushButton::clicked, this, [this, find] {
        if (auto p = find()) model_.approve(*p);
    });
    connect(no, &QPushButton::clicked, this, [this, find] {
        if (auto p = find()) model_.decline(*p);
    });
    buttons->addWidget(add);
    buttons->addWidget(no);
    buttons->addStretch(1);
    col->addLayout(buttons);
    return frame;
}

void ApprovalsView::render() {
    shown_ = presentApprovals(model_.state(), model_.headline(), offices_(), clock_->now(), calendar_);
    clearLayout(column_);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* top = rowOf(5);
    top->addWidget(eyebrow(shown_.eyebrow));
    top->addStretch(1);
    if (shown_.reading) {
        top->addWidget(smallSpinner());
        auto* reading = plainLabel("Reading…", text::caption2, PaletteToken::textTertiary);
        reading->setObjectName(QStringLiteral("readingNote"));
        top->addWidget(reading);
    }
    header->addLayout(top);
    auto* headline = plainLabel(shown_.headline, text::title3, PaletteToken::text, QFont::Medium, true);
    headline->setObjectName(QStringLiteral("approvalsHeadline"));
    header->addWidget(headline);
    column_->addLayout(header);

    if (shown_.failure) {
        QVBoxLayout* col = nullptr;
        auto* banner = cardWith(PaletteToken::alarm, 5, col, "failureBanner");
        col->addWidget(symbolLine("exclamationmark.octagon.fill", shown_.failure->summary, PaletteToken::alarm,
                                  text::callout, QFont::Medium, true));
        if (shown_.failure->recovery)
            col->addWidget(plainLabel(*shown_.failure->recovery, text::footnote, PaletteToken::textSecondary,
                                      QFont::Normal, true));
        auto* dismiss = linkButton("Dismiss", text::footnote);
        dismiss->setObjectName(QStringLiteral("dismissFailure"));
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissFailure(); });
        auto* row = rowOf(0);
        row->addWidget(dismiss);
        row->addStretch(1);
        col->addLayout(row);
        column_->addWidget(banner);
    }

    if (shown_.inbox == ApprovalsScreenState::Inbox::cards) {
        auto* cards = new QVBoxLayout;
        cards->setSpacing(13);
        for (const auto& c : shown_.cards) cards->addWidget(proposalCard(c));
        column_->addLayout(cards);
    } else {
        const bool closed = shown_.inbox == ApprovalsScreenState::Inbox::vaultClosed;
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(closed ? std::optional(PaletteToken::caution) : std::nullopt, 5, col,
                               closed ? "vaultClosedCard" : "emptyInboxCard");
        col->addWidget(plainLabel(shown_.inboxTitle, text::callout,
                                  closed ? PaletteToken::text : PaletteToken::textSecondary, QFont::Normal, true));
        col->addWidget(plainLabel(shown_.inboxDetail, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        column_->addWidget(frame);
    }

    if (!shown_.decided.empty()) {
        auto* decided = new QVBoxLayout;
        decided->setSpacing(8);
        auto* r = rule("Recently decided");
        r->setObjectName(QStringLiteral("recentlyDecided"));
        decided->addWidget(r);
        for (const auto& d : shown_.decided) {
            auto* row = rowOf(8);
            row->addWidget(symbolMark(d.symbol, d.tone, text::caption), 0, Qt::AlignTop);
            row->addWidget(plainLabel(d.summary, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
            if (d.date) row->addWidget(plainLabel(*d.date, text::caption2, PaletteToken::textTertiary), 0, Qt::AlignTop);
            decided->addLayout(row);
        }
        auto* note = plainLabel(shown_.decidedNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
        note->setContentsMargins(0, 5, 0, 0);
        decided->addWidget(note);
        column_->addLayout(decided);
    }

    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& p : shown_.principles) rows.emplace_back(p.term, p.explanation);
    column_->addWidget(principlesBlock("How this works", rows, 168));
    column_->addStretch(1);
}

}  // namespace orvel::views
