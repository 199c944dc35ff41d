/*
 * Keeps the owner's voice settings in step with the settings store, the keyring, the two
 * synthesizers and the voice router. A change the owner makes goes to the writer first; its
 * success callback then updates the state, passes the new value on and journals it, while its
 * failure callback only leaves a message. The key's presence arrives later than the other
 * settings, so `applyPreferredVoice` runs again whenever the switch, the voice ID or the key
 * changes. It reads the state, so it has to come after the mutation.
 */
#include "OrvelUI/Providers/VoiceSettingsModel.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Support/KeyringQuestion.h"
#include "OrvelUI/Support/SettingsChange.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/SpeechSynthesisError.h"
#include "OrvelVoice/SpokenVoice.h"

namespace orvel {

// Looks the choice up in the loaded options, so it is empty both when nothing is chosen and when
// the chosen voice is not in the list.
std::optional<VoiceOption> VoiceSettingsState::selected() const {
    for (const auto& option : options)
        if (selectedID && option.id == *selectedID) return option;
    return std::nullopt;
}

// An empty list is not "only compact": two standard voices give true, one enhanced voice among
// them gives false, and no voices give false.
bool VoiceSettingsState::hasOnlyCompactVoices() const {
    if (options.empty()) return false;
    for (const auto& option : options)
        if (option.isHighQuality) return false;
    return true;
}

namespace {

VoiceSettingsState initialVoiceState(SettingsStore& defaults, bool hasSecrets) {
    VoiceSettingsState s;
    s.selectedID = defaults.string(VoiceSettingsModel::synthesisVoiceKey);
    // An unset switch counts as off, so nothing is sent to the cloud voice until the owner turns
    // it on.
    s.isCloudVoiceEnabled = defaults.boolean(VoiceSettingsModel::cloudEnabledKey).value_or(false);
    // Whether the keyring holds the key is asked off the screen thread.
    s.isAskingKeyring = hasSecrets;
    s.cloudVoiceID = defaults.string(VoiceSettingsModel::cloudVoiceIDKey).value_or("");
    // An empty ID gives way to the default, because `isCloudVoiceLive` does not accept an empty
    // one.
    if (s.cloudVoiceID.empty()) s.cloudVoiceID = VoiceSettingsModel::defaultCloudVoiceID;
    return s;
}

}  // namespace

// The base is initialised first and reads `wiring` before it is moved into `w_`. From there on
// only `w_` may be used, and it must stay declared before `writer_`, which takes its executor from
// it.
VoiceSettingsModel::VoiceSettingsModel(Wiring wiring)
    : Observable(initialVoiceState(*wiring.defaults, wiring.secrets != nullptr)),
      w_(std::move(wiring)),
      writer_(std::make_unique<SettingsWriter>(w_.executor)) {
    // Without a secret store nothing is asked and `hasCloudKey` stays false, so the cloud voice
    // cannot become live.
    if (w_.secrets) askKeyring();
}

// The keyring can keep its answer waiting (the session bus may be starting
// its service), so it is asked on the executor. An answer read before a
// store or removal of the key landed is out of date and dropped.
void VoiceSettingsModel::askKeyring() {
    // Expires with the model, which lets an answer that arrives after its destruction be
    // recognised.
    std::weak_ptr<int> alive = alive_;
    askKeyringHolds(*w_.executor, w_.secrets, SecretKey::elevenLabsAPIKey(), keyringOrder_,
                    [this, alive](ReadOrder::Stamp stamp, bool held) {
                        // The lifetime test must come first: `keyringOrder_` belongs to the model
                        // and may not be touched once that is gone.
                        if (alive.expired() || !keyringOrder_.admit(stamp)) return;
                        mutate([&](VoiceSettingsState& s) {
                            s.hasCloudKey = held;
                            s.isAskingKeyring = false;
                        });
                        // The first moment the key's presence is known, so a choice that
                        // `applyPreferredVoice` put off while waiting is made here.
                        applyPreferredVoice();
                    });
}

// A store or removal that landed knows the answer: every keyring read begun
// before it is out of date.
void VoiceSettingsModel::keyKnown(VoiceSettingsState& s, bool held) {
    // Works on the state it is given because its callers are already inside a mutation, so the
    // key, the entry and the outcome change together.
    keyringOrder_.dropBegun();
    s.hasCloudKey = held;
    s.isAskingKeyring = false;
}

VoiceSettingsModel::~VoiceSettingsModel() = default;

std::string VoiceSettingsModel::languageName(const std::string& code, const std::string& locale) {
    // Keeps the part before the first separator: "en-US" and "en_US" both give "en". A code
    // without a separator is used whole. When there is no name, the full code is returned, region
    // included.
    const auto language = code.substr(0, code.find_first_of("-_"));
    icu::UnicodeString name;
    icu::Locale(language.c_str()).getDisplayLanguage(icu::Locale(locale.c_str()), name);
    std::string out;
    name.toUTF8String(out);
    // ICU gives the code back when it has no name for it.
    return out.empty() ? code : (out == language ? code : out);
}

void VoiceSettingsModel::journal(std::string summary, std::string action, std::optional<std::string> tool,
                                 std::optional<std::string> destination, std::string result) {
    // The recorder is optional; without one the change itself still takes effect.
    if (!w_.recordEvent) return;
    w_.recordEvent(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                              .kind = OrvelEventKind::userAction,
                              .summary = std::move(summary),
                              .occurredAt = w_.clock->now(),
                              .actor = OrvelActor::user(),
                              .audit = AuditDetails{.action = std::move(action),
                                                    .toolOrModel = std::move(tool),
                                                    .destination = std::move(destination),
                                                    .result = std::move(result)}});
}

