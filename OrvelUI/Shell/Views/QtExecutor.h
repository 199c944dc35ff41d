#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"

namespace orvel::views {

// Jobs on a thread pool; continuations posted back to the Qt event loop of
// the screen thread.
class QtExecutor final : public Executor {
public:
    explicit QtExecutor(int maxThreads = 4);
    ~QtExecutor() override;

    void run(Work job, Work continuation) override;
    void post(Work work) override;
    // Waits for running jobs (used at shutdown and in tests).
    void waitForIdle();

private:
    QThreadPool pool_;
    QObject* receiver_;  // lives on the screen thread
};

// Timers of the Qt event loop.
class QtScheduler final : public Scheduler {
public:
    std::shared_ptr<ScheduledAction> after(TimeInterval delay, Action action) override;
    std::shared_ptr<ScheduledAction> every(TimeInterval interval, Action action) override;
};

}  // namespace orvel::views
