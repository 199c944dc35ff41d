/*
 * Gives router tests a ModelRouter wired to in-memory collaborators, together with helpers that
 * build providers, requests and usage figures. The journal, contexts and clock enter through the
 * router's constructor, while the jobs store is attached in SetUp, before the test body runs.
 * GoogleTest builds a new fixture object for each test, so journals and recorded pauses do not
 * carry over from one test to the next. The errorOf and read helpers turn thrown errors and event
 * streams into plain values that a test can compare.
 */
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelIntelligence/ModelRouter/ModelRouter.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryContext.h"
#include "Support/InMemoryJobs.h"
#include "Support/InMemoryJournal.h"
#include "Support/ScriptedModelProvider.h"

namespace orvel::testing {

// A router over in-memory stores, a fixed clock at 2026-12-16T09:30:00Z and
// a sleeper that records its pauses instead of waiting.
class RouterTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the clock, the stores, the mutex and the
    // pause list must stay above the router, which takes or captures them. Destruction runs in
    // reverse, so the router goes before the list its sleeper writes to.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:30:00Z"));
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryContext> contexts = std::make_shared<InMemoryContext>();
    std::shared_ptr<InMemoryJobs> jobs = std::make_shared<InMemoryJobs>();
    std::mutex pausesMutex;
    std::vector<std::chrono::milliseconds> pauses;
    // The sleeper captures this and returns at once, ignoring the stop token, so a backoff shows
    // up as an entry in pauses and costs no test time.
    ModelRouter router{{}, journal, contexts, clock, [this](std::chrono::milliseconds d, std::stop_token) {
                           std::lock_guard lock(pausesMutex);
                           pauses.push_back(d);
                       }};

    void SetUp() override { router.attach(jobs); }

    static std::shared_ptr<ScriptedModelProvider> provider(const std::string& name, DataResidency residency,
                                                           std::vector<ScriptedTurn> turns = {ScriptedTurn::answer("Hi")},
                                                           Sensitivity ceiling = Sensitivity::restricted,
                                                           std::int64_t window = 100'000) {
        // The id is derived from the name, so provider "A" gets "id.A"; two providers made with
        // the same name share an id.
        return ScriptedModelProvider::make(
            {.id = "id." + name, .name = name, .residency = residency, .ceiling = ceiling, .window = window},
            std::move(turns));
    }
    static std::shared_ptr<ScriptedModelProvider> cloud(const std::string& name,
                                                        std::vector<ScriptedTurn> turns = {ScriptedTurn::answer("Hi")},
                                                        Sensitivity ceiling = Sensitivity::restricted) {
        return provider(name, DataResidency::cloud("Vendor"), std::move(turns), ceiling);
    }
    static std::shared_ptr<ScriptedModelProvider> onDevice(const std::string& name,
                                                           std::vector<ScriptedTurn> turns = {ScriptedTurn::answer("Hi")}) {
        return provider(name, DataResidency::onDevice(), std::move(turns));
    }

    // Retries default to zero, so a test about retrying has to pass its own count.
    static ModelRequest request(AssembledContext context = sampleBundle({sampleItem("a", "Hello there")}),
                                std::int64_t maxRetries = 0) {
        return ModelRequest{.context = std::move(context),
                            .instruction = "Answer.",
                            .expectedOutput = OutputContract::prose(),
                            .budget = CallBudget{.maxOutputTokens = 500, .timeout = 60, .maxRetries = maxRetries},
                            .temperature = 0.2};
    }

    static Usage priced(std::int64_t cents) { return Usage{.latency = 0.1, .estimatedCostMinorUnits = cents}; }
    // Carries 40 cents on purpose: with the unknown flag set, a test can tell whether that figure
    // leaks into priced spend.
    static Usage unpriced() { return Usage{.latency = 0.1, .estimatedCostMinorUnits = 40, .costIsUnknown = true}; }

    // The error a call throws; a test failure when it throws none.
    static ModelError errorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const ModelError& e) {
            return e;
        }
        // ADD_FAILURE marks the test failed without leaving the function, so a placeholder error
        // still has to be returned.
        ADD_FAILURE() << "expected a model error";
        return ModelError::failed("", "");
    }

    // The router's events as short texts ("routed A", "delta Hi", "completed")
    // and the error the stream ended with, if any.
    static std::pair<std::vector<std::string>, std::optional<ModelError>> read(ModelEventStream stream) {
        std::vector<std::string> events;
        try {
            // Reads until next() yields nothing. A completed event keeps its text, so an answer of
            // "Hi" ends the list with "completed Hi".
            while (auto e = stream.next()) {
                switch (e->kind()) {
                    case ModelStreamEvent::Case::routed: events.push_back("routed " + e->destination().displayName); break;
                    case ModelStreamEvent::Case::delta: events.push_back("delta " + e->text()); break;
                    case ModelStreamEvent::Case::completed: events.push_back("completed " + e->response().text); break;
                }
            }
        } catch (const ModelError& error) {
            // Events that arrived before the error are returned with it, so a test can check what
            // a broken stream delivered first.
            return {events, error};
        }
        return {events, std::nullopt};
    }

    // Reads the fixture's own journal, even after a test has attached a different one to the
    // router.
    std::vector<OrvelEvent> entries() const { return journal->all(); }
};

}  // namespace orvel::testing
