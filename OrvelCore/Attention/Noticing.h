#pragma once

#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Attention/Signal.h"
#include "OrvelCore/Attention/Suggestion.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// One noticing run: the signals read, the grounded suggestions, how it
// ended, and the plain sentences the noticing screen shows for it.
struct Noticing {
    // How a run ended, in declared order.
    class Outcome {
    public:
        enum class Case { notLookedYet, cannotLook, nothingToRead, nothingToSuggest, suggested, refused, failed };

        static Outcome notLookedYet() { return Outcome(NotLookedYet{}); }
        // The reading cannot start; the reason is shown.
        static Outcome cannotLook(std::string reason) { return Outcome(CannotLook{std::move(reason)}); }
        // No signals, so no model was asked.
        static Outcome nothingToRead() { return Outcome(NothingToRead{}); }
        // The model answered and nothing survived grounding.
        static Outcome nothingToSuggest(int dropped) { return Outcome(NothingToSuggest{dropped}); }
        static Outcome suggested(int dropped) { return Outcome(Suggested{dropped}); }
        // No provider may or can take the material (the day's budget included).
        static Outcome refused(OrvelFailure failure) { return Outcome(Refused{std::move(failure)}); }
        // The reading broke off.
        static Outcome failed(OrvelFailure failure) { return Outcome(Failed{std::move(failure)}); }

        Case kind() const { return static_cast<Case>(value_.index()); }
        // The reason of cannotLook; null otherwise.
        const std::string* reason() const;
        // The lines discarded by nothingToSuggest or suggested; 0 otherwise.
        int dropped() const;
        // The failure of refused or failed; null otherwise.
        const OrvelFailure* failure() const;

        friend bool operator==(const Outcome&, const Outcome&) = default;

    private:
        struct NotLookedYet {
            friend bool operator==(const NotLookedYet&, const NotLookedYet&) = default;
        };
        struct CannotLook {
            std::string reason;
            friend bool operator==(const CannotLook&, const CannotLook&) = default;
        };
        struct NothingToRead {
            friend bool operator==(const NothingToRead&, const NothingToRead&) = default;
        };
        struct NothingToSuggest {
            int dropped;
            friend bool operator==(const NothingToSuggest&, const NothingToSuggest&) = default;
        };
        struct Suggested {
            int dropped;
            friend bool operator==(const Suggested&, const Suggested&) = default;
        };
        struct Refused {
            OrvelFailure failure;
            friend bool operator==(const Refused&, const Refused&) = default;
        };
        struct Failed {
            OrvelFailure failure;
            friend bool operator==(const Failed&, const Failed&) = default;
        };
        using Value =
            std::variant<NotLookedYet, CannotLook, NothingToRead, NothingToSuggest, Suggested, Refused, Failed>;
        explicit Outcome(Value v) : value_(std::move(v)) {}
        Value value_;
    };

    std::vector<Signal> signals{};  // the signals that were read
    std::vector<Suggestion> suggestions{};
    Outcome outcome = Outcome::notLookedYet();
    WorkingHours hours = WorkingHours::stated();
    std::vector<SourceHealth> sourceHealth{};  // the sources behind the run
    Instant generatedAt{};

    // The failure of a refused run; null otherwise.
    const OrvelFailure* refusal() const;
    // The failure of a refused or failed run; null otherwise.
    const OrvelFailure* failure() const { return outcome.failure(); }
    int dropped() const { return outcome.dropped(); }
    // What the run came to, in one or two sentences.
    std::string sentence() const;
    // Why the list of signals is empty, shown where they would be listed.
    std::string nothingRead() const;

    friend bool operator==(const Noticing&, const Noticing&) = default;
};

}  // namespace orvel
