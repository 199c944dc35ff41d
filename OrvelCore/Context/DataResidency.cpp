/*
 * Converts a residency to display text and to a tagged JSON object, whose key names the case and
 * whose value holds the payload. decode picks the factory that matches the tag, so the host or
 * vendor lands back in the same payload field.
 */
#include "OrvelCore/Context/DataResidency.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string DataResidency::displayName() const {
    switch (case_) {
        case Case::onDevice: return "On device";
        case Case::localNetwork: return "Local network · " + payload_;
        case Case::cloud: return "Cloud · " + payload_;
    }
    return {};
}

Json Codec<DataResidency>::encode(const DataResidency& residency) {
    switch (residency.kind()) {
        case DataResidency::Case::onDevice: return taggedCase("onDevice");
        case DataResidency::Case::localNetwork: return taggedCase("localNetwork", Json{{"host", residency.payload()}});
        case DataResidency::Case::cloud: return taggedCase("cloud", Json{{"vendor", residency.payload()}});
    }
    return Json::object();
}

DataResidency Codec<DataResidency>::decode(const Decoder& decoder) {
    // A new case needs its tag in this list and its own branch below; with the tag alone it would
    // come back as onDevice.
    auto c = decodeTagged(decoder, {"onDevice", "localNetwork", "cloud"});
    if (c.key == "localNetwork") return DataResidency::localNetwork(c.payload.required<std::string>("host"));
    if (c.key == "cloud") return DataResidency::cloud(c.payload.required<std::string>("vendor"));
    return DataResidency::onDevice();
}

}  // namespace orvel
