/*
 * Serves .ics files in the chosen folders, and in the folders directly inside them, as calendars.
 * Both calendarTitles() and events() go through scan(), which lists the files, gives each a title
 * and gathers problems instead of stopping at them. The title is the name declared in the file,
 * else that of its folder. Names already found are kept in declaredNames_ under mutex_, so asking
 * for titles need not read unchanged files again. events() always reads the contents and keeps the
 * files whose title was asked for.
 */
#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "OrvelConnectors/Support/FolderWatcher.h"
#include "OrvelConnectors/Support/LocalFiles.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

const std::vector<std::string> kCalendarExtensions{".ics"};

// Prefers the first line of a "displayname" file in the folder, read with a limit of 4096; a
// missing, unreadable or blank one leaves the folder's own name.
std::string folderTitle(const std::filesystem::path& folder) {
    if (auto name = localfiles::read(folder / "displayname", 4096); name.bytes) {
        std::string first = name.bytes->substr(0, name.bytes->find('\n'));
        first = text::trimmed(first);
        if (!first.empty()) return first;
    }
    auto name = folder.filename().string();
    // A path ending in a slash has an empty last part: for "/home/Work/" the parent path is
    // "/home/Work", which yields "Work".
    if (name.empty()) name = folder.parent_path().filename().string();
    return name;
}

// The prefix must be in capitals, since only the line is converted. The cast matters because
// toupper() is undefined for negative char values.
bool startsWithIgnoringCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

ICalendarFolderStore::ICalendarFolderStore(Options options)
    : options_(std::move(options)), access_(options_.folders, options_.chooseFolders) {}

