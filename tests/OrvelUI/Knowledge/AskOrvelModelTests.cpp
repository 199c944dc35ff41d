/*
 * Follows one question through the ask page's model, from assembling through thinking and
 * streaming to an answer, a failure or a reset. Most tests script the stream and step a manual
 * executor, so each event can be seen landing on its own. The last test runs the same model over
 * real threads, where a long stream must lose nothing and a hanging one must end on reset.
 * Throughout, an event from an ask that has been reset or replaced must not change the state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelUI/Knowledge/AskOrvelModel.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

using E = AnswerStreamEvent;

// Shared by the scripted routed events, so the tests can compare the state's destination with it
// directly.
const ModelDestination local{ModelProviderID("local"), "Local model", DataResidency::localNetwork("10.0.0.2")};

// Its context holds item "a", unlike the "r" item of a routed event in the first test, so that
// test can tell whose context the state ends with.
OrvelAnswer answerOf(std::string text) {
    return OrvelAnswer{"Why?", std::move(text), sampleBundle({sampleItem("a", "from the answer")}), "Local model",
                       DataResidency::localNetwork("10.0.0.2"), Usage{.latency = 0.25}};
}

// What one stream plays back: the events in order, then the error. A null error means that the
// stream ends normally.
struct Script {
    std::vector<E> events;
    std::exception_ptr error;
};

struct AskFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::vector<AskRequest> requests;
    Script script;
    // Reads script when the model opens a stream, so a test can change it between asks. The
    // request is stored first, which lets tests count how many asks really went out.
    AskOrvelModel model{[this](const AskRequest& r) {
                            requests.push_back(r);
                            return AsyncStream<E>::of(script.events, script.error);
                        },
                        executor, clock};
    std::vector<AskState> seen;
    // Declared last and so destroyed first: its callback writes to seen and must be gone before
    // seen is.
    Subscription watching = model.subscribe([this](const AskState& s) { seen.push_back(s); });

    void ask(std::string question) {
        model.setQuestion(std::move(question));
        // Setting the question may notify too, so the list is cleared after it and holds only what
        // the ask itself caused.
        seen.clear();
        model.ask();
    }
};

TEST_F(AskFixture, EachPieceReachesThePageOnItsOwnEventAndTheAnswerEndsIt) {
    const auto finished = answerOf("One two three");
    script.events = {E::routed(sampleBundle({sampleItem("r", "routed")}), local), E::delta("One "), E::delta("two "),
                     E::delta("three"), E::answered(finished)};
    ask("  What changed?  ");
    EXPECT_EQ(model.state().phase, AskPhase::assembling);
    ASSERT_TRUE(executor->runNext());  // the reader: each event posted on its own
    // One post for each of the five scripted events: routed, three deltas and answered. Handling
    // them together would hide the steps between.
    EXPECT_EQ(executor->pending(), 5u);
    ASSERT_TRUE(executor->runNext());
    EXPECT_EQ(model.state().phase, AskPhase::thinking);
    EXPECT_EQ(model.state().destination, local);
    executor->runAll();

    std::vector<std::string> streamed;
    // Each streaming state carries the whole text so far, not just the new piece, so the list
    // grows from "One " to "One two three".
    for (const auto& s : seen)
        if (s.phase == AskPhase::streaming) streamed.push_back(s.text);
    EXPECT_EQ(streamed, (std::vector<std::string>{"One ", "One two ", "One two three"}));
    EXPECT_EQ(model.state().phase, AskPhase::answered);
    EXPECT_EQ(model.state().context, finished.context);  // the answer's own context
    EXPECT_EQ(model.state().destination, local);
    ASSERT_EQ(requests.size(), 1u);
    // The request gets the trimmed question, while the state keeps what was typed, spaces
    // included.
    EXPECT_EQ(requests[0].question, "What changed?");
    EXPECT_EQ(model.state().question, "  What changed?  ");
    EXPECT_EQ(requests[0].now, clock->now());
}

TEST_F(AskFixture, BlankOrBusyAsksAreIgnoredAndANewAskClearsTheLastAnswer) {
    // Whitespace alone, tabs and newlines included, counts as blank. Such an ask changes no phase
    // and queues no work.
    for (const char* blank : {"", "   ", "\n\t \n"}) {
        ask(blank);
        EXPECT_EQ(model.state().phase, AskPhase::idle) << blank;
        EXPECT_EQ(executor->pending(), 0u);
    }
    script.events = {E::routed(sampleBundle({}), local), E::delta("a"), E::answered(answerOf("a"))};
    ask("First");
    // Ignored because the first ask is still in progress; the single request counted below shows
    // that no second stream was opened.
    model.ask();  // while assembling
    model.setIncludeNarrative(true);  // applies from the next ask only
    executor->runAll();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].allowNarrative);
    ASSERT_EQ(model.state().phase, AskPhase::answered);

    ask("Second");
    // Checked before the executor runs: the old context and destination are cleared by ask itself,
    // not by the first event of the new stream.
    EXPECT_EQ(model.state().phase, AskPhase::assembling);
    EXPECT_FALSE(model.state().context);
    EXPECT_FALSE(model.state().destination);
    executor->runAll();
    EXPECT_TRUE(requests.back().allowNarrative);
}

// One way for a stream to end badly: the events that arrive before the error, and what the state
// must then hold. The text field is the part of the answer that must still be readable.
struct FailureCase {
    const char* name;
    std::vector<E> before;
    std::exception_ptr error;
    AskPhase phase;
    FailureSeverity severity;
    std::string summary;
    std::optional<std::string> detail;
    std::string recovery;
    std::string text;
};

TEST_F(AskFixture, FailuresBecomeStatesWithTheirRecoveryAndTheKeptQuestion) {
    // Only the cut-short case has text to keep: "Half " and "an answer" join to "Half an answer",
    // and it ends as interrupted and degraded where the others are failed and blocked. An error
    // that is not a ModelError gets a general summary, with its own message moved to detail.
    const std::vector<FailureCase> cases{
        {"no provider", {}, std::make_exception_ptr(ModelError::noProviderAvailable("None is set up.")),
         AskPhase::failed, FailureSeverity::blocked, "No model is available. None is set up.", std::nullopt,
         "Configure a model provider in Settings & Permissions.", ""},
        {"cut short", {E::routed(sampleBundle({}), local), E::delta("Half "), E::delta("an answer")},
         std::make_exception_ptr(ModelError::streamInterrupted("Local model", 14, "reset")), AskPhase::interrupted,
         FailureSeverity::degraded, ModelError::streamInterrupted("Local model", 14, "reset").summary(), std::nullopt,
         "Ask again for the whole answer. Read what arrived as notes, not as a conclusion.", "Half an answer"},
        {"provider's own recovery", {},
         std::make_exception_ptr(ModelError::providerUnavailable("Local model", "It is asleep.", "Wake it up.")),
         AskPhase::failed, FailureSeverity::blocked, "Local model is unavailable. It is asleep.", std::nullopt,
         "Wake it up.", ""},
        {"not a model error", {}, std::make_exception_ptr(std::runtime_error("disk on fire")), AskPhase::failed,
         FailureSeverity::blocked, "Orvel could not answer.", "disk on fire",
         "Try again, or check the audit trail for detail.", ""},
    };
    for (const auto& c : cases) {
        // The same model is used for all cases, so each ask also has to clear the failure left by
        // the one before.
        script = {c.before, c.error};
        ask("  Where is it? ");
        executor->runAll();
        const auto& s = model.state();
        EXPECT_EQ(s.phase, c.phase) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
        ASSERT_TRUE(s.failure) << c.name;
        EXPECT_EQ(s.failure->kind, FailureKind::model) << c.name;
        EXPECT_EQ(s.failure->severity, c.severity) << c.name;
        EXPECT_EQ(s.failure->summary, c.summary) << c.name;
        EXPECT_EQ(s.failure->detail, c.detail) << c.name;
        EXPECT_EQ(s.failure->recoveryAction, c.recovery) << c.name;
        // The trimmed question is kept with the failure, so it can be asked again.
        EXPECT_EQ(s.failure->preservedInput, "Where is it?") << c.name;
        EXPECT_EQ(s.failure->attemptCount, 1) << c.name;
        EXPECT_FALSE(s.failure->willRetry) << c.name;
        // The destination is known only once a routed event has arrived, and in this table each
        // non-empty list starts with one.
        EXPECT_EQ(s.destination.has_value(), !c.before.empty()) << c.name;
    }
}

TEST_F(AskFixture, AResetPageNeverFillsWithTheAnswerItReplaced) {
    script.events = {E::routed(sampleBundle({}), local), E::delta("stale"), E::answered(answerOf("stale"))};
    ask("Old question");
    // Runs only the reader. The stale events are now queued, past the point where stopping the
    // stream could hold them back, so the model itself has to refuse them.
    ASSERT_TRUE(executor->runNext());  // the old answer's events are on their way
    model.setIncludeNarrative(true);
    model.reset();
    executor->runAll();
    EXPECT_EQ(model.state().phase, AskPhase::idle);
    EXPECT_EQ(model.state().question, "");
    EXPECT_FALSE(model.state().context);
    EXPECT_FALSE(model.state().destination);
    // The narrative setting outlives a reset, while the question, context and destination do not.
    EXPECT_TRUE(model.state().includeNarrative);

    // A newer ask drops what the older one still sends.
    ask("Old question");
    ASSERT_TRUE(executor->runNext());
    model.reset();
    // The stale events from the ask above are still queued ahead of the fresh ones. Were they
    // accepted, the old text could reach the new answer.
    script.events = {E::routed(sampleBundle({}), local), E::delta("fresh"), E::answered(answerOf("fresh"))};
    ask("New question");
    executor->runAll();
    ASSERT_EQ(model.state().phase, AskPhase::answered);
    EXPECT_EQ(model.state().answer->text, "fresh");
}

// The app's executor: jobs on threads of their own, continuations and posts
// on the test's thread.
class ThreadExecutor final : public Executor {
public:
    ~ThreadExecutor() override {
        // Joining waits for each worker's last post, which uses the mutex and the queue, before
        // those members are destroyed. A thread cannot join itself, hence the check on the ID.
        for (auto& t : threads_) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();  // the last hold on the executor was a worker's own
            else
                t.join();
        }
    }
    void run(Work job, Work continuation) override {
        // The worker only queues the continuation, and pump runs it later on the test's thread.
        // The thread list has no lock, so run must not be called from two threads at once. A job
        // that throws would end the process, since nothing on the worker catches it.
        threads_.emplace_back([this, job = std::move(job), continuation = std::move(continuation)] {
            job();
            post(continuation);
        });
    }
    void post(Work work) override {
        // Called from workers and from the test's thread alike, so the queue is touched only under
        // the lock.
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ready_.notify_all();
    }
    // Runs posted work until `done` holds.
    void pump(const std::function<bool()>& done) {
        // The condition is checked before each piece of work, so pumping stops as soon as it holds
        // and leaves the rest queued. If it does not hold and nothing more is posted, the wait
        // below never ends.
        while (!done()) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return !queue_.empty(); });
            auto work = std::move(queue_.front());
            queue_.pop_front();
            // Released before the work runs, because that work may post again, and locking this
            // mutex twice on one thread would deadlock.
            lock.unlock();
            work();
        }
    }

private:
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Work> queue_;
};

TEST(AskOnThreads, EveryPieceOfALongStreamIsShownAndAResetStopsAHangingOne) {
    auto executor = std::make_shared<ThreadExecutor>();
    auto clock = std::make_shared<FixedClock>();
    // Atomic because the test's thread sets it while a reader on another thread may look at it.
    std::atomic<bool> hang{false};
    AskOrvelModel model(
        [&](const AskRequest&) {
            return AsyncStream<E>([&](StreamWriter<E>& out) {
                out.yield(E::routed(sampleBundle({}), local));
                if (hang) {
                    std::mutex m;
                    std::unique_lock lock(m);
                    // The predicate is always false and nobody notifies, so only a stop request on
                    // the writer's token ends the wait. The stream then finishes without an
                    // answer.
                    std::condition_variable_any().wait(lock, out.stopToken(), [] { return false; });
                    return;
                }
                std::string all;
                for (int i = 0; i < 200; ++i) {
                    out.yield(E::delta("x"));
                    all += "x";
                }
                out.yield(E::answered(answerOf(all)));
            });
        },
        executor, clock);
    int streamed = 0;
    // Adds one for each state in the streaming phase. 200 deltas must give exactly 200, so merged
    // or lost pieces would show.
    auto watching = model.subscribe([&](const AskState& s) { streamed += s.phase == AskPhase::streaming; });
    for (int round = 0; round < 5; ++round) {
        streamed = 0;
        model.setQuestion("Long one " + std::to_string(round));
        model.ask();
        // Work still queued when the answer lands is run by the next round's pump, and it must not
        // disturb that round.
        executor->pump([&] { return model.state().phase == AskPhase::answered; });
        EXPECT_EQ(streamed, 200);
        EXPECT_EQ(model.state().answer->text, std::string(200, 'x'));
    }
    hang = true;
    model.setQuestion("Hangs");
    model.ask();
    // The routed event arrives before the hang, so reaching thinking shows that the stream is
    // open.
    executor->pump([&] { return model.state().phase == AskPhase::thinking; });
    model.reset();  // cancels the stream; the executor's end joins its reader
    // Idle at once, with no pumping: the reset does not wait for the reader to finish.
    EXPECT_EQ(model.state().phase, AskPhase::idle);
}

}  // namespace
}  // namespace orvel::testing
