#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Authority/ConstitutionRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"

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

    // The owner's constitution, or the shipped one while none is stated.
    const Constitution& inForce() const { return stated ? *stated : Constitution::asShipped(); }
    bool isPersonalised() const { return inForce().isPersonalised(); }

    friend bool operator==(const ConstitutionModelState&, const ConstitutionModelState&) = default;
};

// The owner's constitution for the screens: reads it once the Vault's store
// is attached, saves a new statement and journals it. Lives on the screen
// thread; the store is synchronous.
class ConstitutionModel final : public Observable<ConstitutionModelState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    ConstitutionModel(RecordEvent recordEvent, std::shared_ptr<const Clock> clock);

    // Keeps the store (replacing any earlier one) and loads from it.
    void attach(std::shared_ptr<ConstitutionRepository> store);
    bool isAttached() const { return store_ != nullptr; }
    // Reads the stored constitution again; nothing without a store.
    void load();
    // Writes the constitution and journals the statement. Returns none when
    // it landed, else why not: the store's refusal (also kept in the state);
    // before the Vault is open, that there is nowhere to keep it; over a
    // constitution the store could not read, that it would be lost (the
    // state is left alone in these two cases).
    std::optional<OrvelFailure> save(const Constitution& constitution, Instant now);

    const Constitution& inForce() const { return state().inForce(); }
    bool isPersonalised() const { return state().isPersonalised(); }
    const std::optional<OrvelFailure>& failure() const { return state().failure; }

    static constexpr const char* readFailureSummary = "Orvel cannot read your constitution.";
    static constexpr const char* saveFailureSummary = "Orvel could not save your constitution.";
    static constexpr const char* unreadableSaveSummary = "Orvel will not save over a constitution it cannot read.";

private:
    RecordEvent recordEvent_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<ConstitutionRepository> store_;
    std::string unreadableDetail_;  // why the last read failed
};

}  // namespace orvel
