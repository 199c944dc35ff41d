/*
 * Turns one snapshot of the voice session, with the reader's state and two flags, into a complete
 * description of the bar: texts, symbols, colours, and which buttons exist or are enabled.
 * presentVoiceBar builds a fresh VoiceBarState on every call and keeps nothing between calls, so
 * whatever depends on the past has to arrive in its arguments. The status line is worked out
 * apart, in statusOf, while the buttons, the transcript panel and its runs follow from the same
 * snapshot. Nothing is carried out here: buttons hold only a VoiceBarAction for the view to act
 * on.
 */
#include "OrvelUI/Shell/VoiceBarPresenter.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

using Mic = VoiceConversation::MicrophoneState::Case;
using Turn = VoiceConversation::TurnState;
using Mode = VoiceConversation::ConversationMode;

// The microphone is asked first and the turn counts only while it is idle. With the microphone
// listening and the turn speaking, the line reads "Listening · on device", and the speech shows
// only through the "Stop speaking" button.
VoiceStatusState statusOf(const VoiceConversation::State& s) {
    using K = VoiceStatusState::Kind;
    switch (s.microphone.kind()) {
        case Mic::idle:
            switch (s.turn) {
                case Turn::interrupted: return {K::text, "Interrupted", "", PaletteToken::caution};
                case Turn::speaking: return {K::text, "Speaking", "waveform", PaletteToken::gold};
                case Turn::thinking: return {K::progress, "Thinking…", "", PaletteToken::textSecondary};
                // Takes in the idle turn and any turn state not named above.
                default: return {K::text, "Microphone off", "", PaletteToken::textSecondary};
            }
        case Mic::requestingPermission:
            return {K::text, "Waiting for permission", "hand.raised", PaletteToken::textSecondary};
        case Mic::preparing:
            return {K::progress, "Preparing the on-device speech model — first run only", "",
                    PaletteToken::textSecondary};
        case Mic::listening: return {K::listening, "Listening · on device", "", PaletteToken::text};
        case Mic::finalizing: return {K::progress, "Finalizing", "", PaletteToken::textSecondary};
        case Mic::denied: {
            // The denial may be absent even in this state, so a default one stands in and the
            // banner still has a capability to name.
            const auto denial = s.microphone.denial() ? *s.microphone.denial() : PermissionDenial{};
            // The consent to the microphone and to recognition is kept in
            // Orvel's own Voice settings, where the recovery sends the owner.
            const bool voiceConsent = denial.capability == PermissionDenial::Capability::microphone ||
                                      denial.capability == PermissionDenial::Capability::speechRecognition;
            return {K::banner, displayName(denial.capability) + " access is off", "exclamationmark.triangle.fill",
                    PaletteToken::caution, denial.recoveryAction(),
                    voiceConsent ? std::optional(SettingsPane::voice) : std::nullopt};
        }
        // A failure carries its own recovery text as the banner's detail, and no settings pane, so
        // only a denial can lead to the settings.
        case Mic::failed: {
            const auto failure = s.microphone.failure() ? *s.microphone.failure() : OrvelFailure{};
            return {K::banner, failure.summary, "exclamationmark.triangle.fill", PaletteToken::caution,
                    failure.recoveryAction, std::nullopt};
        }
    }
    // Reached only by a microphone kind without a case above; the result is a plain text status
    // with no words.
    return {};
}

}  // namespace

