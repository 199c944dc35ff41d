/*
 * Builds the desktop entry text for the widget and installs it in the user's applications folder.
 * Installing resolves the target path, composes the text, writes it to a temporary file beside the
 * target and renames that over the target. On failures after the temporary file is made, it is
 * removed and the original errno is kept for the exception. Text passes through the escaping
 * helpers before it enters the entry.
 */
#include "OrvelWidget/OrvelTodayWidget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace orvel {

namespace {

// A string value of the entry format: a backslash is written doubled.
std::string value(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') throw std::invalid_argument("a desktop entry value cannot hold a line break");
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One argument of an Exec line: always in double quotes, with the four
// characters that stay special inside them escaped, and "%" doubled so it
// is not read as a field code.
std::string execArgument(std::string_view text) {
    // A path such as /opt/50%/a"b comes out of this loop as "/opt/50%%/a\"b", outer quotes
    // included.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Two layers of escaping apply, in this order: the argument's own quoting, then that of string
    // values. A dollar sign thus ends up behind two backslashes, and a single backslash becomes
    // four.
    return value(quoted);
}

// Reports the current errno, so callers must reach it before another call can overwrite that
// value.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

std::string OrvelTodayWidget::desktopEntry(const std::filesystem::path& program) {
    const std::string path = program.string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + value(displayName) + "\n"
           "Comment=" + value(description) + "\n"
           "Exec=" + execArgument(path) + "\n"
           "TryExec=" + value(path) + "\n"
           "Terminal=false\n"
           "Categories=Office;Calendar;\n"
           "StartupWMClass=orvel-widget\n";
}

// An empty or relative HOME counts as unset too, so the result is absent or an absolute path.
std::optional<std::filesystem::path> OrvelTodayWidget::desktopEntryPath(const SnapshotFile::Environment& environment) {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (auto data = environment("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/')
        base = *data;
    else if (auto home = environment("HOME"); home && !home->empty() && home->front() == '/')
        base = std::filesystem::path(*home) / ".local" / "share";
    else
        return std::nullopt;
    return base / "applications" / (std::string(kind) + ".desktop");
}

std::filesystem::path OrvelTodayWidget::installDesktopEntry(const std::filesystem::path& program,
                                                            const SnapshotFile::Environment& environment) {
    const auto target = desktopEntryPath(environment);
    if (!target) {
        // No system call has failed here, so errno is set by hand for fail() to report.
        errno = ENOENT;
        fail("Neither XDG_DATA_HOME nor HOME names a folder for", std::filesystem::path(std::string(kind) + ".desktop"));
    }
    // Composed before the file system is touched, so a path with a line break throws without
    // leaving a folder or file behind.
    const std::string entry = desktopEntry(program);
    std::filesystem::create_directories(target->parent_path());
    // The file sits in the target's folder because rename cannot cross file systems. mkstemp
    // replaces the X characters in place, which is why the string is mutable.
    std::string temporary = (target->parent_path() / ("." + std::string(kind) + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail("Could not write in", target->parent_path());
    auto cleanUp = [&] {
        // close and unlink may change errno, which the caller still has to report.
        const int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
    };
    std::size_t written = 0;
    while (written < entry.size()) {
        const auto n = ::write(fd, entry.data() + written, entry.size() - written);
        // A signal that arrives before anything is written is no failure, so the write is tried
        // again. A short write advances `written`, and the loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            cleanUp();
            fail("Could not write", *target);
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner alone, so the mode is widened here. Syncing
    // before the rename puts the contents on disk before the final name refers to them.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
        cleanUp();
        fail("Could not write", *target);
    }
    ::close(fd);
    // Replaces any earlier entry in one step, so a reader finds either the old text or the new
    // one.
    if (::rename(temporary.c_str(), target->c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail("Could not replace", *target);
    }
    return *target;
}

}  // namespace orvel
