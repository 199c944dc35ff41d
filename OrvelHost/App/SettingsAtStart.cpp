/*
 * Turns a settings file that fails to open into a sentence the caller can hand on to a message
 * box, instead of an exception.
 */
#include "OrvelHost/App/SettingsAtStart.h"

#include <QMessageBox>

#include "OrvelHost/Settings/FileSettingsStore.h"

namespace orvel {

DesktopSettings openDesktopSettings(const std::filesystem::path& file) {
    try {
        return {std::make_shared<FileSettingsStore>(file), ""};
    } catch (const std::exception& error) {
        // A null store marks the failure; anything not derived from std::exception still passes
        // through to the caller.
        return {nullptr, std::string("Orvel's settings could not be read: ") + error.what()};
    }
}

std::unique_ptr<QMessageBox> settingsProblemWindow(const std::string& problem) {
    // No parent widget, so the returned pointer alone owns the box; a QApplication must already
    // exist.
    auto window = std::make_unique<QMessageBox>(
        QMessageBox::Critical, QStringLiteral("Orvel could not start"), QString::fromStdString(problem),
        QMessageBox::Close);
    window->setInformativeText(
        QStringLiteral("Orvel stopped without changing anything. Fix or move that file, then open Orvel again."));
    return window;
}

}  // namespace orvel
