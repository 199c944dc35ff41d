/*
 * Finds the folder that holds the widget's snapshot, replaces the file in it and reads it back.
 * Both ways of getting a SnapshotFile take the folder from containerDirectory, but inAppGroup
 * gives nothing when it is missing while makingAppGroup creates it or throws. Writing fills and
 * syncs a temporary file before renaming it over the target, and failures there are thrown with
 * the path and errno. Reading reports failures of the file itself as an absent value.
 */
#include "OrvelCore/Widget/SnapshotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace orvel {

namespace {

constexpr std::string_view fileName = "today.json";

// Reads errno when called, so a caller must keep the failing call's value intact until here.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

SnapshotFile::Environment SnapshotFile::processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // A string_view need not end in a null byte, which getenv needs, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::filesystem::path> SnapshotFile::containerDirectory(std::string_view identifier,
                                                                      const Environment& environment) {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (auto data = environment("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/')
        base = *data;
    else if (auto home = environment("HOME"); home && !home->empty() && home->front() == '/')
        base = std::filesystem::path(*home) / ".local" / "share";
    else
        return std::nullopt;
    // With only HOME=/home/ann set and the identifier org.orvel.today, this gives
    // /home/ann/.local/share/orvel/org.orvel.today.
    return base / "orvel" / std::string(identifier);
}

std::optional<SnapshotFile> SnapshotFile::inAppGroup(std::string_view identifier, const Environment& environment) {
    auto directory = containerDirectory(identifier, environment);
    if (!directory) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_directory(*directory, error)) return std::nullopt;
    return SnapshotFile(*directory / fileName);
}

SnapshotFile SnapshotFile::makingAppGroup(std::string_view identifier, const Environment& environment) {
    auto directory = containerDirectory(identifier, environment);
    if (!directory) {
        // No system call has failed here, so errno is set by hand for fail to report.
        errno = ENOENT;
        fail("Neither XDG_DATA_HOME nor HOME names a folder for the widget's snapshot", {});
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*directory, error)) {
        // Parents get the default mode under the umask; only the last folder is made with 0700.
        std::filesystem::create_directories(directory->parent_path());
        // EEXIST is accepted because another process may have made the folder since the check
        // above.
        if (::mkdir(directory->c_str(), 0700) != 0 && errno != EEXIST) fail("Could not make the shared folder", *directory);
    }
    return SnapshotFile(*directory / fileName);
}

std::string SnapshotFile::unavailable(const std::filesystem::path& directory) {
    return "Orvel could not reach the shared folder \"" + directory.string() +
           "\", so the widget has nothing to read. That happens when the folder does not exist or cannot be read.";
}

void SnapshotFile::write(const OrvelSnapshot& snapshot) const {
    // Encoded before the temporary file exists, so a throw here leaves nothing behind.
    const auto bytes = snapshot.encoded();
    auto temporary = url_;
    temporary += ".XXXXXX";
    std::string name = temporary.string();
    // mkstemp makes the file with mode 0600 in the same folder as the target.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) fail("Could not write the widget's snapshot", url_);
    auto cleanUp = [&] {
        // close and unlink can change errno, which fail reads afterwards.
        const int saved = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = saved;
    };
    std::size_t written = 0;
    // A write may take only part: if 200 of 300 bytes go, the next pass starts at offset 200 with
    // 100 left.
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            cleanUp();
            fail("Could not write the widget's snapshot", url_);
        }
        written += static_cast<std::size_t>(n);
    }
    // Synced before the rename, or a crash could leave the final name on incomplete contents.
    if (::fsync(fd) != 0) {
        cleanUp();
        fail("Could not write the widget's snapshot", url_);
    }
    ::close(fd);
    if (::rename(name.c_str(), url_.c_str()) != 0) {
        // The descriptor is already closed, so cleanUp, which would close it again, is not used
        // here.
        const int saved = errno;
        ::unlink(name.c_str());
        errno = saved;
        fail("Could not replace the widget's snapshot", url_);
    }
    // The rename itself is made durable with the folder.
    if (const int dir = ::open(url_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<OrvelSnapshot> SnapshotFile::read() const {
    // Opened without waiting (a pipe in the file's place would hold the
    // reader forever) and judged on the open file itself, so what is read is
    // what was judged: a regular file no larger than a snapshot can be.
    const int fd = ::open(url_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every way out, also when the allocation or the decoding throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uintmax_t>(info.st_size) > maximumBytes)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    // One byte more than the size allows tells a file that grew meanwhile.
    while (got < text.size()) {
        const auto n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Reached only when the file was exactly 1048576 bytes at fstat and then grew, filling the
    // buffer's extra byte.
    if (got > maximumBytes) return std::nullopt;
    // Drops the spare byte, and more if the file shrank, so no padding zeros reach the decoder.
    text.resize(got);
    return OrvelSnapshot::decoded(text);
}

}  // namespace orvel
