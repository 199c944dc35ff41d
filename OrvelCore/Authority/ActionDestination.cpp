/*
 * Reads the one text a destination carries, labels it for display and converts destinations to and
 * from tagged JSON. The variant's index doubles as the kind, so the Case enumerators and the
 * variant's alternatives must stay in the same order; otherwise std::get in payload would throw.
 */
#include "OrvelCore/Authority/ActionDestination.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

const std::string& ActionDestination::payload() const {
    // Gives the local case an empty string that outlives the call, because the function returns a
    // reference. The other cases refer into this object and last only as long as its value does.
    static const std::string none;
    switch (kind()) {
        case Case::local: return none;
        case Case::external: return std::get<External>(value_).service;
        case Case::person: return std::get<Person>(value_).name;
        case Case::publicChannel: return std::get<PublicChannel>(value_).channel;
    }
    return none;
}

std::string ActionDestination::displayName() const {
    switch (kind()) {
        case Case::local: return "Local (inside Orvel)";
        case Case::external: return "External \u00B7 " + payload();
        case Case::person: return "Person \u00B7 " + payload();
        case Case::publicChannel: return "Public \u00B7 " + payload();
    }
    return {};
}

Json Codec<ActionDestination>::encode(const ActionDestination& value) {
    switch (value.kind()) {
        case ActionDestination::Case::local: return taggedCase("local");
        // The key is "service" here but "_0" for person and publicChannel; decode reads the same
        // keys, so both sides must change together.
        case ActionDestination::Case::external: return taggedCase("external", Json{{"service", value.payload()}});
        case ActionDestination::Case::person: return taggedCase("person", Json{{"_0", value.payload()}});
        case ActionDestination::Case::publicChannel:
            return taggedCase("publicChannel", Json{{"_0", value.payload()}});
    }
    return taggedCase("local");
}

ActionDestination Codec<ActionDestination>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"local", "external", "person", "publicChannel"});
    if (c.key == "local") return ActionDestination::local();
    if (c.key == "external") return ActionDestination::external(c.payload.required<std::string>("service"));
    if (c.key == "person") return ActionDestination::person(c.payload.required<std::string>("_0"));
    // The tests above leave publicChannel as the last of the four names given to decodeTagged.
    return ActionDestination::publicChannel(c.payload.required<std::string>("_0"));
}

}  // namespace orvel
