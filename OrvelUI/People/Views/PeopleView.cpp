/*
 * Builds the People page once, then keeps it in step with the people model and the company mode
 * model. The constructor lays out lasting widgets and empty layouts, subscribes to both models,
 * renders, and then asks for a load. User actions go to the model, and render() reads the
 * resulting state back into the widgets. Fixed widgets such as the search field, the lists and the
 * record are updated in place, while renderTop() empties and refills the slots around them, and
 * only when the page or the held-back note reads differently. The last presented list is cached
 * with its inputs, so most of the page can change without presenting the list again.
 */
#include "OrvelUI/People/Views/PeopleView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "OrvelUI/People/Views/PeopleList.h"
#include "OrvelUI/People/Views/PersonDetailView.h"
#include "OrvelUI/People/Views/SuggestionList.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/HeldBackNoteView.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// The list's width, the gap beside it, and the least width the record
// beside it needs; a narrower page puts the record below the list.
constexpr int listWidth = 340;
constexpr int listGap = 18;
constexpr int leastDetailWidth = 320;

// fromStdString reads the bytes as UTF-8, so text passed here must be UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Adds an empty layout that marks a place in the page. The parent layout owns it, and renderTop()
// clears what is inside while the slot itself stays, so the order of the page never depends on
// which panels are showing.
QVBoxLayout* box(QVBoxLayout* parent, int spacing) {
    auto* b = new QVBoxLayout;
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(spacing);
    parent->addLayout(b);
    return b;
}

// Returns the column inside the new card, not the card, since callers only add lines to it. The
// panel name is kept as a property on the frame, which leaves the object name free for the label
// inside.
QVBoxLayout* cardWith(QVBoxLayout* parent, std::optional<PaletteToken> tint, int spacing, const char* panel) {
    auto* frame = card(nullptr, tint);
    frame->setProperty("panel", QString::fromLatin1(panel));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    parent->addWidget(frame);
    return column;
}

// Hands the label back so that it can be named within the call that adds it to a layout.
QLabel* named(QLabel* label, const QString& name) {
    label->setObjectName(name);
    return label;
}

}  // namespace

