/*
 * Turns a ModelRequest into a JSON POST to one chat-completions server and maps the answer or
 * failure to the program's own types. A whole answer passes through `requestBody`, `httpRequest`,
 * `send` and `response`. A streamed one shares the first two steps, then feeds each line to a
 * ChatCompletionStreamState, whose collected text and counts go to `response` at the end. HTTP
 * failures reach `errorWithDetail` through `errorFor` and in-stream failures go there directly, so
 * both get the same wording. The provider keeps no state between calls, and the key is read from
 * the secret store when needed.
 */
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/ServerText.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"

namespace orvel {

namespace {

using nlohmann::json;

}  // namespace

namespace {

// The status an error sent inside a stream stands for: its numeric code when
// it has one, else its type; a server failing mid-answer otherwise.
int statusOfStreamError(const json& error) {
    std::optional<std::string> type;
    std::optional<std::string> code;
    auto member = error.find("code");
    if (member != error.end()) {
        if (member->is_number_integer()) {
            const auto value = member->get<std::int64_t>();
            // A number outside 400 to 599 is no HTTP error status, so it is ignored and the type
            // decides.
            if (value >= 400 && value <= 599) return static_cast<int>(value);
        } else if (member->is_string()) {
            code = member->get<std::string>();
        }
    }
    member = error.find("type");
    if (member != error.end() && member->is_string()) type = member->get<std::string>();
    static const std::pair<std::string_view, int> known[] = {
        {"invalid_request_error", 400}, {"authentication_error", 401}, {"invalid_api_key", 401},
        {"permission_error", 403},      {"not_found_error", 404},      {"model_not_found", 404},
        {"request_too_large", 413},     {"context_length_exceeded", 413}, {"rate_limit_error", 429},
        {"rate_limit_exceeded", 429},   {"insufficient_quota", 429},   {"overloaded_error", 503},
    };
    // The code is tried before the type because it is the more exact of the two: code
    // "context_length_exceeded" with type "invalid_request_error" gives 413, not 400.
    for (const auto* name : {&code, &type}) {
        if (!*name) continue;
        for (const auto& [text, status] : known)
            if (**name == text) return status;
    }
    return 500;
}

}  // namespace

// Takes one line through three stages: extract the event's payload, parse and check the frame,
// then apply it to the state. Lone surrogate halves are marked before parsing, because the JSON
// parser rejects them and a server may split one character's pair over two frames.
std::optional<std::string> ChatCompletionStreamState::read(std::string_view line) {
    auto payload = ModelProvider::eventData(line);
    if (!payload) return std::nullopt;
    // With exceptions off, text that is not JSON, such as a closing "[DONE]", yields a discarded
    // value, which fails the object test below.
    const json frame = json::parse(wire::markLoneSurrogates(*payload), nullptr, false);
    if (!frame.is_object()) return std::nullopt;
    // The whole frame is read before any of it takes effect, so a frame that
    // does not read changes nothing.
    std::optional<std::int64_t> prompt, completion;
    std::optional<std::string> finish, content;
    try {
        // Looked at first and returned from at once, so a frame with both an error and choices
        // counts as a failure and adds no text or counts.
        if (const json* error = wire::optionalObject(frame, "error")) {
            Failure found;
            found.status = statusOfStreamError(*error);
            found.message = wire::SurrogateJoiner::unmarked(
                wire::optionalString(*error, "message").value_or("The server reported an error."));
            failure = std::move(found);
            return std::nullopt;
        }
        const json* choices = wire::optionalArray(frame, "choices");
        if (const json* usage = wire::optionalObject(frame, "usage")) {
            prompt = wire::optionalInteger(*usage, "prompt_tokens");
            completion = wire::optionalInteger(*usage, "completion_tokens");
        }
        if (choices) {
            for (std::size_t i = 0; i < choices->size(); ++i) {
                const json& choice = (*choices)[i];
                // Later choices are checked although only the first is used, so one malformed
                // choice makes the whole frame unreadable.
                if (!choice.is_object()) throw wire::Unreadable{"a choice is not an object"};
                auto reason = wire::optionalString(choice, "finish_reason");
                const json* delta = wire::optionalObject(choice, "delta");
                auto deltaContent = delta ? wire::optionalString(*delta, "content") : std::nullopt;
                if (i == 0) {
                    finish = reason;
                    content = deltaContent;
                }
            }
        }
    } catch (const wire::Unreadable&) {
        return std::nullopt;
    }
    // A frame without a count leaves the earlier one standing, and a later count replaces it.
    // Usage may therefore arrive in any frame, even one with no choices.
    if (prompt) promptTokens = prompt;
    if (completion) completionTokens = completion;
    // The reason came through the marked JSON too, so its marks must be resolved before it is
    // compared or shown.
    if (finish) finishReason = wire::SurrogateJoiner::unmarked(*finish);
    // Empty content must not reach `join`: that would settle a held high half as U+FFFD before its
    // low half could arrive in the next frame.
    if (!content || content->empty()) return std::nullopt;
    std::string piece = surrogates.join(*content);
    // Empty when the content was nothing but a high half, which the joiner now holds for the next
    // piece.
    if (piece.empty()) return std::nullopt;
    text += piece;
    return piece;
}

// Call after the last `read`. The remainder is added to `text` as well as returned, so `text`
// stays equal to all the pieces handed out, joined.
std::optional<std::string> ChatCompletionStreamState::finish() {
    std::string rest = surrogates.finish();
    if (rest.empty()) return std::nullopt;
    text += rest;
    return rest;
}

// Residency and ceiling are worked out once here rather than by parsing the address on each call.
// They read `endpoint_`, not the moved-from parameter, so `endpoint_` must stay declared before
// them in the class.
OpenAICompatibleProvider::OpenAICompatibleProvider(ModelEndpoint endpoint, std::shared_ptr<SecretStore> secrets,
                                                   std::shared_ptr<HttpTransport> session)
    : endpoint_(std::move(endpoint)),
      dataResidency_(endpoint_.isOnThisMachine() ? DataResidency::onDevice() : DataResidency::cloud(endpoint_.host())),
      maxSensitivityAccepted_(endpoint_.isOnThisMachine() ? Sensitivity::restricted : Sensitivity::confidential),
      secrets_(std::move(secrets)), session_(std::move(session)) {}

ProviderAvailability OpenAICompatibleProvider::availability(std::stop_token) const {
    return ProviderAvailability::available();
}

// Builds the same body for both modes apart from the `stream` flag. The ordered JSON type keeps
// the members in the order they are set here.
std::string OpenAICompatibleProvider::requestBody(const ModelRequest& request, bool stream) const {
    nlohmann::ordered_json body;
    body["model"] = endpoint_.model();
    body["messages"] = nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", systemPrompt(request.context)}}, {{"role", "user"}, {"content", userPrompt(request)}}});
    body["max_tokens"] = request.budget.maxOutputTokens;
    // Left out when unset, so the server applies its own default.
    if (request.temperature) body["temperature"] = *request.temperature;
    body["stream"] = stream;
    // The `replace` handler turns invalid UTF-8 in the prompts into U+FFFD; the default handler
    // would throw and lose the request.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Both modes and `check` build their request here, so they use the same address, key and limits.
HttpRequest OpenAICompatibleProvider::httpRequest(std::string body, double timeoutSeconds) const {
    HttpRequest http;
    http.method = "POST";
    http.url = endpoint_.completionsURL();
    http.headers.set("content-type", "application/json");
    // Read for each request, so a replaced key is used from the next call on. A missing, empty or
    // unreadable key sends the request without the header, which suits a local server that asks
    // for none.
    std::optional<std::string> key;
    try {
        key = secrets_->read(endpoint_.secretKey());
    } catch (...) {
        key.reset();
    }
    if (key && !key->empty()) http.headers.set("authorization", "Bearer " + *key);
    // Zero or a negative value keeps the request's default idle timeout; 30 seconds becomes 30000
    // ms.
    if (timeoutSeconds > 0)
        http.idleTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeoutSeconds * 1000));
    // Only an answer read whole heeds it: a streamed one ends on silence alone.
    http.totalTimeout = wire::wholeAnswerTimeout(http.idleTimeout);
    http.maxBodyBytes = 16 * 1024 * 1024;
    http.body = std::move(body);
    return http;
}

