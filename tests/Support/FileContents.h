#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvel::testing {

// The file's bytes; empty when it cannot be read.
inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces the file's bytes.
inline void writeAll(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace orvel::testing
