#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarEventStore.h"
#include "OrvelConnectors/Support/FolderAccess.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// The owner's calendars as iCalendar files in folders they chose, laid out
// as desktop calendar tools sync them: each chosen folder may hold a
// calendar of its own (".ics" files directly in it) and one calendar per
// sub-folder (a vdir collection). A calendar's title is the first line of
// its folder's "displayname" file, else the folder's name; a file that
// names its calendar (X-WR-CALNAME) belongs to the calendar of that name.
//
// Access is the owner's choice of folders: with none chosen the state is
// not determined, and the request asks the owner to choose. A file or folder
// that cannot be read is reported as a problem of the fetch; the others are
// still read. A chosen folder that cannot be listed (gone, say) is a problem
// marked as such, its reason in the owner's words.
class ICalendarFolderStore final : public CalendarEventStore {
public:
    struct Options {
        // The owner's chosen folders, asked at every call.
        std::function<std::vector<std::filesystem::path>()> folders;
        // Asks the owner to choose folders; true when some were chosen. None:
        // the request fails.
        std::function<bool()> chooseFolders;
        // Floating times and all-day dates are read in this calendar's zone.
        std::function<Calendar()> local = [] { return Calendar::current(); };
        std::uintmax_t maximumFileSize = 16 * 1024 * 1024;
    };

    explicit ICalendarFolderStore(Options options);

    Authorization authorization() const override;
    AccessAnswer requestFullAccess() override;
    std::vector<std::string> calendarTitles() const override;
    Fetch events(Instant from, Instant to, const std::vector<std::string>& calendarTitles) const override;
    std::unique_ptr<ChangeObservation> observeChanges(std::function<void()> onChange) override;

    // The calendar name a document gives itself (X-WR-CALNAME), if any.
    static std::optional<std::string> declaredCalendarName(std::string_view document);

private:
    struct CalendarFile {
        std::filesystem::path file;
        std::string title;
        std::optional<std::string> contents;  // read while listing
    };
    struct Scan {
        std::vector<CalendarFile> files;
        std::vector<std::string> titles;  // in folder order, each once
        std::vector<Problem> problems;
        bool someFolderListed = false;
    };
    // With `withContents` false, files whose time and size are unchanged
    // since they were last read are not read again.
    Scan scan(bool withContents) const;

    struct DeclaredName {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::optional<std::string> name;
    };

    Options options_;
    FolderAccess access_;
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, DeclaredName> declaredNames_;  // what each file declared
};

}  // namespace orvel
