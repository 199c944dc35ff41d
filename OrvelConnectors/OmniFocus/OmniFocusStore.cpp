/*
 * Remembers the chosen OmniFocus folder as a JSON bookmark in the settings and turns its ZIP files
 * into cached items. A read resolves the bookmark, sorts the ZIP files by name, passes each
 * contents.xml through the parser in that order, and publishes items and dates together at the
 * end. remember, forget and read hold readMutex_ throughout, while mutex_ guards the cached
 * results briefly, so items() and health() need not wait for a read under way. Where both are
 * held, readMutex_ is taken first.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "OrvelConnectors/OmniFocus/MiniZip.h"
#include "OrvelConnectors/OmniFocus/OmniFocusParser.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace fs = std::filesystem;
namespace {

// More than this long since the newest ZIP file was written reads as stale.
constexpr TimeInterval staleAfter = 129'600;

std::error_code lastError() { return std::error_code(errno, std::system_category()); }

// Whole microseconds, the rest cut off: 1 s and 500,000,900 ns give 1,500,000. The seconds are
// widened to 64 bits before they are multiplied.
Instant modificationTime(const struct stat& st) {
    return Instant::fromMicroseconds(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000 +
                                     st.st_mtim.tv_nsec / 1000);
}

// The folder as remembered: its path and the file it was when chosen, so a
// folder replaced at the same path is known for a stale reference.
struct Bookmark {
    std::string path;
    // Compared together with the inode, because an inode number is unique only within its device.
    std::int64_t device = 0;
    std::int64_t inode = 0;
};

std::string encodeBookmark(const Bookmark& b) {
    return dumpJson(Json{{"path", b.path}, {"device", b.device}, {"inode", b.inode}});
}

// An OrvelError from parsing or decoding becomes none, which resolveBookmark reports as an
// unreachable location rather than as no choice made.
std::optional<Bookmark> decodeBookmark(const std::string& bytes) {
    try {
        const auto json = parseJson(bytes);
        const Decoder d(json);
        d.expectObject();
        return Bookmark{d.required<std::string>("path"), d.required<std::int64_t>("device"),
                        d.required<std::int64_t>("inode")};
    } catch (const OrvelError&) {
        return std::nullopt;
    }
}

std::string lastComponent(const fs::path& path) {
    auto name = path.filename();
    if (name.empty()) name = path.parent_path().filename();  // "…/Tasks.ofocus/"
    return name.string();
}

// The whole of one ZIP file, opened without following a link, read only
// when it is a regular file of a sane size.
std::string readZipFile(const fs::path& path, std::optional<Instant>& modified) {
    // O_NONBLOCK keeps the open from waiting when the name belongs to a FIFO, and O_NOFOLLOW makes
    // it fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("Could not open the ZIP file", path, lastError());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asked of the open descriptor, not the path, so type, size and time belong to the very file
    // read below even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) throw fs::filesystem_error("Could not read the ZIP file", path, lastError());
    if (!S_ISREG(st.st_mode))
        throw fs::filesystem_error("Not a regular file", path, std::make_error_code(std::errc::invalid_argument));
    if (static_cast<std::uintmax_t>(st.st_size) > OmniFocusStore::maximumFileSize)
        throw fs::filesystem_error("The ZIP file is too large", path, std::make_error_code(std::errc::file_too_large));
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // One call may return fewer bytes than asked for or be interrupted by a signal, hence the
    // loop. A file that shrank ends it early and bytes is cut to what came; growth past the size
    // from fstat is not read.
    while (done < bytes.size()) {
        const auto n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fs::filesystem_error("Could not read the ZIP file", path, lastError());
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    modified = modificationTime(st);
    return bytes;
}

}  // namespace

OmniFocusStore::OmniFocusStore(OmniFocusFolderStore folders, std::shared_ptr<SettingsStore> defaults,
                               std::shared_ptr<const Clock> clock)
    : folders_(std::move(folders)), defaults_(std::move(defaults)), clock_(std::move(clock)) {}

bool OmniFocusStore::isChosen() const { return defaults_->data(bookmarkKey).has_value(); }

// The setting is written after the checks, so a refused folder leaves the earlier choice in place.
// The extension test is case-sensitive. stat follows links, so a linked folder is remembered by
// its target's device and inode.
void OmniFocusStore::remember(const fs::path& package) {
    std::lock_guard serial(readMutex_);
    const auto name = lastComponent(package);
    if (fs::path(name).extension() != ".ofocus") throw OmniFocusError::notAnOmniFocusPackage(name);
    struct stat st {};
    if (::stat(package.c_str(), &st) != 0) throw OmniFocusError::unreachable(lastError().message());
    std::error_code ec;
    auto absolute = fs::absolute(package, ec);
    if (ec) throw OmniFocusError::unreachable(ec.message());
    defaults_->setData(bookmarkKey,
                       encodeBookmark({absolute.lexically_normal().string(), static_cast<std::int64_t>(st.st_dev),
                                       static_cast<std::int64_t>(st.st_ino)}));
    std::lock_guard lock(mutex_);
    lastFailure_.reset();
}

// Taking readMutex_ waits for a read under way; otherwise that read could publish its items after
// they were cleared here.
void OmniFocusStore::forget() {
    std::lock_guard serial(readMutex_);
    defaults_->remove(bookmarkKey);
    std::lock_guard lock(mutex_);
    cachedItems_.clear();
    lastRead_.reset();
    databaseModified_.reset();
    lastFailure_.reset();
}

std::optional<fs::path> OmniFocusStore::chosenPath() const {
    try {
        return resolveBookmark().path;
    } catch (const OmniFocusError&) {
        return std::nullopt;
    }
}

// A folder replaced at the same path is not refused: its device or inode differs from the
// bookmark, isStale is set, and read() uses that only to word a listing failure.
OmniFocusStore::Resolved OmniFocusStore::resolveBookmark() const {
    const auto data = defaults_->data(bookmarkKey);
    if (!data) throw OmniFocusError::notChosen();
    const auto bookmark = decodeBookmark(*data);
    if (!bookmark) throw OmniFocusError::unreachable("the remembered location could not be read");
    struct stat st {};
    if (::stat(bookmark->path.c_str(), &st) != 0) throw OmniFocusError::unreachable(lastError().message());
    const bool isStale = static_cast<std::int64_t>(st.st_dev) != bookmark->device ||
                         static_cast<std::int64_t>(st.st_ino) != bookmark->inode;
    return Resolved{bookmark->path, isStale};
}

std::vector<OmniFocusItem> OmniFocusStore::read(Instant now, const ProgressHandler& progress) {
    std::lock_guard serial(readMutex_);
    const auto package = resolveBookmark();
    // Stores the error for health() before throwing it; the cached items and dates stay as they
    // were. It takes mutex_, so the caller must not hold that lock.
    const auto fail = [&](const OmniFocusError& error) {
        recordFailure(error, now);
        throw error;
    };

    std::vector<fs::path> zips;
    {
        std::error_code ec;
        fs::directory_iterator entries(package.path, ec);
        // A failed increment(ec) ends the iteration too, so ec is checked again after the loop to
        // tell a broken listing from a finished one.
        for (; !ec && entries != fs::directory_iterator(); entries.increment(ec))
            if (entries->path().extension() == ".zip") zips.push_back(entries->path());
        if (ec)
            fail(OmniFocusError::unreachable(package.isStale
                                                 ? "the bookmark went stale, which usually means the file moved"
                                                 : "the folder could not be opened"));
    }
    // A directory lists its entries in no set order, yet merge folds each transaction over the
    // ones before, so the order decides the resulting state.
    std::sort(zips.begin(), zips.end(), [](const fs::path& a, const fs::path& b) {
        return text::canonicalLess(a.filename().string(), b.filename().string());
    });
    if (zips.empty()) fail(OmniFocusError::notAnOmniFocusPackage(lastComponent(package.path)));

    OmniFocusParser parser;
    std::optional<Instant> latest;
    Progress done{0, zips.size(), 0};
    for (const auto& zip : zips) {
        std::optional<Instant> modified;
        const auto bytes = readZipFile(zip, modified);
        std::string xml;
        try {
            xml = MiniZip::extract("contents.xml", bytes);
        } catch (const MiniZip::Failure& failure) {
            fail(OmniFocusError::unreadable(zip.filename().string() + ": " + failure.summary()));
        }
        std::vector<OmniFocusParser::Element> elements;
        try {
            elements = OmniFocusParser::elements(xml);
        } catch (const OmniFocusParser::ParseError& e) {
            throw OmniFocusError::unreadable(e.what());
        }
        parser.merge(elements);
        if (modified && (!latest || *modified > *latest)) latest = modified;
        ++done.filesRead;
        // Counts records, not distinct tasks: a task written in three transactions adds three.
        done.itemsRead += static_cast<std::size_t>(
            std::count_if(elements.begin(), elements.end(), [](const auto& e) { return e.kind == "task"; }));
        // Called with readMutex_ held: the handler may call items() or health(), but read,
        // remember or forget from it would lock the same mutex twice.
        if (progress) progress(done);
    }

    auto items = parser.items(folders_, identifier_, now);
    std::set<std::string> names;
    for (const auto& item : items)
        if (item.folderName) names.insert(*item.folderName);
    std::vector<std::string> folderNames(names.begin(), names.end());
    std::sort(folderNames.begin(), folderNames.end(), text::canonicalLess);
    folders_.registerIfUnknown(folderNames);

    // The cached values are first touched here, so a read that throws earlier leaves the last good
    // ones whole.
    std::lock_guard lock(mutex_);
    cachedItems_ = items;
    lastRead_ = now;
    databaseModified_ = latest;
    lastFailure_.reset();
    return items;
}

std::vector<OmniFocusItem> OmniFocusStore::items() const {
    std::lock_guard lock(mutex_);
    return cachedItems_;
}

std::vector<std::string> OmniFocusStore::folderNames() const {
    std::set<std::string> names;
    {
        std::lock_guard lock(mutex_);
        for (const auto& item : cachedItems_)
            if (item.folderName) names.insert(*item.folderName);
    }
    std::vector<std::string> out(names.begin(), names.end());
    std::sort(out.begin(), out.end(), text::canonicalLess);
    return out;
}

std::optional<Instant> OmniFocusStore::databaseLastWritten() const {
    std::lock_guard lock(mutex_);
    return databaseModified_;
}

// Tries the cases in order: no bookmark, no good read yet, newest ZIP file too old, else current.
// Age counts from the file times, not from the last read: with the limit of 129,600 seconds (36
// hours), files 40 hours old are stale even when read a minute ago. A failed read since then shows
// as lastFailure_ beside the older dates.
SourceHealth OmniFocusStore::health() {
    if (!isChosen())
        return SourceHealth{displayName_, Freshness::unavailable("Orvel has not been shown an OmniFocus database."),
                            std::nullopt, std::nullopt};
    const auto now = clock_->now();
    std::lock_guard lock(mutex_);
    if (!lastRead_)
        return SourceHealth{displayName_, Freshness::unavailable("Not read yet."), std::nullopt, lastFailure_};
    if (databaseModified_ && now - *databaseModified_ > staleAfter)
        return SourceHealth{displayName_, Freshness::stale(*databaseModified_), lastRead_, lastFailure_};
    return SourceHealth{displayName_, Freshness::asOf(databaseModified_.value_or(*lastRead_)), lastRead_, lastFailure_};
}

void OmniFocusStore::recordFailure(const OmniFocusError& error, Instant at) {
    OrvelFailure failure{FailureID::fresh(),
                         FailureKind::connector,
                         FailureSeverity::blocked,
                         error.summary(),
                         std::nullopt,
                         error.recoveryAction(),
                         std::nullopt,
                         at,
                         OrvelActor::system(),
                         std::nullopt,
                         1,
                         false};
    std::lock_guard lock(mutex_);
    lastFailure_ = std::move(failure);
}

}  // namespace orvel
