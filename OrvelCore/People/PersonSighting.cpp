/*
 * Builds a sighting, passing the key through `normalizedKey` so that keys can be compared with
 * plain equality: " Ann@Mail " and "ann@mail" give the same key, while the name is kept as
 * written.
 */
#include "OrvelCore/People/PersonSighting.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

PersonSighting::PersonSighting(PersonChannel channel_, std::string_view key_, std::string name_,
                               std::optional<PersonContact> contact_, Office office_, Sensitivity sensitivity_,
                               Instant seenAt_)
    : channel(channel_),
      key(normalizedKey(key_)),
      name(std::move(name_)),
      contact(std::move(contact_)),
      office(std::move(office_)),
      sensitivity(sensitivity_),
      seenAt(seenAt_) {}

std::string PersonSighting::normalizedKey(std::string_view key) { return text::lowercased(text::trimmed(key)); }

}  // namespace orvel
