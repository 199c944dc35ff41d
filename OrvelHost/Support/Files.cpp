/*
 * Wraps POSIX calls for reading, replacing, moving and deleting whole files, so that a change
 * survives a crash once the call has returned. Content goes to a temporary copy that is flushed
 * and then renamed into place, and the folder is flushed after renames and deletions because that
 * is where names are kept. Failures surface as FileError with the path and the system's reason,
 * while a missing file is an ordinary answer when reading or removing. Writes, renames and
 * removals first call one process-wide hook, which tests can set to make a step fail.
 */
#include "OrvelHost/Support/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace orvel::files {

namespace {

// Setting the hook is not synchronised with its use, so it must be set while no other thread is in
// these functions.
FaultHook& faultHook() {
    static FaultHook hook;
    return hook;
}

// Runs before the step touches the disk, so a hook that throws leaves the files as they were.
void beforeChange(std::string_view step, const std::filesystem::path& path) {
    if (const auto& hook = faultHook()) hook(step, path);
}

std::filesystem::path directoryOf(const std::filesystem::path& file) {
    // A bare name such as "settings.json" has an empty parent path, which cannot be opened; "."
    // names the same folder.
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string systemReason(int error) { return std::strerror(error); }

// Takes errno by value at the call, before building the message can change it.
[[noreturn]] void failWith(const std::filesystem::path& path, int error) { throw FileError(path, systemReason(error)); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting a failure (a late write error, for instance).
    int close() {
        const int rc = ::close(fd_);
        // Cleared even when closing failed: the number may already belong to a file opened by
        // another thread, and the destructor must not close that one.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Flushing a file does not flush its name, which belongs to the folder. Callers run this after the
// change is made, so an error from here means the change happened but may not outlast a power cut.
void syncDirectory(const std::filesystem::path& directory) {
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) failWith(directory, errno);
    if (::fsync(dir.get()) != 0) failWith(directory, errno);
}

}  // namespace

// The base class is initialised before the members, so the message is built before `path` and
// `reason` are moved from.
FileError::FileError(std::filesystem::path path, std::string reason)
    : OrvelError(path.string() + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

// Climbs until it meets a folder that exists, then makes the missing ones from the top down. For
// "/home/u/.config/orvel" with only "/home/u" present, `missing` holds orvel then .config, and the
// reverse walk makes .config first. Folders already there keep their mode, and an empty path does
// nothing.
void createPrivateDirectory(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> missing;
    auto current = directory;
    while (!current.empty()) {
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) throw FileError(current, "Not a directory");
            break;
        }
        if (errno != ENOENT) failWith(current, errno);
        missing.push_back(current);
        auto parent = current.parent_path();
        // The root is its own parent; without this the climb would not end.
        if (parent == current) break;
        current = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder since the check
        // above.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) failWith(*it, errno);
    }
}

// Gives nullopt only when the file does not exist; other failures throw, so a caller cannot
// mistake an unreadable file for a missing one. A file of exactly `limit` bytes is accepted.
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t limit) {
    // Not blocking, so that opening a pipe returns at once; the type check
    // below then refuses it.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        failWith(file, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) failWith(file, errno);
    if (!S_ISREG(info.st_mode)) throw FileError(file, "Not a regular file");
    const auto tooLong = [&] { return FileError(file, "Longer than " + std::to_string(limit) + " bytes"); };
    if (static_cast<std::uintmax_t>(info.st_size) > limit) throw tooLong();
    std::string contents;
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith(file, errno);
        }
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (contents.size() + static_cast<std::size_t>(n) > limit) throw tooLong();
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

