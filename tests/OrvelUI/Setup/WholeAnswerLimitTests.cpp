// Every outside request whose answer is read whole, against a server that
// sends its head and then one byte at a time: never silent for long, never
// done. Each request ends at its total time, as the failure its caller
// already reports for a connection that failed; a streamed model answer is
// bounded by silence alone and runs past that time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"
#include "OrvelUI/Setup/SlackSettingsModel.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ManualExecutor.h"
#include "tests/OrvelUI/Setup/SetupTestSupport.h"

namespace orvel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds totalTime = 400ms;

// The real transport, with every request's total time cut to `totalTime`
// (streams included, which must not heed it).
class ShortTotalTime final : public HttpTransport {
public:
    HttpResponse send(const HttpRequest& request, std::stop_token stop) override {
        return inner_.send(shortened(request), stop);
    }
    std::unique_ptr<HttpStream> openStream(const HttpRequest& request, std::stop_token stop) override {
        return inner_.openStream(shortened(request), stop);
    }

private:
    static HttpRequest shortened(HttpRequest request) {
        request.totalTimeout = std::min(request.totalTimeout, totalTime);
        return request;
    }
    CurlHttpTransport inner_;
};

class SilentOutput final : public AudioOutputDevice {
public:
    bool play(const AudioBuffer&) override { return true; }
    void abort() override {}
    void reset() override {}
};

ModelRequest question() {
    ModelRequest r;
    r.context = sampleBundle({sampleItem("i1", "Board meeting at 10")}, sampleRequest("What is next?"));
    r.instruction = "What is next?";
    r.budget = CallBudget{500, 30, 0};
    return r;
}

// What the owner is told, and the journal's result where the pane keeps one.
struct Report {
    std::string told;
    std::string journaled;
};

// A well-formed answer the caller would take, trickled one byte every 100 ms
// (padded past four seconds), so only a limit on the whole time can end it.
ScriptedReply trickledAnswer(std::string body, std::size_t step = 1) {
    if (step == 1) body.resize(std::max<std::size_t>(body.size(), 45), ' ');
    return ScriptedReply::trickled(200, {{"Content-Type", "application/json"}}, std::move(body), 100ms, step);
}

struct Case {
    const char* name;
    std::vector<ScriptedReply> replies;
    std::function<Report(LoopbackHttpServer&, std::shared_ptr<HttpTransport>)> ask;
    std::string told;
    std::string journaled;
    bool outlivesTheTotalTime = false;
};