// Each widget and slot must exist before the first render() near the end, because render() uses
// them without null checks. Widgets made without a parent get one when their layout or scroll area
// takes them in.
PeopleView::PeopleView(PeopleModel& model, CompanyModeModel& mode, std::shared_ptr<const Clock> clock,
                       Calendar calendar, QWidget* parent)
    : QWidget(parent), model_(model), mode_(mode), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("peopleView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Always shown, so the page keeps its width when its content grows or shrinks. resizeEvent()
    // subtracts the bar's width without asking whether it is visible, and relies on this.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(22, 22, 22, 22);
    auto* holder = new QWidget;
    // The holder has the only stretch factor, so it takes the width first, up to 1000. What is
    // left is split between the two stretches and centres it: with 1200 to fill, 100 stays free on
    // each side.
    holder->setMaximumWidth(1000);
    pageRow->addStretch(0);
    pageRow->addWidget(holder, 1, Qt::AlignTop);
    pageRow->addStretch(0);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    top_ = box(column, 26);

    searchRow_ = new QWidget;
    auto* searchLine = new QHBoxLayout(searchRow_);
    searchLine->setContentsMargins(0, 0, 0, 0);
    searchLine->setSpacing(13);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("peopleSearch"));
    search_->setPlaceholderText(QStringLiteral("Find someone"));
    search_->setMaximumWidth(280);
    // Set before textChanged is connected below, so this first text is not sent back to the model
    // as a new search.
    search_->setText(q(model.state().search));
    reindex_ = new QPushButton(QStringLiteral("Read the sources again"));
    reindex_->setObjectName(QStringLiteral("peopleReindex"));
    reading_ = named(plainLabel("Reading\u2026", text::caption, PaletteToken::textTertiary),
                     QStringLiteral("peopleReading"));
    searchLine->addWidget(search_, 1);
    searchLine->addWidget(reindex_);
    searchLine->addWidget(reading_);
    searchLine->addStretch(1);
    column->addWidget(searchRow_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearch(text.toStdString()); });
    connect(reindex_, &QPushButton::clicked, this, [this] { model_.reindex(clock_->now()); });

    panels_ = box(column, 26);

    // The possible duplicates: one card, its lines an item view.
    suggestionsCard_ = card(nullptr, PaletteToken::cool);
    suggestionsCard_->setProperty("panel", QStringLiteral("peopleSuggestions"));
    auto* suggestionColumn = new QVBoxLayout(suggestionsCard_);
    suggestionColumn->setContentsMargins(13, 13, 13, 13);
    suggestionColumn->setSpacing(8);
    suggestionColumn->addWidget(eyebrow("Might be the same person"));
    suggestionColumn->addWidget(plainLabel("Orvel will not join records on a first name alone. You can.", text::caption,
                                           PaletteToken::textTertiary, QFont::Normal, true));
    // The model gets only the rows and a way to read a row's text. render() supplies the rows, and
    // an empty set when the card is hidden.
    suggestions_ = new SuggestionListModel([](const SuggestionRowState& row) { return q(row.text); }, this);
    auto* sameDelegate = new SuggestionListDelegate;
    // The row was presented earlier, so both sides are looked up in the directory as it is at the
    // time of the press. If either one can't be found there, nothing is merged.
    sameDelegate->onSame = [this](const SuggestionRowState& row) {
        const auto& directory = model_.directory();
        const auto* l = directory.standing(row.left);
        const auto* r = directory.standing(row.right);
        if (!l || !r) return;
        model_.merge(*l, *r, clock_->now());
    };
    // The views:: qualifier is needed: inside this class the member suggestionList() hides the
    // free function of the same name.
    suggestionList_ = views::suggestionList(suggestions_, sameDelegate);
    suggestionColumn->addWidget(suggestionList_);
    suggestionsMore_ = named(plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true),
                             QStringLiteral("peopleSuggestionsMore"));
    suggestionColumn->addWidget(suggestionsMore_);
    column->addWidget(suggestionsCard_);
    lensPanel_ = box(column, 5);

    empty_ = box(column, 5);

    listAndDetail_ = new QWidget;
    // Held as a QBoxLayout because resizeEvent() turns it between a row and a column. It starts as
    // a row.
    auto* sideBySide = sideBySide_ = new QHBoxLayout(listAndDetail_);
    sideBySide->setContentsMargins(0, 0, 0, 0);
    sideBySide->setSpacing(listGap);
    auto* listColumnHolder = new QWidget;
    listColumnHolder->setFixedWidth(listWidth);
    auto* listColumn = new QVBoxLayout(listColumnHolder);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    eyebrow_ = eyebrow("");
    eyebrow_->setObjectName(QStringLiteral("peopleEyebrow"));
    listColumn->addWidget(eyebrow_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("peopleList"));
    list_->setFrameShape(QFrame::NoFrame);
    // Headings grow with their wrapped sentence, so one row's height can't stand for the others.
    list_->setUniformItemSizes(false);
    // The marked person comes from the model's selection through the list state, not from the
    // view, so there is one source for who is picked.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    items_ = new PeopleListModel(list_);
    list_->setModel(items_);
    // setItemDelegate() does not take ownership, so the list is made the parent and frees it. With
    // a scroll bar 16 wide, the wrap width set below is 340 - 16 = 324.
    auto* delegate = new PeopleListDelegate(list_);
    // Headings are measured with room left for the scroll bar, so their
    // sentences fit whether it shows or not.
    delegate->setWrapWidth(listWidth - list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_));
    list_->setItemDelegate(delegate);
    listColumn->addWidget(list_);
    listColumn->addStretch(1);
    // Headings have no row, so a click on one does nothing. A click on a person only tells the
    // model; the mark and the record beside the list follow in render().
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto* item = PeopleListDelegate::item(index);
        if (item && item->row) model_.select(item->row->id);
    });
    sideBySide->addWidget(listColumnHolder, 0, Qt::AlignTop);
    detail_ = new PersonDetailView(model, clock_, std::move(calendar));
    sideBySide->addWidget(detail_, 1, Qt::AlignTop);
    column->addWidget(listAndDetail_);

    report_ = box(column, 5);
    column->addStretch(1);

    // Both callbacks ignore the state they are given, since render() needs both models and reads
    // them itself. Subscribing comes before load() so that changes made by the load are drawn, and
    // the render() between them shows the state as it stands before loading.
    modelSubscription_ = model_.subscribe([this](const PeopleState&) { render(); });
    modeSubscription_ = mode_.subscribe([this](const CompanyModeState&) { render(); });
    render();
    model_.load(clock_->now());
}

