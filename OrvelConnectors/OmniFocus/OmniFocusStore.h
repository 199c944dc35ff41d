#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/OmniFocus/OmniFocusError.h"
#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelCore/Records/OmniFocusItem.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"

namespace orvel {

// The OmniFocus source: remembers the database folder ("….ofocus", a folder
// of ZIP files each holding one "contents.xml" transaction) the owner chose,
// reads it on demand into items, keeps the items of the last good read and
// reports its health. It never writes to the database. Thread-safe: reads
// run one at a time, start to end.
class OmniFocusStore : public SourceHealthProviding {
public:
    static constexpr const char* bookmarkKey = "orvel.connectors.omnifocusBookmark";
    // Larger ZIP files are refused rather than read into memory.
    static constexpr std::uintmax_t maximumFileSize = 1ull << 30;

    // How far a read has got: ZIP files done of all, task and project
    // records read so far. Called after every file.
    struct Progress {
        std::size_t filesRead = 0;
        std::size_t fileCount = 0;
        std::size_t itemsRead = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    using ProgressHandler = std::function<void(const Progress&)>;

    OmniFocusStore(OmniFocusFolderStore folders, std::shared_ptr<SettingsStore> defaults,
                   std::shared_ptr<const Clock> clock = SystemClock::shared());

    const ConnectorID& identifier() const { return identifier_; }
    const std::string& displayName() const { return displayName_; }

    bool isChosen() const;
    // Remembers the database folder the owner chose; it must exist and its
    // name must end in ".ofocus". Throws OmniFocusError.
    void remember(const std::filesystem::path& package);
    // Forgets the folder and everything read from it.
    void forget();
    // The chosen folder while it can still be found.
    std::optional<std::filesystem::path> chosenPath() const;

    // Reads the whole database afresh: the ZIP files in name order, each
    // one's transaction merged over the ones before. Throws OmniFocusError,
    // or std::filesystem::filesystem_error when a ZIP file cannot be read
    // (links are not followed; only regular files are read). A failed read
    // keeps the last good read's items and dates.
    std::vector<OmniFocusItem> read(Instant now, const ProgressHandler& progress = {});

    std::vector<OmniFocusItem> items() const;
    // The distinct folder names of the items, in plain text order.
    std::vector<std::string> folderNames() const;
    // The newest modification time among the ZIP files at the last good read.
    std::optional<Instant> databaseLastWritten() const;
    SourceHealth health() override;

private:
    struct Resolved {
        std::filesystem::path path;
        bool isStale = false;
    };
    Resolved resolveBookmark() const;
    void recordFailure(const OmniFocusError& error, Instant at);

    const ConnectorID identifier_{"omnifocus"};
    const std::string displayName_{"OmniFocus"};
    OmniFocusFolderStore folders_;
    std::shared_ptr<SettingsStore> defaults_;
    std::shared_ptr<const Clock> clock_;

    std::mutex readMutex_;  // one read (or forget) at a time
    mutable std::mutex mutex_;
    std::vector<OmniFocusItem> cachedItems_;
    std::optional<Instant> lastRead_;
    std::optional<Instant> databaseModified_;
    std::optional<OrvelFailure> lastFailure_;
};

}  // namespace orvel