VoiceBarState presentVoiceBar(const VoiceConversation::State& s, bool expanded,
                              const CommitmentReader::State& reading, bool captureAvailable) {
    VoiceBarState out;
    // Comes from the microphone's isCapturing(), not from its kind, and decides the toggle's look,
    // the turn buttons, the mode lock and the transcript actions alike.
    const bool listening = s.isListening();
    // The title and symbol follow listening, but enabling follows isBusy(), so the button can read
    // "Talk" and still be disabled.
    out.toggle = {VoiceBarAction::toggle,
                  listening ? "Listening" : "Talk",
                  listening ? "mic.fill" : "mic",
                  "Start or stop listening (Shift+Ctrl+D)",
                  !s.microphone.isBusy(),
                  "Shift+Ctrl+D"};
    out.toggleTint = listening ? PaletteToken::alarm : PaletteToken::gold;
    out.status = statusOf(s);

    // Tested apart from the microphone, so this button can stand beside "Cancel" and "Stop" when
    // Orvel speaks while listening. The order of the pushes is the order of the list.
    if (s.isSpeaking())
        out.turnButtons.push_back({VoiceBarAction::stopSpeaking, "Stop speaking", "speaker.slash",
                                   "Silence Orvel. Talking over it does the same thing.", true, ""});
    // Offered only between turns: a turn that is thinking, speaking or interrupted hides it, as
    // does a live microphone, even when the session says it can respond.
    if (s.mode == Mode::thoughtPartner && s.canRespond && !listening && s.turn == Turn::idle)
        out.turnButtons.push_back({VoiceBarAction::respond, "Respond", "bubble.left.and.text.bubble.right",
                                   "Ask Orvel to answer what you just said.", true, ""});
    if (listening) {
        out.turnButtons.push_back(
            {VoiceBarAction::cancel, "Cancel", "xmark", "Discard everything. Nothing is kept.", true, ""});
        out.turnButtons.push_back(
            {VoiceBarAction::stop, "Stop", "stop.fill", "Finish and keep the transcript.", true, "Return"});
    }

    for (auto mode : {Mode::command, Mode::thoughtPartner})
        out.modes.push_back({mode, displayName(mode), explanation(mode), mode == s.mode});
    // The choices stay listed while listening but cannot be changed until it ends.
    out.modesEnabled = !listening;

    const bool hasTranscript = !s.transcript.isEmpty();
    if (hasTranscript)
        out.transcriptToggle = VoiceButtonState{VoiceBarAction::toggle, "", expanded ? "chevron.down" : "chevron.up",
                                                expanded ? "Hide transcript" : "Show transcript", true, ""};

    // The owner's wish to have the panel open is necessary but not enough: there must also be
    // something to show or wait for. With expanded true, no transcript, an idle microphone and a
    // thinking turn it opens; with expanded false it stays closed whatever is going on.
    out.panelShown = expanded && (hasTranscript || s.microphone.isBusy() || s.spokenAnswer.has_value() ||
                                  s.turn == Turn::thinking);
    out.panelTitle = listening ? "Transcript · live" : "Transcript";
    out.uncertainChip = s.needsVerificationBeforeCapture();
    // These work on the whole transcript, so they wait until it has stopped growing. With no
    // reader or capture form their buttons are still listed, only disabled.
    if (!listening && hasTranscript) {
        out.transcriptActions = {
            {VoiceBarAction::findCommitments, "Find commitments", "",
             "Orvel proposes tasks for anything you said you would do. It adds nothing.",
             reading.canRead && !reading.isThinking, ""},
            {VoiceBarAction::saveToMemory, "Save to memory…", "", "", captureAvailable, ""},
            {VoiceBarAction::clear, "Clear", "", "", true, ""},
        };
    }
    // Being unfinished outranks being doubtful: a segment that is not final is provisional
    // whatever its confidence, and a final one is uncertain only below medium. The added space
    // parts neighbours, so "call" and "home" read "call home " when the runs are laid end to end.
    for (const auto& segment : s.transcript.segments) {
        auto style = TranscriptRun::Style::settled;
        if (!segment.isFinal)
            style = TranscriptRun::Style::provisional;
        else if (segment.confidence.band < Confidence::Band::medium)
            style = TranscriptRun::Style::uncertain;
        out.transcript.push_back({segment.text + " ", style});
    }
    if (!hasTranscript && s.microphone.kind() == Mic::listening) out.listeningHint = "Listening… say something.";
    out.spokenAnswer = s.spokenAnswer;
    out.footerNote = "On-device. Audio is not recorded or kept.";
    return out;
}

}  // namespace orvel
