#include "OrvelHost/Vault/VaultQuarantine.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelHost/Support/Files.h"

namespace orvel::vaultquarantine {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 2> logSuffixes = {"-wal", "-shm"};

bool isPresent(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) { return file.string() + std::string(suffix); }

// Names the move under way, so that a process that ends half-way leaves
// enough behind for the next open to finish it. Holds the target's file name.
fs::path markerOf(const VaultLocation& location) { return location.quarantineDirectory() / ".moving"; }

// A name under which the store and both its log files are free.
fs::path freeTarget(const fs::path& directory, Instant now) {
    // Built with append, which GCC's optimiser does not misread as an
    // overflow the way it does a chain of concatenations.
    std::string base = "records.";
    base.append(files::fileTimestamp(now));
    for (int attempt = 1; attempt < 10000; ++attempt) {
        std::string name = base;
        if (attempt > 1) name.append("-").append(std::to_string(attempt));
        name.append(".store");
        const auto target = directory / name;
        bool free = !isPresent(target);
        for (auto suffix : logSuffixes) free = free && !isPresent(withSuffix(target, suffix));
        if (free) return target;
    }
    throw files::FileError(directory, "No free name to move the record store to");
}

}  // namespace

std::optional<fs::path> leftoverLog(const VaultLocation& location) {
    for (auto suffix : logSuffixes) {
        auto log = withSuffix(location.storeURL(), suffix);
        if (isPresent(log)) return log;
    }
    return std::nullopt;
}

fs::path moveStore(const VaultLocation& location, Instant now) {
    const auto directory = location.quarantineDirectory();
    const auto store = location.storeURL();
    files::createPrivateDirectory(directory);
    const auto target = freeTarget(directory, now);
    const auto marker = markerOf(location);
    files::writeFileAtomically(marker, target.filename().string());

    // What has moved so far, to be put back when a later step fails.
    std::vector<std::pair<fs::path, fs::path>> moved;
    try {
        files::renameWithoutReplacing(store, target);
        moved.emplace_back(store, target);
        for (auto suffix : logSuffixes) {
            const auto log = withSuffix(store, suffix);
            if (!isPresent(log)) continue;
            files::renameWithoutReplacing(log, withSuffix(target, suffix));
            moved.emplace_back(log, withSuffix(target, suffix));
        }
    } catch (const files::FileError&) {
        try {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                files::renameWithoutReplacing(it->second, it->first);
            files::removeFile(marker);
        } catch (const files::FileError&) {
            // The marker stays, and the next open finishes the move instead.
        }
        throw;
    }
    files::removeFile(marker);
    return target;
}

std::optional<fs::path> finishInterruptedMove(const VaultLocation& location) {
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(location.quarantineDirectory(), ignored))) return std::nullopt;
    const auto marker = markerOf(location);
    const auto name = files::readFile(marker, 4096);
    if (!name) return std::nullopt;
    const fs::path fileName(*name);
    if (name->empty() || fileName.has_parent_path() || fileName.filename() != fileName || *name == "." ||
        *name == "..")
        throw files::FileError(marker, "Does not name a store in quarantine");

    const auto store = location.storeURL();
    std::optional<fs::path> finished;
    // The store moves first: while it is still in place, the move had not
    // begun, and nothing is to be done.
    if (!isPresent(store)) {
        const auto target = location.quarantineDirectory() / fileName;
        for (auto suffix : logSuffixes) {
            const auto log = withSuffix(store, suffix);
            if (isPresent(log)) files::renameWithoutReplacing(log, withSuffix(target, suffix));
        }
        if (isPresent(target)) finished = target;
    }
    files::removeFile(marker);
    return finished;
}

}  // namespace orvel::vaultquarantine
