/*
 * Turns a permission the owner has not granted into words and a place to go: a label, a settings
 * address and one sentence of advice, plus its JSON form. Each text is chosen by a switch on the
 * capability. The advice also depends on whether the refusal is permanent, and notifications take
 * their own route through both the address and the sentence.
 */
#include "OrvelCore/Vocabulary/PermissionDenial.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {
constexpr std::string_view kPrivacyPane = "system-settings:privacy";
constexpr std::string_view kNotificationsPane = "system-settings:notifications";

// Separator between the steps of a settings path: U+203A with a space on
// each side.
constexpr std::string_view kStep = " \u203A ";
}  // namespace

// These labels are also built into the sentences of recoveryAction, so rewording one changes that
// advice too.
std::string displayName(PermissionDenial::Capability capability) {
    using C = PermissionDenial::Capability;
    switch (capability) {
        case C::microphone: return "Microphone";
        case C::speechRecognition: return "Speech Recognition";
        case C::calendar: return "Calendars";
        case C::photos: return "Photos";
        case C::contacts: return "Contacts";
        case C::notifications: return "Notifications";
    }
    // Reached just for a value outside the enumerators, since the switch covers each named
    // capability.
    return {};
}

// Microphone, for example, gives "system-settings:privacy?Privacy_Microphone". Notifications
// return early from the switch because their pane takes no anchor.
std::optional<std::string> settingsURL(PermissionDenial::Capability capability) {
    using C = PermissionDenial::Capability;
    const char* anchor = nullptr;
    switch (capability) {
        case C::microphone: anchor = "Privacy_Microphone"; break;
        case C::speechRecognition: anchor = "Privacy_SpeechRecognition"; break;
        case C::calendar: anchor = "Privacy_Calendars"; break;
        case C::photos: anchor = "Privacy_Photos"; break;
        case C::contacts: anchor = "Privacy_Contacts"; break;
        case C::notifications: return std::string(kNotificationsPane);
    }
    // The anchor is still null only when the value matched no enumerator, so each named capability
    // has an address.
    if (!anchor) return std::nullopt;
    return std::string(kPrivacyPane) + "?" + anchor;
}

// Permanence is tested first because it decides whether the sentence points to settings or to a
// coming prompt. Notifications are split off in both branches, as their wording does not fit the
// general pattern.
std::string PermissionDenial::recoveryAction() const {
    const bool notifications = capability == Capability::notifications;
    if (isPermanent) {
        if (notifications)
            return "Open your system's notification settings" + std::string(kStep) +
                   "Orvel and switch notifications on.";
        // The desktop keeps no such permission for Orvel: the owner's consent
        // to the microphone and to recognition, and the folders Orvel may
        // read, are Orvel's own settings.
        switch (capability) {
            case Capability::microphone:
                return "Open Orvel's Settings" + std::string(kStep) + "Voice and allow the microphone.";
            case Capability::speechRecognition:
                return "Open Orvel's Settings" + std::string(kStep) + "Voice and allow speech recognition.";
            // Calendar, photos and contacts share this sentence, with the label as the name of the
            // settings section. Notifications cannot arrive here, having returned above.
            default:
                return "Open Orvel's Settings" + std::string(kStep) + displayName(capability) +
                       " and choose the folders Orvel may read.";
        }
    }
    if (notifications) return "Allow Orvel to notify you when prompted.";
    // The label is lowered to sit inside the sentence: calendar gives "Grant calendars access when
    // prompted."
    return "Grant " + text::lowercased(displayName(capability)) + " access when prompted.";
}

Json Codec<PermissionDenial>::encode(const PermissionDenial& denial) {
    return Json{{"capability", orvel::encode(denial.capability)}, {"isPermanent", denial.isPermanent}};
}

// Both keys are required, so the struct's member defaults do not stand in for an absent one.
PermissionDenial Codec<PermissionDenial>::decode(const Decoder& decoder) {
    return PermissionDenial{decoder.required<PermissionDenial::Capability>("capability"),
                            decoder.required<bool>("isPermanent")};
}

}  // namespace orvel
