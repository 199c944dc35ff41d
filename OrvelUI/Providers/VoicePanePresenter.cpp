/*
 * Turns the voice settings state and the session's current conversation mode into what the Voice
 * pane displays. It is a single pass over the two arguments that changes neither and keeps nothing
 * between calls. An optional field is filled only when its condition holds, so an empty one means
 * there is nothing to show in that place. Fixed wording sits beside the computed values, which
 * leaves the widget no texts or conditions of this kind to work out.
 */
#include "OrvelUI/Providers/VoicePanePresenter.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

VoicePaneState presentVoicePane(const VoiceSettingsState& s, ConversationMode currentMode) {
    VoicePaneState pane;
    pane.fallback = s.lastFallback;

    // Live takes the switch, a held key and a voice ID together. While the keyring has yet to
    // answer at the start, `hasCloudKey` is false, so the switch can show on while the status
    // still reads "Not in use".
    const bool live = s.isCloudVoiceLive();
    pane.cloudHeading = {"ElevenLabs voice", "Off by default. Turning it on sends the words Orvel speaks to a vendor."};
    if (live) pane.cloudTint = PaletteToken::caution;
    pane.cloudEnabled = s.isCloudVoiceEnabled;
    pane.cloudExplanation =
        "Every spoken answer is sent to ElevenLabs to be turned into audio. Answers drawn from **Restricted** material "
        "never are — Orvel falls back to the on-device voice and tells you it did. Answering out loud must not become "
        "a way around the data boundary the model router enforces.";
    pane.status = live ? ChipState{"Live", PaletteToken::caution, false}
                       : ChipState{"Not in use", PaletteToken::textSecondary, false};
    pane.reach = {"Confidential and below", PaletteToken::cool, false};
    pane.voiceID = s.cloudVoiceID;
    pane.hasKey = s.hasCloudKey;
    if (s.isAskingKeyring) pane.keyAsking = "Asking the keyring whether it holds the key…";
    // The trimming is for this test alone: an entry of two spaces keeps Save disabled, and the
    // entry itself is left as typed. The model trims and checks again before it stores anything.
    pane.saveEnabled = !text::trimmedSpacesAndTabs(s.cloudKeyEntry).empty();
    pane.keyNote = "Goes straight to the system keyring. Never written to the Vault, never journaled, never shown "
                   "back to you.";
    // Only a failure carries a message. A saved or removed key shows through `hasKey` instead.
    if (s.cloudOutcome.kind == CloudVoiceOutcome::Kind::failed) pane.cloudFailure = s.cloudOutcome.message;
    // `settingsFailureAt` means something only while a failure is set, since its default already
    // names the voice setting. One failure is held at a time, so at most one of the three fields
    // is filled.
    if (s.settingsFailure) {
        switch (s.settingsFailureAt) {
            case VoiceSettingsState::Setting::cloudSwitch: pane.switchFailure = s.settingsFailure; break;
            case VoiceSettingsState::Setting::cloudVoiceID: pane.voiceIDFailure = s.settingsFailure; break;
            case VoiceSettingsState::Setting::voice: pane.voiceFailure = s.settingsFailure; break;
        }
    }

    pane.systemHeading = {"The Orvel voice", "On-device. Nothing spoken is sent anywhere to be turned into audio."};
    // The identifier goes first and unchanged, because a choice is matched by it; only the label
    // gains the suffix, as in "Anna" becoming "Anna — enhanced".
    for (const auto& option : s.options)
        pane.voices.emplace_back(option.id, option.name + (option.isHighQuality ? " — enhanced" : ""));
    pane.selectedID = s.selectedID;
    pane.isPreviewing = s.isPreviewing;
    // False for an empty list, so this advice and the notice about having no voices never appear
    // together.
    if (s.hasOnlyCompactVoices())
        pane.compactAdvice = "Only compact voices are installed, and they sound it. They come from espeak-ng, the "
                             "speech synthesizer on this computer, which has no enhanced or premium voices to offer.";
    if (s.options.empty())
        pane.noVoices = "This computer reports no speech voices for your language. Voices come from espeak-ng: install "
                        "its voice data (the espeak-ng-data package) to add one.";
    pane.systemNote = "Orvel keeps its own voice rather than following the system default, so it stays recognisable "
                      "when something else on this computer changes.";

    pane.modesHeading = {"When Orvel answers", "The mode switch in the voice bar decides this, and it is load-bearing."};
    // The current mode comes from the argument, not the settings state, so a change of mode needs
    // a new call to move the mark. Only the command mode gets the "by itself" chip; a newly added
    // mode would fall into the other branch.
    for (auto mode : allConversationModes)
        pane.modes.push_back({mode, displayName(mode), mode == currentMode,
                              mode == ConversationMode::command
                                  ? ChipState{"Answers by itself", PaletteToken::cool, false}
                                  : ChipState{"Answers when asked", PaletteToken::textSecondary, false},
                              explanation(mode)});

    pane.limitsHeading = {"What voice does and does not do", ""};
    const std::pair<const char*, const char*> rows[] = {
        {"Half duplex", "Orvel stops listening while it talks. Talking over it stops it and starts your turn."},
        {"Nothing recorded", "Audio is transcribed on the fly and never written to disk."},
        {"Restricted stays home",
         "A cloud voice never receives Restricted material. Orvel falls back to the on-device voice and says so."},
        {"Spoken answers are short", "Two or three sentences. Reading a screen aloud is the failure mode."},
        {"Never a task on its own", "Thinking aloud is never turned into a record. Saving is always an explicit act."},
    };
    // The first text of a row becomes the chip and the second the line beside it, so another limit
    // needs only another row.
    for (const auto& [chip, line] : rows) pane.limits.push_back({{chip, PaletteToken::vital, false}, line});
    pane.limitsNote = "A spoken question is journaled the same way a typed one is — the question text, the model, and "
                      "the context bundle. Answering out loud changes the hardware, not the rules.";
    return pane;
}

}  // namespace orvel
