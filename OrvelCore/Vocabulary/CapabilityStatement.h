#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What Orvel can and cannot reach, given to every model call so that the
// model neither promises what Orvel cannot do nor refuses what it can.
struct CapabilityStatement {
    struct Capability {
        std::string name;
        bool canRead = false;
        bool canWrite = false;
        bool isConnected = false;
        // One sentence on its limits.
        std::optional<std::string> note;

        const std::string& id() const { return name; }

        friend bool operator==(const Capability&, const Capability&) = default;
    };

    // In display order.
    std::vector<Capability> capabilities;

    // The built-in statement. `connected` holds the names of the connected
    // sources ("Calendar", "Slack", "Email"), matched exactly.
    static CapabilityStatement orvel(const std::set<std::string>& connected);

    // Not connected but readable or writable, in statement order.
    std::vector<Capability> unavailable() const;

    // The fixed-form instruction placed in the system core of each model
    // call: lines joined by a line feed, none at the end.
    std::string instruction() const;

    friend bool operator==(const CapabilityStatement&, const CapabilityStatement&) = default;
};

template <>
struct Codec<CapabilityStatement::Capability> {
    static Json encode(const CapabilityStatement::Capability& capability);
    static CapabilityStatement::Capability decode(const Decoder& decoder);
};

template <>
struct Codec<CapabilityStatement> {
    static Json encode(const CapabilityStatement& statement);
    static CapabilityStatement decode(const Decoder& decoder);
};

}  // namespace orvel
