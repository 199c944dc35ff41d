#pragma once

// File handling the host's stores share: private directories, whole-file
// reads, atomic whole-file writes and moving a file aside without ever
// replacing another.

#include <cstddef>
#include <filesystem>
#include <functional>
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

// The most readFile reads unless told otherwise.
inline constexpr std::size_t defaultReadLimit = 16 * 1024 * 1024;

// The whole file, or nothing when it does not exist. Only a regular file is
// read (a link is followed to one): a pipe, a device or a directory throws
// FileError at once, as does a file longer than `limit` bytes or one that
// exists but cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t limit = defaultReadLimit);

// Replaces the file's content all at once: writes a temporary file beside it
// (owner-only, 0600), flushes it to disk, renames it over the file and
// flushes the directory. A reader sees the old content or the new, never a
// mix; on failure the old file is left as it was. Throws FileError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Removes the temporary copies writeFileAtomically left beside `file` when
// a write of it stopped midway (the process killed, the power gone): the
// regular files named "." + its name + "." + six letters or digits. Call it
// only while holding the lock every writer of the file takes, so that no
// copy being written now is among them. Best effort: a copy that cannot be
// removed stays, and nothing throws.
void removeLeftoverCopies(const std::filesystem::path& file);

// Renames `from` to `to`, failing with "File exists" rather than replacing a
// file already at `to`; flushes the directories concerned. Throws FileError
// naming `from`.
void renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file and flushes its directory. Throws FileError; a file that
// is already gone is not an error.
void removeFile(const std::filesystem::path& file);

// Moves `file` into `directory` under `stem` + "." + the time + `extension`,
// adding "-2", "-3", ... when that name is taken; never replaces a file.
// Gives the new path. Throws FileError.
std::filesystem::path moveAside(const std::filesystem::path& file, const std::filesystem::path& directory,
                                std::string_view stem, std::string_view extension, Instant now);

// The time as a file-name-safe text, "2026-12-16T09-30-00Z".
std::string fileTimestamp(Instant now);

// A way for tests to make a change on disk fail, or to stop the process in
// the middle of a sequence of them. When set, the hook is called before each
// change this module makes (the step is "write", "rename" or "remove", the
// path the file concerned) and may throw a FileError in its place. Set it
// only while no other thread uses this module; an empty hook removes it.
using FaultHook = std::function<void(std::string_view step, const std::filesystem::path& path)>;
void setFaultHookForTesting(FaultHook hook);

}  // namespace orvel::files
