#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "OrvelIntelligence/Providers/AppleOnDeviceProvider.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"
#include "Support/ContextSamples.h"
#include "Support/InMemorySecretStore.h"
#include "Support/LoopbackHttpServer.h"

namespace orvel {
namespace {

using nlohmann::json;
using testing::LoopbackHttpServer;
using testing::ReplyGate;
using testing::ScriptedReply;

ModelRequest sampleModelRequest(AuthorityTier tier = AuthorityTier::observe, std::int64_t maxOutput = 500) {
    auto request = testing::sampleRequest("What is next?");
    request.authorityTier = tier;
    ModelRequest r;
    r.context = testing::sampleBundle({testing::sampleItem("i1", "Board meeting at 10")}, request);
    r.instruction = "What is next?";
    r.budget = CallBudget{maxOutput, 30, 1};
    r.temperature = 0.2;
    return r;
}

ModelError errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ModelError& e) {
        return e;
    }
    ADD_FAILURE() << "no ModelError";
    return ModelError::failed("", "");
}

std::vector<ModelStreamChunk> drain(ModelStream stream) { return stream.drain(); }

// ---- the cloud provider ------------------------------------------------------

struct AnthropicRig {
    LoopbackHttpServer server;
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<AnthropicProvider> provider = std::make_shared<AnthropicProvider>(
        ClaudeModel::sonnet5, secrets, std::make_shared<CurlHttpTransport>(), server.url("/v1/messages"));
    AnthropicRig() { secrets->store("sk-ant-test", SecretKey::anthropicAPIKey()); }
};

TEST(AnthropicProvider, SendsTheMessagesRequestAndPricesTheAnswer) {
    AnthropicRig rig;
    rig.server.enqueue(ScriptedReply::canned(
        200, {{"Content-Type", "application/json"}},
        R"({"content":[{"type":"text","text":"First."},{"type":"tool_use"},{"type":"text","text":"Second."}],
            "stop_reason":"max_tokens","usage":{"input_tokens":1000,"cache_read_input_tokens":200,"output_tokens":350}})"));
    const auto request = sampleModelRequest(AuthorityTier::confirmToAct, 4001);
    const auto response = rig.provider->complete(request, {});
    EXPECT_EQ(response.text, "First.\nSecond.");
    EXPECT_EQ(response.usage.inputTokens, 1000);  // cache tokens priced, not added
    EXPECT_EQ(response.usage.outputTokens, 350);
    EXPECT_EQ(response.usage.estimatedCostMinorUnits, 2);
    EXPECT_FALSE(response.usage.costIsUnknown);
    EXPECT_EQ(response.finishReason, FinishReason::truncated);
    EXPECT_EQ(response.providerID.rawValue, "anthropic.claude");
    EXPECT_EQ(response.contextBundle, request.context.id);

    const auto sent = rig.server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "sk-ant-test");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    nlohmann::ordered_json expected;
    expected["model"] = "claude-sonnet-5";
    expected["max_tokens"] = 8001;
    expected["system"] = nlohmann::ordered_json::array(
        {{{"type", "text"}, {"text", systemPrompt(request.context)}, {"cache_control", {{"type", "ephemeral"}}}}});
    expected["messages"] = nlohmann::ordered_json::array({{{"role", "user"}, {"content", userPrompt(request)}}});
    expected["output_config"] = {{"effort", "high"}};
    expected["stream"] = false;
    EXPECT_EQ(sent.body, expected.dump());
}

TEST(AnthropicProvider, BodyLimitsAndEffort) {
    AnthropicRig rig;
    struct Case {
        AuthorityTier tier;
        std::int64_t budget;
        std::int64_t maxTokens;
        const char* effort;
    };
    for (auto c : {Case{AuthorityTier::observe, 4000, 8000, "medium"}, Case{AuthorityTier::prepare, 10, 8000, "medium"},
                   Case{AuthorityTier::delegatedAutonomy, 4001, 8001, "high"},
                   Case{AuthorityTier::prohibited, 0, 8000, "high"}}) {
        const auto body = json::parse(rig.provider->requestBody(sampleModelRequest(c.tier, c.budget), true));
        EXPECT_EQ(body["max_tokens"], c.maxTokens);
        EXPECT_EQ(body["output_config"]["effort"], c.effort);
        EXPECT_EQ(body["stream"], true);
        EXPECT_FALSE(body.contains("temperature"));
    }
}

