#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Reviews/NoticingPresenter.h"
#include "OrvelUI/Shell/CompanyModeModel.h"

class QVBoxLayout;

namespace orvel::views {

// "What Orvel noticed": the day's reading when the owner asks for it, the
// suggestions tied to what they came from, what collides, and where the
// reading stops. Scans for conflicts each time it is shown.
class NoticingView final : public QWidget {
public:
    NoticingView(NoticingModel& model, CompanyModeModel& mode, std::function<OfficeDirectory()> offices,
                 std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent = nullptr);

    const NoticingScreenState& shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    NoticingModel& model_;
    CompanyModeModel& mode_;
    std::function<OfficeDirectory()> offices_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QVBoxLayout* column_;
    NoticingScreenState shown_;
    Subscription subscription_;
    Subscription modeSubscription_;
};

}  // namespace orvel::views