// Rebuilds the list of system voices and makes sure the selection points into it. The check runs
// after the mutation because `selected` searches the new list.
void VoiceSettingsModel::load() {
    std::vector<VoiceOption> options;
    if (w_.engine) {
        for (const auto& voice : AppleSpeechSynthesizer::availableVoices(*w_.engine, w_.locale))
            options.push_back({voice.identifier, voice.name, languageName(voice.language, w_.locale),
                               voice.quality != SystemVoice::Quality::standard});
    }
    mutate([&](VoiceSettingsState& s) { s.options = std::move(options); });
    // A stored choice that is still installed only has to reach the synthesizer; nothing is
    // written.
    if (state().selected()) {
        if (w_.synthesizer) w_.synthesizer->setVoiceIdentifier(state().selectedID);
        return;
    }
    // With a stored "a" and the voices "b" and "c", "b" becomes the choice. With no voices the
    // choice is cleared, in the store too. Neither is the owner's act, so neither is journaled.
    if (state().options.empty())
        select(std::nullopt, false);
    else
        select(state().options.front().id, false);
}

void VoiceSettingsModel::settingsRefused(VoiceSettingsState::Setting at, std::string sentence) {
    mutate([&](VoiceSettingsState& s) {
        s.settingsFailure = std::move(sentence);
        s.settingsFailureAt = at;
    });
}

// `journal` tells an owner's choice from an automatic one, and sets the order as well as the
// record: an owner's choice is applied once its write has landed, an automatic one at once.
void VoiceSettingsModel::select(std::optional<std::string> identifier, bool journal) {
    // Captures the store and the identifier by value and not the model, as the write runs on the
    // executor.
    auto write = [defaults = w_.defaults, identifier] {
        if (identifier)
            defaults->setString(synthesisVoiceKey, *identifier);
        else
            defaults->remove(synthesisVoiceKey);
    };
    auto apply = [this, identifier, journal] {
        mutate([&](VoiceSettingsState& s) {
            s.selectedID = identifier;
            // An automatic choice leaves an earlier failure notice standing, so loading the voices
            // does not wipe it before it is read.
            if (journal) s.settingsFailure.reset();
        });
        if (w_.synthesizer) w_.synthesizer->setVoiceIdentifier(identifier);
        if (!journal) return;
        // The entry needs the voice's name, so clearing the choice or picking an identifier
        // outside the list is applied without being journaled.
        const auto option = state().selected();
        if (!option) return;
        // The flag hides the method of the same name here, hence `this->`.
        this->journal("Set the Orvel voice to " + option->name + ".", "voice.synthesis.select", std::nullopt,
                      std::nullopt, option->name);
    };
    if (!journal) {
        // The first voice picked for an owner who chose none holds for this
        // run whether or not it is kept, and is picked again next time.
        apply();
        writer_->write(std::move(write), {}, {});
        return;
    }
    writer_->write(std::move(write), std::move(apply), [this](std::exception_ptr error) {
        settingsRefused(VoiceSettingsState::Setting::voice, settingsNotKept("The choice of voice", error));
    });
}

