#include "OrvelUI/Notes/Views/NotesView.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// A card under a name of its own (tests find it by it), drawn as the shared card.
QFrame* notesCard(const QString& name, std::optional<PaletteToken> tint = std::nullopt) {
    auto* frame = card(nullptr, tint);
    frame->setObjectName(name);
    frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("QFrame#card"), QStringLiteral("QFrame#") + name));
    return frame;
}

// A note's row: the whole card opens the note; a right click offers Archive.
class NoteRowCard final : public QFrame {
public:
    std::function<void()> onOpen;
    std::function<void(const QPoint&)> onMenu;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) onOpen();
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (onMenu) onMenu(event->globalPos());
    }
};

}  // namespace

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
    QObject::connect(search_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setSearch(text.toStdString()); });
    archived_ = new QCheckBox(QStringLiteral("Show archived"));
    archived_->setObjectName(QStringLiteral("notesShowArchived"));
    archived_->setFont(views::font(text::callout));
    archived_->setChecked(model_.state().showsArchived);
    QObject::connect(archived_, &QCheckBox::toggled, this, [this](bool on) { model_.setShowsArchived(on); });
    searchLayout->addWidget(search_);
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

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("notesList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* listHolder = new QWidget;
    auto* centred = new QHBoxLayout(listHolder);
    centred->setContentsMargins(22, 0, 22, 22);
    auto* listColumn = new QWidget;
    listColumn->setMaximumWidth(820);
    list_ = new QVBoxLayout(listColumn);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(8);
    centred->addWidget(listColumn, 1);
    scroll_->setWidget(listHolder);
    body_->addWidget(scroll_, 1);

    modelSubscription_ = model_.subscribe([this](const NotesState& s) { render(s); });
    navigatorSubscription_ = navigator_.subscribe([this](const NavigatorState& s) { follow(s); });
    render(model_.state());

    // Shown: the list, then today's meetings.
    model_.reload([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) model_.loadMeetings(clock_->now());
    });
    follow(navigator_.state());
}

void NotesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_N && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (!model_.state().editing) model_.startNew();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotesView::follow(const NavigatorState& state) {
    if (!state.focus || (handling_ && *handling_ == *state.focus)) return;
    auto clear = [this, alive = std::weak_ptr<bool>(alive_), navigator = &navigator_](bool) {
        navigator->clearFocus();
        if (!alive.expired()) handling_.reset();
    };
    if (const auto* open = state.focus->as<OrvelFocus::OpenNote>()) {
        handling_ = state.focus;
        model_.open(open->note, clear);
    } else if (const auto* meeting = state.focus->as<OrvelFocus::MeetingNotes>()) {
        handling_ = state.focus;
        model_.reload([this, alive = std::weak_ptr<bool>(alive_), link = meeting->meeting, clear] {
            if (!alive.expired()) model_.startNotes(link, clear);
        });
    }
}

void NotesView::showRowMenu(const NoteID& id, const QPoint& at) {
    const auto& notes = *model_.state().notes;
    auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
    if (found == notes.end() || found->isArchived()) return;  // an archived note's menu is empty
    auto note = *found;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("noteRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* archive = menu->addAction(QStringLiteral("Archive"));
    QObject::connect(archive, &QAction::triggered, this, [this, note] { model_.archive(note); });
    menu->popup(at);
}

void NotesView::render(const NotesState& state) {
    const bool editing = state.editing.has_value();
    if (editing && !editor_) {
        editor_ = new NoteEditor(model_, calendar_);
        scroll_->hide();
        body_->addWidget(editor_, 1);
        editor_->textEdit()->setFocus();
    } else if (!editing && editor_) {
        editor_->deleteLater();
        editor_->hide();
        editor_ = nullptr;
        scroll_->show();
    }
    auto content = presentNotesList(state, calendar_);
    if (shown_ && *shown_ == content) return;
    newNote_->setVisible(content.showsSearch);
    searchRow_->setVisible(content.showsSearch);
    if (search_->text().toStdString() != state.search) search_->setText(QString::fromStdString(state.search));
    {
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

    if (!shown_ || shown_->rows != content.rows || shown_->body != content.body ||
        shown_->emptyTitle != content.emptyTitle) {
        clearLayout(list_);
        if (content.body == NotesListContent::Body::waitingForVault) {
            auto* box = notesCard(QStringLiteral("notesVault"));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(13, 13, 13, 13);
            column->addWidget(plainLabel("The Vault is still opening. Your notes are in it.", text::callout,
                                         PaletteToken::textSecondary, QFont::Normal, true));
            list_->addWidget(box);
        } else if (content.body == NotesListContent::Body::empty) {
            auto* box = notesCard(QStringLiteral("notesEmpty"));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(13, 13, 13, 13);
            column->setSpacing(5);
            column->addWidget(plainLabel(content.emptyTitle, text::callout, PaletteToken::text, QFont::Medium));
            auto* detail = plainLabel(content.emptyDetail, text::caption, PaletteToken::textTertiary);
            detail->setObjectName(QStringLiteral("notesEmptyDetail"));
            column->addWidget(detail);
            list_->addWidget(box);
        } else {
            for (const auto& row : content.rows) {
                auto* box = new NoteRowCard;
                box->setObjectName(QStringLiteral("noteRow:") + QString::fromStdString(row.id.rawValue));
                box->setCursor(Qt::PointingHandCursor);
                box->setProperty("noteRow", true);
                box->setStyleSheet(QStringLiteral("QFrame[noteRow=\"true\"] { background: %1; border: 1px solid %2; "
                                                  "border-radius: 10px; } QLabel { border: none; background: transparent; }")
                                       .arg(css(PaletteToken::surface), css(PaletteToken::hairline)));
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(13, 13, 13, 13);
                column->setSpacing(5);
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(plainLabel(row.title, text::callout, PaletteToken::text, QFont::Medium));
                if (row.inMemory)
                    line->addWidget(symbolLine("checkmark.seal", "In memory", PaletteToken::vital, text::caption2));
                if (row.meetingChip)
                    line->addWidget(chip(ChipState{.text = *row.meetingChip, .color = PaletteToken::gold, .filled = false}));
                if (row.isArchived) line->addWidget(plainLabel("Archived", text::caption2, PaletteToken::textTertiary));
                line->addStretch(1);
                line->addWidget(plainLabel(row.date, text::caption2, PaletteToken::textTertiary));
                column->addLayout(line);
                if (row.body) {
                    auto* body = plainLabel(*row.body, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
                    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
                    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                    column->addWidget(body);
                }
                const auto id = row.id;
                box->onOpen = [this, id] {
                    const auto& notes = *model_.state().notes;
                    auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
                    if (found != notes.end()) model_.open(*found);
                };
                box->onMenu = [this, id](const QPoint& at) { showRowMenu(id, at); };
                list_->addWidget(box);
            }
        }
        list_->addStretch(1);
    }
    shown_ = std::move(content);
}

}  // namespace orvel::views
