#include <gtest/gtest.h>

#include "OrvelUI/Shell/VoiceBarPresenter.h"
#include "OrvelUI/Shell/VoiceSessionConversation.h"

namespace orvel::testing {
namespace {

using VC = VoiceConversation;

TEST(VoiceSessionConversation, TranslatesEveryStateTheBarReads) {
    const std::vector<std::pair<MicrophoneState, VC::MicrophoneState::Case>> microphones{
        {MicrophoneState::idle(), VC::MicrophoneState::Case::idle},
        {MicrophoneState::requestingPermission(), VC::MicrophoneState::Case::requestingPermission},
        {MicrophoneState::preparing(), VC::MicrophoneState::Case::preparing},
        {MicrophoneState::listening(), VC::MicrophoneState::Case::listening},
        {MicrophoneState::finalizing(), VC::MicrophoneState::Case::finalizing},
        {MicrophoneState::denied({PermissionDenial::Capability::speechRecognition, true}),
         VC::MicrophoneState::Case::denied},
        {MicrophoneState::failed(OrvelFailure{.summary = "Orvel could not start listening."}),
         VC::MicrophoneState::Case::failed},
    };
    for (const auto& [voice, expected] : microphones) {
        VoiceSession::State s;
        s.microphoneState = voice;
        const auto bar = VoiceSessionConversation::translate(s, false);
        EXPECT_EQ(bar.microphone.kind, expected);
        EXPECT_EQ(bar.microphone.isBusy(), voice.isBusy());
        EXPECT_EQ(bar.microphone.isCapturing(), voice.isCapturing());
    }
    VoiceSession::State denied;
    denied.microphoneState = MicrophoneState::denied({PermissionDenial::Capability::speechRecognition, true});
    EXPECT_EQ(presentVoiceBar(VoiceSessionConversation::translate(denied, false), true, {}, false).status.text,
              "Speech Recognition access is off");

    const std::vector<std::pair<VoiceSession::TurnState, VC::TurnState>> turns{
        {VoiceSession::TurnState::idle, VC::TurnState::idle},
        {VoiceSession::TurnState::listening, VC::TurnState::listening},
        {VoiceSession::TurnState::finalizing, VC::TurnState::finalizing},
        {VoiceSession::TurnState::thinking, VC::TurnState::thinking},
        {VoiceSession::TurnState::speaking, VC::TurnState::speaking},
        {VoiceSession::TurnState::interrupted, VC::TurnState::interrupted},
    };
    for (const auto& [voice, expected] : turns) {
        VoiceSession::State s;
        s.turnState = voice;
        EXPECT_EQ(VoiceSessionConversation::translate(s, false).turn, expected);
    }

    VoiceSession::State s;
    s.mode = ConversationMode::thoughtPartner;
    s.spokenAnswer = "Two meetings left.";
    s.transcript.segments = {TranscriptSegment{.id = "a", .text = " send it ", .isFinal = true,
                                               .confidence = Confidence::low()}};
    const auto bar = VoiceSessionConversation::translate(s, true);
    EXPECT_EQ(bar.mode, VC::ConversationMode::thoughtPartner);
    EXPECT_EQ(bar.spokenAnswer, "Two meetings left.");
    EXPECT_TRUE(bar.canRespond);
    EXPECT_EQ(bar.transcript.finalText(), s.transcript.finalText());
    EXPECT_EQ(bar.needsVerificationBeforeCapture(), s.transcript.requiresVerificationBeforeDurableCapture());
}

}  // namespace
}  // namespace orvel::testing
