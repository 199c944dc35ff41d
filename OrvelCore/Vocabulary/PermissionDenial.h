#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// A privacy permission Orvel needs and does not have: a voice capture that
// cannot start, a source that may not read. Tells the owner what to do.
struct PermissionDenial {
    enum class Capability { microphone, speechRecognition, calendar, photos, contacts, notifications };

    Capability capability = Capability::microphone;
    // The owner refused it, so only the system's settings can grant it now;
    // false while a system prompt can still ask.
    bool isPermanent = false;

    // One sentence telling the owner how to grant the permission.
    std::string recoveryAction() const;

    friend bool operator==(const PermissionDenial&, const PermissionDenial&) = default;
};

template <>
struct EnumTraits<PermissionDenial::Capability> {
    using C = PermissionDenial::Capability;
    static constexpr std::string_view name = "Capability";
    static constexpr std::array cases{
        std::pair{C::microphone, std::string_view{"microphone"}},
        std::pair{C::speechRecognition, std::string_view{"speechRecognition"}},
        std::pair{C::calendar, std::string_view{"calendar"}},
        std::pair{C::photos, std::string_view{"photos"}},
        std::pair{C::contacts, std::string_view{"contacts"}},
        std::pair{C::notifications, std::string_view{"notifications"}},
    };
};

// "Microphone", "Speech Recognition", "Calendars", "Photos", "Contacts",
// "Notifications".
std::string displayName(PermissionDenial::Capability capability);

// The settings address that recovers the permission: the privacy pane
// followed by "?" and the capability's anchor, or the notifications pane
// without an anchor. The desktop shell maps the pane to its own settings
// panel.
std::optional<std::string> settingsURL(PermissionDenial::Capability capability);

template <>
struct Codec<PermissionDenial> {
    static Json encode(const PermissionDenial& denial);
    static PermissionDenial decode(const Decoder& decoder);
};

}  // namespace orvel