// Looks only at the lines before the first event, so a long calendar is not searched to its end. A
// blank name is passed over and the search goes on.
std::optional<std::string> ICalendarFolderStore::declaredCalendarName(std::string_view document) {
    std::size_t pos = 0;
    while (pos < document.size()) {
        // One logical line: continuation lines begin with a space or a tab.
        std::string line;
        bool first = true;
        // Joins folded lines by dropping the line break and the one leading space or tab:
        // "X-WR-CALNAME:Wo" followed by " rk" reads as "Work".
        while (pos < document.size()) {
            auto end = document.find('\n', pos);
            if (end == std::string_view::npos) end = document.size();
            auto piece = document.substr(pos, end - pos);
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            if (first)
                line.assign(piece);
            else if (!piece.empty())
                line.append(piece.substr(1));
            first = false;
            // This can be one past the end when the last line has no newline, so the tests on pos
            // compare with the size before reading a character.
            pos = end + 1;
            if (pos >= document.size() || (document[pos] != ' ' && document[pos] != '\t')) break;
        }
        if (startsWithIgnoringCase(line, "BEGIN:VEVENT")) return std::nullopt;
        // The property name has 12 characters, so position 12 must hold the colon, or the
        // semicolon before parameters. This keeps out longer names that merely begin the same way.
        if (!startsWithIgnoringCase(line, "X-WR-CALNAME") || line.size() < 13 || (line[12] != ':' && line[12] != ';'))
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value;
        for (std::size_t i = colon + 1; i < line.size(); ++i) {
            // Undoes escapes: "Team\, North" becomes "Team, North", and an escaped line break
            // becomes a space to keep the title on one line. A lone backslash at the very end
            // stays.
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                value += (next == 'n' || next == 'N') ? ' ' : next;
            } else {
                value += line[i];
            }
        }
        value = text::trimmed(value);
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

// With `withContents` false, a file whose name is remembered is not opened, so its entry has no
// contents; with true, each file is read.
ICalendarFolderStore::Scan ICalendarFolderStore::scan(bool withContents) const {
    Scan out;
    auto addTitle = [&](const std::string& title) {
        if (std::find(out.titles.begin(), out.titles.end(), title) == out.titles.end()) out.titles.push_back(title);
    };
    // Each real file is read once, however many links lead to it (a link
    // back to a chosen folder would read its calendars twice).
    std::set<std::pair<dev_t, ino_t>> seen;
    // stat() follows links, so the device and inode pair identifies the real file whichever path
    // led to it.
    auto firstVisit = [&](const std::filesystem::path& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return true;  // reading it will say what is wrong
        return seen.emplace(info.st_dev, info.st_ino).second;
    };
    auto reportLinks = [&](const localfiles::Listing& listing) {
        for (const auto& [link, why] : listing.unfollowable)
            out.problems.push_back({link.string(), "It is a link that cannot be followed: " + why});
    };
    auto addCollection = [&](const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files) {
        if (files.empty()) return;
        const auto title = folderTitle(folder);
        for (const auto& file : files) {
            if (!firstVisit(file)) continue;
            CalendarFile entry{file, title, std::nullopt};
            std::error_code ec;
            // Time and size are taken before the file is read. If it changes in between, the name
            // is stored under the old values, and the next comparison fails and reads it again. If
            // either cannot be had, the remembered names are neither used nor updated.
            const auto modified = std::filesystem::last_write_time(file, ec);
            const auto size = ec ? 0 : std::filesystem::file_size(file, ec);
            std::optional<std::string> declared;
            bool known = false;
            if (!ec && !withContents) {
                // The lock covers only the lookup, and below only the insertion, so no file is
                // read while it is held.
                std::lock_guard lock(mutex_);
                if (auto it = declaredNames_.find(file);
                    it != declaredNames_.end() && it->second.modified == modified && it->second.size == size) {
                    declared = it->second.name;
                    known = true;
                }
            }
            if (!known) {
                auto contents = localfiles::read(file, options_.maximumFileSize);
                if (contents.bytes) {
                    // The name must be taken before the contents are moved into the entry on the
                    // next line.
                    declared = declaredCalendarName(*contents.bytes);
                    entry.contents = std::move(contents.bytes);
                    if (!ec) {
                        std::lock_guard lock(mutex_);
                        // A file that declares no name is remembered too, so it is not read again
                        // just to find that out.
                        declaredNames_.insert_or_assign(file, DeclaredName{modified, size, declared});
                    }
                } else {
                    out.problems.push_back({file.string(), contents.problem});
                }
            }
            // An unreadable file also gets this far: it keeps its folder's title and is listed as
            // a calendar, but without contents, so events() passes over it.
            if (declared) entry.title = *declared;
            addTitle(entry.title);
            out.files.push_back(std::move(entry));
        }
    };
    for (const auto& folder : access_.folders()) {
        auto top = localfiles::list(folder, kCalendarExtensions);
        if (top.problem)
            out.problems.push_back({folder.string(), localfiles::unlistedFolderReason(top.error), false, true});
        else
            out.someFolderListed = true;
        reportLinks(top);
        addCollection(folder, top.files);
        // Only one level down: folders found inside these are not entered. One that cannot be
        // listed is an ordinary problem, without the mark for a chosen folder.
        for (const auto& sub : top.folders) {
            auto inner = localfiles::list(sub, kCalendarExtensions);
            if (inner.problem) out.problems.push_back({sub.string(), *inner.problem});
            reportLinks(inner);
            addCollection(sub, inner.files);
        }
    }
    return out;
}

// Having chosen folders is the access here, so this store never reports a denial.
CalendarEventStore::Authorization ICalendarFolderStore::authorization() const {
    return access_.isChosen() ? Authorization::fullAccess : Authorization::notDetermined;
}

CalendarEventStore::AccessAnswer ICalendarFolderStore::requestFullAccess() {
    return access_.requestAs<AccessAnswer>();
}

std::vector<std::string> ICalendarFolderStore::calendarTitles() const { return scan(false).titles; }

CalendarEventStore::Fetch ICalendarFolderStore::events(Instant from, Instant to,
                                                        const std::vector<std::string>& calendarTitles) const {
    auto listing = scan(true);
    Fetch out;
    out.problems = std::move(listing.problems);
    out.someFolderListed = listing.someFolderListed;
    // Taken once, so that all files of one reading are read with the same value.
    const auto local = options_.local();
    for (const auto& file : listing.files) {
        if (!file.contents) continue;
        // Titles are compared exactly. Files sharing a title form one calendar and are taken or
        // left together.
        if (std::find(calendarTitles.begin(), calendarTitles.end(), file.title) == calendarTitles.end()) continue;
        auto read = ICalendarReader::read(*file.contents, from, to, local);
        // A problem does not discard the file: the events the reader did return are still added.
        if (read.problem) out.problems.push_back({file.file.string(), *read.problem, read.readInPart});
        for (auto& event : read.events) {
            // The reader is given only the text, so the title settled by scan() is set here.
            event.calendarTitle = file.title;
            out.events.push_back(std::move(event));
        }
    }
    return out;
}

std::unique_ptr<ChangeObservation> ICalendarFolderStore::observeChanges(std::function<void()> onChange) {
    return std::make_unique<FolderWatcher>(access_.folders(), std::move(onChange));
}

}  // namespace orvel
