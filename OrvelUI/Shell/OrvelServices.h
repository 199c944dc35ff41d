#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// What the screens show of an open Vault.
struct VaultSummary {
    std::string displayName{};
    std::string path{};
    std::int64_t formatVersion = 0;
    std::string briefVersion{};
    Instant createdAt{};

    friend bool operator==(const VaultSummary&, const VaultSummary&) = default;
};

// Opening, open with its summary, or failed with the reason.
struct VaultState {
    struct Opening {
        friend bool operator==(const Opening&, const Opening&) = default;
    };
    std::variant<Opening, VaultSummary, VaultError> value{};

    static VaultState opening() { return {Opening{}}; }
    static VaultState open(VaultSummary summary) { return {std::move(summary)}; }
    static VaultState failed(VaultError error) { return {std::move(error)}; }

    bool isOpening() const { return std::holds_alternative<Opening>(value); }
    const VaultSummary* summary() const { return std::get_if<VaultSummary>(&value); }
    const VaultError* error() const { return std::get_if<VaultError>(&value); }

    friend bool operator==(const VaultState&, const VaultState&) = default;
};

struct ServicesState {
    VaultState vaultState = VaultState::opening();
    // The journal's newest events as last read, at most `windowSize`.
    std::vector<OrvelEvent> recentEvents{};
    // The journal's total as last read.
    std::int64_t eventCount = 0;
    // What a screen should show until it is dismissed.
    std::optional<OrvelFailure> lastFailure{};
    // Open with a journal attached: writes are kept.
    bool isRecording = false;

    friend bool operator==(const ServicesState&, const ServicesState&) = default;
};

// The screens' one way to learn the Vault's state, write journal events and
// read the newest ones back. Writes before a journal is attached are
// refused with a failure the owner can read, never queued. It answers the
// journal contract for the screens only: reads come from its window of the
// newest events, and a refused write does not throw, so nothing that needs
// a durable journal may be handed this object in place of the store.
//
// Lives on the screen thread: every operation but the two `events` reads
// must be called there. Store calls run through the executor.
class OrvelServices final : public Observable<ServicesState>, public JournalRepository {
public:
    static constexpr std::int64_t windowSize = 200;

    OrvelServices(VaultState vaultState, std::shared_ptr<JournalRepository> journal,
                  std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock);
    ~OrvelServices() override { *alive_ = false; }
    static std::unique_ptr<OrvelServices> unavailable(VaultError error, std::shared_ptr<Executor> executor,
                                                      std::shared_ptr<const Clock> clock);

    const VaultState& vaultState() const { return state().vaultState; }
    const std::vector<OrvelEvent>& recentEvents() const { return state().recentEvents; }
    std::int64_t storedEventCount() const { return state().eventCount; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    bool isRecording() const { return state().isRecording; }

    // The Vault opened: keeps the journal, shows the summary, marks the
    // window stale; reads nothing yet.
    void attach(std::shared_ptr<JournalRepository> journal, VaultSummary summary);
    // The Vault failed: drops the journal; the window and failure stay.
    void vaultFailed(VaultError error);

    void refreshIfNeeded();
    // Reads the window and the count again. When reads overlap, only the
    // newest one's result is applied. `then` runs on the screen thread once
    // this read is over (applied or dropped), at once when there is no journal.
    void refresh(std::function<void()> then = {});
    // Writes one event; a refusal or a store failure becomes `lastFailure`.
    void record(const OrvelEvent& event);
    // Writes the events as one batch through the store's batch append (one
    // transaction in the Vault's store: all or none) and reads the window
    // back once. `landed` hears on the screen thread whether the batch was
    // written; on a refusal or a failure nothing of it counts as written,
    // the failure becomes `lastFailure` and the window is read again to show
    // what the store kept.
    void recordAll(std::vector<OrvelEvent> events, std::function<void(bool written)> landed = {});
    void present(OrvelFailure failure);
    void dismissFailure();

    // ---- the journal contract, for the screens ----
    void append(const OrvelEvent& event) override { record(event); }
    void appendContentsOf(const std::vector<OrvelEvent>& events) override { recordAll(events); }
    // Answered from the window; callable from any thread.
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                   const std::optional<Office>& office, std::optional<Instant> since,
                                   std::int64_t limit) override;
    std::vector<OrvelEvent> events(const OrvelReference& about, std::int64_t limit) override;

private:
    // The first `limit` events of the window that `keep` accepts, in order.
    std::vector<OrvelEvent> windowWhere(const std::function<bool(const OrvelEvent&)>& keep, std::int64_t limit) const;
    void setWindow(std::vector<OrvelEvent> events);
    void setFailure(OrvelFailure failure);
    OrvelFailure failure(FailureSeverity severity, std::string summary, std::optional<std::string> detail,
                         std::string recovery, std::optional<std::string> preserved, Instant at,
                         std::optional<OrvelReference> subject) const;

    std::shared_ptr<JournalRepository> journal_{};
    std::shared_ptr<Executor> executor_{};
    std::shared_ptr<const Clock> clock_{};
    bool isStale_ = true;
    std::uint64_t refreshGeneration_ = 0;
    // Set by the newest read's job as it begins.
    std::shared_ptr<std::atomic<bool>> newestRead_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    mutable std::mutex windowMutex_{};
    std::vector<OrvelEvent> window_{};  // copy of recentEvents for readers on other threads
};

}  // namespace orvel
