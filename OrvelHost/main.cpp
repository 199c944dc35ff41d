// The `orvel` program: opens the main window on the Vault; with --summary,
// or where there is no desktop session, prints the Vault's summary instead.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelHost/App/AppEnding.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/App/SettingsAtStart.h"
#include "OrvelHost/Program/OrvelProgram.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace {

std::optional<std::string> environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The summary form; an error nobody expected still ends in a plain sentence.
int summary(const std::vector<std::string>& arguments) {
    try {
        return orvel::runOrvel(arguments, std::cout, std::cerr, environment, *orvel::SystemClock::shared());
    } catch (...) {
        std::cerr << "Orvel stopped on an unexpected error.\n";
        return 1;
    }
}

bool hasDesktop() {
    for (auto name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (auto v = environment(name); v && !v->empty()) return true;
    return false;
}

// Prints the wall-clock time of the window's first paint, for the start-up
// benchmark, and optionally quits right after it.
class FirstPaintReporter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
                std::cout << "first-paint-epoch-ns " << ns << std::endl;
                if (environment("ORVEL_EXIT_AFTER_PAINT")) QApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);

    bool printSummary = false;
    std::vector<std::string> vaultArguments;
    // A restored session's `-session ID` is Qt's to read.
    for (const auto& a : orvel::withoutRestoredSession(arguments)) {
        if (a == "--summary")
            printSummary = true;
        else
            vaultArguments.push_back(a);
    }
    const bool understood = vaultArguments.empty() || (vaultArguments.size() == 2 && vaultArguments[0] == "--vault") ||
                            (vaultArguments.size() == 1 && vaultArguments[0].starts_with("--vault="));
    if (printSummary || !understood) return summary(vaultArguments);
    if (!hasDesktop()) {
        std::cout << "Orvel's window needs a desktop session, and none was found. Here is the Vault's summary "
                     "instead (orvel --summary prints it on purpose).\n";
        return summary(vaultArguments);
    }

    std::optional<orvel::VaultLocation> location;
    if (!vaultArguments.empty()) {
        const std::string dir = vaultArguments.size() == 2 ? vaultArguments[1] : vaultArguments[0].substr(8);
        if (dir.empty()) return summary(vaultArguments);
        std::error_code ignored;
        location = orvel::VaultLocation(std::filesystem::absolute(dir, ignored).lexically_normal());
    } else {
        location = orvel::VaultLocation::standard(environment);
    }
    if (!location) return summary(vaultArguments);

    // Ended by a signal, the process ends the way that signal would have,
    // once everything is written and the app is taken down.
    int signalled = 0;
    const int status = [&] {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Orvel"));
        orvel::views::applyTheme(app);
        // A session the desktop restores opens this Vault again, whichever
        // directory its manager starts the app in.
        orvel::restartWith([arguments, vault = location->directory](const std::vector<std::string>& qtCommand) {
            return orvel::restartCommand(qtCommand, arguments, vault);
        });

        // Settings that cannot be read stop the app before anything is
        // written; the reason goes to a window as well, for an owner with no
        // terminal.
        const auto settingsFile = orvel::FileSettingsStore::standardFile(environment);
        auto opened = orvel::openDesktopSettings(
            settingsFile ? *settingsFile : location->directory.parent_path() / "orvel-settings.json");
        if (!opened.store) {
            std::cerr << opened.problem << "\n";
            orvel::settingsProblemWindow(opened.problem)->exec();
            return 1;
        }
        std::shared_ptr<orvel::SettingsStore> settings = std::move(opened.store);

        // Quit, SIGTERM, SIGHUP, SIGINT and the desktop session's end all
        // end the app through the same stop, within a bound; made before the
        // app, so that its taking down is bound too.
        orvel::AppEnding ending;
        orvel::OrvelApp orvelApp({*location, settings, orvel::SystemClock::shared(), orvel::Calendar::current()});
        FirstPaintReporter reporter;
        if (environment("ORVEL_REPORT_FIRST_PAINT")) orvelApp.window().installEventFilter(&reporter);
        if (auto shot = environment("ORVEL_SCREENSHOT")) {
            // Once the Vault has settled: open the requested section, wait for
            // the screen to draw, save the window and quit.
            if (auto section = environment("ORVEL_SCREENSHOT_SECTION")) orvelApp.show(*section);
            orvelApp.whenVaultSettles([&orvelApp, path = *shot] {
                QTimer::singleShot(600, [&orvelApp, path] {
                    orvelApp.window().grab().save(QString::fromStdString(path));
                    QApplication::exit(0);
                });
            });
        }
        orvelApp.start();
        const int loop = ending.run(orvel::AppEnding::hooksFor(orvelApp));
        signalled = ending.signal();
        return loop;
    }();
    if (signalled != 0) orvel::endAsSignalled(signalled);
    return status;
}
