/*
 * Plays a fixed script in place of a real model. Each call takes the next turn under the mutex and
 * then acts on its own copy: complete() joins the pieces into one response, while stream() hands
 * them out as chunks. A turn can finish, fail, or hang until cancelled. Call counters are atomics
 * kept outside the mutex.
 */
#include "Support/ScriptedModelProvider.h"

#include <condition_variable>

namespace orvel::testing {

ScriptedTurn ScriptedTurn::answer(std::string text, Usage usage) {
    ScriptedTurn turn;
    // Empty text adds no piece, so a stream of this turn holds just the finished response.
    if (!text.empty()) turn.deltas.push_back(std::move(text));
    turn.finishedWith = usage;
    return turn;
}

ScriptedTurn ScriptedTurn::pieces(std::vector<std::string> deltas, Usage usage) {
    ScriptedTurn turn;
    turn.deltas = std::move(deltas);
    turn.finishedWith = usage;
    return turn;
}

// finishedWith stays unset, so a stream ends without a finished response. With a null error,
// complete() still answers, with the joined pieces and a default usage.
ScriptedTurn ScriptedTurn::cutOff(std::vector<std::string> deltas, std::exception_ptr error) {
    ScriptedTurn turn;
    turn.deltas = std::move(deltas);
    turn.error = std::move(error);
    return turn;
}

ScriptedTurn ScriptedTurn::hanging(std::vector<std::string> deltas) {
    ScriptedTurn turn;
    turn.deltas = std::move(deltas);
    turn.hangs = true;
    return turn;
}

ScriptedModelProvider::ScriptedModelProvider(Setup setup, std::vector<ScriptedTurn> turns)
    : setup_(std::move(setup)), turns_(std::move(turns)) {}

std::shared_ptr<ScriptedModelProvider> ScriptedModelProvider::make(Setup setup, std::vector<ScriptedTurn> turns) {
    return std::make_shared<ScriptedModelProvider>(std::move(setup), std::move(turns));
}

void ScriptedModelProvider::setAvailability(ProviderAvailability availability) {
    std::lock_guard lock(mutex_);
    availability_ = std::move(availability);
}

void ScriptedModelProvider::setTurns(std::vector<ScriptedTurn> turns) {
    std::lock_guard lock(mutex_);
    turns_ = std::move(turns);
    // Reset under the same lock as the script, so no call can pair the new turns with the old
    // position.
    nextTurn_ = 0;
}

ProviderAvailability ScriptedModelProvider::availability(std::stop_token) const {
    ++availabilityCalls_;
    std::lock_guard lock(mutex_);
    return availability_;
}

ScriptedTurn ScriptedModelProvider::nextTurn() const {
    std::lock_guard lock(mutex_);
    // Without this check, size() - 1 below would wrap round to a huge index.
    if (turns_.empty()) return ScriptedTurn::answer("");
    // Holds at the last turn: with two turns, successive calls get index 0, 1, 1 and so on.
    const auto index = std::min(nextTurn_, turns_.size() - 1);
    ++nextTurn_;
    return turns_[index];
}

ModelResponse ScriptedModelProvider::responseFor(const ScriptedTurn& turn, const ModelRequest& request) const {
    std::string text;
    for (const auto& d : turn.deltas) text += d;
    return ModelResponse{.text = text,
                         .usage = turn.finishedWith.value_or(Usage{}),
                         .finishReason = turn.finishReason,
                         .providerID = identifier(),
                         .contextBundle = request.context.id};
}

void ScriptedModelProvider::waitForStop(std::stop_token stop) const {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is never true, so only a stop request ends the wait; one made earlier ends it
    // at once. A token that can never be stopped waits forever. The mutex is local, so a hanging
    // call blocks no other.
    cv.wait(lock, stop, [] { return false; });
    ++cancellations_;
}

ModelResponse ScriptedModelProvider::complete(const ModelRequest& request, std::stop_token stop) const {
    ++completeCalls_;
    const auto turn = nextTurn();
    // Tested before the error, so a hanging turn ignores its error, and here its pieces too.
    if (turn.hangs) {
        waitForStop(stop);
        throw ModelError::failed(setup_.name, "Cancelled.");
    }
    if (turn.error) std::rethrow_exception(turn.error);
    return responseFor(turn, request);
}

ModelStream ScriptedModelProvider::stream(const ModelRequest& request) const {
    // Leaves streamCalls_ and the script untouched on this path.
    if (defaultStream_) return ModelProvider::stream(request);
    ++streamCalls_;
    auto turn = nextTurn();
    std::vector<ModelStreamChunk> chunks;
    for (const auto& d : turn.deltas) chunks.push_back(ModelStreamChunk::delta(d));
    if (!turn.hangs) {
        // The finished response is left out when an error follows, so a reader never sees both.
        if (turn.finishedWith && !turn.error) chunks.push_back(ModelStreamChunk::finished(responseFor(turn, request)));
        return ModelStream::of(std::move(chunks), turn.error);
    }
    // The stream may outlive the caller's pointer, so its body holds the provider alive. The
    // provider must therefore be owned by a shared_ptr, as make() arranges.
    auto self = std::static_pointer_cast<const ScriptedModelProvider>(shared_from_this());
    return ModelStream([self, chunks = std::move(chunks)](StreamWriter<ModelStreamChunk>& out) {
        // If a piece is refused, the body ends early and no cancellation is counted.
        for (const auto& c : chunks)
            if (!out.yield(c)) return;
        self->waitForStop(out.stopToken());
    });
}

}  // namespace orvel::testing
