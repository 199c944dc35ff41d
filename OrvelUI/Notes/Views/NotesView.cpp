/*
 * Switches one page between the notes list and the note editor as the model's state changes.
 * Clicks, typing and the navigator's focus become calls on the model, and its new state comes back
 * through the subscription to render, which opens or drops the editor and updates the header, the
 * cards and the rows. What was last shown is remembered, so a state that would look the same
 * changes no widgets. Callbacks that may finish after the page is gone hold a weak reference to
 * alive_ and check it before touching the page.
 */
#include "OrvelUI/Notes/Views/NotesView.h"

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>

#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Notes/Views/NoteList.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// A card under a name of its own (tests find it by it), drawn as the shared card.
QFrame* notesCard(const QString& name, std::optional<PaletteToken> tint = std::nullopt) {
    auto* frame = card(nullptr, tint);
    frame->setObjectName(name);
    // The shared card's style selects its frame by object name, so a new name alone would lose the
    // look; the selector is renamed with it, for example from QFrame#card to QFrame#notesEmpty.
    frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("QFrame#card"), QStringLiteral("QFrame#") + name));
    return frame;
}

}  // namespace

// The widgets are built before the first render because render uses them without checking for
// null. Focus is followed last, once the page is complete and its first reload has been asked for.
NotesView::NotesView(NotesModel& model, OrvelNavigator& navigator, std::shared_ptr<const Clock> clock,
                     Calendar calendar, QWidget* parent)
    : QWidget(parent), model_(model), navigator_(navigator), clock_(std::move(clock)), calendar_(std::move(calendar)) {
    setObjectName(QStringLiteral("notesView"));
    setAutoFillBackground(true);
    auto pal = palette();
    pal.setColor(QPalette::Window, color(PaletteToken::background));
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(22, 22, 22, 22);
    header->setSpacing(13);
    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(eyebrow("Memory"));
    titles->addWidget(pageTitle("Notes", ""));
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    newNote_ = new QPushButton(symbolGlyph("square.and.pencil") + QStringLiteral(" New note"));
    newNote_->setObjectName(QStringLiteral("notesNew"));
    newNote_->setToolTip(QStringLiteral("Start a note (Ctrl+N)"));
    titleRow->addWidget(newNote_, 0, Qt::AlignBottom);
    header->addLayout(titleRow);
    // Shared by the button and the shortcut. The check keeps a note that is already open from
    // being replaced.
    auto startNew = [this] {
        if (!model_.state().editing) model_.startNew();
    };
    QObject::connect(newNote_, &QPushButton::clicked, this, startNew);
    // Ctrl+N while this page shows, wherever the focus is in its window (the
    // sidebar that opened it, say); with a note open it does nothing here.
    auto* newShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    newShortcut->setObjectName(QStringLiteral("notesNewShortcut"));
    newShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(newShortcut, &QShortcut::activated, this, startNew);

    searchRow_ = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchRow_);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(13);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("notesSearch"));
    search_->setPlaceholderText(QStringLiteral("Search your notes"));
    search_->setMaximumWidth(320);
    search_->setText(QString::fromStdString(model_.state().search));
    // textEdited reports only what the user types, so the setText in render does not come back to
    // the model as a new search.
    QObject::connect(search_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setSearch(text.toStdString()); });
    archived_ = new QCheckBox(QStringLiteral("Show archived"));
    archived_->setObjectName(QStringLiteral("notesShowArchived"));
    archived_->setFont(views::font(text::callout));
    // Set before the connection below, so taking over the model's value is not sent back to it as
    // a change.
    archived_->setChecked(model_.state().showsArchived);
    QObject::connect(archived_, &QCheckBox::toggled, this, [this](bool on) { model_.setShowsArchived(on); });
    reading_ = plainLabel("Reading\u2026", text::caption, PaletteToken::textTertiary);
    reading_->setObjectName(QStringLiteral("notesReading"));
    reading_->hide();
    searchLayout->addWidget(search_);
    searchLayout->addWidget(reading_);
    searchLayout->addWidget(archived_);
    searchLayout->addStretch(1);
    header->addWidget(searchRow_);
    outer->addLayout(header);
    outer->addWidget(rule(""));

    failure_ = new QVBoxLayout;
    failure_->setContentsMargins(22, 13, 22, 0);
    outer->addLayout(failure_);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 13, 0, 0);
    outer->addLayout(body_, 1);

    // The cards saying why there are no rows, then the rows: an item view
    // updated in place, so scrolling, searching and saving keep its place.
    listArea_ = new QWidget;
    auto* centred = new QHBoxLayout(listArea_);
    centred->setContentsMargins(22, 0, 22, 0);
    auto* listColumn = new QWidget;
    listColumn->setMaximumWidth(820);
    auto* columnLayout = new QVBoxLayout(listColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(8);
    placeholder_ = new QVBoxLayout;
    placeholder_->setContentsMargins(0, 0, 0, 0);
    // Without rows the card keeps the height of its words; the page below
    // it stays empty.
    placeholder_->setAlignment(Qt::AlignTop);
    columnLayout->addLayout(placeholder_);
    rows_ = new NoteListModel(this);
    list_ = noteList(rows_);
    columnLayout->addWidget(list_, 1);
    centred->addWidget(listColumn, 1);
    body_->addWidget(listArea_, 1);
    QObject::connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto* row = NoteListModel::row(index);
        // By its id: a note closed with Done and not yet written opens with
        // the text it was closed with.
        if (row) model_.open(row->id);
    });
    QObject::connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const auto* row = NoteListModel::row(list_->indexAt(at));
        if (row) showRowMenu(row->id, list_->viewport()->mapToGlobal(at));
    });

    modelSubscription_ = model_.subscribe([this](const NotesState& s) { render(s); });
    navigatorSubscription_ = navigator_.subscribe([this](const NavigatorState& s) { follow(s); });
    // Draws the state as it stands now, without waiting for a change. Nothing has been shown yet,
    // so no part is skipped.
    render(model_.state());

    // Shown: the list, then today's meetings.
    model_.reload([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) model_.loadMeetings(clock_->now());
    });
    // A focus set before this page existed is picked up here; the subscription is there for later
    // ones.
    follow(navigator_.state());
}

