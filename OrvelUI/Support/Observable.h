#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvel {

// Keeps a listener registered while it is held; dropping or resetting it
// unregisters. Safe to outlive the model it came from.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    std::function<void()> cancel_;
};

// A screen model's state: one value struct, read with state(), changed only
// by the model. Listeners hear of a change only when the new state differs
// from the old. Lives on the screen thread.
template <class State>
class Observable {
public:
    using Listener = std::function<void(const State&)>;

    explicit Observable(State initial = {}) : state_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const State& state() const { return state_; }

    Subscription subscribe(Listener listener) {
        const auto id = listeners_->next++;
        listeners_->entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
        std::weak_ptr<Listeners> weak = listeners_;
        return Subscription([weak, id] {
            if (auto list = weak.lock())
                std::erase_if(list->entries, [id](const auto& entry) { return entry.first == id; });
        });
    }

protected:
    ~Observable() = default;

    // Stores `next`; tells the listeners only when it differs.
    void setState(State next) {
        if (next == state_) return;
        state_ = std::move(next);
        notify();
    }
    template <class Change>
    void mutate(Change&& change) {
        State copy = state_;
        change(copy);
        setState(std::move(copy));
    }

    // For a change the model already knows differs from the state: made on
    // the state itself, so a large member (the text of a long note) is not
    // copied for it. `change` must leave the state whole if it throws.
    template <class Change>
    void mutateInPlace(Change&& change) {
        change(state_);
        notify();
    }

private:
    void notify() {
        auto entries = listeners_->entries;  // a listener may unsubscribe while called
        for (const auto& entry : entries) (*entry.second)(state_);
    }

    struct Listeners {
        unsigned long next = 0;
        std::vector<std::pair<unsigned long, std::shared_ptr<Listener>>> entries;
    };
    State state_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace orvel
