#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelUI/Companies/OfficeBoardPresenter.h"

class QFrame;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace orvel::views {

class FittedListView;
template <class Row>
class RowListModel;

// "Orvel Office": the approvals block, the jobs in flight, the seven zones
// and today's spend. Reads the board and starts its polling while on
// screen, stops it when hidden; refreshes the spend model once when shown,
// never starting or stopping its polling. The job cards and each zone's
// jobs are item views updated in place, so a long board keeps its scroll
// position as it is polled.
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
    // The job cards under "Right now", "officeJobs".
    FittedListView* jobs() const { return jobs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void renderZones();

    struct ZoneCell {
        QFrame* cell;
        QLabel* name;
        QLabel* idle;
        RowListModel<OfficeZoneJobRow>* rows;
        FittedListView* list;
    };

    Wiring w_;
    QVBoxLayout* board_;
    QVBoxLayout* stateSlot_;
    RowListModel<OfficeJobCardState>* cards_;
    FittedListView* jobs_;
    QLabel* notDrawn_;
    QLabel* provenance_;
    QGridLayout* zones_;
    std::vector<ZoneCell> zoneCells_;
    OfficeBoardState shown_;
    bool rendered_ = false;
    Subscription boardSubscription_;
    Subscription spendSubscription_;
};

}  // namespace orvel::views
