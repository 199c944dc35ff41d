#pragma once

#include <optional>
#include <string>
#include <variant>

#include "OrvelCore/Interruptions/NotifyingLevels.h"
#include "OrvelCore/Interruptions/RuleWindow.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What a rule means to the system: office hours, notifying levels, or a
// standing statement that counts through its words alone.
class RuleTerms {
public:
    enum class Case { officeHours, notifications, standing };

    static RuleTerms officeHours(RuleWindow window) { return RuleTerms(OfficeHours{window}); }
    static RuleTerms notifications(NotifyingLevels levels) { return RuleTerms(Notifications{std::move(levels)}); }
    static RuleTerms standing() { return RuleTerms(Standing{}); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    // "officeHours", "notifications" or "standing".
    std::string kindName() const;
    std::optional<RuleWindow> window() const;
    std::optional<NotifyingLevels> notifyingLevels() const;

    friend bool operator==(const RuleTerms&, const RuleTerms&) = default;

private:
    struct OfficeHours {
        RuleWindow window;
        friend bool operator==(const OfficeHours&, const OfficeHours&) = default;
    };
    struct Notifications {
        NotifyingLevels levels;
        friend bool operator==(const Notifications&, const Notifications&) = default;
    };
    struct Standing {
        friend bool operator==(const Standing&, const Standing&) = default;
    };
    using Payload = std::variant<OfficeHours, Notifications, Standing>;
    explicit RuleTerms(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

// One case key: {"officeHours": {"_0": window}}, {"notifications": {"_0":
// levels}}, {"standing": {}}.
template <>
struct Codec<RuleTerms> {
    static Json encode(const RuleTerms& value);
    static RuleTerms decode(const Decoder& decoder);
};

}  // namespace orvel
