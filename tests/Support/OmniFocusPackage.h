#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "Support/ZipBuilder.h"

namespace orvel::testing {

// The "contents.xml" of one transaction holding `records`.
inline std::string transactionXml(const std::string& records) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<db xmlns=\"urn:example:tasks\">\n" + records + "\n</db>\n";
}

// Writes one ZIP file of an ".ofocus" folder: "contents.xml" holding the
// records, DEFLATE-compressed, last written at `modified`.
inline void writeTransaction(const std::filesystem::path& package, const std::string& fileName,
                             const std::string& records, Instant modified) {
    std::filesystem::create_directories(package);
    const auto path = package / fileName;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << ZipBuilder().compressed("contents.xml", transactionXml(records)).build();
    }
    const auto micros = modified.microseconds();
    const struct timespec times[2] = {{micros / 1'000'000, (micros % 1'000'000) * 1000},
                                      {micros / 1'000'000, (micros % 1'000'000) * 1000}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace orvel::testing
