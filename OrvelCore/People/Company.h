#pragma once

#include <optional>
#include <string>

#include "OrvelCore/People/Significance.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One of the owner's companies. Its office identifier is what every record
// filed under the company carries.
struct Company {
    Office office;
    std::string name;
    std::string purpose;
    std::string role;  // the owner's role in it
    Sensitivity defaultSensitivity{};
    std::optional<Significance> significance;
    // Archived companies keep their records and names but leave the active lists.
    bool isArchived = false;

    const Office& id() const { return office; }

    friend bool operator==(const Company&, const Company&) = default;
};

template <>
struct Codec<Company> {
    static Json encode(const Company& value);
    static Company decode(const Decoder& decoder);
};

}  // namespace orvel
