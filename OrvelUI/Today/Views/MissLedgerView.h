#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <memory>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/MissLedgerModel.h"

class QVBoxLayout;
class QButtonGroup;

namespace orvel::views {

// "What Orvel held back": a window-modal sheet over Today with the window
// picker ("Today", "This week"), "Done", and the ledger's cards. Loads on
// showing and on each change of window. Object names: "missLedgerSheet",
// "missLedgerWindow" (buttons, property "window"), "missLedgerDone",
// "missLedgerFailure", "missLedgerNotOpen", "missLedgerHeadline",
// "missLedgerCorrection", "missLedgerBoundaries", "missLedgerMuffled",
// "missLedgerBlind", "missLedgerJudgments", "missLedgerJudgment",
// "shouldHaveReachedMe".
class MissLedgerView final : public QDialog {
public:
    MissLedgerView(MissLedgerModel& model, BriefModel& briefs, std::shared_ptr<const Clock> clock, Calendar calendar,
                   QWidget* parent = nullptr);

    void render();
    void load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    MissLedgerModel& model_;
    BriefModel& briefs_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QVBoxLayout* content_;
    std::vector<QPushButton*> windowButtons_;
    Subscription subscription_;
    bool queued_ = false;
};

// "See what Orvel held back": the quiet link at the foot of Today.
QPushButton* missLedgerFooter(std::function<void()> open, QWidget* parent = nullptr);

}  // namespace orvel::views