TEST(AnthropicProvider, AMissingOrEmptyKeyIsReportedBeforeAnyTraffic) {
    AnthropicRig rig;
    rig.secrets->store("", SecretKey::anthropicAPIKey());
    EXPECT_TRUE(rig.provider->availability({}).isAvailable());  // the store says a value is there
    const auto error = errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); });
    EXPECT_EQ(error.kind(), ModelError::Case::providerUnavailable);
    EXPECT_EQ(error.reason(), "No Anthropic API key is configured.");
    EXPECT_EQ(error.recoveryText(), "Add one in Settings & Permissions › Providers.");
    rig.secrets->remove(SecretKey::anthropicAPIKey());
    EXPECT_EQ(rig.provider->availability({}).reason(), "No Anthropic API key is configured.");
    EXPECT_TRUE(rig.server.requests().empty());
}

TEST(AnthropicProvider, StatusesBecomeModelErrors) {
    const std::string envelope = R"({"type":"error","error":{"type":"invalid_request_error","message":"bad input"}})";
    struct Case {
        int status;
        ScriptedReply::Headers headers;
        std::string body;
        ModelError::Case kind;
        std::string text;      // reason, or underlying for failed
        std::string recovery;  // for providerUnavailable
    };
    const Case cases[] = {
        {401, {}, envelope, ModelError::Case::providerUnavailable, "Anthropic rejected the API key.",
         "Check the key in Settings & Permissions › Providers."},
        {403, {}, "", ModelError::Case::providerUnavailable, "This API key is not permitted to use Claude Sonnet 5.",
         "Use a different model, or a key with access to it."},
        {404, {}, "", ModelError::Case::providerUnavailable, "claude-sonnet-5 was not found.",
         "The model may have been retired. Choose another in Settings."},
        {429, {{"Retry-After", "12"}}, "", ModelError::Case::providerUnavailable, "Rate limited by Anthropic.",
         "Try again in 12s."},
        {429, {}, "", ModelError::Case::providerUnavailable, "Rate limited by Anthropic.", "Try again shortly."},
        {429, {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}}, "", ModelError::Case::providerUnavailable,
         "Rate limited by Anthropic.", "Try again shortly."},
        {502, {}, "", ModelError::Case::providerUnavailable, "Anthropic returned a server error (502).",
         "Try again shortly. Orvel can answer on-device meanwhile."},
        {418, {}, envelope, ModelError::Case::failed, "HTTP 418: bad input", ""},
        {418, {}, "plain \xff words", ModelError::Case::failed, "HTTP 418: plain \xEF\xBF\xBD words", ""},
    };
    AnthropicRig rig;
    for (const auto& c : cases) {
        rig.server.enqueue(ScriptedReply::canned(c.status, c.headers, c.body));
        const auto error = errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); });
        EXPECT_EQ(error.kind(), c.kind) << c.status;
        if (c.kind == ModelError::Case::failed) {
            EXPECT_EQ(error.underlying(), c.text);
        } else {
            EXPECT_EQ(error.reason(), c.text);
            EXPECT_EQ(error.recoveryText(), c.recovery) << c.status;
        }
    }
    rig.server.enqueue(ScriptedReply::canned(413, {}, ""));
    const auto request = sampleModelRequest();
    const auto tooLarge = errorOf([&] { rig.provider->complete(request, {}); });
    EXPECT_EQ(tooLarge.kind(), ModelError::Case::contextTooLarge);
    EXPECT_EQ(tooLarge.estimated(), request.context.estimatedTokens());
    EXPECT_EQ(tooLarge.window(), 1'000'000);

    rig.server.enqueue(ScriptedReply::canned(200, {}, R"({"content":"nope"})"));
    EXPECT_EQ(errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); })
                  .underlying()
                  .rfind("Response did not match the expected shape: ", 0),
              0u);
}

