/*
 * Shows a search page with a query field, options and result cards, and passes what the user does
 * to controller_. Changes in the search model and in the controller's own state both lead to
 * render, which asks presentSearch for one complete picture of the page. render compares that
 * picture with shown_, the one drawn before, and rebuilds only the sections that differ. The
 * result list holds painted cards and no hits, so a click is turned back into a hit by its row
 * number.
 */
#include "OrvelUI/Knowledge/Views/SearchView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "OrvelUI/Knowledge/Views/CardListView.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A hit becomes two lines, or three when it has a snippet. In the last line a hit with two chips
// gets 2 + 2 + 1 = 5 leading segments: source, freshness, the chips and the empty spacer.
PaintedCard cardOf(const SearchHitRow& row) {
    PaintedCard card;
    PaintedLine header;
    header.leading = {{row.kind.text, row.kind.color, text::caption2, QFont::Normal, true},
                      {row.title, PaletteToken::text, text::callout, QFont::Medium}};
    header.trailing = {{row.age, PaletteToken::textTertiary, text::caption2, QFont::Normal, false, true}};
    header.maxLines = 2;
    card.lines.push_back(header);
    if (row.snippet) {
        PaintedLine snippet;
        snippet.leading = {{*row.snippet, PaletteToken::textSecondary, text::footnote}};
        snippet.maxLines = 3;
        card.lines.push_back(snippet);
    }
    PaintedLine meta;
    meta.leading = {{row.source, PaletteToken::textTertiary, text::caption2},
                    {row.freshness, PaletteToken::textTertiary, text::caption2}};
    for (const auto& c : row.chips) meta.leading.push_back({c.text, c.color, text::caption2, QFont::Normal, true});
    // The last leading segment is the one that may wrap; a spacer keeps
    // chips from stretching.
    meta.leading.push_back({"", PaletteToken::textTertiary, text::caption2});
    meta.trailing = {{row.opensIn, PaletteToken::textTertiary, text::caption2}};
    card.lines.push_back(meta);
    return card;
}