// Safe to call at any time after the constructor has built the widgets: it works from the current
// state, not from what changed. The list is settled first because the held-back note that
// renderTop() draws comes out of it.
void PeopleView::render() {
    const auto& state = model_.state();
    const auto lens = mode_.lens();
    const auto page = presentPeoplePage(state, lens.has_value());
    const bool connected = !page.vaultNotOpen;
    // The list is presented again only when what it reads changed, not on
    // every change of the page (loading, indexing, a nudge).
    const PeopleListView::Inputs inputs{state.directory, state.search,        state.selected, state.tasksUnreadable,
                                        lens,            state.offices,       isShowingHeld_};
    // The last inputs with only the selection swapped. If that equals the new inputs, nothing but
    // the selection moved: going from one person to another with the same search takes the short
    // path, while a new search in the same step fails the test and presents the whole list.
    auto reselected = listShown_.inputs;
    reselected.selected = inputs.selected;
    if (connected && listShown_.list && !(listShown_.inputs == inputs) && reselected == inputs) {
        // Another person picked: the same lines, only which one is marked
        // changes.
        listShown_.list->rows.selected = state.selected;
        listShown_.inputs = inputs;
        listShown_.itemsSet = false;
    } else if (connected && (!listShown_.list || !(listShown_.inputs == inputs))) {
        listShown_.list = presentPeopleList(state, lens, state.offices, isShowingHeld_);
        listShown_.inputs = inputs;
        listShown_.itemsSet = false;
    }
    // Null while the vault is not open, though the cached list is kept and is used again if the
    // inputs are the same later. When connected it is never null, because the branch above
    // presents a list if there is none, and the code that fills the list below depends on that.
    const PeopleListState* listState = connected && listShown_.list ? &*listShown_.list : nullptr;
    std::optional<HeldBackNoteState> heldNote = listState ? listState->heldNote : std::nullopt;
    // The note is compared apart from the page because it belongs to the list state: it can change
    // while the page state stays equal.
    if (!shown_ || !(*shown_ == page) || shownHeldNote_ != heldNote) {
        shown_ = page;
        shownHeldNote_ = heldNote;
        renderTop(page, heldNote);
    }
    searchRow_->setVisible(connected);
    reindex_->setEnabled(page.reindexEnabled);
    reading_->setVisible(page.readingCaption.has_value());
    // Set only when it differs, because setText() moves the cursor to the end and emits
    // textChanged, which calls setSearch() again. While someone types, the model already holds the
    // same text and the field is left alone.
    if (search_->text().toStdString() != state.search) search_->setText(q(state.search));

    const bool suggests = connected && !page.suggestions.empty();
    suggestionsCard_->setVisible(suggests);
    suggestions_->setRows(suggests ? page.suggestions : std::vector<SuggestionRowState>{});
    // Tall enough for at most six rows: nine suggestions get the height of six, two get the height
    // of two. With none the height is just 2, but the card is hidden then.
    suggestionList_->setFixedHeight(SuggestionListDelegate::rowHeight *
                                    std::min<int>(6, static_cast<int>(page.suggestions.size())) + 2);
    suggestionsMore_->setVisible(suggests && page.suggestionsMore.has_value());
    suggestionsMore_->setText(q(page.suggestionsMore.value_or("")));

    const bool showsList = connected && !page.empty;
    listAndDetail_->setVisible(showsList);
    if (showsList) {
        eyebrow_->setText(q(listState->eyebrow).toUpper());
        // The flag is cleared when the list state changes and set only here, so a list that
        // changed while hidden is handed to the item model once it is shown again. This must come
        // before the measuring below, which reads the item model's rows.
        if (!listShown_.itemsSet) {
            items_->setList(*listState);
            listShown_.itemsSet = true;
        }
        // The list shows every line up to a screenful, then scrolls.
        int height = 0;
        // Stops once 620 is reached, so a long list measures only its first rows. With rows 50
        // high, three give 150 + 2 = 152; a long list stops at the thirteenth with 650 and is
        // capped at 620. No rows at all give the minimum of 60.
        for (int i = 0; i < items_->rowCount() && height < 620; ++i) height += list_->sizeHintForRow(i);
        list_->setFixedHeight(std::max(60, std::min(height + 2, 620)));
        // Called on each render that shows the list; the record view decides for itself whether
        // anything needs redrawing.
        detail_->render(state);
    }
}

