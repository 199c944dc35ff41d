#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The one error of every model call. Its summary is what the owner reads
// (also what()); `underlying` carries the provider's own account of a
// failure and is not part of the summary.
class ModelError : public OwnerFacingError {
public:
    enum class Case {
        sensitivityCeilingExceeded,
        noProviderAvailable,
        providerUnavailable,
        contextTooLarge,
        notImplemented,
        failed,
        streamInterrupted
    };

    static ModelError sensitivityCeilingExceeded(Sensitivity contextSensitivity, Sensitivity providerCeiling,
                                                 std::string provider);
    static ModelError noProviderAvailable(std::string reason);
    static ModelError providerUnavailable(std::string provider, std::string reason, std::string recovery);
    static ModelError contextTooLarge(std::int64_t estimated, std::int64_t window);
    static ModelError notImplemented(std::string provider);
    static ModelError failed(std::string provider, std::string underlying);
    static ModelError streamInterrupted(std::string provider, std::int64_t received, std::string underlying);

    Case kind() const { return payload_.kind; }
    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override { return recovery(); }
    // The recovery sentence (every case has one).
    std::string recovery() const;
    // Whether the router may repeat the call: a provider that is unavailable,
    // or a failure whose account names a timeout, the network, a connection,
    // being offline, or status 429, 502 or 503.
    bool isTransient() const;

    // Payload fields; those the case does not carry are empty or 0.
    Sensitivity contextSensitivity() const { return payload_.contextSensitivity; }
    Sensitivity providerCeiling() const { return payload_.providerCeiling; }
    const std::string& provider() const { return payload_.provider; }
    const std::string& reason() const { return payload_.reason; }
    const std::string& recoveryText() const { return payload_.recoveryText; }
    const std::string& underlying() const { return payload_.underlying; }
    std::int64_t estimated() const { return payload_.estimated; }
    std::int64_t window() const { return payload_.window; }
    std::int64_t received() const { return payload_.received; }

    friend bool operator==(const ModelError& a, const ModelError& b) { return a.payload_ == b.payload_; }

private:
    struct Payload {
        Case kind = Case::failed;
        Sensitivity contextSensitivity = Sensitivity::general;
        Sensitivity providerCeiling = Sensitivity::general;
        std::string provider{};
        std::string reason{};
        std::string recoveryText{};
        std::string underlying{};
        std::int64_t estimated = 0;
        std::int64_t window = 0;
        std::int64_t received = 0;
        friend bool operator==(const Payload&, const Payload&) = default;
    };

    explicit ModelError(Payload payload);
    static std::string summaryOf(const Payload& payload);

    Payload payload_;
};

}  // namespace orvel