// Chooses one of three headline forms: a symbol wins over the spinner, and with neither the
// headline is a plain label. An empty headline adds no widget, even if a symbol or the spinner is
// set.
QWidget* stateCard(const SearchCard& c) {
    auto* frame = card(nullptr, c.tint);
    frame->setObjectName(QStringLiteral("searchCard"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(13, 13, 13, 13);
    inner->setSpacing(5);
    if (!c.headline.empty()) {
        QWidget* headline;
        if (c.symbol)
            headline = symbolLine(*c.symbol, c.headline, c.headlineColor, text::callout, QFont::Medium, true);
        else if (c.spinner) {
            headline = new QWidget;
            auto* row = new QHBoxLayout(headline);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            // The busy sign is a still hourglass character, so it needs no timer.
            row->addWidget(plainLabel("\u231B", text::callout, PaletteToken::textSecondary));
            row->addWidget(plainLabel(c.headline, text::callout, c.headlineColor));
            row->addStretch(1);
        } else
            headline = plainLabel(c.headline, text::callout, c.headlineColor, QFont::Medium, true);
        headline->setObjectName(QStringLiteral("searchCardHeadline"));
        inner->addWidget(headline);
    }
    // Without a headline the first line takes over its lead: lines A and B get footnote and
    // caption, while under a headline both get caption.
    bool first = c.headline.empty();
    for (const auto& line : c.lines) {
        auto* label = plainLabel(line.text, first ? text::footnote : text::caption, line.color, QFont::Normal, true);
        label->setObjectName(QStringLiteral("searchCardLine"));
        inner->addWidget(label);
        first = false;
    }
    return frame;
}

}  // namespace

// controller_ is built from w_ and not from wiring, which has been moved from by then. Members are
// initialised in the order of their declaration, so w_ must stay declared before controller_.
SearchView::SearchView(Wiring wiring, QWidget* parent)
    : QWidget(parent), w_(std::move(wiring)), controller_(w_.model, w_.navigator, w_.scheduler, w_.clock) {
    setObjectName(QStringLiteral("searchView"));
    const SearchTexts texts;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(22, 22, 22, 22);
    top->setSpacing(13);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(eyebrow(texts.eyebrow));
    titles->addWidget(pageTitle(texts.title, texts.subtitle));
    top->addLayout(titles);

    auto* queryRow = new QHBoxLayout;
    auto* queryCard = card();
    queryCard->setMaximumWidth(520);
    auto* qc = new QHBoxLayout(queryCard);
    qc->setContentsMargins(13, 13, 13, 13);
    qc->setSpacing(8);
    auto* glass = plainLabel("", text::title3, PaletteToken::goldDim);
    glass->setText(symbolGlyph("magnifyingglass"));
    glass->setProperty("symbol", QStringLiteral("magnifyingglass"));
    qc->addWidget(glass);
    query_ = new QLineEdit;
    query_->setObjectName(QStringLiteral("searchQuery"));
    query_->setPlaceholderText(q(texts.prompt));
    query_->setFont(views::font(text::title3));
    query_->setFrame(false);
    query_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    qc->addWidget(query_, 1);
    clear_ = new QPushButton(symbolGlyph("xmark.circle.fill"));
    clear_->setObjectName(QStringLiteral("searchClear"));
    clear_->setProperty("symbol", QStringLiteral("xmark.circle.fill"));
    clear_->setFlat(true);
    clear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(css(PaletteToken::textTertiary)));
    clear_->setToolTip(plainToolTip("Clear (Escape)"));
    qc->addWidget(clear_);
    queryRow->addWidget(queryCard, 1);
    queryRow->addStretch(0);
    top->addLayout(queryRow);

    auto* options = new QHBoxLayout;
    options->setSpacing(13);
    superseded_ = new QCheckBox(q(texts.includeSuperseded));
    superseded_->setObjectName(QStringLiteral("searchIncludeSuperseded"));
    superseded_->setFont(views::font(text::footnote));
    options->addWidget(superseded_);
    auto* refresh = linkButton(texts.refresh, text::footnote);
    refresh->setObjectName(QStringLiteral("searchRefresh"));
    options->addWidget(refresh);
    options->addStretch(1);
    top->addLayout(options);
    outer->addLayout(top);
    outer->addWidget(rule(""));

    auto* resultsRow = new QHBoxLayout;
    resultsRow->setContentsMargins(22, 8, 22, 22);
    auto* resultsHolder = new QWidget;
    // The holder takes the width first, up to 860 pixels; beyond that the stretches on both sides
    // share the rest and keep the results centred.
    resultsHolder->setMaximumWidth(860);
    resultsRow->addStretch(0);
    resultsRow->addWidget(resultsHolder, 1);
    resultsRow->addStretch(0);
    auto* results = new QVBoxLayout(resultsHolder);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    noteHolder_ = new QVBoxLayout;
    results->addLayout(noteHolder_);
    cardHolder_ = new QVBoxLayout;
    results->addLayout(cardHolder_);
    results_ = new CardListView(false);
    results_->setObjectName(QStringLiteral("searchResults"));
    results->addWidget(results_, 1);
    coverageHolder_ = new QVBoxLayout;
    coverageHolder_->setSpacing(2);
    results->addLayout(coverageHolder_);
    results->addStretch(0);
    outer->addLayout(resultsRow, 1);

    // textEdited is raised by the user's typing only, so the text that render sets does not reach
    // the controller as a new query.
    connect(query_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_.typed(t.toStdString()); });
    // Made before it is put in the window, the screen takes the focus
    // once it shows: a widget not shown yet cannot.
    auto focusField = [this] {
        if (isVisible())
            query_->setFocus();
        else
            focusWhenShown_ = true;
    };
    connect(clear_, &QPushButton::clicked, this, [this, focusField] { controller_.clear(focusField); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to times when the focus is in this view or one of its children, so the key
    // stays free for the rest of the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, focusField] {
        if (clear_->isVisible()) controller_.clear(focusField);
    });
    connect(superseded_, &QCheckBox::toggled, this, [this](bool on) { controller_.setIncludeSuperseded(on); });
    connect(refresh, &QPushButton::clicked, this, [this] { controller_.refresh(); });
    connect(results_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The row counts into the model's current hits, so the painted rows must keep the order of
        // the hits. The range check covers a click on a row that the current hits no longer have.
        const auto& hits = w_.model.state().hits;
        if (index.row() >= 0 && index.row() < static_cast<int>(hits.size()))
            controller_.choose(hits[static_cast<std::size_t>(index.row())]);
    });

    // Two sources feed render because the stale selection lives in the controller and the rest in
    // the model. Both subscriptions and the first render come before appear, so the page is
    // complete when the controller starts and any change it makes is drawn.
    modelSubscription_ = w_.model.subscribe([this](const SearchState&) { render(); });
    localSubscription_ = controller_.subscribe([this](const SearchScreenLocal&) { render(); });
    render();
    controller_.appear(focusField);
}

