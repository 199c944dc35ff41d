#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

struct SyncSettingsState {
    bool isEnabled = false;  // the owner's request, from the next launch
    bool isActive = false;   // the host's last report on its launch
    std::optional<std::string> lastReason{};
    bool isMirroring = false;
    std::optional<std::string> mirroringProblem{};
    std::optional<std::string> failure{};  // the owner's request could not be kept

    friend bool operator==(const SyncSettingsState&, const SyncSettingsState&) = default;
};

// Vault sync: what the owner asked for, and what the host reported about
// the running launch. This build has no sync between devices: the host
// reports it inactive, with its reason, at every launch, and the Vault pane
// shows that sentence instead of a switch.
class SyncSettingsModel final : public Observable<SyncSettingsState> {
public:
    static constexpr const char* enabledKey = "orvel.vault.syncEnabled";
    static constexpr const char* activeKey = "orvel.vault.syncActive";
    static constexpr const char* lastReasonKey = "orvel.vault.syncLastReason";
    // What the host reports at every launch of this build.
    static constexpr const char* noSyncReason = "This build has no sync between devices.";

    // The settings are written through `executor`.
    SyncSettingsModel(std::shared_ptr<SettingsStore> defaults, SettingsRecordEvent recordEvent,
                      std::shared_ptr<const Clock> clock, std::shared_ptr<Executor> executor);

    static bool isRequested(const SettingsStore& defaults);

    // Never throws: the request shows once kept; one the settings could not
    // keep changes nothing and says so in `failure`.
    void setEnabled(bool on);
    void noteActive(bool active, std::optional<std::string> reason);
    void noteMirroring(bool mirroring, std::optional<std::string> problem);

private:
    std::shared_ptr<SettingsStore> defaults_;
    SettingsRecordEvent recordEvent_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace orvel
