#pragma once

#include <filesystem>
#include <optional>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

// When a photo was taken and whether it records where: from its EXIF data
// (the original capture time with its offset when given, else read in
// `local`; a GPS latitude for the place), else the file's modification time
// and no place.
struct PhotoMetadata {
    std::optional<Instant> capturedAt;
    bool hasLocation = false;

    static PhotoMetadata read(const std::filesystem::path& file, const Calendar& local);
    // "YYYY:MM:DD HH:MM:SS" with an optional "+HH:MM" offset, as EXIF writes
    // them; none for anything else (blank dates included).
    static std::optional<Instant> exifTime(std::string_view dateTime, std::string_view offset, const Calendar& local);
};

}  // namespace orvel
