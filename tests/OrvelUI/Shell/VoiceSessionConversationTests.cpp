/*
 * Fills a session state by hand, has the adapter translate it together with the answer that the
 * session can respond, and compares the bar's values with the session's own. The translated value
 * then goes through the bar's presenter, so the last check covers both steps in a row.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Shell/VoiceBarPresenter.h"
#include "OrvelUI/Shell/VoiceSessionConversation.h"

namespace orvel::testing {
namespace {

// The bar reads the session's own values; what the adapter adds is whether
// the session can answer.
TEST(VoiceSessionConversation, CarriesTheSessionsStateAndWhetherItCanAnswer) {
    VoiceSession::State s;
    s.microphoneState = MicrophoneState::denied({PermissionDenial::Capability::speechRecognition, true});
    s.turnState = VoiceSession::TurnState::interrupted;
    s.mode = ConversationMode::thoughtPartner;
    s.spokenAnswer = "Two meetings left.";
    s.transcript.segments = {TranscriptSegment{.id = "a", .text = " send it ", .isFinal = true,
                                               .confidence = Confidence::low()}};
    const auto bar = VoiceSessionConversation::translate(s, true);
    EXPECT_EQ(bar.microphone, s.microphoneState);
    EXPECT_EQ(bar.turn, s.turnState);
    EXPECT_EQ(bar.mode, ConversationMode::thoughtPartner);
    EXPECT_EQ(bar.transcript, s.transcript);
    EXPECT_EQ(bar.spokenAnswer, "Two meetings left.");
    EXPECT_TRUE(bar.canRespond);
    // The transcript is final but of low confidence, and must be verified before it is captured.
    EXPECT_TRUE(bar.needsVerificationBeforeCapture());
    // The denial decides the status, although the turn is interrupted and an answer is present.
    EXPECT_EQ(presentVoiceBar(bar, true, {}, false).status.text, "Speech Recognition access is off");
}

}  // namespace
}  // namespace orvel::testing
