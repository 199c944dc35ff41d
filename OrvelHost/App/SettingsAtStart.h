#pragma once

// The desktop app's settings, opened before its window. When the settings
// file cannot be read, the app stops and a window says why: an owner who
// started Orvel from the desktop has no terminal to read it in.

#include <filesystem>
#include <memory>
#include <string>

class QMessageBox;

namespace orvel {

class SettingsStore;

struct DesktopSettings {
    std::shared_ptr<SettingsStore> store;  // nothing when the file cannot be read
    std::string problem;                   // why not, in a sentence
};

// Opens the settings file; reads only, never blocks (a pipe in its place is
// refused at once) and changes nothing on disk.
DesktopSettings openDesktopSettings(const std::filesystem::path& file);

// The window that says why the app stopped; the caller shows it.
std::unique_ptr<QMessageBox> settingsProblemWindow(const std::string& problem);

}  // namespace orvel