// An empty optional equals neither literal, so a missing reason counts as complete, as do "stop"
// and unknown values.
FinishReason OpenAICompatibleProvider::finishReason(const std::optional<std::string>& reason) {
    if (reason == "length") return FinishReason::truncated;
    if (reason == "content_filter") return FinishReason::refused;
    return FinishReason::complete;
}

// Picks the most readable detail from an error body. `{"error":{"message":"no such model"}}` gives
// "no such model"; a body that is not JSON, or whose error is a plain string, gives the trimmed
// body itself.
ModelError OpenAICompatibleProvider::errorFor(int status, const std::string& body, std::int64_t estimatedTokens) const {
    std::string detail = text::trimmed(wire::utf8Text(body));
    const json envelope = json::parse(body, nullptr, false);
    if (envelope.is_object()) {
        try {
            if (const json* error = wire::optionalObject(envelope, "error"))
                if (auto message = wire::optionalString(*error, "message")) detail = *message;
        } catch (const wire::Unreadable&) {
        }
    }
    return errorWithDetail(status, detail, estimatedTokens);
}

// Maps a status to the error the owner sees. The server's own text appears only for 404 and for
// statuses that no other case covers, such as "HTTP 400: " followed by the detail; the rest use
// fixed wording.
ModelError OpenAICompatibleProvider::errorWithDetail(int status, const std::string& serverDetail,
                                                     std::int64_t estimatedTokens) const {
    const std::string provider = displayName();
    const std::string host = endpoint_.host();
    // A server may echo the request's headers: the key never goes further.
    std::vector<std::string> keys;
    try {
        if (auto key = secrets_->read(endpoint_.secretKey())) keys.push_back(std::move(*key));
    } catch (...) {
        // A keyring that cannot be read now gave no key to this request either.
    }
    // Must come before the switch, so that each message built from the detail uses the cleaned
    // text.
    const std::string detail = withoutSecrets(serverDetail, keys);
    switch (status) {
        case 401:
        case 403:
            return ModelError::providerUnavailable(provider, host + " rejected the credential.",
                                                   "Add or replace the API key in Settings & Permissions › Providers.");
        case 404:
            return ModelError::providerUnavailable(provider, host + " does not have " + endpoint_.model() + ". " + detail,
                                                   "Check the model's name, or pull it on the machine running the server.");
        // The window is the one stored with the endpoint, not a limit learned from the server.
        case 413: return ModelError::contextTooLarge(estimatedTokens, endpoint_.contextWindowTokens());
        case 429: return ModelError::providerUnavailable(provider, "Rate limited by " + host + ".", "Try again shortly.");
        default: break;
    }
    if (status >= 500 && status <= 599)
        return ModelError::providerUnavailable(provider,
                                               host + " returned a server error (" + std::to_string(status) + ").",
                                               "Try again shortly. Orvel can answer on-device meanwhile.");
    return ModelError::failed(provider, "HTTP " + std::to_string(status) + ": " + detail);
}

