#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelIntelligence/ModelRouter/ModelRouter.h"
#include "OrvelIntelligence/Providers/ClaudeModel.h"
#include "OrvelIntelligence/Providers/EndpointCheck.h"
#include "OrvelIntelligence/Providers/ModelEndpoint.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

// The result of the last operation on the cloud key.
struct ProviderKeyOutcome {
    enum class Kind { idle, saved, removed, failed };
    Kind kind = Kind::idle;
    std::string message{};  // failed

    static ProviderKeyOutcome idle() { return {}; }
    static ProviderKeyOutcome saved() { return {Kind::saved}; }
    static ProviderKeyOutcome removed() { return {Kind::removed}; }
    static ProviderKeyOutcome failed(std::string m) { return {Kind::failed, std::move(m)}; }

    friend bool operator==(const ProviderKeyOutcome&, const ProviderKeyOutcome&) = default;
};

// The result of the last endpoint operation.
struct EndpointOutcome {
    enum class Kind { idle, checking, added, removed, answered, failed };
    Kind kind = Kind::idle;
    std::optional<Uuid> endpoint{};  // checking, answered
    std::string text{};              // added, removed: the display name; answered, failed: the sentence

    static EndpointOutcome idle() { return {}; }
    static EndpointOutcome checking(Uuid id) { return {Kind::checking, id}; }
    static EndpointOutcome added(std::string name) { return {Kind::added, std::nullopt, std::move(name)}; }
    static EndpointOutcome removed(std::string name) { return {Kind::removed, std::nullopt, std::move(name)}; }
    static EndpointOutcome answered(Uuid id, std::string s) { return {Kind::answered, id, std::move(s)}; }
    static EndpointOutcome failed(std::string s) { return {Kind::failed, std::nullopt, std::move(s)}; }

    friend bool operator==(const EndpointOutcome&, const EndpointOutcome&) = default;
};

struct ProviderSettingsState {
    bool isCloudEnabled = false;
    ClaudeModel selectedModel = ClaudeModel::opus5;
    bool hasKey = false;
    // The keyring has not yet answered whether it holds the key (its first
    // answer can wait while the session starts its service).
    bool isAskingKeyring = false;
    ProviderKeyOutcome outcome{};
    std::string keyEntry{};
    std::vector<ModelEndpoint> endpoints{};
    EndpointOutcome endpointOutcome{};
    std::string endpointModelEntry{};
    std::string endpointURLEntry{};
    std::string endpointKeyEntry{};
    std::int64_t endpointWindowEntry = 8192;
    std::optional<double> dailyCapDollars{};
    double spentTodayDollars = 0;
    std::int64_t unpricedCallsToday = 0;
    // The on-device providers the router holds (the owner's endpoints on
    // this computer among them), by display name, as last read.
    std::vector<std::string> onDeviceProviders{};
    // A switch, model or budget that could not be kept in the settings, and
    // which of them: the pane shows the sentence beside that control.
    std::optional<std::string> settingsFailure{};
    enum class Setting { cloudSwitch, cloudModel, dailyCap };
    Setting settingsFailureAt = Setting::cloudSwitch;

    bool isCloudLive() const { return isCloudEnabled && hasKey; }

    friend bool operator==(const ProviderSettingsState&, const ProviderSettingsState&) = default;
};

// The owner's decisions about language models, put into force in the model
// router: the cloud provider's switch, model and key, the owner's own
// chat-completions endpoints with their keys, and the daily budget. Every
// change but the cloud model's choice is journaled. Lives on the screen
// thread; settings writes and endpoint tests run through the executor, and a
// change shows (and reaches the router) only once its write has landed.
class ProviderSettingsModel final : public Observable<ProviderSettingsState> {
public:
    static constexpr double defaultDailyCapDollars = 5.0;
    static constexpr const char* cloudEnabledKey = "orvel.providers.cloudEnabled";
    static constexpr const char* claudeModelKey = "orvel.providers.claudeModel";
    static constexpr const char* dailyCapKey = "orvel.providers.dailyCapCents";

    using RecordEvent = std::function<void(const OrvelEvent&)>;
    // Tests one endpoint; blocks; never throws.
    using CheckEndpoint = std::function<EndpointCheck(const ModelEndpoint&)>;

    struct Wiring {
        std::shared_ptr<SecretStore> secrets;
        ModelRouter router;
        std::shared_ptr<SettingsStore> defaults;
        RecordEvent recordEvent;
        std::shared_ptr<HttpTransport> http;
        std::shared_ptr<Executor> executor;
        std::shared_ptr<const Clock> clock;
        // Default: the endpoint's own provider over `http`.
        CheckEndpoint check = {};
    };

    explicit ProviderSettingsModel(Wiring wiring);
    ~ProviderSettingsModel();

    // Puts the stored settings into the router: the cloud provider, the
    // endpoints in order, the cap when there is one; then reads the spend.
    void restore();
    void refreshSpend();

    void setCloudEnabled(bool enabled);
    void select(ClaudeModel model);

    void setKeyEntry(std::string text);
    void saveKey();
    void removeKey();
    void dismissOutcome();

    void setEndpointModelEntry(std::string text);
    void setEndpointURLEntry(std::string text);
    void setEndpointKeyEntry(std::string text);
    void setEndpointWindowEntry(std::int64_t tokens);
    void addEndpoint();
    // Off the screen thread; `then` runs on it once the outcome is set.
    void testEndpoint(const ModelEndpoint& endpoint, std::function<void()> then = {});
    void removeEndpoint(const ModelEndpoint& endpoint);
    void dismissEndpointOutcome();

    // None removes the cap. An amount that is not finite, is negative or
    // whose cents do not fit 64 bits is refused (false) and changes nothing;
    // otherwise it is written (true), and one the settings could not keep
    // changes nothing but `settingsFailure`.
    bool setDailyCap(std::optional<double> dollars);

    static std::string consequence(const ModelEndpoint& endpoint);
    // Whole cents, halves away from zero.
    static std::optional<std::int64_t> centsFor(double dollars);

private:
    void syncCloudProvider();
    void registerEndpoints();
    void journal(OrvelEventKind kind, std::string summary, std::string action, std::optional<std::string> toolOrModel,
                 std::optional<std::string> destination, std::string result);
    void readOnDevice();

    void settingsRefused(ProviderSettingsState::Setting at, std::string sentence);
    void askKeyring();
    void keyKnown(ProviderSettingsState& s, bool held);

    Wiring w_;
    std::unique_ptr<SettingsWriter> writer_;
    bool addingEndpoint_ = false;  // an added endpoint is on its way to the settings
    bool keyWriting_ = false;      // the Anthropic key is being stored or removed
    ReadOrder keyringOrder_;       // of the keyring's answers
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel
