#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "OrvelCore/Context/ContextRepository.h"

namespace orvel::testing {

// The reference context store: every bundle in memory, thread-safe, newest
// assembled first (equal times: the later saved first). It can be told to
// refuse saves, and counts them.
class InMemoryContext : public ContextRepository {
public:
    void save(const AssembledContext& context) override;
    std::optional<AssembledContext> context(const ContextBundleID& id) override;
    std::vector<AssembledContext> recentContexts(std::int64_t limit) override;

    // Makes every save throw an OrvelError (and store nothing) while on.
    void failSaves(bool on) { failSaves_ = on; }
    // Calls of save, refused ones included.
    int saveCalls() const { return saveCalls_; }

private:
    std::mutex mutex_;
    std::vector<AssembledContext> contexts_;  // in the order first saved
    std::atomic<bool> failSaves_{false};
    std::atomic<int> saveCalls_{0};
};

}  // namespace orvel::testing
