#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/People/PersonChannel.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One interaction with a person, kept on the person record. Its `id`, given
// by the source that saw it, is what makes two contacts the same contact.
struct PersonContact {
    enum class Direction {
        fromThem,  // they sent something to the owner
        together,  // the owner and they took part in the same thing
    };

    std::string id;
    PersonChannel channel = PersonChannel::calendar;
    Direction direction = Direction::fromThem;
    std::string context;  // a subject line, a meeting title
    Instant occurredAt;
    Office office;
    Sensitivity sensitivity = Sensitivity::general;

    friend bool operator==(const PersonContact&, const PersonContact&) = default;
};

template <>
struct EnumTraits<PersonContact::Direction> {
    static constexpr std::string_view name = "Direction";
    static constexpr std::array cases{std::pair{PersonContact::Direction::fromThem, std::string_view{"fromThem"}},
                                      std::pair{PersonContact::Direction::together, std::string_view{"together"}}};
};

std::string displayName(PersonContact::Direction value);

template <>
struct Codec<PersonContact> {
    static Json encode(const PersonContact& value);
    static PersonContact decode(const Decoder& decoder);
};

}  // namespace orvel