// Speaks with the voice that the current settings prefer: the cloud one when it is live and wired,
// else the system one. `then` also runs when there is no voice at all, so a caller waiting on it
// is not left hanging.
void VoiceSettingsModel::preview(std::function<void()> then) {
    const bool cloud = state().isCloudVoiceLive() && w_.cloud;
    std::shared_ptr<SpeechSynthesizing> voice =
        cloud ? std::static_pointer_cast<SpeechSynthesizing>(w_.cloud)
              : std::static_pointer_cast<SpeechSynthesizing>(w_.synthesizer);
    if (!voice) {
        if (then) then();
        return;
    }
    mutate([](VoiceSettingsState& s) { s.isPreviewing = true; });
    // Shared by the two callbacks below: the first fills it while speaking, the second reads it
    // afterwards on the screen thread.
    auto failure = std::make_shared<std::optional<std::string>>();
    std::weak_ptr<int> alive = alive_;
    w_.executor->run(
        [voice, cloud, failure] {
            // The errors caught here end here, so the second callback can still lower
            // `isPreviewing`. Only a cloud failure is kept, since the message is shown with the
            // cloud voice's outcome.
            try {
                voice->speak(sampleSentence);
            } catch (const OwnerFacingError& e) {
                if (cloud) *failure = e.summary();
            } catch (const std::exception& e) {
                if (cloud) *failure = std::string(e.what());
            }
        },
        [this, alive, failure, then = std::move(then)] {
            if (alive.expired()) return;
            mutate([&](VoiceSettingsState& s) {
                s.isPreviewing = false;
                // A preview that succeeds leaves the previous outcome as it was.
                if (*failure) s.cloudOutcome = CloudVoiceOutcome::failed(**failure);
            });
            if (then) then();
        });
}

// The state does not say which voice is speaking, so both are told to stop. `isPreviewing` is not
// changed here; it falls when the preview's `speak` call has ended.
void VoiceSettingsModel::stopPreview() {
    if (w_.synthesizer) w_.synthesizer->stopSpeaking();
    if (w_.cloud) w_.cloud->stopSpeaking();
}

void VoiceSettingsModel::applyPreferredVoice() {
    if (!w_.router) return;
    // Until the keyring answers, the voice in use stays: what the start chose
    // from the settings and the keyring, or nothing yet.
    const auto& s = state();
    // Waits only when the answer could matter. With the switch off or no voice ID, no answer could
    // make the cloud voice live, so the router is told right away.
    if (s.isAskingKeyring && s.isCloudVoiceEnabled && !s.cloudVoiceID.empty()) return;
    w_.router->use(state().isCloudVoiceLive() && w_.cloud ? std::static_pointer_cast<SpeechSynthesizing>(w_.cloud)
                                                          : nullptr);
}

// The state keeps its old value until the write lands, so after a refusal the switch is still
// where it was and only the failure message is new.
void VoiceSettingsModel::setCloudVoiceEnabled(bool enabled) {
    writer_->write(
        [defaults = w_.defaults, enabled] { defaults->setBoolean(cloudEnabledKey, enabled); },
        [this, enabled] {
            mutate([&](VoiceSettingsState& s) {
                s.isCloudVoiceEnabled = enabled;
                // There is one failure slot for all three settings, so a change that was kept also
                // clears a message left by another control.
                s.settingsFailure.reset();
            });
            applyPreferredVoice();
            const auto destination = DataResidency::cloud("ElevenLabs").displayName();
            if (enabled)
                journal("Enabled the ElevenLabs voice. Spoken answers up to Confidential may now be sent to ElevenLabs "
                        "to become audio; Restricted still cannot.",
                        "voice.cloud.enable", "ElevenLabs", destination, "enabled");
            else
                journal("Disabled the ElevenLabs voice. Orvel speaks on this device only.", "voice.cloud.disable",
                        "ElevenLabs", destination, "disabled");
        },
        [this, enabled](std::exception_ptr error) {
            settingsRefused(VoiceSettingsState::Setting::cloudSwitch,
                            settingsNotKept(enabled ? "Turning the ElevenLabs voice on" : "Turning the ElevenLabs voice off",
                                            error));
        });
}

// The text is trimmed before it is written, and the same trimmed ID goes to the store, the state
// and the synthesizer.
void VoiceSettingsModel::setCloudVoiceID(const std::string& text) {
    const auto id = text::trimmed(text);
    writer_->write([defaults = w_.defaults, id] { defaults->setString(cloudVoiceIDKey, id); },
                   [this, id] {
                       mutate([&](VoiceSettingsState& s) {
                           s.cloudVoiceID = id;
                           s.settingsFailure.reset();
                       });
                       // The synthesizer gets the ID before the router may be pointed at it, so it
                       // does not go into use with the old one.
                       if (w_.cloud) w_.cloud->setVoiceID(id);
                       applyPreferredVoice();
                   },
                   [this](std::exception_ptr error) {
                       settingsRefused(VoiceSettingsState::Setting::cloudVoiceID,
                                       settingsNotKept("The ElevenLabs voice ID", error));
                   });
}

void VoiceSettingsModel::setCloudKeyEntry(std::string text) {
    mutate([&](VoiceSettingsState& s) { s.cloudKeyEntry = std::move(text); });
}

