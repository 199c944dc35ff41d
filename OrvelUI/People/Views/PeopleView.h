#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/People/PeoplePresenter.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QBoxLayout;
class QVBoxLayout;
class QFrame;

namespace orvel::views {

class PeopleListModel;
class PersonDetailView;

// What the people list was last presented from, and the result.
struct PeopleListView {
    struct Inputs {
        std::shared_ptr<const PeopleDirectory> directory;
        std::string search;
        std::optional<PersonID> selected;
        bool tasksUnreadable = false;
        std::optional<CompanyLens> lens;
        OfficeDirectory offices;
        bool isShowingHeld = false;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    Inputs inputs;
    std::optional<PeopleListState> list;
    bool itemsSet = false;  // the item model holds `list`'s items
};

// The People section: the directory grouped by stated weight, a search, the
// button that reads the sources again, the detail of the selected person,
// and the panels around them. Loads the model when built. Object names:
// "peopleSearch", "peopleReindex", "peopleReading", "peopleList",
// "peopleEyebrow", "peopleWaiting", "peopleFailure", "peopleVaultNotOpen",
// "peopleEmpty", "peopleTasksNote", "peopleSuggestions" (an item view over the
// possible duplicates, strongest first), "peopleSuggestionsMore", "lastRead".
class PeopleView final : public QWidget {
public:
    PeopleView(PeopleModel& model, CompanyModeModel& mode, std::shared_ptr<const Clock> clock, Calendar calendar,
               QWidget* parent = nullptr);

    PersonDetailView* detail() const { return detail_; }
    QListView* list() const { return list_; }
    QListView* suggestionList() const { return suggestionList_; }
    bool isShowingHeld() const { return isShowingHeld_; }

protected:
    // The record goes below the list, rather than beside it, when the page
    // is too narrow for both.
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderTop(const PeoplePageState& page, const std::optional<HeldBackNoteState>& heldNote);

    PeopleModel& model_;
    CompanyModeModel& mode_;
    std::shared_ptr<const Clock> clock_;
    bool isShowingHeld_ = false;

    QVBoxLayout* top_;         // header, failure, Vault-not-open
    QWidget* searchRow_;
    QLineEdit* search_;
    QPushButton* reindex_;
    QLabel* reading_;
    QVBoxLayout* panels_;      // tasks note
    QFrame* suggestionsCard_;
    QListView* suggestionList_;
    RowListModel<SuggestionRowState>* suggestions_;
    QLabel* suggestionsMore_;
    QVBoxLayout* lensPanel_;   // held-back note and the lens caption
    QLabel* eyebrow_;
    QWidget* listAndDetail_;
    QBoxLayout* sideBySide_;
    QListView* list_;
    PeopleListModel* items_;
    PersonDetailView* detail_;
    QVBoxLayout* empty_;
    QVBoxLayout* report_;
    std::optional<PeoplePageState> shown_;
    PeopleListView listShown_;
    std::optional<HeldBackNoteState> shownHeldNote_;
    Subscription modelSubscription_;
    Subscription modeSubscription_;
};

}  // namespace orvel::views
