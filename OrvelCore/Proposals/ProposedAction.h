#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "OrvelCore/Attention/Rationale.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// An action Orvel suggests and the owner approves or declines in Inbox &
// approvals. Nothing it describes happens before the owner approves it.
struct ProposedAction {
    enum class State { pending, approved, declined, superseded };

    // What approving does.
    class Payload {
    public:
        enum class Case { createTask };

        // Add the carried task to the owner's own task system.
        static Payload createTask(NextAction task) { return Payload(CreateTask{std::move(task)}); }

        Case payloadCase() const { return static_cast<Case>(value_.index()); }
        // The action identifier of what approving does ("task.create").
        std::string kind() const;
        // The task of createTask; null for any other case.
        const NextAction* createdTask() const;

        friend bool operator==(const Payload&, const Payload&) = default;

    private:
        struct CreateTask {
            NextAction task;
            friend bool operator==(const CreateTask&, const CreateTask&) = default;
        };
        using Value = std::variant<CreateTask>;
        explicit Payload(Value v) : value_(std::move(v)) {}
        Value value_;
    };

    ProposalID id;
    Payload payload;
    std::string summary;
    Rationale rationale;
    std::optional<std::string> evidence;
    Office office;
    Sensitivity sensitivity = Sensitivity::general;
    State state = State::pending;
    Instant proposedAt;
    std::optional<Instant> decidedAt;
    Provenance provenance;

    bool isPending() const { return state == State::pending; }
    // A copy with the state and the decision time set; nothing else changes.
    ProposedAction decided(State newState, Instant at) const;
    // Whole calendar days from the day of proposedAt to the day of `date`
    // (negative when `date` falls on an earlier day).
    int ageInDays(Instant date, const Calendar& calendar) const;

    friend bool operator==(const ProposedAction&, const ProposedAction&) = default;
};

template <>
struct EnumTraits<ProposedAction::State> {
    static constexpr std::string_view name = "State";
    static constexpr std::array cases{std::pair{ProposedAction::State::pending, std::string_view{"pending"}},
                                      std::pair{ProposedAction::State::approved, std::string_view{"approved"}},
                                      std::pair{ProposedAction::State::declined, std::string_view{"declined"}},
                                      std::pair{ProposedAction::State::superseded, std::string_view{"superseded"}}};
};

// "Waiting on you", "Approved", "Declined", "No longer relevant".
std::string displayName(ProposedAction::State state);

// {"createTask": {"_0": <task>}}; reading needs exactly one recognised case key.
template <>
struct Codec<ProposedAction::Payload> {
    static Json encode(const ProposedAction::Payload& value);
    static ProposedAction::Payload decode(const Decoder& decoder);
};

// "evidence" and "decidedAt" are left out when absent; every other key is
// required.
template <>
struct Codec<ProposedAction> {
    static Json encode(const ProposedAction& value);
    static ProposedAction decode(const Decoder& decoder);
};

}  // namespace orvel
