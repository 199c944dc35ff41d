/*
 * Holds the outcome of a delivery check as either a permission or a withholding, which in turn
 * holds one of three reasons. Both classes have private value constructors, so new values start
 * from the named factories. Each reason carries the data its sentence needs, so the wording can be
 * produced later without the policy that decided. Readers check which alternative is held and then
 * ask for its contents.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "OrvelCore/Interruptions/DeliveryPermission.h"
#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/NotifyingLevels.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Interruptions/WorkingHours.h"

namespace orvel {

// Whether one notification may reach the owner now, and why in one sentence.
class DeliveryDecision {
public:
    // Why a notification is held back.
    class Withholding {
    public:
        // Must list the cases in the same order as the alternatives of Value, because kind() casts
        // the variant's index to this enum: index 1 is outsideHours.
        enum class Case { levelDoesNotNotify, outsideHours, duringFocusSession };

        // Keeps the full set of allowed levels beside the refused one, so the sentence can also
        // say what would get through. Without a citation, the sentence names no rule.
        struct LevelDoesNotNotify {
            InterruptionLevel level;
            NotifyingLevels allowed;
            std::optional<RuleCitation> citation;
            friend bool operator==(const LevelDoesNotNotify&, const LevelDoesNotNotify&) = default;
        };
        struct OutsideHours {
            WorkingHours hours;
            friend bool operator==(const OutsideHours&, const OutsideHours&) = default;
        };
        // Holds its own session value, from which the sentence takes the planned end.
        struct DuringFocusSession {
            FocusSession session;
            friend bool operator==(const DuringFocusSession&, const DuringFocusSession&) = default;
        };

        static Withholding levelDoesNotNotify(InterruptionLevel level, NotifyingLevels allowed,
                                              std::optional<RuleCitation> citation) {
            return Withholding(LevelDoesNotNotify{level, std::move(allowed), std::move(citation)});
        }
        static Withholding outsideHours(WorkingHours hours) { return Withholding(OutsideHours{std::move(hours)}); }
        static Withholding duringFocusSession(FocusSession session) {
            return Withholding(DuringFocusSession{std::move(session)});
        }

        Case kind() const { return static_cast<Case>(value_.index()); }
        // The payload of the matching case; null for every other case.
        const LevelDoesNotNotify* levelDoesNotNotifyPayload() const { return std::get_if<LevelDoesNotNotify>(&value_); }
        // The pointer refers into this object, so it must not be kept after the object is
        // destroyed or assigned to.
        const OutsideHours* outsideHoursPayload() const { return std::get_if<OutsideHours>(&value_); }
        const DuringFocusSession* duringFocusSessionPayload() const { return std::get_if<DuringFocusSession>(&value_); }

        std::string sentence() const;

        // Two withholdings are equal only when they hold the same reason with equal data.
        friend bool operator==(const Withholding&, const Withholding&) = default;

    private:
        using Value = std::variant<LevelDoesNotNotify, OutsideHours, DuringFocusSession>;
        explicit Withholding(Value value) : value_(std::move(value)) {}
        Value value_;
    };

    static DeliveryDecision deliver(DeliveryPermission permission) { return DeliveryDecision(std::move(permission)); }
    static DeliveryDecision withheld(Withholding reason) { return DeliveryDecision(std::move(reason)); }

    // True exactly when permission() has a value and withholding() has none.
    bool isDelivered() const { return std::holds_alternative<DeliveryPermission>(value_); }
    std::optional<DeliveryPermission> permission() const;
    std::optional<Withholding> withholding() const;
    // The permission's sentence, or the reason it was held back.
    std::string sentence() const;

    friend bool operator==(const DeliveryDecision&, const DeliveryDecision&) = default;

private:
    using Value = std::variant<DeliveryPermission, Withholding>;
    explicit DeliveryDecision(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace orvel