namespace {
// A write's copy is named ".<file>.saving-XXXXXX" until it takes the file's place.
std::string leftoverPrefix(const std::filesystem::path& file) { return "." + file.filename().string() + ".saving-"; }
}  // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    beforeChange("write", file);
    const auto directory = directoryOf(file);
    // The copy sits in the target's own folder because a rename cannot cross file systems.
    std::string pattern = (directory / leftoverPrefix(file)).string() + "XXXXXX";
    // mkostemp writes the chosen name back into its argument, so it needs a changeable buffer
    // ending in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file readable and writable by the owner only.
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) failWith(file, errno);
    const std::filesystem::path temporary(name.data());
    try {
        std::size_t written = 0;
        // One call may write only part: if 4 of 10 bytes go out, the next starts at offset 4 and
        // asks for 6.
        while (written < contents.size()) {
            const auto n = ::write(fd.get(), contents.data() + written, contents.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWith(file, errno);
            }
            written += static_cast<std::size_t>(n);
        }
        // Must come before the rename; otherwise a crash could leave the final name on a file
        // whose contents never reached the disk.
        if (::fsync(fd.get()) != 0) failWith(file, errno);
        if (fd.close() != 0) failWith(file, errno);
        if (::rename(temporary.c_str(), file.c_str()) != 0) failWith(file, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Outside the try block because the temporary name is gone after the rename and there is
    // nothing left to unlink.
    syncDirectory(directory);
}

// The caller must keep other writers of `file` out, since the copy of a write still under way
// looks just like a leftover.
void removeLeftoverCopies(const std::filesystem::path& file) {
    const auto directory = directoryOf(file);
    // Only names this writer makes: a copy the owner keeps beside the file
    // (".settings.json.backup") is not ours to remove.
    const auto prefix = leftoverPrefix(file);
    constexpr std::size_t suffixLength = 6;  // mkostemp's XXXXXX
    DIR* dir = ::opendir(directory.c_str());
    // Clearing up is best effort: a folder that cannot be listed, or a copy that cannot be
    // deleted, is passed over without an error.
    if (dir == nullptr) return;
    std::vector<std::string> leftovers;
    while (const auto* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // For "settings.json" the prefix has 22 characters, so only names of exactly 28 go on.
        if (name.size() != prefix.size() + suffixLength || !name.starts_with(prefix)) continue;
        const auto suffix = name.substr(prefix.size());
        const bool madeByWrite = std::all_of(suffix.begin(), suffix.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        // Copies the name, as the entry's buffer may be reused by the next readdir; deletion waits
        // until the listing is closed.
        if (madeByWrite) leftovers.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : leftovers) {
        const auto path = directory / name;
        struct stat info {};
        // lstat looks at the entry itself, so symbolic links and folders with a matching name
        // stay.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
}

void renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    beforeChange("rename", from);
    // The kernel checks and renames in one step, so a file that appears at `to` at the last moment
    // is not overwritten; the call fails instead.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) failWith(from, errno);
    syncDirectory(directoryOf(to));
    if (directoryOf(to) != directoryOf(from)) syncDirectory(directoryOf(from));
}

void removeFile(const std::filesystem::path& file) {
    beforeChange("remove", file);
    if (::unlink(file.c_str()) != 0) {
        // Already gone counts as removed, and with no name changed there is no folder to flush.
        if (errno == ENOENT) return;
        failWith(file, errno);
    }
    syncDirectory(directoryOf(file));
}

void setFaultHookForTesting(FaultHook hook) { faultHook() = std::move(hook); }

std::string fileTimestamp(Instant now) {
    // "2026-12-16T09:30:00.123456Z" -> "2026-12-16T09-30-00Z"
    auto iso = now.iso8601();
    auto dot = iso.find('.');
    if (dot != std::string::npos) iso = iso.substr(0, dot) + "Z";
    for (auto& c : iso)
        if (c == ':') c = '-';
    return iso;
}

// Stamps are whole seconds, so two moves in one second want the same name; the second gets "-2"
// before the extension, as in "settings.unreadable.2026-12-16T09-30-00Z-2.json".
std::filesystem::path moveAside(const std::filesystem::path& file, const std::filesystem::path& directory,
                                std::string_view stem, std::string_view extension, Instant now) {
    const auto base = std::string(stem) + "." + fileTimestamp(now);
    for (int attempt = 1; attempt < 10000; ++attempt) {
        auto name = base;
        if (attempt > 1) name += "-" + std::to_string(attempt);
        name += extension;
        const auto target = directory / name;
        beforeChange("rename", file);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            syncDirectory(directory);
            if (directory != directoryOf(file)) syncDirectory(directoryOf(file));
            return target;
        }
        // Only a taken name leads to another try; any other error would repeat for every name.
        if (errno != EEXIST) failWith(file, errno);
    }
    throw FileError(file, "No free name to move it aside to");
}

}  // namespace orvel::files
