/*
 * Pins the rules of the value types that voice input is built on: how a transcript takes in
 * volatile and final readings, which segments need checking, how segments survive JSON, and the
 * names and flags of the microphone states and conversation modes. These are plain values, so each
 * test builds its own and needs no session, threads or clock.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelVoice/ConversationMode.h"
#include "OrvelVoice/MicrophoneState.h"
#include "OrvelVoice/Transcript.h"

namespace orvel {
namespace {

// The caller picks the id, because the tests compare ids to see which reading survived. The fixed
// start time makes segments comparable as whole values.
TranscriptSegment vocabularySegment(std::string id, std::string text, bool isFinal, Confidence::Band band = Confidence::Band::high) {
    return TranscriptSegment{std::move(id), std::move(text), isFinal, Confidence(band), Instant::fromSeconds(1'800'000'000)};
}

// A volatile last segment is replaced by whatever comes next, while a final one is closed. So
// "hel" gives way to "hello", id included, and "again" opens a second slot.
TEST(Transcript, VolatileReadingsShareOneSlotAndFinalOnesOpenTheNext) {
    Transcript t;
    t.apply(vocabularySegment("a", "hel", false));
    ASSERT_EQ(t.segments.size(), 1u);
    t.apply(vocabularySegment("b", "hello", true));  // replaces the volatile reading
    ASSERT_EQ(t.segments.size(), 1u);
    EXPECT_EQ(t.segments[0].id, "b");
    t.apply(vocabularySegment("b", "again", false));  // after a final one: appended, even with the same id
    ASSERT_EQ(t.segments.size(), 2u);
    EXPECT_EQ(t.displayText(), "hello again");
    EXPECT_EQ(t.finalText(), "hello");
}

TEST(Transcript, JoinsTrimmedTextsWithOneSpace) {
    Transcript t;
    t.apply(vocabularySegment("1", "  hello ", true));
    // An empty segment adds no extra space between its neighbours.
    t.apply(vocabularySegment("2", "", true));
    t.apply(vocabularySegment("3", "world\n", true));
    EXPECT_EQ(t.displayText(), "hello world");
    EXPECT_EQ(t.finalText(), "hello world");
    EXPECT_EQ(Transcript{}.displayText(), "");
}

TEST(Transcript, OnlyFinalLowConfidenceSegmentsNeedVerification) {
    struct Case {
        bool isFinal;
        Confidence::Band band;
        bool needsCheck;
    };
    // Unknown confidence counts like low once the segment is final; medium is enough to pass.
    for (auto c : {Case{false, Confidence::Band::unknown, false}, Case{true, Confidence::Band::unknown, true},
                   Case{true, Confidence::Band::low, true}, Case{true, Confidence::Band::medium, false},
                   Case{true, Confidence::Band::high, false}}) {
        Transcript t;
        t.apply(vocabularySegment("x", "words", c.isFinal, c.band));
        EXPECT_EQ(t.requiresVerificationBeforeDurableCapture(), c.needsCheck) << c.isFinal << static_cast<int>(c.band);
        EXPECT_EQ(t.finalText().empty(), !c.isFinal);
    }
    // The segment's own check ignores whether it is final. Leaving out volatile ones is the
    // transcript's part.
    EXPECT_TRUE(vocabularySegment("x", "w", false, Confidence::Band::low).needsVerification());
    EXPECT_FALSE(Transcript{}.requiresVerificationBeforeDurableCapture());
}

TEST(Transcript, SegmentJsonRequiresEveryKey) {
    // The spaces around the text must survive the round trip, since trimming belongs to joining
    // and not to storage.
    const auto s = vocabularySegment("id-1", " hi ", true, Confidence::Band::medium);
    EXPECT_EQ(decode<TranscriptSegment>(encode(s)), s);
    Json j = encode(s);
    j.erase("startedAt");
    EXPECT_THROW(decode<TranscriptSegment>(j), DecodeError);
    Transcript t;
    t.apply(s);
    EXPECT_EQ(decode<Transcript>(encode(t)), t);
}

TEST(MicrophoneState, NamesAndFlags) {
    struct Case {
        MicrophoneState state;
        const char* name;
        bool capturing;
        bool busy;
    };
    const Case cases[] = {
        {MicrophoneState::idle(), "Idle", false, false},
        {MicrophoneState::requestingPermission(), "Requesting permission", false, true},
        {MicrophoneState::denied(PermissionDenial{}), "Microphone unavailable", false, false},
        {MicrophoneState::preparing(), "Preparing speech model", false, true},
        {MicrophoneState::listening(), "Listening", true, false},
        {MicrophoneState::finalizing(), "Finalizing", true, true},
        {MicrophoneState::failed(OrvelFailure{}), "Voice unavailable", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.displayName(), c.name);
        EXPECT_EQ(c.state.isCapturing(), c.capturing) << c.name;
        EXPECT_EQ(c.state.isBusy(), c.busy) << c.name;
    }
}

TEST(ConversationMode, RawValuesMatchExactly) {
    EXPECT_EQ(conversationMode("command"), ConversationMode::command);
    EXPECT_EQ(conversationMode("thoughtPartner"), ConversationMode::thoughtPartner);
    // Matching is case-sensitive, and an unknown value gives nothing instead of a default mode.
    EXPECT_EQ(conversationMode("Command"), std::nullopt);
    EXPECT_EQ(displayName(ConversationMode::thoughtPartner), "Thought Partner");
    EXPECT_EQ(allConversationModes.front(), ConversationMode::command);
}

}  // namespace
}  // namespace orvel
