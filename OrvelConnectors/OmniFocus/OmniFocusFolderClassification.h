#pragma once

#include <functional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The office and sensitivity of every item in one OmniFocus folder, as the
// owner stated them, or the unclassified default.
struct OmniFocusFolderClassification {
    std::string folderName{};  // as read from the database
    Office office{};
    Sensitivity sensitivity = Sensitivity::restricted;
    bool isDefault = true;  // still the unclassified default

    // The chief of staff's office, restricted, still the default.
    static OmniFocusFolderClassification unclassified(const std::string& folderName);

    friend bool operator==(const OmniFocusFolderClassification&, const OmniFocusFolderClassification&) = default;
};

template <>
struct Codec<OmniFocusFolderClassification> {
    static Json encode(const OmniFocusFolderClassification& value);
    static OmniFocusFolderClassification decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::OmniFocusFolderClassification> {
    std::size_t operator()(const orvel::OmniFocusFolderClassification& value) const noexcept;
};
