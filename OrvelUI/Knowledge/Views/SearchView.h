#pragma once

#include <QWidget>
#include <memory>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Knowledge/SearchPresenter.h"
#include "OrvelUI/Knowledge/SearchScreenController.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

class CardListView;

// The search screen: one field over notes, memory, the audit trail,
// projects and tasks; the model's state as a card, the hits as a list of
// cards, what the search covered, and a chosen hit opened where it lives.
class SearchView final : public QWidget {
public:
    struct Wiring {
        SearchModel& model;
        OrvelNavigator& navigator;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
    };

    explicit SearchView(Wiring wiring, QWidget* parent = nullptr);

    const SearchScreenState& shown() const { return shown_; }
    SearchScreenController& controller() { return controller_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    Wiring w_;
    SearchScreenController controller_;
    SearchScreenState shown_;
    bool rendered_ = false;
    bool focusWhenShown_ = false;
    QLineEdit* query_;
    QPushButton* clear_;
    QCheckBox* superseded_;
    QVBoxLayout* noteHolder_;
    QVBoxLayout* cardHolder_;
    CardListView* results_;
    QVBoxLayout* coverageHolder_;
    Subscription modelSubscription_;
    Subscription localSubscription_;
};

}  // namespace orvel::views
