#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Knowledge/SearchModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"

namespace orvel {

struct SearchScreenLocal {
    // Shown when a chosen hit no longer leads anywhere.
    std::optional<std::string> staleSelection{};
    friend bool operator==(const SearchScreenLocal&, const SearchScreenLocal&) = default;
};

// What the search screen does with the owner's typing and choices, apart
// from drawing: the 180 ms pause after the last change of the query (on the
// injected scheduler, so a burst of typing runs one search), the reload when
// the screen comes on, and where a chosen hit leads. One per screen; it
// cancels its pause when the screen goes.
class SearchScreenController final : public Observable<SearchScreenLocal> {
public:
    static constexpr TimeInterval pause = 0.180;

    SearchScreenController(SearchModel& model, OrvelNavigator& navigator, std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<const Clock> clock);
    ~SearchScreenController();

    // The screen came on: `focusField` at once, then reloads and starts the
    // pause.
    void appear(std::function<void()> focusField);
    void typed(std::string query);
    void setIncludeSuperseded(bool include);
    void refresh();
    // Empties the query (the pause starts again) and keeps the caret.
    void clear(std::function<void()> focusField);
    void choose(const SearchHit& hit);

private:
    void restartPause();

    SearchModel& model_;
    OrvelNavigator& navigator_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<ScheduledAction> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
