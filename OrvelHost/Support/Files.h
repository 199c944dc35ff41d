#pragma once

// File handling the host's stores share: private directories, whole-file
// reads, atomic whole-file writes and moving a file aside without ever
// replacing another.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel::files {

// A file operation failed. `path` is the file or directory concerned and
// `reason` the system's own words ("Permission denied").
class FileError : public OrvelError {
public:
    FileError(std::filesystem::path path, std::string reason);
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

// Makes the directory and any missing parents, each readable and writable
// by the owner only (0700). A directory that already exists keeps its mode.
// Throws FileError, also when the path exists but is not a directory.
void createPrivateDirectory(const std::filesystem::path& directory);

// The whole file, or nothing when it does not exist. Throws FileError when it
// exists but cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Replaces the file's content all at once: writes a temporary file beside it
// (owner-only, 0600), flushes it to disk, renames it over the file and
// flushes the directory. A reader sees the old content or the new, never a
// mix; on failure the old file is left as it was. Throws FileError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Moves `file` into `directory` under `stem` + "." + the time + `extension`,
// adding "-2", "-3", ... when that name is taken; never replaces a file.
// Gives the new path. Throws FileError.
std::filesystem::path moveAside(const std::filesystem::path& file, const std::filesystem::path& directory,
                                std::string_view stem, std::string_view extension, Instant now);

// The time as a file-name-safe text, "2026-12-16T09-30-00Z".
std::string fileTimestamp(Instant now);

}  // namespace orvel::files
