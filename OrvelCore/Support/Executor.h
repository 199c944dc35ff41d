#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvel {

// Runs work off the screen thread and brings its result back to it. A
// screen model hands `run` a job and a continuation: the job runs on a
// worker, the continuation afterwards on the screen thread. The app's
// executor uses a thread pool and the event loop; tests use a manual one
// that runs jobs only when told, so in-flight states can be observed.
class Executor {
public:
    using Work = std::function<void()>;

    virtual ~Executor() = default;

    // `job` off the screen thread, then `continuation` on it. The
    // continuation runs even when the job throws (the job is expected to
    // catch what it needs to report).
    virtual void run(Work job, Work continuation) = 0;
    // `work` on the screen thread, after what is already queued there.
    virtual void post(Work work) = 0;
};

// What a job produced: its value, or the error it threw.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool succeeded() const { return value.has_value(); }
};

// Runs `job` through `executor` and hands its outcome to `then` on the
// screen thread. Exceptions thrown by the job are caught and passed on.
template <class T>
void runForResult(Executor& executor, std::function<T()> job, std::function<void(Outcome<T>)> then) {
    auto outcome = std::make_shared<Outcome<T>>();
    executor.run(
        [job = std::move(job), outcome] {
            try {
                outcome->value.emplace(job());
            } catch (...) {
                outcome->error = std::current_exception();
            }
        },
        [then = std::move(then), outcome] { then(std::move(*outcome)); });
}

}  // namespace orvel
