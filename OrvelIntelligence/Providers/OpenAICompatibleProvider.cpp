#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"

namespace orvel {

namespace {

using nlohmann::json;

}  // namespace

std::optional<std::string> ChatCompletionStreamState::read(std::string_view line) {
    auto payload = ModelProvider::eventData(line);
    if (!payload) return std::nullopt;
    const json frame = json::parse(*payload, nullptr, false);
    if (!frame.is_object()) return std::nullopt;
    ChatCompletionStreamState next = *this;
    std::optional<std::string> piece;
    try {
        const json* choices = wire::optionalArray(frame, "choices");
        const json* usage = wire::optionalObject(frame, "usage");
        std::optional<std::int64_t> prompt, completion;
        if (usage) {
            prompt = wire::optionalInteger(*usage, "prompt_tokens");
            completion = wire::optionalInteger(*usage, "completion_tokens");
        }
        std::optional<std::string> finish, content;
        if (choices) {
            for (std::size_t i = 0; i < choices->size(); ++i) {
                const json& choice = (*choices)[i];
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
        if (prompt) next.promptTokens = prompt;
        if (completion) next.completionTokens = completion;
        if (finish) next.finishReason = finish;
        if (content && !content->empty()) {
            next.text += *content;
            piece = *content;
        }
    } catch (const wire::Unreadable&) {
        return std::nullopt;
    }
    *this = std::move(next);
    return piece;
}

OpenAICompatibleProvider::OpenAICompatibleProvider(ModelEndpoint endpoint, std::shared_ptr<SecretStore> secrets,
                                                   std::shared_ptr<HttpTransport> session)
    : endpoint_(std::move(endpoint)),
      dataResidency_(endpoint_.isOnThisMachine() ? DataResidency::onDevice() : DataResidency::cloud(endpoint_.host())),
      maxSensitivityAccepted_(endpoint_.isOnThisMachine() ? Sensitivity::restricted : Sensitivity::confidential),
      secrets_(std::move(secrets)), session_(std::move(session)) {}

ProviderAvailability OpenAICompatibleProvider::availability(std::stop_token) const {
    return ProviderAvailability::available();
}

std::string OpenAICompatibleProvider::requestBody(const ModelRequest& request, bool stream) const {
    nlohmann::ordered_json body;
    body["model"] = endpoint_.model();
    body["messages"] = nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", systemPrompt(request.context)}}, {{"role", "user"}, {"content", userPrompt(request)}}});
    body["max_tokens"] = request.budget.maxOutputTokens;
    if (request.temperature) body["temperature"] = *request.temperature;
    body["stream"] = stream;
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

HttpRequest OpenAICompatibleProvider::httpRequest(std::string body, double timeoutSeconds) const {
    HttpRequest http;
    http.method = "POST";
    http.url = endpoint_.completionsURL();
    http.headers.set("content-type", "application/json");
    std::optional<std::string> key;
    try {
        key = secrets_->read(endpoint_.secretKey());
    } catch (...) {
        key.reset();
    }
    if (key && !key->empty()) http.headers.set("authorization", "Bearer " + *key);
    if (timeoutSeconds > 0)
        http.idleTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeoutSeconds * 1000));
    http.maxBodyBytes = 16 * 1024 * 1024;
    http.body = std::move(body);
    return http;
}

FinishReason OpenAICompatibleProvider::finishReason(const std::optional<std::string>& reason) {
    if (reason == "length") return FinishReason::truncated;
    if (reason == "content_filter") return FinishReason::refused;
    return FinishReason::complete;
}

ModelError OpenAICompatibleProvider::errorFor(int status, const std::string& body, std::int64_t estimatedTokens) const {
    const std::string provider = displayName();
    const std::string host = endpoint_.host();
    std::string detail = text::trimmed(wire::utf8Text(body));
    const json envelope = json::parse(body, nullptr, false);
    if (envelope.is_object()) {
        try {
            if (const json* error = wire::optionalObject(envelope, "error"))
                if (auto message = wire::optionalString(*error, "message")) detail = *message;
        } catch (const wire::Unreadable&) {
        }
    }
    switch (status) {
        case 401:
        case 403:
            return ModelError::providerUnavailable(provider, host + " rejected the credential.",
                                                   "Add or replace the API key in Settings & Permissions › Providers.");
        case 404:
            return ModelError::providerUnavailable(provider, host + " does not have " + endpoint_.model() + ". " + detail,
                                                   "Check the model's name, or pull it on the machine running the server.");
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
        if (!choices) throw wire::Unreadable{"no choices"};
        decoded.model = wire::optionalString(body, "model");
        if (const json* usage = wire::optionalObject(body, "usage")) {
            decoded.promptTokens = wire::optionalInteger(*usage, "prompt_tokens");
            decoded.completionTokens = wire::optionalInteger(*usage, "completion_tokens");
        }
        bool first = true;
        for (std::size_t i = 0; i < choices->size(); ++i) {
            const json& choice = (*choices)[i];
            if (!choice.is_object()) throw wire::Unreadable{"a choice is not an object"};
            auto reason = wire::optionalString(choice, "finish_reason");
            if (i == 0) decoded.firstFinishReason = reason;
            const json* message = wire::optionalObject(choice, "message");
            if (!message) continue;
            auto content = wire::optionalString(*message, "content");
            wire::optionalString(*message, "reasoning_content");  // read, never used
            if (!content) continue;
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
    r.usage.costIsUnknown = !endpoint_.isOnThisMachine();
    r.finishReason = finishReason(finish);
    r.providerID = identifier();
    r.contextBundle = request.context.id;
    return r;
}

ModelResponse OpenAICompatibleProvider::complete(const ModelRequest& request, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    auto decoded = send(httpRequest(requestBody(request, false), request.budget.timeout),
                        request.context.estimatedTokens(), stop);
    return response(request, std::move(decoded.text), decoded.promptTokens, decoded.completionTokens,
                    decoded.firstFinishReason, wire::secondsSince(start));
}

ModelStream OpenAICompatibleProvider::stream(const ModelRequest& request) const {
    auto keepAlive = weak_from_this().lock();
    return ModelStream([self = this, keepAlive, request](StreamWriter<ModelStreamChunk>& out) {
        const auto start = std::chrono::steady_clock::now();
        ChatCompletionStreamState state;
        try {
            auto body = self->session_->openStream(
                self->httpRequest(self->requestBody(request, true), request.budget.timeout), out.stopToken());
            if (body->status() != 200)
                throw self->errorFor(body->status(), body->readRest(wire::maxErrorBody), request.context.estimatedTokens());
            while (auto line = body->nextLine()) {
                if (auto piece = state.read(*line))
                    if (!out.yield(ModelStreamChunk::delta(*piece))) return;
            }
        } catch (const HttpError& error) {
            throw ModelError::failed(self->displayName(), wire::networkFailure(error.what()));
        }
        out.yield(ModelStreamChunk::finished(self->response(request, state.text, state.promptTokens,
                                                            state.completionTokens, state.finishReason,
                                                            wire::secondsSince(start))));
    });
}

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
        auto decoded = send(httpRequest(body.dump(), 30), 0, stop);
        std::string reply = text::trimmed(decoded.text);
        if (reply.empty()) reply = "(an empty answer)";
        return EndpointCheck::answered(std::move(reply), wire::secondsSince(start), decoded.model);
    } catch (const ModelError& error) {
        return EndpointCheck::refused(error.summary(), error.recovery());
    } catch (const std::exception& error) {
        return EndpointCheck::refused(error.what(), "Check the address and that the server is running.");
    }
}

}  // namespace orvel
