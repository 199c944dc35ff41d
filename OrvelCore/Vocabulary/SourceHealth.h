#pragma once

#include <exception>
#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Freshness.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"

namespace orvel {

// One source's report on itself: how current its data is, when it last read
// successfully, and the failure holding it back, if any.
struct SourceHealth {
    std::string sourceName{};
    Freshness freshness = Freshness::live();
    std::optional<Instant> lastSuccessfulSync{};
    std::optional<OrvelFailure> activeFailure{};

    // Reports with the same source name are the same item in a list.
    const std::string& id() const { return sourceName; }
    // No active failure, and data that is live or as of some time (of any
    // age). The last successful sync plays no part.
    bool isHealthy() const;
    // This report of a source whose read just threw `error`: unchanged when
    // it names a failure of its own, else with one naming the error, so a
    // read that failed is never shown as a healthy source.
    SourceHealth afterFailedRead(const std::exception_ptr& error, Instant now) const;

    friend bool operator==(const SourceHealth&, const SourceHealth&) = default;
};

template <>
struct Codec<SourceHealth> {
    static Json encode(const SourceHealth& health);
    static SourceHealth decode(const Decoder& decoder);
};

}  // namespace orvel