TEST(AnthropicProvider, StreamsDeltasAsTheyArrive) {
    AnthropicRig rig;
    auto gate = std::make_shared<ReplyGate>();
    rig.server.enqueue(ScriptedReply::streamed(
        200, {{"Content-Type", "text/event-stream"}},
        {"event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":1200}}}\n\n",
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hel\"}}\n\n",
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"text\":\"x\"}}\n"
         "data: not json\n"
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"lo\"}}\n\n",
         "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":350}}\n\n"
         "data: {\"type\":\"message_stop\"}\n\n"},
        gate));
    auto stream = rig.provider->stream(sampleModelRequest());
    gate->release();
    gate->release();
    auto first = stream.next();  // arrives before the rest is even sent
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), "Hel");
    gate->release(2);
    std::vector<ModelStreamChunk> rest = stream.drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].text(), "lo");
    const auto& response = rest[1].response();
    EXPECT_EQ(response.text, "Hello");
    EXPECT_EQ(response.usage.inputTokens, 1200);
    EXPECT_EQ(response.usage.outputTokens, 350);
    EXPECT_EQ(response.usage.estimatedCostMinorUnits, 2);
    EXPECT_EQ(response.finishReason, FinishReason::complete);
    EXPECT_EQ(json::parse(rig.server.requests().at(0).body)["stream"], true);
}

TEST(AnthropicProvider, StreamFailures) {
    AnthropicRig rig;
    rig.server.enqueue(ScriptedReply::streamed(200, {}, {"data: {\"type\":\"error\",\"error\":{}}\n"}));
    EXPECT_EQ(errorOf([&] { drain(rig.provider->stream(sampleModelRequest())); }).underlying(),
              "The API reported an error.");
    rig.server.enqueue(ScriptedReply::streamed(200, {}, {"data: {\"type\":\"content_block_delta\"}\n"}, nullptr, true));
    EXPECT_EQ(errorOf([&] { drain(rig.provider->stream(sampleModelRequest())); })
                  .underlying()
                  .rfind("Network request failed: ", 0),
              0u);
    rig.server.enqueue(ScriptedReply::canned(529, {}, "overloaded"));
    EXPECT_EQ(errorOf([&] { drain(rig.provider->stream(sampleModelRequest())); }).reason(),
              "Anthropic returned a server error (529).");
}

TEST(AnthropicProvider, DroppingTheStreamClosesTheConnection) {
    AnthropicRig rig;
    rig.server.enqueue(ScriptedReply::hang());
    {
        auto stream = rig.provider->stream(sampleModelRequest());
        ASSERT_TRUE(rig.server.waitForRequests(1));
    }  // dropped while the server says nothing
    EXPECT_TRUE(rig.server.waitForClientsGone(1, std::chrono::seconds(5)));
}

// ---- owner endpoints ----------------------------------------------------------------

struct EndpointRig {
    LoopbackHttpServer server;
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    ModelEndpoint endpoint = ModelEndpoint::make(Uuid::random(), "llama3", server.url("/"));
    std::shared_ptr<OpenAICompatibleProvider> provider =
        std::make_shared<OpenAICompatibleProvider>(endpoint, secrets, std::make_shared<CurlHttpTransport>());
};

TEST(OpenAICompatibleProvider, CompletesWithoutAKeyAndReadsChoices) {
    EndpointRig rig;
    rig.server.enqueue(ScriptedReply::canned(
        200, {}, R"({"model":"llama3:8b","choices":[{"message":{"content":"One"},"finish_reason":"length"},
                   {"message":{"reasoning_content":"hidden"}},{"message":{"content":"Two"}}],
                   "usage":{"prompt_tokens":12}})"));
    const auto request = sampleModelRequest();
    const auto response = rig.provider->complete(request, {});
    EXPECT_EQ(response.text, "One\nTwo");
    EXPECT_EQ(response.usage.inputTokens, 12);
    EXPECT_FALSE(response.usage.outputTokens);
    EXPECT_EQ(response.finishReason, FinishReason::truncated);
    EXPECT_FALSE(response.usage.costIsUnknown);  // on this machine: free and known
    EXPECT_EQ(rig.provider->maxSensitivityAccepted(), Sensitivity::restricted);

    const auto sent = rig.server.requests().at(0);
    EXPECT_EQ(sent.target, "/v1/chat/completions");
    EXPECT_FALSE(sent.header("authorization"));
    nlohmann::ordered_json expected;
    expected["model"] = "llama3";
    expected["messages"] = nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", systemPrompt(request.context)}}, {{"role", "user"}, {"content", userPrompt(request)}}});
    expected["max_tokens"] = 500;
    expected["temperature"] = 0.2;
    expected["stream"] = false;
    EXPECT_EQ(sent.body, expected.dump());

    rig.secrets->store("sk-local", rig.endpoint.secretKey());
    rig.server.enqueue(ScriptedReply::canned(200, {}, R"({"choices":[]})"));
    const auto empty = rig.provider->complete(request, {});
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.finishReason, FinishReason::complete);
    EXPECT_EQ(rig.server.requests().at(1).header("authorization"), "Bearer sk-local");
}