std::vector<Case> cases() {
    const auto slackIdentity =
        ScriptedReply::canned(200, {}, R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme","team_id":"T1"})");
    auto slackSource = [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http,
                          std::shared_ptr<InMemorySettingsStore> settings) {
        auto secrets = std::make_shared<InMemorySecretStore>();
        secrets->store("xoxp-good-token", SecretKey::slackUserToken());
        return std::make_shared<SlackSource>(secrets, SlackWatchStore{settings}, std::move(http), server.url("/api"),
                                             settings, std::make_shared<FixedClock>());
    };
    std::vector<Case> all;
    all.push_back({"the Slack token check, as the pane tells and journals it",
                   {trickledAnswer(R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme","team_id":"T1"})")},
                   [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       auto settings = std::make_shared<InMemorySettingsStore>();
                       auto secrets = std::make_shared<InMemorySecretStore>();
                       auto executor = std::make_shared<ManualExecutor>();
                       auto clock = std::make_shared<FixedClock>();
                       SettingsJournalSpy journal;
                       SlackWatchStore watches{settings};
                       auto source = std::make_shared<SlackSource>(secrets, watches, std::move(http),
                                                                   server.url("/api"), settings, clock);
                       SlackSettingsModel model{source,   secrets, watches, journal.recorder(), journal.onChange(),
                                                executor, clock};
                       model.setTokenEntry("xoxp-good-token");
                       model.connect();
                       executor->runAll();
                       const auto* audit = journal.events.empty() ? nullptr : &journal.last().audit;
                       return Report{model.state().outcome.text,
                                     audit && *audit ? (*audit)->result.value_or("") : ""};
                   },
                   "Orvel could not reach Slack: 127.0.0.1 did not finish its answer within 0.4 seconds.",
                   "not checked"});
    all.push_back({"a read of a watched Slack conversation",
                   {slackIdentity, ScriptedReply::canned(200, {}, R"({"ok":true,"members":[]})"),
                    trickledAnswer(R"({"ok":true,"messages":[]})")},
                   [slackSource](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       auto settings = std::make_shared<InMemorySettingsStore>();
                       auto source = slackSource(server, std::move(http), settings);
                       source->connect();
                       auto general = SlackConversationWatch::unwatched("C1", "#general", false);
                       general.isWatched = true;
                       SlackWatchStore{settings}.set(general);
                       try {
                           source->waitingOnYou(Instant::fromSeconds(0), Instant::fromSeconds(60));
                       } catch (const SlackError& e) {
                           return Report{e.summary(), ""};
                       }
                       return Report{"read", ""};
                   },
                   "Orvel could not reach Slack: 127.0.0.1 did not finish its answer within 0.4 seconds.", ""});
    all.push_back({"the check of a model endpoint",
                   {trickledAnswer(R"({"choices":[{"message":{"content":"ready"}}]})")},
                   [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       OpenAICompatibleProvider endpoint(ModelEndpoint::make(Uuid::random(), "llama3", server.url("/")),
                                                         std::make_shared<InMemorySecretStore>(), std::move(http));
                       const auto check = endpoint.check();
                       auto told = check.kind == EndpointCheck::Case::answered ? check.reply : check.reason;
                       if (told.starts_with(endpoint.displayName()))
                           told.replace(0, endpoint.displayName().size(), "The endpoint");
                       return Report{told, ""};
                   },
                   "The endpoint could not complete the request.", ""});
    all.push_back({"a model endpoint's whole answer",
                   {trickledAnswer(R"({"choices":[{"message":{"content":"Ten."}}]})")},
                   [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       OpenAICompatibleProvider endpoint(ModelEndpoint::make(Uuid::random(), "llama3", server.url("/")),
                                                         std::make_shared<InMemorySecretStore>(), std::move(http));
                       try {
                           return Report{endpoint.complete(question(), {}).text, ""};
                       } catch (const ModelError& e) {
                           return Report{e.underlying(), ""};
                       }
                   },
                   "Network request failed: 127.0.0.1 did not finish its answer within 0.4 seconds.", ""});
    all.push_back(
        {"the cloud model's whole answer",
         {trickledAnswer(R"({"content":[{"type":"text","text":"Ten."}],"usage":{"input_tokens":1,"output_tokens":1}})")},
         [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
             auto secrets = std::make_shared<InMemorySecretStore>();
             secrets->store("sk-ant-test", SecretKey::anthropicAPIKey());
             AnthropicProvider cloud(ClaudeModel::sonnet5, secrets, std::move(http), server.url("/v1/messages"));
             try {
                 return Report{cloud.complete(question(), {}).text, ""};
             } catch (const ModelError& e) {
                 return Report{e.underlying(), ""};
             }
         },
         "Network request failed: 127.0.0.1 did not finish its answer within 0.4 seconds.", ""});
    all.push_back({"the cloud voice's audio",
                   {trickledAnswer("not audio")},
                   [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       auto secrets = std::make_shared<InMemorySecretStore>();
                       secrets->store("xi-test", SecretKey::elevenLabsAPIKey());
                       ElevenLabsSynthesizer voice(secrets, "voice", "model", std::move(http), server.url("/v1"),
                                                   std::make_shared<SilentOutput>());
                       try {
                           voice.speak("Ten.");
                       } catch (const SpeechSynthesisError& e) {
                           return Report{e.reason(), ""};
                       }
                       return Report{"spoken", ""};
                   },
                   "127.0.0.1 did not finish its answer within 0.4 seconds.", ""});
    // Six events 100 ms apart: longer than the total time, never silent
    // for long.
    std::string events;
    for (const char* word : {"One", " two", " three", " four", " five", " six"})
        events += "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"" +
                  std::string(word) + "\"}}\n\n";
    const std::size_t step = (events.size() + 5) / 6;
    all.push_back({"the cloud model's streamed answer",
                   {trickledAnswer(events, step)},
                   [](LoopbackHttpServer& server, std::shared_ptr<HttpTransport> http) {
                       auto secrets = std::make_shared<InMemorySecretStore>();
                       secrets->store("sk-ant-test", SecretKey::anthropicAPIKey());
                       auto cloud = std::make_shared<AnthropicProvider>(ClaudeModel::sonnet5, secrets, std::move(http),
                                                                        server.url("/v1/messages"));
                       try {
                           const auto chunks = cloud->stream(question()).drain();
                           return Report{chunks.empty() || !chunks.back().isFinished()
                                             ? "unfinished"
                                             : chunks.back().response().text,
                                         ""};
                       } catch (const ModelError& e) {
                           return Report{e.underlying(), ""};
                       }
                   },
                   "One two three four five six", "", true});
    return all;
}

TEST(WholeAnswerLimit, EveryWholeAnswerEndsAtItsTotalTimeAndAStreamedAnswerDoesNot) {
    auto all = cases();
    struct Outcome {
        Report report;
        Clock::duration took;
    };
    // The cases run side by side, each against a server of its own, so the
    // whole table takes about one total time.
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    std::vector<std::future<Outcome>> running;
    for (auto& c : all) {
        auto& server = *servers.emplace_back(std::make_unique<LoopbackHttpServer>());
        for (auto& reply : c.replies) server.enqueue(std::move(reply));
        running.push_back(std::async(std::launch::async, [&c, &server] {
            const auto started = Clock::now();
            auto report = c.ask(server, std::make_shared<ShortTotalTime>());
            return Outcome{std::move(report), Clock::now() - started};
        }));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = all[i];
        const auto outcome = running[i].get();
        EXPECT_EQ(outcome.report.told, c.told) << c.name;
        EXPECT_EQ(outcome.report.journaled, c.journaled) << c.name;
        EXPECT_GT(outcome.took, totalTime) << c.name;
        // A trickled answer takes over four seconds to finish.
        if (!c.outlivesTheTotalTime) {
            EXPECT_LT(outcome.took, 3s) << c.name;
        }
    }
}

}  // namespace
}  // namespace orvel::testing
