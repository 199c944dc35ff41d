#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "OrvelConnectors/Support/ChangeObservation.h"

namespace orvel {

// Watches folders and their immediate sub-folders (inotify) and calls
// `onChange` on its own thread once for each batch of changes: a file
// written, created, removed, renamed, or a sub-folder added. Folders that do
// not exist are skipped; folders chosen later need a new watcher. Stops
// when it goes, which `onChange` itself must not cause (the watcher's thread
// cannot wait for itself).
class FolderWatcher final : public ChangeObservation {
public:
    // Throws OrvelError when the system refuses a watch instance.
    FolderWatcher(const std::vector<std::filesystem::path>& folders, std::function<void()> onChange);
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

private:
    void watch(const std::filesystem::path& folder, bool topLevel);
    void run();

    int inotify_ = -1;
    int wake_ = -1;  // an eventfd that tells the thread to stop
    std::function<void()> onChange_;
    std::map<int, std::filesystem::path> topLevel_;  // by watch descriptor; only the thread adds after start
    std::thread thread_;
};

}  // namespace orvel
