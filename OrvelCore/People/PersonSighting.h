#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/People/PersonChannel.h"
#include "OrvelCore/People/PersonContact.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One identity seen once on one channel. Never stored.
struct PersonSighting {
    PersonChannel channel;
    std::string key;   // always normalised
    std::string name;  // exactly as the source wrote it
    std::optional<PersonContact> contact;
    Office office;
    Sensitivity sensitivity;
    Instant seenAt;

    PersonSighting(PersonChannel channel, std::string_view key, std::string name, std::optional<PersonContact> contact,
                   Office office, Sensitivity sensitivity, Instant seenAt);

    // Trimmed of white space and line breaks at both ends and lower-cased
    // (locale-independent); nothing else.
    static std::string normalizedKey(std::string_view key);

    friend bool operator==(const PersonSighting&, const PersonSighting&) = default;
};

}  // namespace orvel
