#include "OrvelUI/Support/SettingsWriter.h"

#include <deque>

namespace orvel {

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
    std::deque<Item> waiting;
    bool running = false;
    bool heard = true;  // false once the model is gone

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
                        // A model reports its own failures; nothing leaves into the event loop.
                    }
                }
                self->startNext();
            });
    }
};

SettingsWriter::SettingsWriter(std::shared_ptr<Executor> executor) : queue_(std::make_shared<Queue>()) {
    queue_->executor = std::move(executor);
}

SettingsWriter::~SettingsWriter() { queue_->heard = false; }

void SettingsWriter::write(Write write, Landed landed, Refused refused) {
    queue_->waiting.push_back({std::move(write), std::move(landed), std::move(refused)});
    queue_->startNext();
}

bool SettingsWriter::isBusy() const { return queue_->running || !queue_->waiting.empty(); }

}  // namespace orvel
