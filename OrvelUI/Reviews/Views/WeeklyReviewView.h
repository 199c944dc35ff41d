#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"

class QVBoxLayout;

namespace orvel::views {

class FittedListView;

// "The week": what Orvel saw of the last seven days, and next week's focus
// block, which it can write to Inbox & approvals. Builds a review the first
// time it is shown.
class WeeklyReviewView final : public QWidget {
public:
    WeeklyReviewView(WeeklyReviewModel& model, std::function<OfficeDirectory()> offices,
                     std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent = nullptr);

    const WeeklyScreenState& shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    WeeklyReviewModel& model_;
    std::function<OfficeDirectory()> offices_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QVBoxLayout* column_;
    // The lists that grow with the Vault outlive the cards that hold them:
    // they wait on the hidden shelf while the column is built again, and
    // keep their rows and scroll position.
    QWidget* shelf_;
    FittedListView* stalled_ = nullptr;
    FittedListView* unkept_ = nullptr;
    WeeklyScreenState shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