namespace {

// Rethrowing is how the type behind an exception pointer is found; the pointer must not be null.
// Only a secret store's own summary is passed on, and any other error gives the caller's general
// sentence.
std::string keyringRefusal(const std::exception_ptr& error, const char* fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError& e) {
        return e.summary();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

void VoiceSettingsModel::saveCloudKey() {
    // The raw entry is kept beside the trimmed key because the field is compared with it later.
    // For " abc " the stored key is "abc".
    const auto entered = state().cloudKeyEntry;
    const auto key = text::trimmed(entered);
    // Written on the executor: the keyring can wait on the desktop's
    // keyring service. Saving again before it landed adds nothing.
    if (key.empty() || !w_.secrets || keyWriting_) return;
    // Shared by saving and removing, so the two never overlap. Both callbacks must lower it again,
    // or every later save and removal would be ignored.
    keyWriting_ = true;
    writer_->write([secrets = w_.secrets, key] { secrets->store(key, SecretKey::elevenLabsAPIKey()); },
                   [this, entered] {
                       keyWriting_ = false;
                       mutate([&](VoiceSettingsState& s) {
                           // The owner may type on while the write is pending. The field is
                           // emptied only if it still holds what was saved, so newer text
                           // survives.
                           if (s.cloudKeyEntry == entered) s.cloudKeyEntry.clear();
                           keyKnown(s, true);
                           s.cloudOutcome = CloudVoiceOutcome::saved();
                       });
                       applyPreferredVoice();
                       journal("Stored an ElevenLabs API key in the system keyring.", "voice.credential.store",
                               std::nullopt, std::nullopt, "stored");
                   },
                   [this](std::exception_ptr error) {
                       // The entry is left in the field after a refusal, so the owner can try
                       // again without retyping it.
                       keyWriting_ = false;
                       const auto message = keyringRefusal(error, "The keyring refused to store the key.");
                       mutate([&](VoiceSettingsState& s) { s.cloudOutcome = CloudVoiceOutcome::failed(message); });
                   });
}

// Skipped while a save or another removal is pending. `hasCloudKey` changes only on success, so
// after a refusal the pane goes on showing the key as held.
void VoiceSettingsModel::removeCloudKey() {
    if (!w_.secrets || keyWriting_) return;
    keyWriting_ = true;
    writer_->write(
        [secrets = w_.secrets] {
            const auto key = SecretKey::elevenLabsAPIKey();
            try {
                secrets->remove(key);
            } catch (...) {
                // A key that is still there was not removed, and is not
                // reported so; one that is gone counts as removed.
                if (secrets->contains(key)) throw;
            }
        },
        [this] {
            keyWriting_ = false;
            mutate([this](VoiceSettingsState& s) {
                // Drops keyring reads begun earlier, so a late "held" answer cannot bring the
                // removed key back into the state.
                keyKnown(s, false);
                s.cloudKeyEntry.clear();
                s.cloudOutcome = CloudVoiceOutcome::removed();
            });
            applyPreferredVoice();
            journal("Removed the ElevenLabs API key from the system keyring.", "voice.credential.remove", std::nullopt,
                    std::nullopt, "removed");
        },
        [this](std::exception_ptr error) {
            keyWriting_ = false;
            const auto message = keyringRefusal(error, "The keyring refused to remove the key.");
            mutate([&](VoiceSettingsState& s) { s.cloudOutcome = CloudVoiceOutcome::failed(message); });
        });
}

void VoiceSettingsModel::dismissCloudOutcome() {
    mutate([](VoiceSettingsState& s) { s.cloudOutcome = CloudVoiceOutcome::idle(); });
}

void VoiceSettingsModel::dismissFallback() {
    mutate([](VoiceSettingsState& s) { s.lastFallback.reset(); });
}

// Keeps one notice, the newest replacing the last, until it is dismissed. The text states that
// nothing was sent, so call this only once the answer has stayed on the device.
void VoiceSettingsModel::noteFallback(Sensitivity sensitivity, const std::string& voiceName) {
    auto notice = "That answer drew on " + displayName(sensitivity) +
                  " material, so Orvel used the on-device voice instead of " + voiceName + ". Nothing was sent.";
    mutate([&](VoiceSettingsState& s) { s.lastFallback = std::move(notice); });
}

// Brings the synthesizer and the router into line with the stored settings, which the constructor
// only reads into the state. If the keyring has not answered yet, the router's part may be left to
// the callback in `askKeyring`.
void VoiceSettingsModel::restore() {
    if (w_.cloud) w_.cloud->setVoiceID(state().cloudVoiceID);
    applyPreferredVoice();
}

}  // namespace orvel