TEST(OpenAICompatibleProvider, StatusesBecomeModelErrors) {
    EndpointRig rig;
    const std::string host = rig.endpoint.host();
    struct Case {
        int status;
        std::string body;
        ModelError::Case kind;
        std::string text;
    };
    const Case cases[] = {
        {401, "", ModelError::Case::providerUnavailable, host + " rejected the credential."},
        {404, R"({"error":{"message":"model not found"}})", ModelError::Case::providerUnavailable,
         host + " does not have llama3. model not found"},
        {404, "", ModelError::Case::providerUnavailable, host + " does not have llama3. "},
        {429, "", ModelError::Case::providerUnavailable, "Rate limited by " + host + "."},
        {502, "", ModelError::Case::providerUnavailable, host + " returned a server error (502)."},
        {418, "  teapot \n", ModelError::Case::failed, "HTTP 418: teapot"},
        {204, "", ModelError::Case::failed, "HTTP 204: "},
        {200, R"({"model":"x"})", ModelError::Case::failed,
         "The reply did not look like an OpenAI-compatible completion. Check that " + rig.endpoint.completionsURL() +
             " is the chat endpoint."},
    };
    for (const auto& c : cases) {
        rig.server.enqueue(ScriptedReply::canned(c.status, {}, c.body));
        const auto error = errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); });
        EXPECT_EQ(error.kind(), c.kind) << c.status;
        EXPECT_EQ(c.kind == ModelError::Case::failed ? error.underlying() : error.reason(), c.text) << c.status;
    }
}

TEST(OpenAICompatibleProvider, StreamsFramesUntilTheBodyEnds) {
    EndpointRig rig;
    auto gate = std::make_shared<ReplyGate>();
    rig.server.enqueue(ScriptedReply::streamed(
        200, {},
        {"data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n",
         "data: {\"usage\":{\"prompt_tokens\":9,\"completion_tokens\":1}}\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\" there\"},\"finish_reason\":\"length\"}]}\n"
         "data: {\"usage\":{\"completion_tokens\":3}}\n"
         "data: [DONE]\n",
         "data: {\"choices\":[{\"delta\":{\"content\":\"!\"}}]}\n"},
        gate));
    auto stream = rig.provider->stream(sampleModelRequest());
    gate->release();
    auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), "Hi");
    gate->release(2);
    auto rest = stream.drain();
    ASSERT_EQ(rest.size(), 3u);  // the end marker does not end the reading
    const auto& response = rest.back().response();
    EXPECT_EQ(response.text, "Hi there!");
    EXPECT_EQ(response.usage.inputTokens, 9);
    EXPECT_EQ(response.usage.outputTokens, 3);
    EXPECT_EQ(response.finishReason, FinishReason::truncated);

    rig.server.enqueue(ScriptedReply::canned(200, {}, R"({"choices":[{"message":{"content":"whole"}}]})"));
    auto plain = drain(rig.provider->stream(sampleModelRequest()));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].response().text, "");
}

// The deltas of a stream and its finished text; the error it ended with, if any.
struct StreamOutcome {
    std::string deltas;
    std::string finished;
    std::optional<ModelError> error;
};

StreamOutcome follow(ModelStream stream) {
    StreamOutcome out;
    try {
        while (auto chunk = stream.next()) {
            if (chunk->isFinished())
                out.finished = chunk->response().text;
            else
                out.deltas += chunk->text();
        }
    } catch (const ModelError& e) {
        out.error = e;
    }
    return out;
}

