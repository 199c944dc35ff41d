#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Where the effect of an action lands.
class ActionDestination {
public:
    enum class Case { local, external, person, publicChannel };

    struct Local {
        friend bool operator==(const Local&, const Local&) = default;
    };
    struct External {
        std::string service;
        friend bool operator==(const External&, const External&) = default;
    };
    struct Person {
        std::string name;
        friend bool operator==(const Person&, const Person&) = default;
    };
    struct PublicChannel {
        std::string channel;
        friend bool operator==(const PublicChannel&, const PublicChannel&) = default;
    };

    ActionDestination() = default;  // local
    static ActionDestination local() { return ActionDestination(Local{}); }
    static ActionDestination external(std::string service) { return ActionDestination(External{std::move(service)}); }
    static ActionDestination person(std::string name) { return ActionDestination(Person{std::move(name)}); }
    static ActionDestination publicChannel(std::string channel) {
        return ActionDestination(PublicChannel{std::move(channel)});
    }

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The payload text: the service, person or channel; empty for local.
    const std::string& payload() const;
    // "Local (inside Orvel)", "External · <service>", "Person · <name>",
    // "Public · <channel>": what journal entries record as the destination.
    std::string displayName() const;

    friend bool operator==(const ActionDestination&, const ActionDestination&) = default;

private:
    using Value = std::variant<Local, External, Person, PublicChannel>;
    explicit ActionDestination(Value value) : value_(std::move(value)) {}
    Value value_;
};

// {"local": {}}, {"external": {"service": …}}, {"person": {"_0": …}},
// {"publicChannel": {"_0": …}}.
template <>
struct Codec<ActionDestination> {
    static Json encode(const ActionDestination& value);
    static ActionDestination decode(const Decoder& decoder);
};

}  // namespace orvel