// Takes Ctrl+N when it arrives as a plain key press. The keypad flag is masked out first, so it
// does not spoil the comparison with Ctrl alone. The key is accepted even with a note open, which
// keeps it from going on to the parent widget.
void NotesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_N && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (!model_.state().editing) model_.startNew();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Carries out a request to open a note or to start a meeting's notes. handling_ holds the focus
// being worked on, so further notices with the same focus don't start the work twice. Other kinds
// of focus are left alone for whoever handles them.
void NotesView::follow(const NavigatorState& state) {
    if (!state.focus || (handling_ && *handling_ == *state.focus)) return;
    // The navigator is captured by its own pointer because the focus is cleared even if the page
    // has gone, so the navigator must outlive the request. The result is ignored: a request that
    // failed is cleared too and is not tried again by itself.
    auto clear = [this, alive = std::weak_ptr<bool>(alive_), navigator = &navigator_](bool) {
        navigator->clearFocus();
        if (!alive.expired()) handling_.reset();
    };
    if (const auto* open = state.focus->as<OrvelFocus::OpenNote>()) {
        handling_ = state.focus;
        model_.open(open->note, clear);
    } else if (const auto* meeting = state.focus->as<OrvelFocus::MeetingNotes>()) {
        handling_ = state.focus;
        // The notes are read again first, and startNotes runs only after that. The focus is
        // cleared when startNotes finishes, so handling_ stands through both steps.
        model_.reload([this, alive = std::weak_ptr<bool>(alive_), link = meeting->meeting, clear] {
            if (!alive.expired()) model_.startNotes(link, clear);
        });
    }
}

// Takes an id and looks the note up in the model's current list, as a row holds only what is
// displayed while archiving needs the whole note. An id no longer in the list opens no menu.
void NotesView::showRowMenu(const NoteID& id, const QPoint& at) {
    const auto& notes = *model_.state().notes;
    auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
    if (found == notes.end() || found->isArchived()) return;  // an archived note's menu is empty
    // Copied because the menu stays open after this function returns, and the model's list may be
    // replaced meanwhile.
    auto note = *found;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("noteRowMenu"));
    // The menu is a child of the page, so without this each one opened would stay in memory until
    // the page goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* archive = menu->addAction(QStringLiteral("Archive"));
    QObject::connect(archive, &QAction::triggered, this, [this, note] { model_.archive(note); });
    // popup returns at once, so the model's updates keep arriving while the menu is open.
    menu->popup(at);
}

