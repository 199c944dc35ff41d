#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Setup/SetupReading.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

// One line of the setup card.
struct SetupCardRow {
    SetupStep step = SetupStep::calendar;
    std::string symbol{};  // "checkmark.circle.fill", "questionmark.circle", "circle"
    PaletteToken symbolTone = PaletteToken::goldDim;
    std::string title{};
    PaletteToken titleTone = PaletteToken::text;
    bool waiting = false;       // the "Waiting" chip
    bool couldNotTell = false;  // the "Could not tell" chip
    std::optional<std::string> switchesOn{};  // full rows not done only
    std::string read{};
    std::optional<std::string> dormant{};
    std::string placeLabel{};

    friend bool operator==(const SetupCardRow&, const SetupCardRow&) = default;
};

struct SetupCardState {
    enum class Show { nothing, unreadable, card };
    Show show = Show::nothing;
    std::string coverage{};
    std::vector<SetupCardRow> required{};
    std::vector<SetupCardRow> optional{};
    std::string footer{};

    friend bool operator==(const SetupCardState&, const SetupCardState&) = default;
};

namespace SetupCard {
// The link text of a step's row: "Company builder", "People", or
// "Settings › " and the pane's title.
std::string placeLabel(SetupStep step);
// Where the row's link goes.
void open(SetupStep step, OrvelNavigator* navigator);
// The card for a readiness; `unreadable` without one.
SetupCardState present(const std::optional<SetupReadiness>& readiness, const Calendar& calendar);
}  // namespace SetupCard

// The setup card's model on the Today screen: reads the seven steps when
// made, again whenever the host says a model changed, and every 60 seconds
// on the scheduler while the card is on screen; each reading is dated by
// its tick, the time it was taken. Each timed reading first refreshes the
// Slack watch list (with the token's presence) and the mail account.
// The models' values are taken on the screen thread; reading the steps from
// them (over every person in the directory) and presenting the card run on
// the executor when there is one. Until the first reading lands the card
// shows nothing, and a reading taken before one already shown is dropped.
class SetupCardModel final : public Observable<SetupCardState> {
public:
    struct Wiring {
        // The models' current values; none when one is missing.
        std::function<std::optional<SetupReading::Inputs>()> inputs;
        // Reloads the Slack watch list and the mail account from their stores.
        std::function<void()> refreshStores;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
        // Off the screen thread; without one the card is read in place.
        std::shared_ptr<Executor> executor = nullptr;
    };

    explicit SetupCardModel(Wiring wiring);
    ~SetupCardModel();

    Instant tick() const { return tick_; }
    // The card came on screen / went away: starts and stops the ticking.
    void appeared();
    void disappeared();
    // The models it reads are going away: no reading is taken after this.
    void stop();
    // A model the card reads changed. Changes while a reading is on its
    // way are read once, together, when it lands.
    void reread();

private:
    void advance();

    Wiring w_;
    Instant tick_;
    std::shared_ptr<ScheduledAction> ticking_;
    ReadOrder readOrder_;
    bool reading_ = false;
    bool changedWhileReading_ = false;
    bool stopped_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
