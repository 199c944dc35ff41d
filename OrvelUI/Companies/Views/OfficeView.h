#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelUI/Companies/OfficeBoardPresenter.h"

class QVBoxLayout;

namespace orvel::views {

// "Orvel Office": the approvals block, the jobs in flight, the seven zones
// and today's spend. Reads the board and starts its polling while on
// screen, stops it when hidden; refreshes the spend model once when shown,
// never starting or stopping its polling.
class OfficeView final : public QWidget {
public:
    struct Wiring {
        OfficeModel& board;
        SpendModel& spend;
        std::function<OfficeDirectory()> offices;
        // The embedded approvals block; none leaves it out.
        std::function<QWidget*()> approvals{};
        // Shown in place of the board's jobs.
        std::optional<std::vector<AgentJob>> injected{};
        Calendar calendar = Calendar::current();
    };

    explicit OfficeView(Wiring wiring, QWidget* parent = nullptr);
    ~OfficeView() override;

    const OfficeBoardState& shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    Wiring w_;
    QVBoxLayout* board_;
    OfficeBoardState shown_;
    bool rendered_ = false;
    Subscription boardSubscription_;
    Subscription spendSubscription_;
};

}  // namespace orvel::views