// Brings the page in line with the state in a fixed order: first the switch between list and
// editor, then the header, the failure card, the placeholder card and the rows. The switch comes
// before the comparison with what was shown, so it happens even when that comparison ends the
// function early.
void NotesView::render(const NotesState& state) {
    const bool editing = state.editing.has_value();
    // Made once when editing begins; later states with a note open find editor_ set and leave the
    // editor in place.
    if (editing && !editor_) {
        editor_ = new NoteEditor(model_, calendar_);
        // Only the note that was closed last gets its caret back. With position 120 kept for one
        // note, opening another leaves that 120 unused.
        if (lastCaret_ && state.editing->id == lastCaret_->note) editor_->restoreCaret(lastCaret_->position);
        listArea_->hide();
        body_->addWidget(editor_, 1);
        editor_->textEdit()->setFocus();
    }
    // Worked out now because editor_ is set to null below, while layOutList still needs to know at
    // the end that the list has just come back.
    const bool listBack = !editing && editor_;
    if (listBack) {
        // Cleared first, so an editor that closes before its note was loaded leaves no caret from
        // an earlier note.
        lastCaret_.reset();
        if (const auto& note = editor_->loadedNote())
            lastCaret_ = Caret{*note, editor_->textEdit()->textCursor().position()};
        // Deletion waits for the event loop, since render may be running inside a call the editor
        // itself made. Hiding it takes it out of the layout right away, and the null pointer lets
        // the next note get a new editor.
        editor_->deleteLater();
        editor_->hide();
        editor_ = nullptr;
        listArea_->show();
    }
    // A click that waited behind Done (the app was busy) is handed to
    // whatever stands under it when its turn comes, which may be before the
    // list has been laid out again: the list takes its place and its rows
    // theirs at once.
    const auto layOutList = [&] {
        if (!listBack) return;
        // The order matters: the pending layout requests give the list its size, and the rows are
        // then placed within that size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list_->doItemsLayout();
    };
    auto content = presentNotesList(state, calendar_);
    // Even with nothing else to update, a list that has just come back still has to be laid out.
    if (shown_ && *shown_ == content) return layOutList();
    reading_->setVisible(content.readingCaption.has_value());
    newNote_->setVisible(content.showsSearch);
    searchRow_->setVisible(content.showsSearch);
    // Written only when it differs, because setText moves the cursor to the end and would disturb
    // someone typing in the middle of the search.
    if (search_->text().toStdString() != state.search) search_->setText(QString::fromStdString(state.search));
    {
        // setChecked emits toggled when the value changes, which would call the model again in the
        // middle of this update.
        const QSignalBlocker block(archived_);
        archived_->setChecked(state.showsArchived);
    }

    clearLayout(failure_);
    if (content.failureSummary) {
        auto* box = notesCard(QStringLiteral("notesFailure"), PaletteToken::alarm);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(13, 13, 13, 13);
        column->setSpacing(5);
        column->addWidget(plainLabel(*content.failureSummary, text::callout, PaletteToken::text, QFont::Medium, true));
        if (content.failureRecovery) {
            auto* recovery = plainLabel(*content.failureRecovery, text::caption, PaletteToken::textSecondary,
                                        QFont::Normal, true);
            recovery->setObjectName(QStringLiteral("notesFailureRecovery"));
            column->addWidget(recovery);
        }
        failure_->addWidget(box);
    }

    // The card is rebuilt only when its kind or its words change. Going from one set of rows to
    // another leaves it alone; going from empty to rows clears it and adds nothing, as no branch
    // below matches rows.
    if (!shown_ || shown_->body != content.body || shown_->emptyTitle != content.emptyTitle ||
        shown_->emptyDetail != content.emptyDetail) {
        clearLayout(placeholder_);
        if (content.body == NotesListContent::Body::waitingForVault) {
            auto* box = notesCard(QStringLiteral("notesVault"));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(13, 13, 13, 13);
            column->addWidget(plainLabel("The Vault is still opening. Your notes are in it.", text::callout,
                                         PaletteToken::textSecondary, QFont::Normal, true));
            placeholder_->addWidget(box);
        } else if (content.body == NotesListContent::Body::reading) {
            auto* box = notesCard(QStringLiteral("notesReadingCard"));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(13, 13, 13, 13);
            column->addWidget(plainLabel("Reading\u2026", text::callout, PaletteToken::textSecondary));
            placeholder_->addWidget(box);
        } else if (content.body == NotesListContent::Body::empty) {
            auto* box = notesCard(QStringLiteral("notesEmpty"));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(13, 13, 13, 13);
            column->setSpacing(5);
            column->addWidget(plainLabel(content.emptyTitle, text::callout, PaletteToken::text, QFont::Medium));
            auto* detail = plainLabel(content.emptyDetail, text::caption, PaletteToken::textTertiary);
            detail->setObjectName(QStringLiteral("notesEmptyDetail"));
            column->addWidget(detail);
            placeholder_->addWidget(box);
        }
    }
    // While a note is open the presenter builds no rows; the list keeps its
    // own (and its scroll position) for when the note closes.
    if (!content.isEditing) {
        const bool hasRows = content.body == NotesListContent::Body::rows;
        // For any body other than rows the model gets null, which it takes as an empty list, and
        // the hidden list leaves the space to the card.
        rows_->setRows(hasRows ? content.rows : nullptr);
        list_->setVisible(hasRows);
    }
    // Comes after setRows, so the rows placed are the new ones.
    layOutList();
    // Stored last, since the comparisons above need the previous content, and content is moved
    // from here.
    shown_ = std::move(content);
}

}  // namespace orvel::views
