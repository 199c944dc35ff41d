#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace orvel {

template <class T>
class AsyncStream;

// The producing end of an AsyncStream, handed to the stream's body.
template <class T>
class StreamWriter {
public:
    // Hands one value to the reader (the buffer has no bound). False once the
    // reader has cancelled or gone away: the body should then return.
    bool yield(T value);
    // Requested when the reader cancels or drops the stream. Every blocking
    // call the body makes should take it, so cancellation reaches it promptly.
    std::stop_token stopToken() const;
    bool stopRequested() const { return stopToken().stop_requested(); }

private:
    friend class AsyncStream<T>;
    explicit StreamWriter(std::shared_ptr<typename AsyncStream<T>::State> state) : state_(std::move(state)) {}
    std::shared_ptr<typename AsyncStream<T>::State> state_;
};

// A stream of values with one producer and one reader. The producer is a body
// run on a thread of its own from the moment the stream is made; it yields
// values through its writer, and returning ends the stream normally while
// throwing ends it with that error. The reader takes values in order with
// next(). Cancelling, or dropping the stream, requests the body's stop token
// and waits for the body to return, so nothing the body holds outlives the
// stream.
template <class T>
class AsyncStream {
public:
    using Body = std::function<void(StreamWriter<T>&)>;

    AsyncStream() = default;  // an empty stream that has already ended
    explicit AsyncStream(Body body) : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_, body = std::move(body)]() mutable {
            StreamWriter<T> writer(state);
            std::exception_ptr error;
            try {
                body(writer);
            } catch (...) {
                error = std::current_exception();
            }
            body = nullptr;  // release what the body captured before the reader learns of the end
            std::lock_guard lock(state->mutex);
            state->ended = true;
            state->error = error;
            state->changed.notify_all();
        });
    }

    // A stream that holds the given values and then ends, normally or with
    // `error`; no thread is started.
    static AsyncStream of(std::vector<T> values, std::exception_ptr error = nullptr) {
        AsyncStream stream;
        stream.state_ = std::make_shared<State>();
        stream.state_->buffer.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
        stream.state_->ended = true;
        stream.state_->error = error;
        return stream;
    }

    AsyncStream(AsyncStream&& other) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            finish();
            state_ = std::move(other.state_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { finish(); }

    // The next value, waiting for it. Nothing once the stream has ended
    // normally or was cancelled; the error the body ended with is thrown
    // after every value yielded before it has been read.
    std::optional<T> next() { return next(std::stop_token{}); }

    // The same, but a stop request on `stop` cancels this stream and gives
    // nothing: a reader that is itself cancelled stops waiting at once.
    std::optional<T> next(std::stop_token stop) {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, stop, [&] { return !state_->buffer.empty() || state_->ended || state_->cancelled; });
        if (state_->cancelled) return std::nullopt;
        if (!state_->buffer.empty()) {
            T value = std::move(state_->buffer.front());
            state_->buffer.pop_front();
            return value;
        }
        if (state_->ended) {
            if (auto error = std::exchange(state_->error, nullptr)) std::rethrow_exception(error);
            return std::nullopt;
        }
        lock.unlock();
        cancel();
        return std::nullopt;
    }

    // Every remaining value, until the end; throws the ending error.
    std::vector<T> drain() {
        std::vector<T> out;
        while (auto value = next()) out.push_back(std::move(*value));
        return out;
    }

    // Asks the body to stop and drops what is buffered; next() then gives
    // nothing. Does not wait. Safe from any thread.
    void cancel() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
            state_->buffer.clear();
            state_->changed.notify_all();
        }
        state_->stop.request_stop();
    }

    // The body's stop token, so a reader can hand cancellation on.
    std::stop_token stopToken() const { return state_ ? state_->stop.get_token() : std::stop_token{}; }

private:
    friend class StreamWriter<T>;

    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::deque<T> buffer;
        bool ended = false;
        bool cancelled = false;
        std::exception_ptr error;
        std::stop_source stop;
    };

    void finish() {
        if (!state_) return;
        if (thread_.joinable()) {
            cancel();
            thread_.join();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

template <class T>
bool StreamWriter<T>::yield(T value) {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return false;
    state_->buffer.push_back(std::move(value));
    state_->changed.notify_all();
    return true;
}

template <class T>
std::stop_token StreamWriter<T>::stopToken() const {
    return state_->stop.get_token();
}

}  // namespace orvel
