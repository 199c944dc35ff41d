#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Widget/SnapshotFile.h"

namespace orvel {

// The widget as the desktop knows it. Linux has no widget host: the kind
// names the desktop entry (OrvelToday.desktop) and the window's application
// id; the display name is the entry's Name and the window's title; the
// description is the entry's Comment.
struct OrvelTodayWidget {
    static constexpr std::string_view kind = "OrvelToday";
    static constexpr std::string_view displayName = "Today";
    static constexpr std::string_view description =
        "The shape of your day: what is next, who is waiting, what is due.";

    // The desktop entry that starts `program`, its path quoted and escaped
    // as the entry format asks. Throws for a path the format cannot carry
    // (a line break).
    static std::string desktopEntry(const std::filesystem::path& program);
    // Where the owner's desktop finds it: $XDG_DATA_HOME/applications/, by
    // default ~/.local/share/applications/; absent when neither says.
    static std::optional<std::filesystem::path> desktopEntryPath(const SnapshotFile::Environment& environment);
    // Writes the entry there (mode 0644) through a temporary file in the same
    // folder, making the folder when missing. Throws the file system's error.
    static std::filesystem::path installDesktopEntry(const std::filesystem::path& program,
                                                     const SnapshotFile::Environment& environment);
};

}  // namespace orvel
