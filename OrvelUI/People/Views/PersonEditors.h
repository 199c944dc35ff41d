#pragma once

#include <QFrame>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "OrvelUI/People/PeoplePresenter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

// "Who they are to you": a relationship and a weight. Holds the owner's
// unsaved input for as long as it lives; `present` redraws it for a reloaded
// copy of the same person without touching that input. Object names:
// "standingRelationship", "standingSignificance", "standingExplanation",
// "standingDisagree", "standingSave", "standingClear".
class StandingEditorView final : public QFrame {
public:
    using Save = std::function<void(std::string relationship, std::optional<Significance> significance)>;

    StandingEditorView(const PersonStanding& standing, Save onSave, QWidget* parent = nullptr);

    void present(const PersonStanding& standing);
    StandingInput input() const;

private:
    void refresh();
    void save();
    void clear();

    PersonStanding standing_;
    Save onSave_;
    QLineEdit* relationship_;
    QComboBox* significance_;
    QLabel* explanation_;
    QLabel* disagree_;
    QPushButton* save_;
    QPushButton* clear_;
};

// "Who they work for": one checkbox per office offered. Object names:
// "affiliationPlacement", "affiliationChoice:<office>", "affiliationDisagree",
// "affiliationSave", "affiliationClear".
class AffiliationEditorView final : public QFrame {
public:
    using Save = std::function<void(std::vector<Office> offices)>;

    AffiliationEditorView(const PersonStanding& standing, OfficeDirectory directory, Save onSave,
                          QWidget* parent = nullptr);

    void present(const PersonStanding& standing, OfficeDirectory directory);
    const std::set<Office>& chosen() const { return chosen_; }

private:
    void refresh();

    PersonStanding standing_;
    OfficeDirectory directory_;
    Save onSave_;
    std::set<Office> chosen_;
    QLabel* placement_;
    QVBoxLayout* choices_;
    QLabel* disagree_;
    QPushButton* save_;
    QPushButton* clear_;
};

}  // namespace orvel::views
