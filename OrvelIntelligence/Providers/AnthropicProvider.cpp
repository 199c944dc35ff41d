/*
 * Answers model requests through Anthropic's HTTP API, either whole or as a stream of text pieces.
 * Both ways build the call with httpRequest, send it through the shared transport, turn a status
 * other than 200 into a ModelError with errorFor, and end in response(), which adds cost and
 * finish reason. A streamed answer passes line by line through a stream state, which gathers text,
 * counts and stop reason; it must be finished after the last line and before the final response is
 * built. Each call has its own state, so concurrent calls share only the provider's members.
 */
#include "OrvelIntelligence/Providers/AnthropicProvider.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/ServerText.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"

namespace orvel {

namespace {

using nlohmann::json;

// Used by both availability and httpRequest, so a missing key is worded alike whether it is found
// beforehand or during the call.
constexpr const char* noKeyReason = "No Anthropic API key is configured.";
constexpr const char* noKeyRecovery = "Add one in Settings & Permissions › Providers.";

// A usage object's four counts; each one present replaces the remembered one.
void readUsage(const json& usage, AnthropicStreamState& counts) {
    // Counts are replaced, not added. If one event gives input 100 and output 1 and a later one
    // gives output 50, the result is input 100 and output 50, not 51.
    if (auto v = wire::optionalInteger(usage, "input_tokens")) counts.inputTokens = v;
    if (auto v = wire::optionalInteger(usage, "output_tokens")) counts.outputTokens = v;
    if (auto v = wire::optionalInteger(usage, "cache_creation_input_tokens")) counts.cacheCreationInputTokens = v;
    if (auto v = wire::optionalInteger(usage, "cache_read_input_tokens")) counts.cacheReadInputTokens = v;
}

}  // namespace

// Takes one line and returns the text it adds, or nothing when the line is no event, does not read
// or carries no text. An error event leaves by exception instead.
std::optional<std::string> AnthropicStreamState::read(std::string_view line, const std::string& provider) {
    auto payload = ModelProvider::eventData(line);
    if (!payload) return std::nullopt;
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object,
    // so the next check skips the line. Lone surrogate halves are marked first, because one
    // character's two halves may arrive in separate events and are joined further down.
    const json event = json::parse(wire::markLoneSurrogates(*payload), nullptr, false);
    if (!event.is_object()) return std::nullopt;
    // The whole event is read before any of it takes effect, so an event
    // that does not read changes nothing. The text so far is not copied:
    // each event costs in proportion to itself.
    AnthropicStreamState next;
    next.inputTokens = inputTokens;
    next.outputTokens = outputTokens;
    next.cacheCreationInputTokens = cacheCreationInputTokens;
    next.cacheReadInputTokens = cacheReadInputTokens;
    next.stopReason = stopReason;
    std::optional<std::string> piece;
    try {
        const auto type = wire::optionalString(event, "type");
        if (!type) return std::nullopt;
        const json* delta = wire::optionalObject(event, "delta");
        // Fields are read before the type is looked at, so an unreadable one drops the whole
        // event, even where its type would not use that field.
        std::optional<std::string> deltaType, deltaText, deltaStop;
        if (delta) {
            deltaType = wire::optionalString(*delta, "type");
            deltaText = wire::optionalString(*delta, "text");
            deltaStop = wire::optionalString(*delta, "stop_reason");
        }
        const json* message = wire::optionalObject(event, "message");
        const json* messageUsage = message ? wire::optionalObject(*message, "usage") : nullptr;
        const json* usage = wire::optionalObject(event, "usage");
        const json* error = wire::optionalObject(event, "error");
        std::optional<std::string> errorMessage = error ? wire::optionalString(*error, "message") : std::nullopt;

        if (*type == "message_start") {
            if (messageUsage) readUsage(*messageUsage, next);
        } else if (*type == "content_block_delta") {
            // An empty optional compares unequal to the literal, so a delta without a type is
            // passed over like one of another type.
            if (deltaType == "text_delta" && deltaText && !deltaText->empty()) piece = *deltaText;
        } else if (*type == "message_delta") {
            if (usage) readUsage(*usage, next);
            // A later message_delta without a stop reason keeps the one already known.
            if (deltaStop) next.stopReason = deltaStop;
        } else if (*type == "error") {
            // The handler below catches only wire::Unreadable, so this error passes through to the
            // caller and ends the stream. The message is unmarked before it is cleaned of secrets,
            // as marks belong to the parsing step alone.
            throw ModelError::failed(provider, withoutSecrets(wire::SurrogateJoiner::unmarked(
                                                   errorMessage.value_or("The API reported an error."))));
        }
    } catch (const wire::Unreadable&) {
        return std::nullopt;
    }
    // Copied field by field on purpose: next has an empty text and a fresh joiner, so assigning it
    // whole would lose the answer so far and any held surrogate half.
    inputTokens = next.inputTokens;
    outputTokens = next.outputTokens;
    cacheCreationInputTokens = next.cacheCreationInputTokens;
    cacheReadInputTokens = next.cacheReadInputTokens;
    stopReason = next.stopReason;
    if (!piece) return std::nullopt;
    // The joiner may hold back the end of a piece until its other half arrives. An empty result is
    // therefore no delta, and text grows by exactly what is returned.
    std::string joined = surrogates.join(*piece);
    if (joined.empty()) return std::nullopt;
    text += joined;
    return joined;
}

// Releases what the joiner still holds once no more lines will come. The result must be yielded as
// well, or the deltas would fall short of the final text.
std::optional<std::string> AnthropicStreamState::finish() {
    std::string rest = surrogates.finish();
    if (rest.empty()) return std::nullopt;
    text += rest;
    return rest;
}

AnthropicProvider::AnthropicProvider(ClaudeModel model, std::shared_ptr<SecretStore> secrets,
                                     std::shared_ptr<HttpTransport> session, std::string endpoint)
    : model_(model), secrets_(std::move(secrets)), session_(std::move(session)), endpoint_(std::move(endpoint)) {}

std::string AnthropicProvider::displayName() const { return "Anthropic · " + orvel::displayName(model_); }

ModelCapabilities AnthropicProvider::capabilities() const { return ModelCapabilities{contextWindowTokens(model_)}; }

// Looks only for a stored key and makes no network call, so the stop token is unused. A store that
// throws counts as having no key.
ProviderAvailability AnthropicProvider::availability(std::stop_token) const {
    bool present = false;
    try {
        present = secrets_->contains(SecretKey::anthropicAPIKey());
    } catch (...) {
        present = false;
    }
    if (present) return ProviderAvailability::available();
    return ProviderAvailability::unavailable(noKeyReason, noKeyRecovery);
}

std::string AnthropicProvider::requestBody(const ModelRequest& request, bool stream) const {
    nlohmann::ordered_json body;
    body["model"] = std::string(rawValue(model_));
    // Leaves 4000 tokens above the caller's allowance and asks for at least 8000: an allowance of
    // 1000 makes 5000 and is raised to 8000, while 10000 makes 14000.
    body["max_tokens"] = std::max<std::int64_t>(request.budget.maxOutputTokens + 4000, 8000);
    nlohmann::ordered_json block;
    block["type"] = "text";
    block["text"] = systemPrompt(request.context);
    // Marks the system prompt as cacheable, so a later call with the same prefix can reuse it; the
    // user message stays outside the marked block.
    block["cache_control"] = {{"type", "ephemeral"}};
    body["system"] = nlohmann::ordered_json::array({block});
    nlohmann::ordered_json message;
    message["role"] = "user";
    message["content"] = userPrompt(request);
    body["messages"] = nlohmann::ordered_json::array({message});
    // The two tiers observe and prepare ask for medium effort, and any other tier asks for high.
    const auto tier = request.context.request.authorityTier;
    const bool light = tier == AuthorityTier::observe || tier == AuthorityTier::prepare;
    body["output_config"] = {{"effort", light ? "medium" : "high"}};
    body["stream"] = stream;
    // Invalid UTF-8 in the prompts becomes the replacement character; the library's default
    // handler would throw instead.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The key is read anew for each call, so a changed key takes effect without rebuilding the
// provider. A store that throws, a missing key and an empty key all give the same error, before
// anything is sent.
HttpRequest AnthropicProvider::httpRequest(const ModelRequest& request, bool stream) const {
    std::optional<std::string> key;
    try {
        key = secrets_->read(SecretKey::anthropicAPIKey());
    } catch (...) {
        key.reset();
    }
    if (!key || key->empty()) throw ModelError::providerUnavailable(displayName(), noKeyReason, noKeyRecovery);

    HttpRequest http;
    http.method = "POST";
    http.url = endpoint_;
    http.headers.set("content-type", "application/json");
    http.headers.set("anthropic-version", apiVersion);
    http.headers.set("x-api-key", *key);
    // Seconds become whole milliseconds, so 2.5 gives 2500. A timeout of 0 or less keeps the
    // request's own default, and the total below is derived from whichever value stands, so it
    // must be set afterwards.
    if (request.budget.timeout > 0)
        http.idleTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(request.budget.timeout * 1000));
    // Only an answer read whole heeds it: a streamed one ends on silence alone.
    http.totalTimeout = wire::wholeAnswerTimeout(http.idleTimeout);
    http.body = requestBody(request, stream);
    return http;
}

// A missing or unknown stop reason counts as complete, as "end_turn" does; just the two values
// tested here mark an answer otherwise.
FinishReason AnthropicProvider::finishReason(const std::optional<std::string>& stopReason) {
    if (stopReason == "max_tokens") return FinishReason::truncated;
    if (stopReason == "refusal") return FinishReason::refused;
    return FinishReason::complete;
}

// Input is the sum of plain, cache-writing and cache-reading tokens, with absent counts as 0: 100,
// 20 and 300 are priced as 420. The reported usage carries just the plain count, so cost cannot be
// recomputed from it when caching took part.
std::int64_t AnthropicProvider::cost(const AnthropicStreamState& counts) const {
    const std::int64_t input = wire::saturatingAdd(
        wire::saturatingAdd(counts.inputTokens.value_or(0), counts.cacheCreationInputTokens.value_or(0)),
        counts.cacheReadInputTokens.value_or(0));
    return wire::saturatingAdd(wire::centsFor(input, inputPrice(model_)),
                               wire::centsFor(counts.outputTokens.value_or(0), outputPrice(model_)));
}

// Maps a status to the error the owner reads. Those given as unavailable also count as transient
// in ModelError::isTransient, whereas the final failure counts only if its text names a transient
// cause.
ModelError AnthropicProvider::errorFor(int status, const HttpHeaders& headers, const std::string& body,
                                       std::int64_t estimatedTokens) const {
    const std::string provider = displayName();
    switch (status) {
        case 401:
            return ModelError::providerUnavailable(provider, "Anthropic rejected the API key.",
                                                   "Check the key in Settings & Permissions › Providers.");
        case 403:
            return ModelError::providerUnavailable(
                provider, "This API key is not permitted to use " + orvel::displayName(model_) + ".",
                "Use a different model, or a key with access to it.");
        case 404:
            return ModelError::providerUnavailable(provider, std::string(rawValue(model_)) + " was not found.",
                                                   "The model may have been retired. Choose another in Settings.");
        // The size shown is the caller's estimate for the context, not a count taken from the
        // server's reply.
        case 413: return ModelError::contextTooLarge(estimatedTokens, contextWindowTokens(model_));
        case 429: {
            // A readable wait of 30 seconds gives "Try again in 30s."; without one the advice
            // names no time.
            auto seconds = wire::retryAfterSeconds(headers);
            return ModelError::providerUnavailable(
                provider, "Rate limited by Anthropic.",
                seconds ? "Try again in " + std::to_string(*seconds) + "s." : "Try again shortly.");
        }
        default: break;
    }
    if (status >= 500 && status <= 599)
        return ModelError::providerUnavailable(provider,
                                               "Anthropic returned a server error (" + std::to_string(status) + ").",
                                               "Try again shortly. Orvel can answer on-device meanwhile.");
    // The raw body is the fallback. It gives way to the API's own message only when the error
    // object has both a type and a message, so a proxy's HTML page is still reported as it came.
    std::string detail = wire::utf8Text(body);
    const json envelope = json::parse(body, nullptr, false);
    if (envelope.is_object()) {
        try {
            if (const json* error = wire::optionalObject(envelope, "error")) {
                auto type = wire::optionalString(*error, "type");
                auto message = wire::optionalString(*error, "message");
                if (type && message) detail = *message;
            }
        } catch (const wire::Unreadable&) {
        }
    }
    // The key is fetched again so that withoutSecrets can remove it from a body that repeats it,
    // before the text enters the error.
    std::vector<std::string> keys;
    try {
        if (auto key = secrets_->read(SecretKey::anthropicAPIKey())) keys.push_back(std::move(*key));
    } catch (...) {
        // A keyring that cannot be read now gave no key to this request either.
    }
    return ModelError::failed(provider, "HTTP " + std::to_string(status) + ": " + withoutSecrets(detail, keys));
}

ModelResponse AnthropicProvider::response(const ModelRequest& request, std::string text,
                                          const AnthropicStreamState& counts, double latency) const {
    ModelResponse r;
    r.text = std::move(text);
    r.usage.inputTokens = counts.inputTokens;
    r.usage.outputTokens = counts.outputTokens;
    r.usage.latency = latency;
    r.usage.estimatedCostMinorUnits = cost(counts);
    // The price comes from the model's own table, so a cost is given even when counts are absent
    // and taken as 0.
    r.usage.costIsUnknown = false;
    r.finishReason = finishReason(counts.stopReason);
    r.providerID = identifier();
    r.contextBundle = request.context.id;
    return r;
}

ModelResponse AnthropicProvider::complete(const ModelRequest& request, std::stop_token stop) const {
    // Timing starts before the key is read and the body built, so latency covers that work too.
    const auto start = std::chrono::steady_clock::now();
    HttpRequest http = httpRequest(request, false);
    // Caps the reply at 16 MiB, which is 16777216 bytes, since it is held in memory whole.
    http.maxBodyBytes = 16 * 1024 * 1024;
    HttpResponse answer;
    try {
        answer = session_->send(http, stop);
    } catch (const HttpError& error) {
        throw ModelError::failed(displayName(), wire::networkFailure(error.what()));
    }
    if (answer.status != 200)
        throw errorFor(answer.status, answer.headers, answer.body, request.context.estimatedTokens());

    AnthropicStreamState counts;
    std::string text;
    try {
        // This parse does throw on malformed JSON, and the second handler below turns that into
        // the same kind of error as a wrong shape.
        const json body = json::parse(answer.body);
        if (!body.is_object()) throw wire::Unreadable{"the answer is not an object"};
        const json* content = wire::optionalArray(body, "content");
        const json* usage = wire::optionalObject(body, "usage");
        if (!content) throw wire::Unreadable{"content is missing"};
        if (!usage) throw wire::Unreadable{"usage is missing"};
        bool first = true;
        for (const auto& block : *content) {
            if (!block.is_object()) throw wire::Unreadable{"a content block is not an object"};
            auto type = wire::optionalString(block, "type");
            if (!type) throw wire::Unreadable{"a content block has no type"};
            auto blockText = wire::optionalString(block, "text");
            // Blocks of other types are skipped, but each must still be an object with a type, or
            // the whole answer is rejected.
            if (*type != "text" || !blockText) continue;
            // Blocks "A" and "B" give "A", a newline and "B". The flag, not an empty text, marks
            // the first one, so an empty first block still gets its separator.
            if (!first) text += '\n';
            text += *blockText;
            first = false;
        }
        counts.stopReason = wire::optionalString(body, "stop_reason");
        readUsage(*usage, counts);
    } catch (const wire::Unreadable& e) {
        throw ModelError::failed(displayName(), "Response did not match the expected shape: " + e.what);
    } catch (const json::exception& e) {
        throw ModelError::failed(displayName(), std::string("Response did not match the expected shape: ") + e.what());
    }
    return response(request, std::move(text), counts, wire::secondsSince(start));
}

ModelStream AnthropicProvider::stream(const ModelRequest& request) const {
    // Keeps the provider alive while the stream runs when it is shared.
    auto keepAlive = weak_from_this().lock();
    // The request is captured by copy because the work may outlast the caller's own. A missing key
    // is found inside this function, so it reaches the reader as the stream's error and is not
    // thrown by stream() itself.
    return ModelStream([self = this, keepAlive, request](StreamWriter<ModelStreamChunk>& out) {
        const auto start = std::chrono::steady_clock::now();
        const std::string provider = self->displayName();
        HttpRequest http = self->httpRequest(request, true);
        AnthropicStreamState state;
        // Opening, reading an error body and reading lines can all raise HttpError, which is
        // reworded below. A ModelError from errorFor or from an error event passes through
        // unchanged.
        try {
            auto body = self->session_->openStream(http, out.stopToken());
            if (body->status() != 200) {
                const std::string rest = body->readRest(wire::maxErrorBody);
                throw self->errorFor(body->status(), body->headers(), rest, request.context.estimatedTokens());
            }
            while (auto line = body->nextLine()) {
                // A false yield means that nobody takes more output, so the function returns and
                // sends no finished chunk.
                if (auto piece = state.read(*line, provider))
                    if (!out.yield(ModelStreamChunk::delta(*piece))) return;
            }
            if (auto rest = state.finish())
                if (!out.yield(ModelStreamChunk::delta(*rest))) return;
        } catch (const HttpError& error) {
            throw ModelError::failed(provider, wire::networkFailure(error.what()));
        }
        // Comes after finish(), so the response text equals all the deltas put together.
        out.yield(ModelStreamChunk::finished(self->response(request, state.text, state, wire::secondsSince(start))));
    });
}

}  // namespace orvel
