/*
 * Draws the approvals inbox and passes the owner's decisions to the model. Showing the view loads
 * the model, a model change triggers render, and render asks presentApprovals for a fresh state
 * and draws from it. The parts above and below the cards are torn down and rebuilt each time,
 * while the list widget between them stays and only has its rows replaced. A decision travels the
 * other way: the delegate reports a card and a button, and decide finds the matching proposal and
 * calls the model.
 */
#include "OrvelUI/Reviews/Views/ApprovalsView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Reviews/Views/ProposalList.h"
#include "OrvelUI/Reviews/Views/ReviewWidgets.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace reviews;

// Member order matters here: `list_` is built from `cards_` and `delegate_`, and `delegate_` is
// declared before `list_` so its null default is in place before proposalList is given it. The
// body then uses `delegate_`, so proposalList has to have set it.
ApprovalsView::ApprovalsView(ApprovalsModel& model, std::function<OfficeDirectory()> offices,
                             std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent)
    : QWidget(parent),
      model_(model),
      offices_(std::move(offices)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      column_(scrollingColumn(this)),
      top_(new QVBoxLayout),
      bottom_(new QVBoxLayout),
      cards_(new ProposalListModel([](const ProposalCardState& c) {
          // One line for each part the card has. A card with no age, no evidence and no on-device
          // mark gives four: tier, summary, office and rationale.
          QStringList texts{qstr(c.tierChip.text), qstr(c.summary)};
          if (c.age) texts << qstr(*c.age);
          texts << qstr(c.officeName);
          if (c.onDevice) texts << QStringLiteral("On device");
          texts << qstr(c.rationale);
          if (c.evidence) texts << qstr(*c.evidence);
          return texts.join(QLatin1Char('\n'));
      })),
      list_(proposalList(cards_, delegate_)) {
    setObjectName(QStringLiteral("approvalsView"));
    top_->setSpacing(26);
    bottom_->setSpacing(26);
    column_->addLayout(top_);
    column_->addWidget(list_);
    column_->addLayout(bottom_);
    // Added once, as render clears only the two inner layouts and never this column.
    column_->addStretch(1);
    delegate_->onDecide = [this](const ProposalCardState& card, ProposalCardDelegate::Button button) {
        decide(card, button == ProposalCardDelegate::Button::add);
    };
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    // Draws what the model already holds; the subscription covers later changes.
    render();
}

void ApprovalsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.load();
}

// A card whose proposal has left the pending list since it was drawn matches nothing, and the
// click has no effect.
void ApprovalsView::decide(const ProposalCardState& card, bool add) {
    // The card names its proposal; the decision goes on the one the model holds.
    for (const auto& p : model_.state().pending)
        if (p.id.rawValue == card.id) {
            // A copy, because the model may alter `pending` during the call and leave `p`
            // dangling. Returning straight after also keeps the loop from stepping through a
            // changed list.
            const auto proposal = p;
            if (add)
                model_.approve(proposal);
            else
                model_.decline(proposal);
            return;
        }
}

void ApprovalsView::render() {
    // Offices and time are fetched anew here, so names and ages are as of this render, not of when
    // the view was built.
    shown_ = presentApprovals(model_.state(), model_.headline(), offices_(), clock_->now(), calendar_);
    clearLayout(top_);
    clearLayout(bottom_);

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
    top_->addLayout(header);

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
        // Only the model is told; the banner goes when a later render finds no failure.
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissFailure(); });
        auto* row = rowOf(0);
        row->addWidget(dismiss);
        row->addStretch(1);
        col->addLayout(row);
        top_->addWidget(banner);
    }

    // The cards are updated in place: the rows that changed are redrawn and
    // the list keeps where the owner scrolled it and what they selected.
    const bool cards = shown_.inbox == ApprovalsScreenState::Inbox::cards;
    // Outside the cards state the rows are emptied too, so the hidden list holds no old proposals.
    cards_->setRows(cards ? shown_.cards : std::vector<ProposalCardState>{});
    list_->setVisible(cards);
    if (!cards) {
        // Any state other than cards and vaultClosed is drawn as the empty inbox, without a tint.
        const bool closed = shown_.inbox == ApprovalsScreenState::Inbox::vaultClosed;
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(closed ? std::optional(PaletteToken::caution) : std::nullopt, 5, col,
                               closed ? "vaultClosedCard" : "emptyInboxCard");
        col->addWidget(plainLabel(shown_.inboxTitle, text::callout,
                                  closed ? PaletteToken::text : PaletteToken::textSecondary, QFont::Normal, true));
        col->addWidget(plainLabel(shown_.inboxDetail, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        bottom_->addWidget(frame);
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
        bottom_->addLayout(decided);
    }

    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& p : shown_.principles) rows.emplace_back(p.term, p.explanation);
    bottom_->addWidget(principlesBlock("How this works", rows, 168));
}

}  // namespace orvel::views
