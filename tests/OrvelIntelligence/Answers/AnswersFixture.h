#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvelIntelligence/Answers/AnswerService.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryContext.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryMemory.h"
#include "Support/RecordingModelProvider.h"
#include "Support/ScriptedModelProvider.h"
#include "Support/ThrownError.h"

namespace orvel::testing {

// An answer service over a real assembler (shipped constitution, in-memory
// memory, no journal of its own) and a real router over in-memory stores,
// whose retry pauses return at once.
class AnswersTest : public ::testing::Test {
protected:
    const Instant now = at("2026-12-16T09:30:00Z");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryContext> contexts = std::make_shared<InMemoryContext>();
    std::shared_ptr<InMemoryMemory> memory = std::make_shared<InMemoryMemory>();
    std::shared_ptr<ContextAssembler> assembler = std::make_shared<ContextAssembler>(Constitution::asShipped(), memory);
    ModelRouter router{{}, journal, contexts, clock, [](std::chrono::milliseconds, std::stop_token) {}};
    AnswerService answers{assembler, router};

    // A provider that records what it is asked, registered with the router.
    std::shared_ptr<RecordingModelProvider> provide(const std::string& name, std::vector<ScriptedTurn> turns,
                                                    DataResidency residency = DataResidency::cloud("Vendor")) {
        auto scripted = ScriptedModelProvider::make(
            {.id = "id." + name, .name = name, .residency = std::move(residency)}, std::move(turns));
        auto recording = std::make_shared<RecordingModelProvider>(scripted);
        router.registerProvider(recording);
        scripts[name] = scripted;
        return recording;
    }
    std::map<std::string, std::shared_ptr<ScriptedModelProvider>> scripts;
};

}  // namespace orvel::testing
