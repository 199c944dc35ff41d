#pragma once

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <chrono>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/TodayPresenter.h"
#include "OrvelUI/Today/TodayScreenModel.h"

class QVBoxLayout;

namespace orvel::views {

class FittedListView;

// What other areas put into the Today column. Each is asked for its widget
// once, on a turn of its own after the screen is made or when its block is
// first drawn, whichever is first, and the widget follows its own model from
// then on, waiting out of sight while its block is not shown; one that
// answers nothing (or is not set) leaves no trace. `focusCard` and `musicRow` sit in the day counts
// block, which shows only while the brief has items and highlights;
// `setupCard` sits at the top of the items, or after the empty state.
struct TodaySlots {
    std::function<QWidget*()> meetingPrep;
    std::function<QWidget*()> setupCard;
    std::function<QWidget*()> focusCard;
    std::function<QWidget*()> musicRow;
    std::function<QWidget*()> missLedgerFooter;
};

// The Today screen: one scrolling column, at most 820 points wide, drawn
// from `presentToday`. Showing it refreshes the journal window if stale and
// loads the brief once. Object names for the blocks: "todayHeader",
// "todayDate", "todayAssembled", "todayOpening", "todayAssembling",
// "failureBanner", "failureDismiss", "sampleBanner", "sourcesPanel",
// "dayCounts", "todayNext", "nextCountdown", "levelChip" (property
// "level"), "filterDescription", "briefSection" (property "section"),
// "companyEmpty", "heldBackList", "emptyState", "correctionsCard". Each
// section's cards, and the held-back ones, are a "briefItemList" (property
// "section", "held" for the held-back ones) that is kept from one drawing
// to the next, so it keeps where the owner scrolled it and which card is
// current.
class TodayView final : public QScrollArea {
public:
    struct Wiring {
        BriefModel& briefs;
        OrvelServices& services;
        CompanyModeModel& mode;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
        TodaySlots areaSlots{};
        // How long one turn of the event loop may spend building blocks:
        // the blocks beyond it are built on the turns that follow, from
        // whatever the view shows by then. At least one block is built a turn.
        std::chrono::milliseconds buildBudget{4};
    };

    explicit TodayView(Wiring wiring, QWidget* parent = nullptr);

    const TodayState& shown() const { return shown_; }
    TodayScreenModel& screen() { return screen_; }
    void render();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Slot { meetingPrep, setupCard, focusCard, musicRow, missLedgerFooter };
    // The other area's widget for `which`, asked for once; none when the
    // area hands none.
    QWidget* slot(Slot which);
    const std::function<QWidget*()>& fillOf(Slot which) const;
    // Whether block `b` would ask another area for a widget not made yet.
    bool slotStillToMake(TodayBlock b) const;
    // Whether `which` is a block of its own rather than a part of one.
    static bool standsAlone(Slot which);
    // Gives a block about to be shown the column's width and lays it out.
    void fitToColumn(QWidget* block);
    // Makes the slots' widgets from `from` on, one a turn.
    void makeSlotsAhead(std::size_t from);
    // Puts `shown_`'s blocks into the column in order, building the missing
    // ones while the turn's budget lasts and leaving the rest to a turn of
    // their own.
    void place();
    // The events that carry the rest of a landing to a later pass of the
    // event loop: the first after the window is drawn, the second on the
    // pass after that.
    static QEvent::Type afterDrawing();
    static QEvent::Type placeRest();
    QWidget* block(TodayBlock block);
    bool keepBlock(TodayBlock block, const TodayState& before);
    QWidget* dayCounts();
    QWidget* filterAndSections();
    FittedListView* cardList(const std::string& key, const std::vector<BriefItemCardState>& cards);
    void act(const BriefItemCardState& card, int action);
    bool servicesShownChanged(const ServicesState& services) const;

    Wiring w_;
    TodayScreenModel screen_;
    TodayState shown_;
    bool rendered_ = false;
    // The column's widget, where every block is made, and its layout.
    QWidget* body_;
    QVBoxLayout* column_;
    // The card lists by section, and where they wait while the column is
    // built again.
    std::map<std::string, FittedListView*> lists_;
    // The blocks on show, each drawn from `shown_`.
    std::map<TodayBlock, QWidget*> blocks_;
    // The other areas' widgets. One that is a block of its own waits
    // hidden in the column's widget while its block is not shown, the others
    // on the shelf, so that placing them does not move them to a new parent.
    std::map<Slot, QWidget*> slotWidgets_;
    QWidget* shelf_;
    bool renderQueued_ = false;
    bool placeQueued_ = false;
    // Whether a drawing placed blocks while the rest was on its way.
    bool placedSinceQueued_ = false;
    // The widget that had the keyboard focus inside a block built again,
    // given it back once it is in the column again.
    QPointer<QWidget> refocus_;
    // What of the brief model and the services the column was last drawn
    // from: a change to anything else there (the brief being rebuilt, a
    // journal entry that is no correction) is not drawn again.
    std::uint64_t briefSeen_ = ~std::uint64_t{0};
    std::optional<OrvelFailure> failureSeen_;
    std::vector<OrvelEvent> correctionsSeen_;
    std::int64_t minuteSeen_ = -1;
    Subscription briefSubscription_;
    Subscription servicesSubscription_;
    Subscription modeSubscription_;
    Subscription screenSubscription_;
};

}  // namespace orvel::views
