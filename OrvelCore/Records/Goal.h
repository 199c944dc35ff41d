#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A named outcome that projects can serve.
struct Goal {
    GoalID id{};
    std::string name{};
    std::string outcome{};  // the result the goal stands for
    Office office{};
    Provenance provenance{};

    friend bool operator==(const Goal&, const Goal&) = default;
};

template <>
struct Codec<Goal> {
    static Json encode(const Goal& value);
    static Goal decode(const Decoder& decoder);
};

}  // namespace orvel
