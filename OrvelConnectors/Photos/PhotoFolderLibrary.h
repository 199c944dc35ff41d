#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "OrvelConnectors/Photos/PhotoLibrary.h"
#include "OrvelConnectors/Support/FolderAccess.h"
#include "OrvelConnectors/Photos/PhotoMetadata.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// The owner's photos as image files in folders they chose, sub-folders
// included (a few levels deep); hidden files and folders are hidden assets
// and left out. A photo's creation date is its capture time (EXIF), else
// the file's time. Access is the choice of folders. What was read of a file
// is kept while the file keeps its time and size, so a day is counted again
// without opening every photo.
class PhotoFolderLibrary final : public PhotoLibrary {
public:
    struct Options {
        std::function<std::vector<std::filesystem::path>()> folders;
        // Asks the owner to choose folders; true when some were chosen.
        std::function<bool()> chooseFolders;
        // Capture times without an offset are read in this calendar's zone.
        std::function<Calendar()> local = [] { return Calendar::current(); };
        int maximumDepth = 8;
    };

    explicit PhotoFolderLibrary(Options options);

    Authorization authorization() const override;
    Authorization requestAuthorization() override;
    Fetch imageAssets(Instant start, Instant end) const override;

    static bool isImage(const std::filesystem::path& file);

private:
    struct Cached {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::string timeZone;
        PhotoMetadata metadata;
    };
    PhotoMetadata metadata(const std::filesystem::path& file, const Calendar& local) const;

    Options options_;
    FolderAccess access_;
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, Cached> cache_;
};

}  // namespace orvel
