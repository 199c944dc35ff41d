#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/Support/Executor.h"

namespace orvel {

// A screen model's settings writes, taken off the screen thread: each runs
// on a worker after the ones queued before it have landed, and its outcome
// comes back to the screen thread, where the model changes its state only
// then. Writes queued before the model goes still run; what the model
// would do with their outcome does not.
class SettingsWriter {
public:
    using Write = std::function<void()>;
    using Landed = std::function<void()>;
    using Refused = std::function<void(std::exception_ptr)>;
    // Hears one diagnostic line when a model's own `landed` or `refused`
    // throws: nothing leaves into the event loop, and the fault is not
    // silent either. The line names the kind of error, never its message,
    // which may carry what the owner typed. By default it goes to the
    // standard error stream.
    using Diagnostic = std::function<void(const std::string&)>;

    explicit SettingsWriter(std::shared_ptr<Executor> executor, Diagnostic diagnostic = {});
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // On the screen thread. `write` runs on a worker; then, on the screen
    // thread, `landed` when it returned or `refused` with what it threw.
    void write(Write write, Landed landed, Refused refused);
    // Whether a write is queued or under way.
    bool isBusy() const;

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace orvel
