#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "OrvelIntelligence/Models/AsyncStream.h"
#include "OrvelIntelligence/Models/ModelProvider.h"
#include "Support/ContextSamples.h"
#include "Support/ScriptedModelProvider.h"

namespace orvel {
namespace {

using testing::ScriptedModelProvider;
using testing::ScriptedTurn;

ModelRequest sampleModelRequest() {
    return ModelRequest{.context = testing::sampleBundle({testing::sampleItem("a", "Hello")}),
                        .instruction = "Answer.",
                        .expectedOutput = OutputContract::prose(),
                        .budget = CallBudget{.maxOutputTokens = 500, .timeout = 60, .maxRetries = 1},
                        .temperature = 0.2};
}

// Waits up to ten seconds for `condition`.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(AsyncStream, DeliversInOrderThenTheEndingError) {
    AsyncStream<int> stream([](StreamWriter<int>& out) {
        for (int i = 0; i < 100; ++i) out.yield(i);
        throw std::runtime_error("broken");
    });
    for (int i = 0; i < 100; ++i) EXPECT_EQ(stream.next(), i);
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_EQ(stream.next(), std::nullopt);

    AsyncStream<int> normal([](StreamWriter<int>& out) { out.yield(7); });
    EXPECT_EQ(normal.drain(), std::vector<int>{7});
    EXPECT_EQ(AsyncStream<int>().next(), std::nullopt);
    auto ready = AsyncStream<int>::of({1, 2}, std::make_exception_ptr(std::logic_error("x")));
    EXPECT_EQ(ready.next(), 1);
    EXPECT_EQ(ready.next(), 2);
    EXPECT_THROW(ready.next(), std::logic_error);
}

TEST(AsyncStream, DroppingOrCancellingTheReaderStopsTheProducer) {
    std::atomic<bool> stopped{false};
    {
        AsyncStream<int> stream([&](StreamWriter<int>& out) {
            out.yield(1);
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait(lock, out.stopToken(), [] { return false; });
            stopped = true;
        });
        EXPECT_EQ(stream.next(), 1);
    }  // dropped while the producer waits
    EXPECT_TRUE(stopped);

    // A reader cancelled through its own token stops waiting and cancels the stream.
    std::atomic<bool> producerSawStop{false};
    AsyncStream<int> stream([&](StreamWriter<int>& out) {
        while (!out.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        producerSawStop = !out.yield(2);
    });
    std::stop_source reader;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader.request_stop();
    });
    EXPECT_EQ(stream.next(reader.get_token()), std::nullopt);
    canceller.join();
    EXPECT_TRUE(eventually([&] { return producerSawStop.load(); }));
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(ModelProvider, DefaultStreamFromCompletion) {
    auto provider = ScriptedModelProvider::make({}, {ScriptedTurn::answer("Whole answer"), ScriptedTurn::answer("")});
    provider->useDefaultStream(true);
    auto request = sampleModelRequest();

    auto chunks = provider->stream(request).drain();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], ModelStreamChunk::delta("Whole answer"));
    ASSERT_TRUE(chunks[1].isFinished());
    EXPECT_EQ(chunks[1].response().text, "Whole answer");
    EXPECT_EQ(chunks[1].response().contextBundle, request.context.id);

    chunks = provider->stream(request).drain();  // empty text: only the finished chunk
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0].isFinished());

    provider->setTurns({ScriptedTurn::failing(ModelError::failed("Scripted", "HTTP 500"))});
    auto failing = provider->stream(request);
    try {
        failing.next();
        FAIL() << "expected the completion's error";
    } catch (const ModelError& e) {
        EXPECT_EQ(e, ModelError::failed("Scripted", "HTTP 500"));
    }
}

TEST(ModelProvider, DroppingTheDefaultStreamCancelsThePendingCompletion) {
    auto provider = ScriptedModelProvider::make({}, {ScriptedTurn::hanging()});
    provider->useDefaultStream(true);
    {
        auto stream = provider->stream(sampleModelRequest());
        ASSERT_TRUE(eventually([&] { return provider->completeCalls() == 1; }));
    }
    EXPECT_EQ(provider->cancellations(), 1);
}

TEST(ModelProvider, EventDataReadsOnlyDataLines) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"(data: {"a": 1})", R"({"a": 1})"},
        {R"(data:{"a": 1})", R"({"a": 1})"},
        {"data: \t{\"a\":  \"b c\"} \t", R"({"a":  "b c"})"},
        {"data: \t ", std::nullopt},
        {"data:", std::nullopt},
        {"data: [DONE]", std::nullopt},
        {"data:[DONE]  ", std::nullopt},
        {R"(Data: {"a": 1})", std::nullopt},
        {"event: message_start", std::nullopt},
        {": keep-alive", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, payload] : cases) EXPECT_EQ(ModelProvider::eventData(line), payload) << line;
}

}  // namespace
}  // namespace orvel
