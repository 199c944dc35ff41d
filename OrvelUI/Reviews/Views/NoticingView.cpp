/*
 * Draws what was noticed: collisions, suggestions and the signals behind them, with buttons that
 * call back into the model. Showing the view starts a scan, and a change in either the noticing
 * model or the company mode model leads to render. That asks presentNoticing for a new state,
 * empties the column and builds it again from top to bottom. The buttons change no widgets
 * themselves; what they do appears at a later render.
 */
#include "OrvelUI/Reviews/Views/NoticingView.h"

#include <QLabel>
#include <QPushButton>

#include "OrvelUI/Reviews/Views/ReviewWidgets.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace reviews;

NoticingView::NoticingView(NoticingModel& model, CompanyModeModel& mode, std::function<OfficeDirectory()> offices,
                           std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent)
    : QWidget(parent),
      model_(model),
      mode_(mode),
      offices_(std::move(offices)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      column_(scrollingColumn(this)) {
    setObjectName(QStringLiteral("noticingView"));
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    // The lens lives in the mode model, so switching it must redraw this screen even when the
    // noticing state stays the same.
    modeSubscription_ = mode_.subscribe([this](const auto&) { render(); });
    render();
}

void NoticingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on each show, using the same model call as the "Check again" button; "Look now" calls
    // refresh instead.
    model_.scan(clock_->now());
}

