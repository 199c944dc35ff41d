#pragma once

#include <QWidget>
#include <functional>

#include "OrvelUI/Reviews/TomorrowPresenter.h"

class QVBoxLayout;

namespace orvel::views {

class FittedListView;

// "Tomorrow": how much of the next day is committed, when it starts, the
// longest free stretch, what falls due, and each commitment in order.
class TomorrowView final : public QWidget {
public:
    TomorrowView(TomorrowModel& model, std::function<OfficeDirectory()> offices, Calendar calendar,
                 QWidget* parent = nullptr);

    const TomorrowScreenState& shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    TomorrowModel& model_;
    std::function<OfficeDirectory()> offices_;
    Calendar calendar_;
    QVBoxLayout* column_;
    // What falls due, drawn as list rows: a year's Vault has hundreds due on
    // a day. It outlives each render on the hidden shelf, so a reload keeps
    // its rows and where it is scrolled.
    QWidget* shelf_;
    FittedListView* due_;
    TomorrowScreenState shown_;
    bool rendered_ = false;
    Subscription subscription_;
};

}  // namespace orvel::views
