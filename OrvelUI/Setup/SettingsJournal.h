#pragma once

// What the connector, setup and Vault settings share: how a change the
// owner makes becomes one journal entry, and the words for a sensitivity.

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

using SettingsRecordEvent = std::function<void(const OrvelEvent&)>;
using SettingsOnChange = std::function<void()>;

// One journal entry with a fresh id, no subject and no failure; the audit
// carries only the action, the tool, the destination and the result.
OrvelEvent settingsEvent(OrvelEventKind kind, std::string summary, Instant now, std::string action,
                         std::optional<std::string> tool, std::optional<std::string> destination,
                         std::optional<std::string> result, std::optional<Office> office = std::nullopt,
                         OrvelActor actor = OrvelActor::user());

// "General", "Internal", "Confidential", "Restricted".
std::string sensitivityLabel(Sensitivity sensitivity);
// "Cloud-eligible" below restricted, else "On device".
std::string residencyLabel(Sensitivity sensitivity);
// The classification sentence's ending: leaving the device is now allowed
// (the level went down), or it stays (restricted); empty otherwise.
// `subject` is "Its events" or "Messages there".
std::string classificationEnding(Sensitivity before, Sensitivity after, const std::string& subject);

// White space and line breaks off both ends, Unicode's included (a pasted
// token or password often carries a no-break space).
std::string trimmedWhitespace(const std::string& text);
// Spaces and tabs only off both ends.
std::string trimmedBlanks(const std::string& text);

}  // namespace orvel