TEST(ProviderStreams, SurrogatePairsSplitBetweenFramesArriveWhole) {
    // As a real server sent them: a pair split between two frames, a
    // character that looks like the reader's own mark, a lone low half,
    // a high half whose next frame does not complete it, and one left
    // waiting when the body ends.
    const std::vector<std::string> pieces = {R"(Party \ud83c)", R"(\udf89 time )", "\\ufdd0\xEF\xB7\x90 ",
                                             R"(a\udf89b)",     R"(\ud83c)",       R"(end \ud83c)"};
    const std::string expected =
        "Party \xF0\x9F\x8E\x89 time \xEF\xB7\x90\xEF\xB7\x90 a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD"
        "end \xEF\xBF\xBD";
    auto frames = [&](const std::string& before, const std::string& after) {
        std::vector<std::string> out;
        for (const auto& piece : pieces) out.push_back("data: " + before + piece + after + "\n\n");
        return out;
    };
    {
        EndpointRig rig;
        rig.server.enqueue(
            ScriptedReply::streamed(200, {}, frames(R"({"choices":[{"delta":{"content":")", R"("}}]})")));
        const auto outcome = follow(rig.provider->stream(sampleModelRequest()));
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.deltas, expected);
        EXPECT_EQ(outcome.finished, expected);
    }
    {
        AnthropicRig rig;
        rig.server.enqueue(ScriptedReply::streamed(
            200, {}, frames(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":")", R"("}})")));
        const auto outcome = follow(rig.provider->stream(sampleModelRequest()));
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.deltas, expected);
        EXPECT_EQ(outcome.finished, expected);
    }
}

TEST(OpenAICompatibleProvider, AKeyEchoedInAnErrorGoesNoFurther) {
    EndpointRig rig;
    rig.secrets->store("sk-local-secret", rig.endpoint.secretKey());
    const std::string echo = "no model; you sent authorization: Bearer sk-local-secret";
    rig.server.enqueue(ScriptedReply::canned(404, {}, json({{"error", {{"message", echo}}}}).dump()));
    rig.server.enqueue(ScriptedReply::canned(418, {}, "Authorization: Bearer sk-local-secret\r\nHost: x"));
    rig.server.enqueue(ScriptedReply::streamed(
        200, {}, {"data: " + json({{"error", {{"message", "key sk-local-secret is out of quota"}}}}).dump() + "\n\n"}));
    const auto missing = errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); });
    EXPECT_EQ(missing.reason(), rig.endpoint.host() + " does not have llama3. no model; you sent authorization: [redacted]");
    const auto other = errorOf([&] { rig.provider->complete(sampleModelRequest(), {}); });
    EXPECT_EQ(other.underlying(), "HTTP 418: Authorization: [redacted]\r\nHost: x");
    const auto streamed = follow(rig.provider->stream(sampleModelRequest()));
    ASSERT_TRUE(streamed.error);
    EXPECT_EQ(streamed.error->reason(), rig.endpoint.host() + " returned a server error (500).");
    EXPECT_EQ(streamed.error->summary().find("sk-local"), std::string::npos);
}

TEST(OpenAICompatibleProvider, AnErrorSentInsideTheStreamFailsTheAnswer) {
    EndpointRig rig;
    const std::string host = rig.endpoint.host();
    struct Case {
        std::string error;
        ModelError::Case kind;
        std::string text;
    };
    const Case cases[] = {
        {R"({"message":"Rate limit reached","type":"rate_limit_exceeded"})", ModelError::Case::providerUnavailable,
         "Rate limited by " + host + "."},
        {R"({"message":"no such model","type":"invalid_request_error","code":"model_not_found"})",
         ModelError::Case::providerUnavailable, host + " does not have llama3. no such model"},
        {R"({"message":"bad value","type":"invalid_request_error","code":400})", ModelError::Case::failed,
         "HTTP 400: bad value"},
        {R"({"message":"boom","type":"server_error"})", ModelError::Case::providerUnavailable,
         host + " returned a server error (500)."},
    };
    for (const auto& c : cases) {
        rig.server.enqueue(ScriptedReply::streamed(
            200, {},
            {"data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n", "data: {\"error\": " + c.error + "}\n\n",
             "data: {\"choices\":[{\"delta\":{\"content\":\" never\"}}]}\n\n"}));
        const auto outcome = follow(rig.provider->stream(sampleModelRequest()));
        EXPECT_EQ(outcome.deltas, "Hi") << c.error;
        EXPECT_EQ(outcome.finished, "") << c.error;
        ASSERT_TRUE(outcome.error) << c.error;
        EXPECT_EQ(outcome.error->kind(), c.kind) << c.error;
        EXPECT_EQ(c.kind == ModelError::Case::failed ? outcome.error->underlying() : outcome.error->reason(), c.text);
    }
}