// Sends a non-streamed request and reads the reply strictly. Transport failures, statuses other
// than 200 and unreadable replies all leave as ModelError, so callers receive either a decoded
// reply or an error ready to show.
OpenAICompatibleProvider::Decoded OpenAICompatibleProvider::send(const HttpRequest& http, std::int64_t estimatedTokens,
                                                                std::stop_token stop) const {
    HttpResponse answer;
    try {
        answer = session_->send(http, stop);
    } catch (const HttpError& error) {
        throw ModelError::failed(displayName(), wire::networkFailure(error.what()));
    }
    if (answer.status != 200) throw errorFor(answer.status, answer.body, estimatedTokens);
    Decoded decoded;
    try {
        const json body = json::parse(answer.body);
        if (!body.is_object()) throw wire::Unreadable{"not an object"};
        const json* choices = wire::optionalArray(body, "choices");
        // A missing list means this is no chat completion, while an empty list passes and gives
        // empty text.
        if (!choices) throw wire::Unreadable{"no choices"};
        decoded.model = wire::optionalString(body, "model");
        if (const json* usage = wire::optionalObject(body, "usage")) {
            decoded.promptTokens = wire::optionalInteger(*usage, "prompt_tokens");
            decoded.completionTokens = wire::optionalInteger(*usage, "completion_tokens");
        }
        bool first = true;
        // The texts of all choices are joined with newlines, but the finish reason is the first
        // choice's alone.
        for (std::size_t i = 0; i < choices->size(); ++i) {
            const json& choice = (*choices)[i];
            if (!choice.is_object()) throw wire::Unreadable{"a choice is not an object"};
            auto reason = wire::optionalString(choice, "finish_reason");
            if (i == 0) decoded.firstFinishReason = reason;
            const json* message = wire::optionalObject(choice, "message");
            if (!message) continue;
            auto content = wire::optionalString(*message, "content");
            // The call still matters though its result is dropped: a value that is neither text
            // nor null makes the reply unreadable.
            wire::optionalString(*message, "reasoning_content");  // read, never used
            if (!content) continue;
            // `first` follows the first content found, not index 0: contents null, "b", "c" give
            // "b\nc" without a leading newline.
            if (!first) decoded.text += '\n';
            decoded.text += *content;
            first = false;
        }
    } catch (const std::exception&) {
        throw ModelError::failed(displayName(), "The reply did not look like an OpenAI-compatible completion. Check that " +
                                                    endpoint_.completionsURL() + " is the chat endpoint.");
    } catch (const wire::Unreadable&) {
        throw ModelError::failed(displayName(), "The reply did not look like an OpenAI-compatible completion. Check that " +
                                                    endpoint_.completionsURL() + " is the chat endpoint.");
    }
    return decoded;
}

