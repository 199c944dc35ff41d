/*
 * Runs jobs on a thread pool and brings their continuations back to the screen thread as queued
 * calls on a receiver object living there. Timers are wrapped in handles that own them. Both need
 * a running event loop, without which no continuation, posted work or timer action is run.
 */
#include "OrvelUI/Shell/Views/QtExecutor.h"

#include <QCoreApplication>
#include <QTimer>

namespace orvel::views {

QtExecutor::QtExecutor(int maxThreads) : receiver_(new QObject) {
    pool_.setMaxThreadCount(maxThreads);
}

QtExecutor::~QtExecutor() {
    // Jobs must end before the receiver goes, since each uses it after its work. Continuations
    // still queued are dropped with it.
    pool_.waitForDone();
    delete receiver_;
}

void QtExecutor::run(Work job, Work continuation) {
    QPointer<QObject> receiver(receiver_);
    pool_.start([job = std::move(job), continuation = std::move(continuation), receiver]() mutable {
        job();
        if (!receiver) return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [continuation = std::move(continuation)] {
                if (continuation) continuation();
            },
            Qt::QueuedConnection);
    });
}

void QtExecutor::post(Work work) {
    // Queued even when called on the screen thread, so the work runs after the caller has returned
    // to the event loop.
    QMetaObject::invokeMethod(receiver_, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

// Keeps the event loop turning while it waits, so a job that waits on the
// screen thread (a question to the owner) can finish.
void QtExecutor::waitForIdle() {
    while (!pool_.waitForDone(50)) QCoreApplication::processEvents();
}

namespace {

class QtTimerAction final : public ScheduledAction {
public:
    QtTimerAction(TimeInterval seconds, bool repeat, Scheduler::Action action) : timer_(new QTimer) {
        timer_->setSingleShot(!repeat);
        timer_->setTimerType(Qt::PreciseTimer);
        // Whole milliseconds, the rest cut off: 0.25 seconds gives 250.
        timer_->setInterval(static_cast<int>(seconds * 1000));
        QObject::connect(timer_, &QTimer::timeout, timer_, [this, repeat, action = std::move(action)] {
            if (!repeat) cancelled_ = true;
            action();
        });
        timer_->start();
    }
    // Not deleted at once: the action may drop the last handle while the timer is still emitting
    // its timeout.
    ~QtTimerAction() override { timer_->deleteLater(); }
    void cancel() override {
        cancelled_ = true;
        timer_->stop();
    }

private:
    QTimer* timer_;
    bool cancelled_ = false;
};

}  // namespace

// The caller must keep the handle; dropping it takes the timer away.
std::shared_ptr<ScheduledAction> QtScheduler::after(TimeInterval delay, Action action) {
    return std::make_shared<QtTimerAction>(delay, false, std::move(action));
}

std::shared_ptr<ScheduledAction> QtScheduler::every(TimeInterval interval, Action action) {
    return std::make_shared<QtTimerAction>(interval, true, std::move(action));
}

}  // namespace orvel::views
