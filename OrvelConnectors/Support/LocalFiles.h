#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orvel::localfiles {

// The whole file, or the reason it could not be had: missing, unreadable,
// or larger than `maximumSize` bytes.
struct FileContents {
    std::optional<std::string> bytes;
    std::string problem;
};
FileContents read(const std::filesystem::path& file, std::uintmax_t maximumSize);

// The regular files directly in `folder` whose extension matches one of
// `extensions` (lower-case, with the dot), ignoring case, by name; hidden
// files left out. `problem` is set when the folder cannot be listed, with
// the system's `error`.
struct Listing {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;  // visible sub-folders, by name
    std::optional<std::string> problem;
    std::error_code error;
    // Visible symbolic links that lead nowhere (dangling or looping), with why.
    std::vector<std::pair<std::filesystem::path, std::string>> unfollowable;
};
Listing list(const std::filesystem::path& folder, const std::vector<std::string>& extensions);

// Why a folder the owner chose could not be listed, in the owner's words:
// "It is gone." (nothing there), "It is no longer a folder.", else "It
// cannot be opened: " and the system's reason.
std::string unlistedFolderReason(const std::error_code& error);

}  // namespace orvel::localfiles
