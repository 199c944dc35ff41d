#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/People/PeoplePresenter.h"

class QVBoxLayout;

namespace orvel::views {

class StandingEditorView;
class AffiliationEditorView;

// The selected person: header, the two editors, where the record came
// from, what waits between the owner and them, when Orvel heard from them,
// and the follow-up. The editors are made afresh only when another person
// is selected, so a reload of the same person keeps unsaved input.
// Object names: "detailPlaceholder", "detailName", "detailHeadline",
// "detailHeard", "provenanceCard", "separate:<record id>", "contactRow",
// "proposeFollowUp", "followUpNudge".
class PersonDetailView final : public QWidget {
public:
    PersonDetailView(PeopleModel& model, std::shared_ptr<const Clock> clock, Calendar calendar,
                     QWidget* parent = nullptr);

    void render(const PeopleState& state);

    StandingEditorView* standingEditor() const { return standingEditor_; }
    AffiliationEditorView* affiliationEditor() const { return affiliationEditor_; }

private:
    void buildHeader(QVBoxLayout* column, const PersonDetailState& detail);
    void buildRest(QVBoxLayout* column, const PersonDetailState& detail, const PersonStanding& standing);

    PeopleModel& model_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QVBoxLayout* header_;
    QVBoxLayout* editors_;
    QVBoxLayout* rest_;
    std::optional<PersonDetailState> shown_;
    std::optional<PersonID> editorsFor_;
    std::optional<PersonStanding> standing_;
    StandingEditorView* standingEditor_ = nullptr;
    AffiliationEditorView* affiliationEditor_ = nullptr;
};

}  // namespace orvel::views
