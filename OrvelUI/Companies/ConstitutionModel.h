#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Authority/ConstitutionRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

// What is known of the owner's constitution. `stated` is what the store
// holds as far as the model knows (none: nothing stated, or nothing read
// yet); `failure` is the last read or save that went wrong. A failed save
// leaves the stated constitution in force, since the store still holds it.
struct ConstitutionModelState {
    std::optional<Constitution> stated{};
    std::optional<OrvelFailure> failure{};
    // The last read failed: what the store holds is not known, so nothing
    // is saved over it.
    bool isUnreadable = false;
    // A read of the store is under way and none has landed since the store
    // was attached: what it holds is not known yet.
    bool isReading = false;

    // The owner's constitution, or the shipped one while none is stated.
    const Constitution& inForce() const { return stated ? *stated : Constitution::asShipped(); }
    bool isPersonalised() const { return inForce().isPersonalised(); }

    friend bool operator==(const ConstitutionModelState&, const ConstitutionModelState&) = default;
};

// The owner's constitution for the screens: reads it once the Vault's store
// is attached, saves a new statement and journals it. Lives on the screen
// thread. Reads run through the executor (on the calling thread without
// one), since the store's database may be held by a long read elsewhere; a
// read that lands after a later-begun read or a save has shown is dropped.
// Saves are the owner's own and run on the screen thread.
class ConstitutionModel final : public Observable<ConstitutionModelState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    ConstitutionModel(RecordEvent recordEvent, std::shared_ptr<const Clock> clock,
                      std::shared_ptr<Executor> executor = nullptr);
    ~ConstitutionModel();

    // Keeps the store (replacing any earlier one) and loads from it.
    void attach(std::shared_ptr<ConstitutionRepository> store);
    bool isAttached() const { return store_ != nullptr; }
    // Reads the stored constitution again; nothing without a store.
    void load();
    // Writes the constitution and journals the statement. Returns none when
    // it landed, else why not: the store's refusal (also kept in the state);
    // before the Vault is open, that there is nowhere to keep it; over a
    // constitution the store could not read or has not read yet, that it
    // would be lost (the state is left alone in these cases).
    std::optional<OrvelFailure> save(const Constitution& constitution, Instant now);

    const Constitution& inForce() const { return state().inForce(); }
    bool isPersonalised() const { return state().isPersonalised(); }
    const std::optional<OrvelFailure>& failure() const { return state().failure; }

    static constexpr const char* readFailureSummary = "Orvel cannot read your constitution.";
    static constexpr const char* saveFailureSummary = "Orvel could not save your constitution.";
    static constexpr const char* unreadableSaveSummary = "Orvel will not save over a constitution it cannot read.";
    static constexpr const char* stillReadingSaveSummary = "Orvel is still reading your constitution.";

private:
    struct Read;
    static void readFrom(ConstitutionRepository& store, Read& read);
    void show(Read& read);

    RecordEvent recordEvent_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<ConstitutionRepository> store_;
    std::string unreadableDetail_;  // why the last read failed
    ReadOrder readOrder_;
    int readsInFlight_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
