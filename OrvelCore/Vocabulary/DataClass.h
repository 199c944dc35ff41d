/*
 * Sorts data into a fixed set of kinds and ties each one to a text form. The enumerators serve the
 * code, the table below supplies their text, and displayName supplies a separate label for people,
 * so wording on screen can change without touching the text forms.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The kind of data a record or an action touches.
enum class DataClass {
    calendar,
    communication,
    financial,
    clinical,
    credential,
    sourceCode,
    familyNarrative,
    projectManagement,
    publicContent
};

template <>
struct EnumTraits<DataClass> {
    static constexpr std::string_view name = "DataClass";
    // The array takes its size from the rows, so a kind added to the enum without a row here still
    // compiles.
    static constexpr std::array cases{std::pair{DataClass::calendar, std::string_view{"calendar"}},
                                      std::pair{DataClass::communication, std::string_view{"communication"}},
                                      std::pair{DataClass::financial, std::string_view{"financial"}},
                                      std::pair{DataClass::clinical, std::string_view{"clinical"}},
                                      std::pair{DataClass::credential, std::string_view{"credential"}},
                                      std::pair{DataClass::sourceCode, std::string_view{"sourceCode"}},
                                      std::pair{DataClass::familyNarrative, std::string_view{"familyNarrative"}},
                                      std::pair{DataClass::projectManagement, std::string_view{"projectManagement"}},
                                      std::pair{DataClass::publicContent, std::string_view{"publicContent"}}};
};

// Returns an empty string for a value that has no case in its switch, so a new kind needs one
// there too.
std::string displayName(DataClass value);

}  // namespace orvel
