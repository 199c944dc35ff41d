#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "OrvelUI/Shell/OrvelNavigator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QListView;
class QVBoxLayout;

namespace orvel::views {

class NoteEditor;
class NoteListModel;

// The Notes section: the list with search and archived notes, or, while a
// note is open, its editor in the list's place. Loads the notes and today's
// meetings when shown, and opens what the navigator's `note` or
// `meetingNotes` focus asks for. Object names: "notesView", "notesNew",
// "notesSearch", "notesShowArchived", "notesFailure", "notesFailureRecovery",
// "notesReading" (the caption while a read or a search runs),
// "notesReadingCard" (before the first read lands), "notesVault", "notesEmpty", "notesEmptyDetail", "notesList" (an item view
// over the rows), "noteEditor".
class NotesView final : public QWidget {
public:
    NotesView(NotesModel& model, OrvelNavigator& navigator, std::shared_ptr<const Clock> clock, Calendar calendar,
              QWidget* parent = nullptr);

    NoteEditor* editor() const { return editor_; }
    QListView* list() const { return list_; }
    // The row's context menu, as a right click would open it.
    void showRowMenu(const NoteID& id, const QPoint& at);

protected:
    // Ctrl+N that no shortcut took (it reaches the page from a focused field).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const NotesState& state);
    void follow(const NavigatorState& state);

    NotesModel& model_;
    OrvelNavigator& navigator_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QPushButton* newNote_;
    QWidget* searchRow_;
    QLineEdit* search_;
    QCheckBox* archived_;
    QLabel* reading_;
    QVBoxLayout* failure_;
    QWidget* listArea_;
    QVBoxLayout* placeholder_;  // the Vault-opening or empty card
    QListView* list_;
    NoteListModel* rows_;
    QVBoxLayout* body_;
    NoteEditor* editor_ = nullptr;
    // Where the caret stood in the note last closed, so that opening it
    // again (its row clicked right after Done, say) goes on from there.
    struct Caret {
        NoteID note;
        int position = 0;
    };
    std::optional<Caret> lastCaret_;
    std::optional<NotesListContent> shown_;
    std::optional<OrvelFocus> handling_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription modelSubscription_;
    Subscription navigatorSubscription_;

public:
    ~NotesView() override { *alive_ = false; }
};

}  // namespace orvel::views