// The shared last step of `complete` and `stream`, so both report usage and finish reason alike.
// Token counts the server did not send stay empty rather than becoming zero.
ModelResponse OpenAICompatibleProvider::response(const ModelRequest& request, std::string text,
                                                 std::optional<std::int64_t> prompt,
                                                 std::optional<std::int64_t> completion,
                                                 const std::optional<std::string>& finish, double latency) const {
    ModelResponse r;
    r.text = std::move(text);
    r.usage.inputTokens = prompt;
    r.usage.outputTokens = completion;
    r.usage.latency = latency;
    r.usage.estimatedCostMinorUnits = 0;
    // The zero cost above is meant literally only on this machine; for a remote server the price
    // is not known here.
    r.usage.costIsUnknown = !endpoint_.isOnThisMachine();
    r.finishReason = finishReason(finish);
    r.providerID = identifier();
    r.contextBundle = request.context.id;
    return r;
}

// The clock starts before the body is built, so the latency covers building, sending and decoding.
ModelResponse OpenAICompatibleProvider::complete(const ModelRequest& request, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    auto decoded = send(httpRequest(requestBody(request, false), request.budget.timeout),
                        request.context.estimatedTokens(), stop);
    return response(request, std::move(decoded.text), decoded.promptTokens, decoded.completionTokens,
                    decoded.firstFinishReason, wire::secondsSince(start));
}

// The work happens inside the closure, which holds its own copy of the request because the
// caller's may be gone by the time it runs.
ModelStream OpenAICompatibleProvider::stream(const ModelRequest& request) const {
    // Holds the provider alive as long as the closure when a shared_ptr owns it. Without such an
    // owner the lock gives null, and the caller must keep the provider alive for the stream's
    // lifetime.
    auto keepAlive = weak_from_this().lock();
    return ModelStream([self = this, keepAlive, request](StreamWriter<ModelStreamChunk>& out) {
        const auto start = std::chrono::steady_clock::now();
        ChatCompletionStreamState state;
        try {
            auto body = self->session_->openStream(
                self->httpRequest(self->requestBody(request, true), request.budget.timeout), out.stopToken());
            // The status is settled before any line is read. An error body is read only up to
            // `maxErrorBody`, then mapped as in `send`.
            if (body->status() != 200)
                throw self->errorFor(body->status(), body->readRest(wire::maxErrorBody), request.context.estimatedTokens());
            while (auto line = body->nextLine()) {
                // A false `yield` ends the work at once, with no finished chunk.
                if (auto piece = state.read(*line))
                    if (!out.yield(ModelStreamChunk::delta(*piece))) return;
                // The 200 has already gone by, so the status taken from the frame stands in for
                // it. Pieces yielded earlier are not taken back.
                if (state.failure)
                    throw self->errorWithDetail(state.failure->status, state.failure->message,
                                                request.context.estimatedTokens());
            }
            // Flushed before the finished chunk, so the deltas add up to the full text that chunk
            // carries.
            if (auto rest = state.finish())
                if (!out.yield(ModelStreamChunk::delta(*rest))) return;
        } catch (const HttpError& error) {
            throw ModelError::failed(self->displayName(), wire::networkFailure(error.what()));
        }
        out.yield(ModelStreamChunk::finished(self->response(request, state.text, state.promptTokens,
                                                            state.completionTokens, state.finishReason,
                                                            wire::secondsSince(start))));
    });
}

// Runs a tiny request through the same `httpRequest` and `send` as real ones, so a passing check
// has used the real URL, key and reply parsing.
EndpointCheck OpenAICompatibleProvider::check(std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    try {
        nlohmann::ordered_json body;
        body["model"] = endpoint_.model();
        body["messages"] = nlohmann::ordered_json::array({{{"role", "system"}, {"content", "Answer in one word."}},
                                                          {{"role", "user"}, {"content", "Reply with the single word: ready"}}});
        body["max_tokens"] = 16;
        body["temperature"] = 0;
        body["stream"] = false;
        // Waits with a 30-second idle timeout. The estimate is 0 because no context is sent.
        auto decoded = send(httpRequest(body.dump(), 30), 0, stop);
        std::string reply = text::trimmed(decoded.text);
        // A readable reply without text still proves that the server works, so it counts as
        // answered.
        if (reply.empty()) reply = "(an empty answer)";
        return EndpointCheck::answered(std::move(reply), wire::secondsSince(start), decoded.model);
    } catch (const ModelError& error) {
        return EndpointCheck::refused(error.summary(), error.recovery());
    } catch (const std::exception& error) {
        return EndpointCheck::refused(error.what(), "Check the address and that the server is running.");
    }
}

}  // namespace orvel
