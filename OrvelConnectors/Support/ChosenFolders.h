#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// The folders the owner chose for one source, kept in the settings as a
// JSON array of absolute paths. What does not decode, and relative paths,
// read as not chosen.
class ChosenFolders {
public:
    static constexpr const char* calendarKey = "orvel.connectors.calendarFolders";
    static constexpr const char* contactsKey = "orvel.connectors.contactsFolders";
    static constexpr const char* photosKey = "orvel.connectors.photoFolders";

    ChosenFolders(std::shared_ptr<SettingsStore> settings, std::string key);

    std::vector<std::filesystem::path> folders() const;
    // Keeps the absolute paths, each once, in the given order. Throws the
    // settings store's OrvelError when they cannot be saved.
    void set(const std::vector<std::filesystem::path>& folders) const;
    // Removes the choice: the source reads as never given access. Throws the
    // settings store's OrvelError when it cannot be saved.
    void forget() const;
    // `folders` as a function, for the folder stores' options.
    std::function<std::vector<std::filesystem::path>()> reader() const;

private:
    std::shared_ptr<SettingsStore> settings_;
    std::string key_;
};

}  // namespace orvel
