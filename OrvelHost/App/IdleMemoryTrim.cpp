/*
 * Turns presses, clicks, wheel turns and touches, along with direct calls, into restarts of one
 * single-shot timer. When it runs out, a single worker job runs the let-go callbacks in the order
 * they were added, then trims the heap.
 */
#include "OrvelHost/App/IdleMemoryTrim.h"

#include <QEvent>
#include <malloc.h>

namespace orvel {

IdleMemoryTrim::IdleMemoryTrim(std::shared_ptr<Executor> executor, std::shared_ptr<const std::atomic<bool>> stopping,
                               int quietMs)
    : executor_(std::move(executor)), stopping_(std::move(stopping)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (*stopping_) return;
        ++trims_;
        // The callback list is copied here, so a later addition cannot change it under the worker.
        executor_->run(
            [letGo = letGo_] {
                for (const auto& go : letGo) go();
                malloc_trim(0);
            },
            [] {});
    });
}

// Starting a running timer begins its interval afresh: at 10,000 ms, uses at 0 and 9 seconds give
// one trim, at 19.
void IdleMemoryTrim::used() { quiet_.start(); }

void IdleMemoryTrim::alsoLetGo(std::function<void()> letGo) { letGo_.push_back(std::move(letGo)); }

bool IdleMemoryTrim::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            used();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvel
