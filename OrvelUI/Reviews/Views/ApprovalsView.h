#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Reviews/ApprovalsPresenter.h"

class QVBoxLayout;

namespace orvel::views {

class FittedListView;
class ProposalCardDelegate;
template <class Row>
class RowListModel;

// "Inbox & approvals": what is waiting, with "Add it" and "No thanks" on
// each card, what was decided lately, and how the gate works. Every
// decision goes through the model. Loads each time it is shown. The
// waiting cards are one item view, updated in place, so a long inbox
// keeps its scroll position and selection as the model changes.
class ApprovalsView final : public QWidget {
public:
    ApprovalsView(ApprovalsModel& model, std::function<OfficeDirectory()> offices, std::shared_ptr<const Clock> clock,
                  Calendar calendar, QWidget* parent = nullptr);

    const ApprovalsScreenState& shown() const { return shown_; }
    // The waiting cards, "proposalList".
    FittedListView* list() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void decide(const ProposalCardState& card, bool add);

    ApprovalsModel& model_;
    std::function<OfficeDirectory()> offices_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    QVBoxLayout* column_;
    QVBoxLayout* top_;
    QVBoxLayout* bottom_;
    RowListModel<ProposalCardState>* cards_;
    ProposalCardDelegate* delegate_ = nullptr;
    FittedListView* list_;
    ApprovalsScreenState shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
