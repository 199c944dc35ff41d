#pragma once

#include <QWidget>
#include <functional>

#include "OrvelUI/Reviews/TomorrowPresenter.h"

class QVBoxLayout;

namespace orvel::views {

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
    TomorrowScreenState shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
