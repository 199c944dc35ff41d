#pragma once

#include <memory>

#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/ModelProvider.h"
#include "OrvelIntelligence/Providers/OnDeviceLanguageModel.h"

namespace orvel {

// The provider for the system's built-in language model: nothing leaves the
// computer, every sensitivity is accepted, every call is free, and the
// window is small. Each call opens a fresh session of the model.
class AppleOnDeviceProvider final : public ModelProvider {
public:
    static constexpr std::int64_t contextWindow = 4096;

    explicit AppleOnDeviceProvider(
        std::shared_ptr<const OnDeviceLanguageModel> model = std::make_shared<NoOnDeviceLanguageModel>());

    ModelProviderID identifier() const override { return ModelProviderID("apple.foundationmodels"); }
    std::string displayName() const override { return "On-device model"; }
    ModelCapabilities capabilities() const override { return ModelCapabilities{contextWindow}; }
    DataResidency dataResidency() const override { return DataResidency::onDevice(); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::restricted; }

    ProviderAvailability availability(std::stop_token stop) const override;
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override;
    ModelStream stream(const ModelRequest& request) const override;

    // At least 1: a quarter of the characters, rounded up.
    static std::int64_t outputTokens(const std::string& text);
    static ProviderAvailability availabilityFor(OnDeviceLanguageModel::Unavailable reason);

private:
    ModelError mapped(std::exception_ptr error, const ModelRequest& request) const;
    ModelResponse response(const ModelRequest& request, std::string text, double latency) const;

    std::shared_ptr<const OnDeviceLanguageModel> model_;
};

}  // namespace orvel
