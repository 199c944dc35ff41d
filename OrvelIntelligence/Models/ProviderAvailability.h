#pragma once

#include <string>

namespace orvel {

// Whether a provider can take a call now, and if not, why and what the owner
// can do about it.
class ProviderAvailability {
public:
    ProviderAvailability() = default;  // available
    static ProviderAvailability available() { return ProviderAvailability(); }
    static ProviderAvailability unavailable(std::string reason, std::string recovery) {
        ProviderAvailability a;
        a.available_ = false;
        a.reason_ = std::move(reason);
        a.recovery_ = std::move(recovery);
        return a;
    }

    bool isAvailable() const { return available_; }
    // Empty while available.
    const std::string& reason() const { return reason_; }
    const std::string& recovery() const { return recovery_; }

    friend bool operator==(const ProviderAvailability&, const ProviderAvailability&) = default;

private:
    bool available_ = true;
    std::string reason_{};
    std::string recovery_{};
};

}  // namespace orvel
