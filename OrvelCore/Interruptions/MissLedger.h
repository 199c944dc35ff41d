#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/AuditDetails.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"

namespace orvel {

// What Orvel held back in a span, rebuilt from the journal's
// "orvel.withheld" records every time it is shown; never stored.
struct MissLedger {
    // Material a fixed boundary kept away from a model; counted by cause.
    struct Boundary {
        enum class Cause { officeBoundary, sensitivityCeiling, externalModelDenied };

        Cause cause = Cause::officeBoundary;
        int count = 0;

        const Cause& id() const { return cause; }
        friend bool operator==(const Boundary&, const Boundary&) = default;
    };

    // A notification Orvel decided not to deliver, or an item held back
    // because a source was unreadable.
    struct Judgment {
        class Cause {
        public:
            enum class Case { belowTheBar, outsideHours, duringFocusSession, couldNotRead };

            static Cause belowTheBar(InterruptionLevel level) { return Cause(BelowTheBar{level}); }
            static Cause outsideHours() { return Cause(OutsideHours{}); }
            static Cause duringFocusSession() { return Cause(DuringFocusSession{}); }
            static Cause couldNotRead(std::string source) { return Cause(CouldNotRead{std::move(source)}); }

            Case kind() const { return static_cast<Case>(value_.index()); }
            // The level of belowTheBar, the source of couldNotRead; absent otherwise.
            std::optional<InterruptionLevel> level() const;
            const std::string* source() const;

            std::string sentence() const;
            // Every cause but an unreadable source is a decision one can argue with.
            bool isArguable() const { return kind() != Case::couldNotRead; }

            friend bool operator==(const Cause&, const Cause&) = default;

        private:
            struct BelowTheBar {
                InterruptionLevel level;
                friend bool operator==(const BelowTheBar&, const BelowTheBar&) = default;
            };
            struct OutsideHours {
                friend bool operator==(const OutsideHours&, const OutsideHours&) = default;
            };
            struct DuringFocusSession {
                friend bool operator==(const DuringFocusSession&, const DuringFocusSession&) = default;
            };
            struct CouldNotRead {
                std::string source;
                friend bool operator==(const CouldNotRead&, const CouldNotRead&) = default;
            };
            using Value = std::variant<BelowTheBar, OutsideHours, DuringFocusSession, CouldNotRead>;
            explicit Cause(Value value) : value_(std::move(value)) {}
            Value value_;
        };

        std::string id{};  // the journal event's identifier
        Cause cause = Cause::outsideHours();
        std::string label{};
        std::optional<OrvelReference> reference{};
        Instant at{};

        friend bool operator==(const Judgment&, const Judgment&) = default;
    };

    // A notification delivered while the desktop's do-not-disturb was on.
    struct Muffled {
        std::string id{};
        std::string label{};
        InterruptionLevel level = InterruptionLevel::important;
        Instant at{};

        friend bool operator==(const Muffled&, const Muffled&) = default;
    };

    DateInterval span{};
    std::vector<Boundary> boundaries{};
    std::vector<Judgment> judgments{};
    std::vector<Muffled> muffled{};

    static constexpr std::string_view auditAction = "orvel.withheld";

    // The ledger of the span read from the events, in any order; records of
    // any other form are skipped. Never fails.
    static MissLedger build(const std::vector<OrvelEvent>& events, const DateInterval& span);

    // The audit details of one withheld record of each family.
    static AuditDetails auditDetails(Boundary::Cause boundary);
    static AuditDetails auditDetails(const Judgment::Cause& judgment);
    static AuditDetails auditDetails(InterruptionLevel muffled);

    int boundaryCount() const;
    int judgmentCount() const { return static_cast<int>(judgments.size()); }
    int muffledCount() const { return static_cast<int>(muffled.size()); }
    // Muffled deliveries were delivered, so they are not in the total.
    int total() const { return boundaryCount() + judgmentCount(); }
    bool isEmpty() const { return total() == 0 && muffled.empty(); }

    std::string headline() const;
    std::optional<std::string> subheadline() const;
    std::optional<std::string> muffledSentence() const;

    // Arguable judgements, newest first (ties keep ledger order).
    std::vector<Judgment> arguable() const;
    // Sources Orvel could not read, each once, in ascending order.
    std::vector<std::string> blindSpots() const;
    std::vector<Muffled> muffledNewestFirst() const;

    friend bool operator==(const MissLedger&, const MissLedger&) = default;
};

template <>
struct EnumTraits<MissLedger::Boundary::Cause> {
    using C = MissLedger::Boundary::Cause;
    static constexpr std::string_view name = "Cause";
    static constexpr std::array cases{std::pair{C::officeBoundary, std::string_view{"officeBoundary"}},
                                      std::pair{C::sensitivityCeiling, std::string_view{"sensitivityCeiling"}},
                                      std::pair{C::externalModelDenied, std::string_view{"externalModelDenied"}}};
};

// "kept inside another office", ...
std::string sentence(MissLedger::Boundary::Cause cause);

}  // namespace orvel