TEST(ProviderStreams, AFrameCostsNoMoreAfterALongAnswer) {
    // Reading a small frame must not copy the answer so far: a long answer
    // streamed in small frames would otherwise take time in the square of
    // its length.
    using Clock = std::chrono::steady_clock;
    const std::string longAnswer(32 * 1024 * 1024, 'x');
    auto timeOf = [](auto& state, const std::string& line, auto read) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i) read(state, line);
        return Clock::now() - start;
    };
    // Room for what the frames add, so no growth of the text is timed.
    ChatCompletionStreamState chat;
    chat.text.reserve(longAnswer.size() + 1024);
    chat.text = longAnswer;
    const auto chatTime = timeOf(chat, R"(data: {"choices":[{"delta":{"content":"y"}}]})",
                                 [](ChatCompletionStreamState& s, const std::string& l) { s.read(l); });
    AnthropicStreamState anthropic;
    anthropic.text.reserve(longAnswer.size() + 1024);
    anthropic.text = longAnswer;
    const auto anthropicTime =
        timeOf(anthropic, R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"y"}})",
               [](AnthropicStreamState& s, const std::string& l) { s.read(l, "Anthropic"); });
    EXPECT_EQ(chat.text.size(), longAnswer.size() + 100);
    EXPECT_EQ(anthropic.text.size(), longAnswer.size() + 100);
    // A hundred copies of 32 MiB take seconds; a hundred small frames, a
    // few milliseconds.
    EXPECT_LT(chatTime, std::chrono::milliseconds(300));
    EXPECT_LT(anthropicTime, std::chrono::milliseconds(300));
}

TEST(OpenAICompatibleProvider, CheckAnswersOrRefuses) {
    EndpointRig rig;
    rig.server.enqueue(ScriptedReply::canned(200, {}, R"({"model":"llama3:8b","choices":[{"message":{"content":" \n"}}]})"));
    const auto answered = rig.provider->check();
    EXPECT_EQ(answered.kind, EndpointCheck::Case::answered);
    EXPECT_EQ(answered.reply, "(an empty answer)");
    EXPECT_EQ(answered.model, "llama3:8b");
    const auto body = json::parse(rig.server.requests().at(0).body);
    EXPECT_EQ(body["max_tokens"], 16);
    EXPECT_EQ(body["messages"][1]["content"], "Reply with the single word: ready");

    // Nothing listens on a port the server has given up.
    std::string deadURL;
    {
        LoopbackHttpServer gone;
        deadURL = gone.url("/");
    }
    OpenAICompatibleProvider dead(ModelEndpoint::make(Uuid::random(), "m", deadURL), rig.secrets,
                                  std::make_shared<CurlHttpTransport>());
    const auto refused = dead.check();
    EXPECT_EQ(refused.kind, EndpointCheck::Case::refused);
    EXPECT_EQ(refused.recovery, ModelError::failed("x", "y").recovery());
}

TEST(OpenAICompatibleProvider, RemoteEndpointsAreUnpricedAndConfidential) {
    auto remote = ModelEndpoint::make(Uuid::random(), "big", "https://models.example.com");
    OpenAICompatibleProvider provider(remote, std::make_shared<testing::InMemorySecretStore>(),
                                      std::make_shared<CurlHttpTransport>());
    EXPECT_EQ(provider.maxSensitivityAccepted(), Sensitivity::confidential);
    EXPECT_EQ(provider.dataResidency(), DataResidency::cloud("models.example.com"));
    EXPECT_TRUE(provider.availability({}).isAvailable());
}

