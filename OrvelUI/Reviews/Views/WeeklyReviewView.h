#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"

class QVBoxLayout;

namespace orvel::views {

class FittedListView;

// "The week": what Orvel saw of the last seven days, and next week's focus
// block, which it can write to Inbox & approvals. Builds a review the first
// time it is shown. The page is a column of parts (the header, each card),
// each made again only when what it shows changed; a review landing takes
// the page the model presented off the screen thread, and a list is given
// its rows only when they changed there. Renamed offices are named again
// there too.
class WeeklyReviewView final : public QWidget {
public:
    WeeklyReviewView(WeeklyReviewModel& model, std::function<OfficeDirectory()> offices,
                     std::shared_ptr<const Clock> clock, Calendar calendar, QWidget* parent = nullptr);

    const WeeklyScreenState& shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Part { header, reading, coverage, incomplete, counts, stalled, unkept, waiting, went, cost, nextWeek, parts };

    void render();
    // What is to be shown now; `stalledSame`/`unkeptSame` are set when that
    // list is known to read as it does on show, and is then left empty.
    WeeklyScreenState present(bool& stalledSame, bool& unkeptSame);
    // Whether `part` shows fields of `next` other than those it was made
    // from; they become what it was made from.
    bool differs(Part part, const WeeklyScreenState& next);
    QWidget* make(Part part, const WeeklyScreenState& s);
    void put(Part part, QWidget* widget);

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
    std::array<QWidget*, parts> parts_{};
    // What each part was last made from (of the lists, only whether they
    // had rows), and whether it was made at all.
    WeeklyScreenState madeFrom_;
    std::array<bool, parts> made_{};
    bool appeared_ = false;
    bool madeStalledRows_ = false;
    bool madeUnkeptRows_ = false;
    // The model's page whose lists are on show, if the lists came from one.
    std::shared_ptr<const WeeklyReviewPage> page_;
    WeeklyScreenState shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
