/*
 * Supplies the desktop's do-not-disturb reading, at present a fixed unknown one.
 */
#include "OrvelCore/Interruptions/FocusStatusReading.h"

namespace orvel {

FocusStatusReading FocusStatusReading::current() {
    return unknown("Orvel cannot read the desktop's Do Not Disturb setting on this computer.");
}

const std::string* FocusStatusReading::reason() const {
    // The pointer refers into this reading and is valid no longer.
    if (const auto* unknown = std::get_if<Unknown>(&value_)) return &unknown->reason;
    return nullptr;
}

}  // namespace orvel
