#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Widget/OrvelSnapshot.h"

namespace orvel {

// "today.json" in the folder the app and `orvel-widget` share:
// $XDG_DATA_HOME/orvel/<identifier>/ (by default ~/.local/share/orvel/...).
// The app makes the folder (mode 0700) and writes the file (mode 0600)
// through a temporary file in the same folder, so a reader sees the old
// file or the new one, never a part. The widget only reads.
class SnapshotFile {
public:
    // Reads one environment variable; absent when unset.
    using Environment = std::function<std::optional<std::string>(std::string_view)>;

    // The shared folder's name under "orvel", the same for app and widget.
    static constexpr std::string_view identifier = "org.orvel.today";

    explicit SnapshotFile(std::filesystem::path url) : url_(std::move(url)) {}

    const std::filesystem::path& url() const { return url_; }

    // Where the shared folder of that identifier lies; absent when neither
    // XDG_DATA_HOME nor HOME says.
    static std::optional<std::filesystem::path> containerDirectory(std::string_view identifier,
                                                                   const Environment& environment);
    // The file in the shared folder, when that folder exists. Makes nothing
    // and reads nothing.
    static std::optional<SnapshotFile> inAppGroup(std::string_view identifier, const Environment& environment);
    // The app's side: makes the shared folder (0700) when missing.
    static SnapshotFile makingAppGroup(std::string_view identifier, const Environment& environment);
    // What the app says when the shared folder cannot be reached.
    static std::string unavailable(const std::filesystem::path& directory);
    // The process's own environment.
    static Environment processEnvironment();

    // Replaces the file at once; throws the file system's error.
    void write(const OrvelSnapshot& snapshot) const;
    // A snapshot is a few hundred bytes; a file larger than this is not one.
    static constexpr std::uintmax_t maximumBytes = 1 << 20;

    // Nothing when the file is missing, unreadable, not a regular file (a
    // pipe or a device in its place is never waited on), larger than
    // `maximumBytes` or not a snapshot.
    std::optional<OrvelSnapshot> read() const;

private:
    std::filesystem::path url_;
};

}  // namespace orvel
