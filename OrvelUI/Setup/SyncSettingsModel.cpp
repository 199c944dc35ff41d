/*
 * Keeps the owner's request for sync and the host's report on the running launch, backed by a
 * settings store. The constructor fills the state from the store; setEnabled changes the state
 * once its write has landed, while noteActive changes the state first and writes second.
 * noteMirroring touches the state alone, so its report does not carry over to the next launch.
 */
#include "OrvelUI/Setup/SyncSettingsModel.h"

#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

SyncSettingsModel::SyncSettingsModel(std::shared_ptr<SettingsStore> defaults, SettingsRecordEvent recordEvent,
                                     std::shared_ptr<const Clock> clock, std::shared_ptr<Executor> executor)
    : defaults_(std::move(defaults)),
      recordEvent_(std::move(recordEvent)),
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(std::move(executor))) {
    // A key that was never written reads as false, so a first launch shows sync off, with no
    // reason.
    mutate([&](SyncSettingsState& s) {
        s.isEnabled = defaults_->boolean(enabledKey).value_or(false);
        s.isActive = defaults_->boolean(activeKey).value_or(false);
        s.lastReason = defaults_->string(lastReasonKey);
    });
}

bool SyncSettingsModel::isRequested(const SettingsStore& defaults) {
    return defaults.boolean(enabledKey).value_or(false);
}

void SyncSettingsModel::setEnabled(bool on) {
    if (on == state().isEnabled) return;
    writer_->write(
        [defaults = defaults_, on] { defaults->setBoolean(enabledKey, on); },
        [this, on] {
            // Reached once the write has landed, so the new value, the cleared failure and the
            // journal entry all speak of a kept setting.
            mutate([&](SyncSettingsState& s) {
                s.isEnabled = on;
                s.failure.reset();
            });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                           on ? "Switched Vault sync on. From the next launch, records travel between "
                                                "this account's devices as ciphertext."
                                              : "Switched Vault sync off. From the next launch, this machine's Vault "
                                                "stays on this machine.",
                                           clock_->now(), "vault.sync.set", std::nullopt, std::nullopt, on ? "on" : "off"));
        },
        [this, on](std::exception_ptr error) {
            const auto sentence = settingsNotKept(on ? "Switching Vault sync on" : "Switching Vault sync off", error);
            // isEnabled is left alone here, so it goes on showing the value before the refused
            // change.
            mutate([&](SyncSettingsState& s) { s.failure = sentence; });
        });
}

void SyncSettingsModel::noteActive(bool active, std::optional<std::string> reason) {
    mutate([&](SyncSettingsState& s) {
        s.isActive = active;
        s.lastReason = reason;
    });
    // What the host reports is true of this launch whether or not the
    // settings keep it; a launch with read-only settings still starts.
    writer_->write(
        [defaults = defaults_, active, reason] {
            defaults->setBoolean(activeKey, active);
            // Without a reason the key is removed; otherwise the next launch would read the reason
            // of an earlier report.
            if (reason)
                defaults->setString(lastReasonKey, *reason);
            else
                defaults->remove(lastReasonKey);
        },
        {}, {});
}

void SyncSettingsModel::noteMirroring(bool mirroring, std::optional<std::string> problem) {
    mutate([&](SyncSettingsState& s) {
        s.isMirroring = mirroring;
        s.mirroringProblem = std::move(problem);
    });
}

}  // namespace orvel
