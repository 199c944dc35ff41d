#include "OrvelUI/Support/SettingsWriter.h"

#include <cstdlib>
#include <deque>
#include <iostream>
#include <typeinfo>

#include <cxxabi.h>

namespace orvel {

namespace {

// The kind of what was thrown, readable: its type's name, never its text.
std::string kindOf(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(e).name();
        std::free(name);
        return out;
    } catch (...) {
        return "a value that is not an exception";
    }
}

}  // namespace

struct SettingsWriter::Queue : std::enable_shared_from_this<Queue> {
    struct Item {
        Write write;
        Landed landed;
        Refused refused;
    };

    // Held weakly: a write waiting on the executor holds this queue, so a
    // strong hold here would keep both alive for good when the executor is
    // let go with that write still on it.
    std::weak_ptr<Executor> executor;
    Diagnostic diagnostic;
    std::deque<Item> waiting;
    bool running = false;
    bool heard = true;  // false once the model is gone

    void note(const char* outcome, const std::exception_ptr& thrown) const {
        const std::string line = std::string("Orvel: a settings write ") + outcome +
                                 ", and the screen that made it threw " + kindOf(thrown) +
                                 " while taking that in; what it shows may be out of date.";
        try {
            if (diagnostic) diagnostic(line);
            else std::cerr << line << '\n';
        } catch (...) {
        }
    }

    void startNext() {
        if (running || waiting.empty()) return;
        const auto runner = executor.lock();
        if (!runner) {
            // The app is going: nothing is left to run a write.
            waiting.clear();
            return;
        }
        running = true;
        auto item = std::make_shared<Item>(std::move(waiting.front()));
        waiting.pop_front();
        auto error = std::make_shared<std::exception_ptr>();
        runner->run(
            [item, error] {
                try {
                    item->write();
                } catch (...) {
                    *error = std::current_exception();
                }
            },
            [self = shared_from_this(), item, error] {
                self->running = false;
                if (self->heard) {
                    try {
                        if (*error) {
                            if (item->refused) item->refused(*error);
                        } else if (item->landed) {
                            item->landed();
                        }
                    } catch (...) {
                        // A model reports its own failures; nothing leaves into
                        // the event loop, and the fault is noted.
                        self->note(*error ? "refused" : "landed", std::current_exception());
                    }
                }
                self->startNext();
            });
    }
};

SettingsWriter::SettingsWriter(std::shared_ptr<Executor> executor, Diagnostic diagnostic)
    : queue_(std::make_shared<Queue>()) {
    queue_->executor = std::move(executor);
    queue_->diagnostic = std::move(diagnostic);
}

SettingsWriter::~SettingsWriter() { queue_->heard = false; }

void SettingsWriter::write(Write write, Landed landed, Refused refused) {
    queue_->waiting.push_back({std::move(write), std::move(landed), std::move(refused)});
    queue_->startNext();
}

bool SettingsWriter::isBusy() const { return queue_->running || !queue_->waiting.empty(); }

}  // namespace orvel