// ---- the on-device model --------------------------------------------------------------

struct ScriptedModel final : OnDeviceLanguageModel {
    std::optional<Unavailable> unavailable;
    std::optional<Unavailable> unavailableAfterFailure;
    std::vector<std::string> snapshots;
    std::exception_ptr failure;
    mutable bool failed = false;

    std::optional<Unavailable> unavailableReason() const override { return failed ? unavailableAfterFailure : unavailable; }
    std::string respond(const std::string&, const std::string&, const Options&, std::stop_token) const override {
        if (failure) {
            failed = true;
            std::rethrow_exception(failure);
        }
        return snapshots.empty() ? "" : snapshots.back();
    }
    void streamResponse(const std::string&, const std::string&, const Options&, const Snapshot& snapshot,
                        std::stop_token) const override {
        for (const auto& s : snapshots)
            if (!snapshot(s)) return;
        if (failure) {
            failed = true;
            std::rethrow_exception(failure);
        }
    }
};

TEST(AppleOnDeviceProvider, SnapshotsBecomeDeltasUntilTheyDiverge) {
    struct Case {
        std::vector<std::string> snapshots;
        std::vector<std::string> deltas;
        std::string finished;
    };
    const Case cases[] = {
        {{"Hel", "Hello", "Hello"}, {"Hel", "lo"}, "Hello"},
        {{"Hello", "Help", "Help me"}, {"Hello"}, "Help me"},
        {{}, {}, ""},
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<ScriptedModel>();
        model->snapshots = c.snapshots;
        auto provider = std::make_shared<AppleOnDeviceProvider>(model);
        auto chunks = drain(provider->stream(sampleModelRequest()));
        std::vector<std::string> deltas;
        for (auto& chunk : chunks)
            if (chunk.isDelta()) deltas.push_back(chunk.text());
        EXPECT_EQ(deltas, c.deltas);
        ASSERT_TRUE(chunks.back().isFinished());
        EXPECT_EQ(chunks.back().response().text, c.finished);
        EXPECT_EQ(chunks.back().response().usage.estimatedCostMinorUnits, 0);
        EXPECT_FALSE(chunks.back().response().usage.costIsUnknown);
    }
    EXPECT_EQ(AppleOnDeviceProvider::outputTokens(""), 1);
    EXPECT_EQ(AppleOnDeviceProvider::outputTokens("abcd"), 1);
    EXPECT_EQ(AppleOnDeviceProvider::outputTokens("abcde"), 2);
}

TEST(AppleOnDeviceProvider, ErrorsAndAvailability) {
    AppleOnDeviceProvider none;  // this build has no built-in model
    EXPECT_EQ(none.availability({}).reason(), "This computer has no built-in on-device model.");
    EXPECT_EQ(none.displayName(), "On-device model");

    auto model = std::make_shared<ScriptedModel>();
    AppleOnDeviceProvider provider(model);
    const auto request = sampleModelRequest();
    model->failure = std::make_exception_ptr(
        OnDeviceGenerationError(OnDeviceGenerationError::Kind::exceededContextWindowSize, "too long"));
    const auto tooLarge = errorOf([&] { provider.complete(request, {}); });
    EXPECT_EQ(tooLarge.kind(), ModelError::Case::contextTooLarge);
    EXPECT_EQ(tooLarge.estimated(), request.context.estimatedTokens());
    EXPECT_EQ(tooLarge.window(), 4096);

    model->failure = std::make_exception_ptr(OnDeviceGenerationError(OnDeviceGenerationError::Kind::refusal, "declined"));
    EXPECT_EQ(errorOf([&] { provider.complete(request, {}); }).underlying(), "declined");

    model->unavailableAfterFailure = OnDeviceLanguageModel::Unavailable::notEnabled;
    const auto off = errorOf([&] { provider.complete(request, {}); });
    EXPECT_EQ(off.reason(), "The on-device model is turned off.");
    EXPECT_EQ(off.recoveryText(), "Turn it on in your system's settings.");
}

}  // namespace
}  // namespace orvel