// Empties and refills five slots: top_, panels_, lensPanel_, empty_ and report_. Widgets made here
// last only until the next rebuild, so no member may keep a pointer to one.
void PeopleView::renderTop(const PeoplePageState& page, const std::optional<HeldBackNoteState>& heldNote) {
    clearLayout(top_);
    auto* header = box(top_, 5);
    header->addWidget(pageTitle(page.title, page.subtitle));
    if (page.waitingLine)
        header->addWidget(named(plainLabel(*page.waitingLine, text::title3, PaletteToken::caution, QFont::Normal, true),
                                QStringLiteral("peopleWaiting")));
    if (page.waitingCaption)
        header->addWidget(plainLabel(*page.waitingCaption, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    if (page.failure) {
        auto* banner = cardWith(top_, PaletteToken::alarm, 5, "peopleFailure");
        banner->addWidget(named(plainLabel(page.failure->summary, text::callout, PaletteToken::text, QFont::Medium, true),
                                QStringLiteral("peopleFailure")));
        if (page.failure->recovery)
            banner->addWidget(
                plainLabel(*page.failure->recovery, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
        auto* dismiss = linkButton("Dismiss", text::caption);
        dismiss->setObjectName(QStringLiteral("peopleDismissFailure"));
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissFailure(); });
        banner->addWidget(dismiss, 0, Qt::AlignLeft);
    }
    if (page.vaultNotOpen) {
        auto* panel = cardWith(top_, PaletteToken::caution, 5, "peopleVaultNotOpen");
        panel->addWidget(named(plainLabel(page.vaultNotOpen->title, text::callout, PaletteToken::text, QFont::Medium),
                               QStringLiteral("peopleVaultNotOpen")));
        panel->addWidget(plainLabel(page.vaultNotOpen->note.value_or(""), text::caption, PaletteToken::textTertiary,
                                    QFont::Normal, true));
    }

    clearLayout(panels_);
    if (page.tasksNote)
        panels_->addWidget(named(plainLabel(*page.tasksNote, text::caption, PaletteToken::caution, QFont::Normal, true),
                                 QStringLiteral("peopleTasksNote")));
    clearLayout(lensPanel_);
    if (!page.vaultNotOpen && mode_.isInside()) {
        auto* lensBox = box(lensPanel_, 5);
        if (heldNote)
            lensBox->addWidget(heldBackNote(*heldNote, [this] {
                // This switch belongs to the view, so no model announces the change and render()
                // has to be called here. It is one of the list's inputs, which makes render()
                // present the list afresh.
                isShowingHeld_ = !isShowingHeld_;
                render();
            }));
        if (page.lensCaption)
            lensBox->addWidget(plainLabel(*page.lensCaption, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    }

    clearLayout(empty_);
    // render() hides the list and the record under the same condition, so this card takes their
    // place.
    if (!page.vaultNotOpen && page.empty) {
        auto* panel = cardWith(empty_, std::nullopt, 5, "peopleEmpty");
        panel->addWidget(named(plainLabel(page.empty->title, text::callout, PaletteToken::text, QFont::Medium),
                               QStringLiteral("peopleEmpty")));
        if (page.empty->note)
            panel->addWidget(plainLabel(*page.empty->note, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    }

    // The holder is added even when there is nothing to report, so "lastRead" can be found after
    // any render. Only the heading waits for a finished pass.
    clearLayout(report_);
    auto* reportHolder = new QWidget;
    reportHolder->setObjectName(QStringLiteral("lastRead"));
    auto* report = new QVBoxLayout(reportHolder);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(5);
    if (page.lastRead.hasPass) report->addWidget(eyebrow("Last read"));
    for (const auto& line : page.lastRead.lines)
        report->addWidget(plainLabel(line.text, text::caption, line.tone, QFont::Normal, true));
    if (page.lastRead.ownRecordNote)
        report->addWidget(
            plainLabel(*page.lastRead.ownRecordNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    report_->addWidget(reportHolder);
}

// Side by side needs 340 + 18 + 320 = 678 after the two margins of 22 and the scroll bar are taken
// off. With a bar 16 wide, a view of 738 just fits both, and at 737 the record goes below.
void PeopleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page's margins and the scroll bar that is always on.
    const int page = width() - 44 - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const auto direction =
        page >= listWidth + listGap + leastDetailWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changed only when the threshold is crossed, so ordinary resizing does not set off another
    // layout pass.
    if (sideBySide_->direction() != direction) sideBySide_->setDirection(direction);
}

}  // namespace orvel::views
