/*
 * Reads whole files up to a size limit and sorts a folder's visible entries into files,
 * sub-folders and broken links. File system failures are gathered through std::error_code and
 * handed back inside the result. The error that list stores can go to unlistedFolderReason, which
 * turns it into a sentence for the owner.
 */
#include "OrvelConnectors/Support/LocalFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvel::localfiles {

FileContents read(const std::filesystem::path& file, std::uintmax_t maximumSize) {
    std::error_code ec;
    // Asked before opening, so that an oversized file is refused without loading it. A limit of
    // 5242880 bytes is shown as "5 MB".
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return {std::nullopt, ec.message()};
    if (size > maximumSize)
        return {std::nullopt, "It is larger than " + std::to_string(maximumSize / (1024 * 1024)) + " MB."};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {std::nullopt, std::strerror(errno)};
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return {std::nullopt, "It could not be read to the end."};
    // The file may have grown since its size was asked, so the bytes actually read are measured
    // again.
    if (bytes.size() > maximumSize)
        return {std::nullopt, "It is larger than " + std::to_string(maximumSize / (1024 * 1024)) + " MB."};
    return {std::move(bytes), {}};
}

Listing list(const std::filesystem::path& folder, const std::vector<std::string>& extensions) {
    Listing out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        out.problem = ec.message();
        out.error = ec;
        return out;
    }
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            out.problem = ec.message();
            out.error = ec;
            break;
        }
        const auto name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        // exists follows the link. A dangling link gives false without an error and gets the fixed
        // sentence; a looping one sets typeError and gets the system's message.
        if (it->is_symlink(typeError) && !std::filesystem::exists(it->path(), typeError)) {
            out.unfollowable.emplace_back(it->path(), typeError ? typeError.message() : "It leads nowhere.");
            continue;
        }
        typeError.clear();
        // The type checks follow links, so a link to a folder lands in folders under the link's
        // own path.
        if (it->is_directory(typeError)) {
            out.folders.push_back(it->path());
            continue;
        }
        if (!it->is_regular_file(typeError)) continue;
        std::string extension = it->path().extension().string();
        // "Plan.ICS" gives ".ics". The unsigned char parameter matters because std::tolower is
        // undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            out.files.push_back(it->path());
    }
    // Directory iteration has no specified order, so sorting makes listings of the same entries
    // comparable.
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.folders.begin(), out.folders.end());
    std::sort(out.unfollowable.begin(), out.unfollowable.end());
    return out;
}

std::string unlistedFolderReason(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory) return "It is gone.";
    if (error == std::errc::not_a_directory) return "It is no longer a folder.";
    std::string reason = error.message();
    // "Permission denied" becomes "It cannot be opened: Permission denied."
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return "It cannot be opened: " + reason;
}

}  // namespace orvel::localfiles
