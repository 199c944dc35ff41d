/*
 * Keeps one value in the settings store and changes it by reading it, handing the bytes to a
 * callback and writing back what that answers. All instances share one lock, held from the read to
 * the write. Bytes the callback calls unreadable are first copied to a spare key and reported,
 * then replaced.
 */
#include "OrvelConnectors/Classification/ClassificationSettings.h"

#include <mutex>

#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

namespace {

// One lock for every classification map: writes are rare and small.
std::mutex& writeLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

ClassificationSettings::ClassificationSettings(std::shared_ptr<SettingsStore> defaults, std::string key,
                                               std::string subject, SettingsFailureReporter reporter,
                                               std::shared_ptr<const Clock> clock)
    : defaults_(std::move(defaults)),
      key_(std::move(key)),
      subject_(std::move(subject)),
      reporter_(std::move(reporter)),
      clock_(clock ? std::move(clock) : SystemClock::shared()) {}

std::optional<std::string> ClassificationSettings::stored() const { return defaults_->data(key_); }

void ClassificationSettings::update(
    const std::function<Change(const std::optional<std::string>& stored)>& change) const {
    std::lock_guard lock(writeLock());
    const auto before = stored();
    auto result = change(before);
    // Returning before setAside means a change that stores nothing leaves unreadable bytes where
    // they are, uncopied and unreported.
    if (!result.bytes) return;
    if (result.unreadableBecause && before) setAside(*before, *result.unreadableBecause);
    defaults_->setData(key_, *result.bytes);
}

void ClassificationSettings::setAside(const std::string& bytes, const std::string& because) const {
    std::string aside = key_ + ".unreadable";
    // A taken key is not reused: with ".unreadable" and ".unreadable.2" present, n reaches 3 and
    // the copy goes to ".unreadable.3".
    for (int n = 2; defaults_->contains(aside); ++n) aside = key_ + ".unreadable." + std::to_string(n);
    defaults_->setData(aside, bytes);
    if (!reporter_) return;
    // The write lock is still held here, so the reporter must not call update on any of these
    // settings.
    reporter_(OrvelFailure{
        .id = FailureID(freshIdentifier()),
        .kind = FailureKind::localService,
        .severity = FailureSeverity::degraded,
        .summary = "Orvel could not read the saved " + subject_ + ".",
        .detail = because,
        .recoveryAction = "Nothing was deleted: the unreadable settings were kept aside as " + aside +
                          ". Classify again in Settings.",
        .preservedInput = std::nullopt,
        .occurredAt = clock_->now(),
        .actor = OrvelActor::system(),
        .subject = std::nullopt,
        .attemptCount = 1,
        .willRetry = false,
    });
}

}  // namespace orvel
