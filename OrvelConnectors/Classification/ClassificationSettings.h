#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// Told about a stored value that could not be read and was set aside.
using SettingsFailureReporter = std::function<void(const OrvelFailure&)>;

// Where one map of the owner's classifications is kept: a settings key
// holding one JSON document. Changes are read-modify-write under one
// process-wide lock, so two writers (the settings screen and a source
// registering what it saw) never lose each other's change. A stored value
// that does not decode reads as nothing; the first change moves it aside to
// "<key>.unreadable" (then ".unreadable.2", ...) and reports a failure
// rather than overwriting it.
class ClassificationSettings {
public:
    // `subject` names the map in the failure's summary ("calendar
    // classifications").
    ClassificationSettings(std::shared_ptr<SettingsStore> defaults, std::string key, std::string subject,
                           SettingsFailureReporter reporter, std::shared_ptr<const Clock> clock);

    const std::string& key() const { return key_; }
    const std::shared_ptr<SettingsStore>& defaults() const { return defaults_; }

    // The stored bytes; none when nothing, or something other than bytes, is
    // stored.
    std::optional<std::string> stored() const;

    // What `change` makes of the stored bytes. It answers the bytes to store
    // (none: store nothing) and, when the stored bytes were unreadable, the
    // reason, so they are set aside before the new bytes replace them. The
    // lock is held throughout; `change` must not call back into the
    // settings. The settings store's own failures propagate.
    struct Change {
        std::optional<std::string> bytes;
        std::optional<std::string> unreadableBecause;
    };
    void update(const std::function<Change(const std::optional<std::string>& stored)>& change) const;

private:
    void setAside(const std::string& bytes, const std::string& because) const;

    std::shared_ptr<SettingsStore> defaults_;
    std::string key_;
    std::string subject_;
    SettingsFailureReporter reporter_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace orvel
