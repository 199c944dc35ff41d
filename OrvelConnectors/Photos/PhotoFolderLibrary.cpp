/*
 * Walks the chosen folders for image files and returns those whose capture time falls in a window.
 * FolderAccess supplies the folders and stands for permission; each image found goes through
 * metadata(), which reads the file or answers from a cache guarded by mutex_. A chosen folder that
 * cannot be opened becomes a problem beside the assets instead of ending the fetch.
 */
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "OrvelConnectors/Support/LocalFiles.h"

namespace orvel {

namespace {
constexpr std::array<std::string_view, 14> kImageExtensions{".jpg", ".jpeg", ".jpe",  ".tif", ".tiff", ".png", ".heic",
                                                            ".heif", ".webp", ".dng", ".cr2", ".nef", ".arw", ".gif"};

bool hidden(const std::filesystem::path& p) {
    const auto name = p.filename().string();
    return !name.empty() && name.front() == '.';
}
}  // namespace

// access_ is built from the options_ member, since the parameter has been moved from; options_
// must therefore stay declared before access_.
PhotoFolderLibrary::PhotoFolderLibrary(Options options)
    : options_(std::move(options)), access_(options_.folders, options_.chooseFolders) {}

bool PhotoFolderLibrary::isImage(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // tolower is undefined for negative values other than EOF, hence the unsigned char. ".JPG"
    // becomes ".jpg" and matches the list.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
}

PhotoLibrary::Authorization PhotoFolderLibrary::authorization() const {
    return access_.isChosen() ? Authorization::authorized : Authorization::notDetermined;
}

PhotoLibrary::Authorization PhotoFolderLibrary::requestAuthorization() {
    access_.request();
    return authorization();
}

PhotoMetadata PhotoFolderLibrary::metadata(const std::filesystem::path& file, const Calendar& local) const {
    // Time and size are taken before the file is read: if it changes meanwhile, the entry holds
    // the old values and the next lookup misses. The zone is compared too, as capture times
    // without an offset depend on it. The lock is not held while reading, so two threads may read
    // one file and the later result stays.
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(file, ec);
    const auto size = std::filesystem::file_size(file, ec);
    {
        std::lock_guard lock(mutex_);
        auto it = cache_.find(file);
        if (!ec && it != cache_.end() && it->second.modified == modified && it->second.size == size &&
            it->second.timeZone == local.timeZone())
            return it->second.metadata;
    }
    auto read = PhotoMetadata::read(file, local);
    if (!ec) {
        std::lock_guard lock(mutex_);
        cache_.insert_or_assign(file, Cached{modified, size, local.timeZone(), read});
    }
    return read;
}

PhotoLibrary::Fetch PhotoFolderLibrary::imageAssets(Instant start, Instant end) const {
    Fetch out;
    const auto local = options_.local();
    for (const auto& folder : access_.folders()) {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::none, ec);
        if (ec) {
            out.problems.push_back({folder.string(), localfiles::unlistedFolderReason(ec), true});
            continue;
        }
        // True even for an empty folder, so a lack of photos can be told from nothing having been
        // looked at.
        out.someFolderListed = true;
        for (std::filesystem::recursive_directory_iterator last; it != last; it.increment(ec)) {
            if (ec) {
                out.problems.push_back({folder.string(), ec.message()});
                break;
            }
            const auto& path = it->path();
            std::error_code typeError;
            if (it->is_directory(typeError)) {
                // Files directly in the chosen folder have depth 0. With a maximum of 8, a
                // directory at depth 7 is not entered, since its files would have depth 8.
                if (hidden(path) || it.depth() + 1 >= options_.maximumDepth) it.disable_recursion_pending();
                continue;
            }
            if (hidden(path) || !it->is_regular_file(typeError) || !isImage(path)) continue;
            const auto meta = metadata(path, local);
            if (!meta.capturedAt || *meta.capturedAt < start || *meta.capturedAt >= end) continue;
            out.assets.push_back({meta.capturedAt, meta.hasLocation});
        }
    }
    std::stable_sort(out.assets.begin(), out.assets.end(),
                     [](const Asset& a, const Asset& b) { return a.creationDate < b.creationDate; });
    return out;
}

}  // namespace orvel