// Carries out a focus request made while the view was hidden. The exchange clears the flag in the
// same step, so showing the page again later does not pull the focus back to the field.
void SearchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(focusWhenShown_, false)) query_->setFocus();
}

void SearchView::render() {
    const auto& s = w_.model.state();
    auto next = presentSearch(s, controller_.state().staleSelection, w_.clock->now(), w_.calendar);
    // Rewriting the same text would move the cursor to the end while the user types in the middle
    // of the query, so the field is set only when the model holds something else.
    if (query_->text().toStdString() != s.query) {
        QSignalBlocker block(query_);
        query_->setText(q(s.query));
    }
    {
        // toggled also fires for setChecked, and without the blocker the model's value would be
        // sent to the controller as a user's choice.
        QSignalBlocker block(superseded_);
        superseded_->setChecked(s.includeSuperseded);
    }
    clear_->setVisible(next.clearShown);

    // rendered_ is false on the first pass only and forces each section to be built then, even
    // where the new value equals the default one in shown_. Later passes leave an unchanged
    // section and its widgets in place.
    if (!rendered_ || next.staleNote != shown_.staleNote) {
        clearLayout(noteHolder_);
        if (next.staleNote) {
            auto* note = card(nullptr, PaletteToken::caution);
            note->setObjectName(QStringLiteral("searchStaleNote"));
            auto* inner = new QVBoxLayout(note);
            inner->setContentsMargins(13, 13, 13, 13);
            inner->addWidget(plainLabel(*next.staleNote, text::footnote, PaletteToken::caution, QFont::Normal, true));
            noteHolder_->addWidget(note);
        }
    }
    if (!rendered_ || next.card != shown_.card) {
        clearLayout(cardHolder_);
        if (next.card) cardHolder_->addWidget(stateCard(*next.card));
    }
    if (!rendered_ || next.rows != shown_.rows) {
        std::vector<PaintedCard> cards;
        cards.reserve(next.rows.size());
        for (const auto& row : next.rows) cards.push_back(cardOf(row));
        results_->setCards(std::move(cards));
    }
    // Hiding the empty list leaves its space to the state card and the coverage lines.
    results_->setVisible(!next.rows.empty());
    if (!rendered_ || next.coverage != shown_.coverage) {
        clearLayout(coverageHolder_);
        for (const auto& line : next.coverage) {
            auto* label = plainLabel(line.text, text::caption2, line.color, QFont::Normal, true);
            label->setObjectName(QStringLiteral("searchCoverage"));
            coverageHolder_->addWidget(label);
        }
    }
    // Comes last because each comparison above needs the previous picture, and next must not be
    // read after the move.
    shown_ = std::move(next);
    rendered_ = true;
}

}  // namespace orvel::views
