/*
 * Checks how VoicePermissions combines microphone and speech recognition consent into one
 * availability. current() only reads the two states, while request() also prompts for what is
 * undecided and then reports the outcome. Table-driven tests set up a scripted backend, call one
 * of the two and compare both the result and the number of prompts shown. The last test uses the
 * settings-backed backend with an in-memory store to show that answers are kept and not asked for
 * again.
 */
#include <gtest/gtest.h>

#include <map>

#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelVoice/SettingsVoicePermissionBackend.h"
#include "OrvelVoice/VoicePermissions.h"

namespace orvel {
namespace {

using S = VoicePermissionStatus;
using Capability = PermissionDenial::Capability;

// Permissions whose prompts answer as the test says and count how often
// they were shown.
struct ScriptedPermissions final : VoicePermissionBackend {
    S microphone = S::notDetermined;
    S speech = S::notDetermined;
    bool grantMicrophone = true;
    S speechAnswer = S::authorized;
    int microphonePrompts = 0;
    int speechPrompts = 0;

    S microphoneStatus() override { return microphone; }
    bool requestMicrophoneAccess() override {
        // The answer is also stored as the new status, so a status read after the prompt agrees
        // with what the prompt returned. requestSpeechRecognition does the same.
        ++microphonePrompts;
        microphone = grantMicrophone ? S::authorized : S::denied;
        return grantMicrophone;
    }
    S speechRecognitionStatus() override { return speech; }
    S requestSpeechRecognition() override {
        ++speechPrompts;
        speech = speechAnswer;
        return speechAnswer;
    }
};

CapabilityAvailability needsPermissionFor(Capability c) { return CapabilityAvailability::needsPermission(c); }
// Both denied and restricted are expected to come out as permanent, meaning that another prompt
// would not help.
CapabilityAvailability permanentlyDenied(Capability c) {
    return CapabilityAvailability::denied(PermissionDenial{.capability = c, .isPermanent = true});
}

TEST(VoicePermissions, CurrentReadsBothStatesInOrder) {
    struct Case {
        S microphone, speech;
        CapabilityAvailability expected;
    };
    // The microphone is judged first: when it is undecided and speech is denied, the answer is
    // that the microphone needs permission. Speech decides only once the microphone is authorized.
    const Case cases[] = {
        {S::authorized, S::authorized, CapabilityAvailability::available()},
        {S::notDetermined, S::denied, needsPermissionFor(Capability::microphone)},
        {S::authorized, S::notDetermined, needsPermissionFor(Capability::speechRecognition)},
        {S::restricted, S::authorized, permanentlyDenied(Capability::microphone)},
        {S::denied, S::authorized, permanentlyDenied(Capability::microphone)},
        {S::authorized, S::restricted, permanentlyDenied(Capability::speechRecognition)},
    };
    for (const auto& c : cases) {
        auto backend = std::make_shared<ScriptedPermissions>();
        backend->microphone = c.microphone;
        backend->speech = c.speech;
        EXPECT_EQ(VoicePermissions(backend).current(), c.expected);
        // Reading the current state must never show a prompt.
        EXPECT_EQ(backend->microphonePrompts + backend->speechPrompts, 0);
    }
}

TEST(VoicePermissions, RequestAsksForWhatIsUndecidedMicrophoneFirst) {
    struct Case {
        const char* name;
        S microphone, speech;
        bool grantMicrophone;
        S speechAnswer;
        CapabilityAvailability expected;
        int microphonePrompts, speechPrompts;
    };
    // A microphone refused at the prompt ends the request, so speech is not asked (1, 0). A
    // microphone denied earlier does not: speech is still asked (0, 1). If speech is then granted,
    // the old microphone denial is reported; if it is refused, that fresh refusal is reported
    // instead.
    const Case cases[] = {
        {"both granted already", S::authorized, S::authorized, true, S::authorized, CapabilityAvailability::available(), 0, 0},
        {"only speech asked", S::authorized, S::notDetermined, true, S::authorized, CapabilityAvailability::available(), 0, 1},
        {"microphone refused", S::notDetermined, S::notDetermined, false, S::authorized, permanentlyDenied(Capability::microphone), 1, 0},
        {"speech refused", S::notDetermined, S::notDetermined, true, S::denied, permanentlyDenied(Capability::speechRecognition), 1, 1},
        {"microphone denied, speech granted", S::denied, S::notDetermined, true, S::authorized, permanentlyDenied(Capability::microphone), 0, 1},
        {"microphone denied, speech refused", S::denied, S::notDetermined, true, S::denied, permanentlyDenied(Capability::speechRecognition), 0, 1},
    };
    for (const auto& c : cases) {
        // A new backend for each row, because prompts change its states and counts.
        auto backend = std::make_shared<ScriptedPermissions>();
        backend->microphone = c.microphone;
        backend->speech = c.speech;
        backend->grantMicrophone = c.grantMicrophone;
        backend->speechAnswer = c.speechAnswer;
        EXPECT_EQ(VoicePermissions(backend).request(), c.expected) << c.name;
        EXPECT_EQ(backend->microphonePrompts, c.microphonePrompts) << c.name;
        EXPECT_EQ(backend->speechPrompts, c.speechPrompts) << c.name;
    }
}

// Keeps strings only. Reads of other types find nothing and writes of them are dropped, so the
// test works only while consent is stored as text.
struct PermissionSettings final : SettingsStore {
    // std::less<> lets find take a string_view without building a std::string first.
    std::map<std::string, std::string, std::less<>> strings;
    std::optional<std::string> string(std::string_view key) const override {
        auto it = strings.find(key);
        return it == strings.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<bool> boolean(std::string_view) const override { return std::nullopt; }
    std::optional<std::int64_t> integer(std::string_view) const override { return std::nullopt; }
    std::optional<double> number(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> data(std::string_view) const override { return std::nullopt; }
    bool contains(std::string_view key) const override { return strings.count(std::string(key)) > 0; }
    void setString(std::string_view key, const std::string& value) override { strings[std::string(key)] = value; }
    void setBoolean(std::string_view, bool) override {}
    void setInteger(std::string_view, std::int64_t) override {}
    void setNumber(std::string_view, double) override {}
    void setData(std::string_view, const std::string&) override {}
    void remove(std::string_view key) override { strings.erase(std::string(key)); }
};

TEST(VoicePermissions, TheOwnersConsentIsKeptInSettings) {
    auto settings = std::make_shared<PermissionSettings>();
    int prompts = 0;
    // Says yes to whatever is asked. The argument is ignored, as only the number of prompts
    // matters.
    auto backend = std::make_shared<SettingsVoicePermissionBackend>(settings, [&](auto) {
        ++prompts;
        return true;
    });
    VoicePermissions permissions(backend);
    // With nothing stored yet, a missing key reads as undecided rather than denied.
    EXPECT_EQ(permissions.current(), needsPermissionFor(Capability::microphone));
    EXPECT_EQ(permissions.request(), CapabilityAvailability::available());
    // One prompt for the microphone and one for speech.
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(settings->strings["orvel.voice.microphoneConsent"], "authorized");
    EXPECT_EQ(permissions.request(), CapabilityAvailability::available());
    EXPECT_EQ(prompts, 2);  // decided once, never asked again

    // Changing the stored text shows up in the very next call, so the backend must read the
    // settings each time and not hold on to the earlier answer.
    settings->strings["orvel.voice.microphoneConsent"] = "denied";
    EXPECT_EQ(permissions.current(), permanentlyDenied(Capability::microphone));

    // Without a way to ask, nothing is decided or stored.
    auto quiet = std::make_shared<PermissionSettings>();
    VoicePermissions unasked(std::make_shared<SettingsVoicePermissionBackend>(quiet, nullptr));
    // The request comes back as denied, but since no answer is written, the stored state remains
    // undecided and a backend that can prompt could still ask later.
    EXPECT_EQ(unasked.request(), permanentlyDenied(Capability::microphone));
    EXPECT_TRUE(quiet->strings.empty());
}

}  // namespace
}  // namespace orvel
