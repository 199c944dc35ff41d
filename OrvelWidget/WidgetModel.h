#pragma once

#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelWidget/OrvelProvider.h"
#include "OrvelWidget/WidgetPresenter.h"

namespace orvel {

// The widget window's state: the entry on show and what it draws.
struct WidgetModelState {
    OrvelEntry entry{};
    bool isPlaceholder = true;
    Instant reloadAt{};
    WidgetViewState view{};

    friend bool operator==(const WidgetModelState&, const WidgetModelState&) = default;
};

// Stands in for the desktop's widget host: shows the placeholder until the
// first read, asks the provider for its one-entry timeline, and asks again
// at the entry's reload time or when the app rewrites the snapshot
// (`snapshotChanged`). The distance to the next commitment is redrawn every
// minute. Lives on the screen thread.
class WidgetModel final : public Observable<WidgetModelState> {
public:
    WidgetModel(OrvelProvider provider, WidgetFamily family, std::shared_ptr<const Clock> clock,
                std::shared_ptr<Scheduler> scheduler, Calendar calendar);
    ~WidgetModel();

    void start();
    void stop();
    // The shared folder changed: read the file again now.
    void snapshotChanged();

private:
    void reload();
    void redraw();

    OrvelProvider provider_;
    WidgetFamily family_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<Scheduler> scheduler_;
    Calendar calendar_;
    std::shared_ptr<ScheduledAction> reloadTimer_;
    std::shared_ptr<ScheduledAction> minuteTimer_;
};

}  // namespace orvel