namespace {

// Makes a label with plainLabel's last argument fixed to true. A null `name` leaves the object
// name unset; a given one has to be Latin-1.
QLabel* noticingText(const std::string& text, double size, PaletteToken tone, const char* name = nullptr,
                     QFont::Weight weight = QFont::Normal) {
    auto* label = plainLabel(text, size, tone, weight, true);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Serves both the reasons on a suggestion, with the summary in `text`, and the list of what was
// read, with it in `textSecondary`. The returned widget has no parent, so the caller must put it
// in a layout.
QWidget* noticingSignalRow(const NoticingScreenState::SignalRow& s, PaletteToken summaryTone) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Keeps the chip level with the summary when a quote or long text makes the row taller.
    row->addWidget(chip(s.chip), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(noticingText(s.summary, text::footnote, summaryTone));
    if (s.quote) {
        auto* quote = noticingText(*s.quote, text::footnote, PaletteToken::textSecondary, "signalQuote");
        // font() hands out a read-only font, so a copy is changed and set back, which keeps the
        // size and weight from plainLabel.
        auto f = quote->font();
        f.setItalic(true);
        quote->setFont(f);
        texts->addWidget(quote);
    }
    row->addLayout(texts, 1);
    return box;
}

}  // namespace

void NoticingView::render() {
    shown_ = presentNoticing(model_.state(), offices_(), mode_.lens(), calendar_);
    // Refers to a member that the next render overwrites, so click handlers must not capture `s`
    // or references into it. Those below capture `this` and, for a hold, a copied suggestion.
    const auto& s = shown_;
    // Empties the whole column, including the closing stretch, so everything below is created anew
    // and no pointer to an earlier widget may be kept across renders.
    clearLayout(column_);

    auto* head = new QVBoxLayout;
    head->setSpacing(8);
    head->addWidget(eyebrow("Noticing"));
    head->addWidget(pageTitle("What Orvel noticed", ""));
    head->addWidget(noticingText(s.sentence, text::title3, PaletteToken::textSecondary, "noticingSentence"));
    auto* reading = rowOf(13);
    reading->setContentsMargins(0, 5, 0, 0);
    auto* look = new QPushButton(qstr(s.lookTitle));
    look->setObjectName(QStringLiteral("lookNow"));
    look->setEnabled(s.lookEnabled);
    // The time is taken at the click, not when the button was drawn.
    connect(look, &QPushButton::clicked, this, [this] { model_.refresh(clock_->now()); });
    reading->addWidget(look);
    if (s.spinner) reading->addWidget(smallSpinner());
    reading->addStretch(1);
    reading->addWidget(plainLabel(s.asOf, text::caption, PaletteToken::textTertiary));
    head->addLayout(reading);
    head->addWidget(noticingText("Orvel looks when you ask it to. Nothing here has been done, replied to, or added — "
                                 "holding a suggestion puts it in Inbox & approvals, and the click there is what "
                                 "carries it out.",
                                 text::caption, PaletteToken::textTertiary));
    column_->addLayout(head);

    // An else-if chain, so at most one of these two cards appears, with the refusal tested first.
    if (s.refusal) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::vital, 5, col, "refusalCard");
        col->addWidget(symbolLine("lock.shield", "Orvel would not send this anywhere", PaletteToken::vital, text::callout,
                                  QFont::Medium));
        col->addWidget(noticingText(s.refusal->summary, text::callout, PaletteToken::textSecondary));
        if (s.refusal->recovery) col->addWidget(noticingText(*s.refusal->recovery, text::caption, PaletteToken::textTertiary));
        col->addWidget(noticingText("This is the data boundary doing its job, not a fault. Watched conversations are "
                                    "restricted, and nothing restricted leaves this machine.",
                                    text::caption, PaletteToken::textTertiary));
        column_->addWidget(frame);
    } else if (s.failure) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::alarm, 5, col, "failureCard");
        col->addWidget(symbolLine("exclamationmark.octagon.fill", s.failure->summary, PaletteToken::alarm, text::callout,
                                  QFont::Medium, true));
        if (s.failure->recovery) col->addWidget(noticingText(*s.failure->recovery, text::footnote, PaletteToken::textSecondary));
        column_->addWidget(frame);
    }

    // Independent of the slot above, so a hold message can stand below a refusal or a failure.
    if (s.hold) {
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(PaletteToken::cool, 0, col, "holdBanner");
        auto* row = rowOf(8);
        row->addWidget(symbolMark("tray.and.arrow.down", PaletteToken::cool, text::caption));
        row->addWidget(noticingText(*s.hold, text::footnote, PaletteToken::text, "holdSentence"), 1);
        auto* dismiss = linkButton("Dismiss", text::footnote);
        dismiss->setObjectName(QStringLiteral("dismissHold"));
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissHold(); });
        row->addWidget(dismiss);
        col->addLayout(row);
        column_->addWidget(frame);
    }

    // Without a panel value nothing is drawn here, "Check again" button included, so a check that
    // found no collisions still needs one for its sentence and button to appear.
    if (s.conflicts) {
        const auto& p = *s.conflicts;
        auto* panel = new QVBoxLayout;
        panel->setSpacing(8);
        auto* header = rowOf(13);
        header->addWidget(eyebrow("What collides"));
        header->addStretch(1);
        auto* check = linkButton(p.checkTitle, text::footnote);
        check->setObjectName(QStringLiteral("checkAgain"));
        check->setEnabled(p.checkEnabled);
        connect(check, &QPushButton::clicked, this, [this] { model_.scan(clock_->now()); });
        header->addWidget(check);
        panel->addLayout(header);
        panel->addWidget(noticingText(p.sentence, text::callout, PaletteToken::textSecondary, "conflictSentence"));
        if (p.lensNote)
            panel->addWidget(symbolLine("arrow.triangle.branch", *p.lensNote, PaletteToken::gold, text::footnote,
                                        QFont::Normal, true));
        // Zero cards is a normal case: the panel then shows its sentence, plus the lens note,
        // `silence` and source lines if there are any.
        for (const auto& c : p.cards) {
            QVBoxLayout* col = nullptr;
            auto* frame = cardWith(c.tint, 8, col, "conflictCard");
            auto* row = rowOf(8);
            row->addWidget(chip(c.chip));
            row->addWidget(noticingText(c.headline, text::body, PaletteToken::text, nullptr, QFont::DemiBold), 1);
            if (c.onDevice) row->addWidget(chip({"On device", PaletteToken::vital, false}));
            col->addLayout(row);
            for (const auto& side : c.sides) {
                auto* line = rowOf(8);
                line->addWidget(plainLabel("·", text::footnote, PaletteToken::textTertiary), 0, Qt::AlignTop);
                line->addWidget(noticingText(side, text::footnote, PaletteToken::text), 1);
                col->addLayout(line);
            }
            col->addWidget(noticingText("Orvel is not saying which of these gives way.", text::caption,
                                        PaletteToken::textTertiary));
            panel->addWidget(frame);
        }
        if (p.silence) panel->addWidget(noticingText(*p.silence, text::caption, PaletteToken::textTertiary));
        for (const auto& line : p.sourceLines) panel->addWidget(noticingText(line, text::caption, PaletteToken::caution));
        column_->addLayout(panel);
    }

    if (!s.suggestions.empty()) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(eyebrow("Suggestions"));
        // The presented cards are not what hold takes, so the model's list is walked in step with
        // them. Card i has to describe suggestion i, or a button would hold something other than
        // the line above it.
        const auto& suggestions = model_.state().noticing.suggestions;
        for (std::size_t i = 0; i < s.suggestions.size(); ++i) {
            const auto& c = s.suggestions[i];
            QVBoxLayout* col = nullptr;
            auto* frame = cardWith(PaletteToken::caution, 8, col, "suggestionCard");
            col->addWidget(noticingText(c.line, text::body, PaletteToken::text, "suggestionLine", QFont::DemiBold));
            auto* where = rowOf(8);
            where->addWidget(plainLabel(c.officeName, text::caption, PaletteToken::textTertiary));
            if (c.onDevice) where->addWidget(chip({"On device", PaletteToken::vital, false}));
            where->addStretch(1);
            col->addLayout(where);
            auto* because = new QVBoxLayout;
            because->setSpacing(5);
            because->setContentsMargins(0, 5, 0, 0);
            because->addWidget(plainLabel("Because", text::caption, PaletteToken::textSecondary, QFont::Medium));
            for (const auto& signal : c.because) because->addWidget(noticingSignalRow(signal, PaletteToken::text));
            col->addLayout(because);
            for (const auto& rule : c.rules) {
                auto* row = rowOf(8);
                row->addWidget(chip({"Your rule", PaletteToken::gold, false}), 0, Qt::AlignTop);
                row->addWidget(noticingText(rule, text::footnote, PaletteToken::textSecondary), 1);
                col->addLayout(row);
            }
            auto* action = rowOf(13);
            action->setContentsMargins(0, 5, 0, 0);
            auto* hold = new QPushButton(QStringLiteral("Hold it for approval"));
            // Repeated on each card, so a lookup by this name needs findChildren to reach them
            // all.
            hold->setObjectName(QStringLiteral("holdButton"));
            hold->setEnabled(c.canHold);
            // Guards the index: with three cards and two suggestions, i = 2 is out of range, so
            // that button is left unconnected.
            if (i < suggestions.size()) {
                // Copied into the handler because the click comes later, when the model may have
                // replaced its list; a reference or an index could then point at another
                // suggestion or at none.
                const auto suggestion = suggestions[i];
                connect(hold, &QPushButton::clicked, this,
                        [this, suggestion] { model_.hold(suggestion, clock_->now()); });
            }
            action->addWidget(hold);
            action->addWidget(noticingText("Puts it in Inbox & approvals. Nothing happens until you say so there.",
                                           text::caption, PaletteToken::textTertiary),
                              1);
            col->addLayout(action);
            box->addWidget(frame);
        }
        if (s.droppedNote) box->addWidget(noticingText(*s.droppedNote, text::caption, PaletteToken::textTertiary, "droppedNote"));
        column_->addLayout(box);
    }

    {
        // This block is drawn on every render, even with nothing read, so the hours note and
        // source lines have a place to appear.
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(eyebrow("What Orvel read"));
        QVBoxLayout* col = nullptr;
        auto* frame = cardWith(std::nullopt, 8, col, "readCard");
        // An empty list puts one sentence in the card and the loop after it adds nothing, so the
        // sentence and signal rows never appear together.
        if (s.read.empty())
            col->addWidget(noticingText(s.nothingRead, text::callout, PaletteToken::text, "nothingRead"));
        for (const auto& signal : s.read) col->addWidget(noticingSignalRow(signal, PaletteToken::textSecondary));
        box->addWidget(frame);
        box->addWidget(noticingText(s.hoursNote, text::caption, PaletteToken::textTertiary, "hoursNote"));
        for (const auto& line : s.sourceLines) box->addWidget(noticingText(line, text::caption, PaletteToken::caution));
        column_->addLayout(box);
    }

    column_->addWidget(principlesBlock("How this works", noticingPrinciples(), 190));
    // Has to come last: it takes the spare height and keeps short content at the top.
    column_->addStretch(1);
}

}  // namespace orvel::views
