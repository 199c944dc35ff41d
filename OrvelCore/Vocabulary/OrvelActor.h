#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Who did something: the owner, the system, a model provider, a source
// connector or a named delegate.
class OrvelActor {
public:
    enum class Case { user, system, model, connector, delegate };

    // The system itself, so records holding an actor can be default-built.
    OrvelActor() : value_(SystemCase{}) {}

    static OrvelActor user() { return OrvelActor(UserCase{}); }
    static OrvelActor system() { return OrvelActor(SystemCase{}); }
    static OrvelActor model(ModelProviderID id) { return OrvelActor(ModelCase{std::move(id)}); }
    static OrvelActor connector(ConnectorID id) { return OrvelActor(ConnectorCase{std::move(id)}); }
    static OrvelActor delegate(std::string name) { return OrvelActor(DelegateCase{std::move(name)}); }

    Case kind() const { return static_cast<Case>(value_.index()); }
    bool isUser() const { return kind() == Case::user; }
    // The payload of the matching case; null for every other case.
    const ModelProviderID* modelID() const;
    const ConnectorID* connectorID() const;
    const std::string* delegateName() const;

    // "You", "Orvel", "Model · id", "Connector · id", "Delegate · name".
    std::string displayName() const;

    friend bool operator==(const OrvelActor&, const OrvelActor&) = default;

private:
    struct UserCase {
        friend bool operator==(const UserCase&, const UserCase&) = default;
    };
    struct SystemCase {
        friend bool operator==(const SystemCase&, const SystemCase&) = default;
    };
    struct ModelCase {
        ModelProviderID id;
        friend bool operator==(const ModelCase&, const ModelCase&) = default;
    };
    struct ConnectorCase {
        ConnectorID id;
        friend bool operator==(const ConnectorCase&, const ConnectorCase&) = default;
    };
    struct DelegateCase {
        std::string name;
        friend bool operator==(const DelegateCase&, const DelegateCase&) = default;
    };
    using Value = std::variant<UserCase, SystemCase, ModelCase, ConnectorCase, DelegateCase>;

    explicit OrvelActor(Value v) : value_(std::move(v)) {}
    Value value_;
};

template <>
struct Codec<OrvelActor> {
    static Json encode(const OrvelActor& actor);
    static OrvelActor decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::OrvelActor> {
    std::size_t operator()(const orvel::OrvelActor& a) const noexcept;
};
