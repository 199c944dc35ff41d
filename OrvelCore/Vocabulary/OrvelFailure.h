#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// What kind of thing failed.
enum class FailureKind { connector, model, classification, delegation, localService, action, permission, authority };

template <>
struct EnumTraits<FailureKind> {
    static constexpr std::string_view name = "FailureKind";
    static constexpr std::array cases{
        std::pair{FailureKind::connector, std::string_view{"connector"}},
        std::pair{FailureKind::model, std::string_view{"model"}},
        std::pair{FailureKind::classification, std::string_view{"classification"}},
        std::pair{FailureKind::delegation, std::string_view{"delegation"}},
        std::pair{FailureKind::localService, std::string_view{"localService"}},
        std::pair{FailureKind::action, std::string_view{"action"}},
        std::pair{FailureKind::permission, std::string_view{"permission"}},
        std::pair{FailureKind::authority, std::string_view{"authority"}}};
};

// The heading a failure is shown under ("Connector failure", "Authority refusal").
std::string displayName(FailureKind kind);

// How badly something failed. Ordered by declaration: notice < degraded <
// blocked (not by the raw strings, which would sort differently).
enum class FailureSeverity { notice, degraded, blocked };

template <>
struct EnumTraits<FailureSeverity> {
    static constexpr std::string_view name = "FailureSeverity";
    static constexpr std::array cases{std::pair{FailureSeverity::notice, std::string_view{"notice"}},
                                      std::pair{FailureSeverity::degraded, std::string_view{"degraded"}},
                                      std::pair{FailureSeverity::blocked, std::string_view{"blocked"}}};
};

// The one failure record the owner sees and the journal keeps. Nothing is
// validated: fields are stored as the caller gives them. `preservedInput`
// keeps what the owner typed so it can be restored; it never holds a secret.
struct OrvelFailure {
    FailureID id{};
    FailureKind kind = FailureKind::localService;
    FailureSeverity severity = FailureSeverity::notice;
    std::string summary{};
    std::optional<std::string> detail{};
    std::optional<std::string> recoveryAction{};
    std::optional<std::string> preservedInput{};
    Instant occurredAt{};
    OrvelActor actor = OrvelActor::system();
    std::optional<OrvelReference> subject{};
    std::int64_t attemptCount = 0;
    bool willRetry = false;

    friend bool operator==(const OrvelFailure&, const OrvelFailure&) = default;
};

template <>
struct Codec<OrvelFailure> {
    static Json encode(const OrvelFailure& failure);
    static OrvelFailure decode(const Decoder& decoder);
};

}  // namespace orvel
