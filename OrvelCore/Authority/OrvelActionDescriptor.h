#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What an action is: a dotted lower-case identifier that policies match by
// prefix ("memory.write.fact", "task.create") and one plain sentence for the
// owner naming the thing acted on.
struct OrvelActionDescriptor {
    std::string identifier;
    std::string summary;

    friend bool operator==(const OrvelActionDescriptor&, const OrvelActionDescriptor&) = default;
};

template <>
struct Codec<OrvelActionDescriptor> {
    static Json encode(const OrvelActionDescriptor& value);
    static OrvelActionDescriptor decode(const Decoder& decoder);
};

}  // namespace orvel
