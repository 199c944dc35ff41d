#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Where the data of a model call goes: stays on this computer, crosses the
// local network to a named host, or leaves for a cloud vendor.
class DataResidency {
public:
    enum class Case { onDevice, localNetwork, cloud };

    DataResidency() = default;  // on device

    static DataResidency onDevice() { return DataResidency(Case::onDevice, {}); }
    static DataResidency localNetwork(std::string host) { return DataResidency(Case::localNetwork, std::move(host)); }
    static DataResidency cloud(std::string vendor) { return DataResidency(Case::cloud, std::move(vendor)); }

    Case kind() const { return case_; }
    // The host of a local-network residency, the vendor of a cloud one; empty
    // on device.
    const std::string& payload() const { return payload_; }

    // "On device", "Local network · host", "Cloud · vendor".
    std::string displayName() const;
    bool leavesTheDevice() const { return case_ != Case::onDevice; }
    // The routing rank: on device 0, local network 1, cloud 2.
    int rank() const { return static_cast<int>(case_); }

    friend bool operator==(const DataResidency&, const DataResidency&) = default;

private:
    DataResidency(Case c, std::string payload) : case_(c), payload_(std::move(payload)) {}

    Case case_ = Case::onDevice;
    std::string payload_{};
};

// {"onDevice": {}}, {"localNetwork": {"host": ...}}, {"cloud": {"vendor": ...}}.
template <>
struct Codec<DataResidency> {
    static Json encode(const DataResidency& residency);
    static DataResidency decode(const Decoder& decoder);
};

}  // namespace orvel
