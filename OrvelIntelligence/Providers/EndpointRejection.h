#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Why an endpoint was refused; its summary is shown where the owner typed it.
class EndpointRejection : public OwnerFacingError {
public:
    enum class Case { unusableAddress, unsupportedScheme, plaintextEgress, missingModelName, credentialsInAddress };

    static EndpointRejection unusableAddress(std::string address) { return {Case::unusableAddress, std::move(address)}; }
    static EndpointRejection unsupportedScheme(std::string scheme) { return {Case::unsupportedScheme, std::move(scheme)}; }
    static EndpointRejection plaintextEgress(std::string host) { return {Case::plaintextEgress, std::move(host)}; }
    static EndpointRejection missingModelName() { return {Case::missingModelName, {}}; }
    // A user name or password in the address: keys belong in the keyring.
    static EndpointRejection credentialsInAddress() { return {Case::credentialsInAddress, {}}; }

    Case kind() const { return kind_; }
    const std::string& payload() const { return payload_; }
    std::string summary() const override;

    friend bool operator==(const EndpointRejection& a, const EndpointRejection& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    EndpointRejection(Case kind, std::string payload);
    Case kind_;
    std::string payload_;
};

}  // namespace orvel
