/*
 * Converts an action descriptor to and from a JSON object with two string keys.
 */
#include "OrvelCore/Authority/OrvelActionDescriptor.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<OrvelActionDescriptor>::encode(const OrvelActionDescriptor& value) {
    return Json{{"identifier", value.identifier}, {"summary", value.summary}};
}

OrvelActionDescriptor Codec<OrvelActionDescriptor>::decode(const Decoder& decoder) {
    decoder.expectObject();
    // Matched by position, so identifier must stay the first member.
    return {decoder.required<std::string>("identifier"), decoder.required<std::string>("summary")};
}

}  // namespace orvel
