/*
 * Answers model requests with a language model on this computer and turns its results and failures
 * into the ModelProvider types. A call builds a system prompt and a user prompt from the request,
 * hands them to the model with the options, and wraps the text in a response with estimated token
 * counts. The streaming path receives growing snapshots instead, cuts deltas from them and closes
 * with a finished chunk. Errors from either path go through one mapping step, which asks the model
 * again whether it is available before it looks at the exception.
 */
#include "OrvelIntelligence/Providers/AppleOnDeviceProvider.h"

#include <chrono>

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"

namespace orvel {

namespace {

OnDeviceLanguageModel::Options optionsFor(const ModelRequest& request) {
    return OnDeviceLanguageModel::Options{request.temperature, request.budget.maxOutputTokens};
}

// Compares bytes. An empty prefix matches everything, so the first snapshot of a stream always
// counts as a continuation.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Throws instead of returning an empty string, which a caller could take for a real answer.
std::string NoOnDeviceLanguageModel::respond(const std::string&, const std::string&, const Options&,
                                             std::stop_token) const {
    throw std::runtime_error("There is no on-device model on this computer.");
}

void NoOnDeviceLanguageModel::streamResponse(const std::string&, const std::string&, const Options&, const Snapshot&,
                                             std::stop_token) const {
    throw std::runtime_error("There is no on-device model on this computer.");
}

// The model must not be null: the calls below dereference it without a check.
AppleOnDeviceProvider::AppleOnDeviceProvider(std::shared_ptr<const OnDeviceLanguageModel> model)
    : model_(std::move(model)) {}

ProviderAvailability AppleOnDeviceProvider::availabilityFor(OnDeviceLanguageModel::Unavailable reason) {
    using U = OnDeviceLanguageModel::Unavailable;
    switch (reason) {
        case U::deviceNotEligible:
            return ProviderAvailability::unavailable("This computer has no built-in on-device model.",
                                                     "Use a different provider. Orvel keeps working without a model.");
        case U::notEnabled:
            return ProviderAvailability::unavailable("The on-device model is turned off.",
                                                     "Turn it on in your system's settings.");
        case U::modelNotReady:
            return ProviderAvailability::unavailable("The on-device model is still downloading or preparing.",
                                                     "Wait for it to finish preparing, then try again.");
        // Shares the general answer below with any value the switch does not name.
        case U::other: break;
    }
    return ProviderAvailability::unavailable("The on-device model is unavailable.",
                                             "Try again later, or use a different provider.");
}

ProviderAvailability AppleOnDeviceProvider::availability(std::stop_token) const {
    if (auto reason = model_->unavailableReason()) return availabilityFor(*reason);
    return ProviderAvailability::available();
}

std::int64_t AppleOnDeviceProvider::outputTokens(const std::string& text) {
    // Adding 3 before dividing by 4 rounds up: 4 characters give 7 / 4 = 1 and 5 give 8 / 4 = 2.
    // Empty text gives 0, which the maximum lifts to 1.
    return std::max<std::int64_t>(1, (static_cast<std::int64_t>(text::graphemeCount(text)) + 3) / 4);
}

ModelResponse AppleOnDeviceProvider::response(const ModelRequest& request, std::string text, double latency) const {
    ModelResponse r;
    r.usage.inputTokens = request.context.estimatedTokens();
    // Has to be counted before the text is moved into the response below.
    r.usage.outputTokens = outputTokens(text);
    r.usage.latency = latency;
    // Zero together with a known cost means free, as opposed to a price nobody could work out.
    r.usage.estimatedCostMinorUnits = 0;
    r.usage.costIsUnknown = false;
    r.text = std::move(text);
    r.finishReason = FinishReason::complete;
    r.providerID = identifier();
    r.contextBundle = request.context.id;
    return r;
}

ModelError AppleOnDeviceProvider::mapped(std::exception_ptr error, const ModelRequest& request) const {
    // Comes before the exception is examined, so a model that became unavailable during the call
    // is reported with its reason and recovery advice rather than as a plain failure.
    if (auto reason = model_->unavailableReason()) {
        auto now = availabilityFor(*reason);
        return ModelError::providerUnavailable(displayName(), now.reason(), now.recovery());
    }
    try {
        std::rethrow_exception(error);
    } catch (const OnDeviceGenerationError& e) {
        switch (e.kind()) {
            case OnDeviceGenerationError::Kind::exceededContextWindowSize:
                return ModelError::contextTooLarge(request.context.estimatedTokens(), contextWindow);
            case OnDeviceGenerationError::Kind::assetsUnavailable:
                return ModelError::providerUnavailable(
                    displayName(), "The on-device model's assets went away partway through the call.",
                    "Try again. If it keeps happening, check your system's on-device model settings.");
            case OnDeviceGenerationError::Kind::refusal:
            case OnDeviceGenerationError::Kind::other: return ModelError::failed(displayName(), e.what());
        }
    } catch (const std::exception& e) {
        return ModelError::failed(displayName(), e.what());
    } catch (...) {
    }
    // Reached when the thrown object is not a std::exception and so has no message to pass on.
    return ModelError::failed(displayName(), "unknown error");
}

ModelResponse AppleOnDeviceProvider::complete(const ModelRequest& request, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    try {
        std::string text = model_->respond(onDeviceSystemPrompt(request.context), userPrompt(request),
                                           optionsFor(request), stop);
        return response(request, std::move(text), wire::secondsSince(start));
    } catch (...) {
        throw mapped(std::current_exception(), request);
    }
}

// Snapshots are whole answers so far; the part beyond what was sent goes out
// as a delta. Once a snapshot rewrites what was already sent, no more deltas
// go out, and the finished text is the last snapshot.
ModelStream AppleOnDeviceProvider::stream(const ModelRequest& request) const {
    // The closure may run after this call has returned, so it copies the request and holds a
    // strong reference to the provider. If no shared_ptr owns the provider, the reference is null
    // and the provider itself must outlive the stream.
    auto keepAlive = weak_from_this().lock();
    return ModelStream([self = this, keepAlive, request](StreamWriter<ModelStreamChunk>& out) {
        const auto start = std::chrono::steady_clock::now();
        std::string sent, latest;
        bool diverged = false;
        try {
            self->model_->streamResponse(
                onDeviceSystemPrompt(request.context), userPrompt(request), optionsFor(request),
                [&](const std::string& snapshot) {
                    if (!diverged) {
                        if (startsWith(snapshot, sent)) {
                            // Counts whole characters, so a snapshot that only adds a combining
                            // mark to the last one sends nothing yet. Because sent stays
                            // unchanged, the next longer snapshot carries the mark along. With
                            // "Hel" sent, "Hello" yields "lo".
                            if (text::graphemeCount(snapshot) > text::graphemeCount(sent)) {
                                std::string piece = snapshot.substr(sent.size());
                                sent = snapshot;
                                latest = snapshot;
                                return out.yield(ModelStreamChunk::delta(std::move(piece)));
                            }
                        } else {
                            // For example "Help" after "Hello" was sent: a delta can only append,
                            // so it could not correct the earlier text.
                            diverged = true;
                        }
                    }
                    latest = snapshot;
                    return !out.stopRequested();
                },
                out.stopToken());
        } catch (...) {
            throw self->mapped(std::current_exception(), request);
        }
        // A stopped stream ends without a finished chunk, so a partial answer is not presented as
        // a complete one.
        if (out.stopRequested()) return;
        out.yield(ModelStreamChunk::finished(self->response(request, latest, wire::secondsSince(start))));
    });
}

}  // namespace orvel
