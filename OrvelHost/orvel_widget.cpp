// The `orvel-widget` program: the day at a glance in a small window that
// asks to stay on top, drawn from the snapshot the app writes after each
// rebuild of the day. `--family small|medium` picks its size.
// `--install-desktop-entry` puts the desktop entry that starts this program
// where the owner's desktop finds it; `--desktop-entry PROGRAM` prints the
// entry for a program installed at PROGRAM (for `cmake --install`).
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Widget/SnapshotFile.h"
#include "OrvelUI/Shell/Views/QtExecutor.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelWidget/OrvelTodayWidget.h"
#include "OrvelWidget/Views/WidgetWindow.h"

int main(int argc, char** argv) {
    orvel::WidgetFamily family = orvel::WidgetFamily::small;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string value;
        if (a == "--install-desktop-entry" || (a == "--desktop-entry" && i + 1 < argc)) {
            try {
                if (a == "--desktop-entry") {
                    std::cout << orvel::OrvelTodayWidget::desktopEntry(argv[i + 1]);
                    return 0;
                }
                const auto self = std::filesystem::canonical("/proc/self/exe");
                const auto path =
                    orvel::OrvelTodayWidget::installDesktopEntry(self, orvel::SnapshotFile::processEnvironment());
                std::cout << "orvel-widget: the desktop entry is " << path.string() << "\n";
                return 0;
            } catch (const std::exception& e) {
                std::cerr << "orvel-widget: " << e.what() << "\n";
                return 1;
            }
        }
        if (a == "--family" && i + 1 < argc)
            value = argv[++i];
        else if (a.starts_with("--family="))
            value = a.substr(9);
        else {
            std::cerr << "usage: orvel-widget [--family small|medium] | --install-desktop-entry | --desktop-entry "
                         "PROGRAM\n";
            return 2;
        }
        if (value == "small")
            family = orvel::WidgetFamily::small;
        else if (value == "medium")
            family = orvel::WidgetFamily::medium;
        else {
            std::cerr << "orvel-widget: the family is small or medium, not \"" << value << "\"\n";
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvel Today"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(orvel::OrvelTodayWidget::kind.data(),
                                                          static_cast<qsizetype>(orvel::OrvelTodayWidget::kind.size())));
    orvel::views::applyTheme(app);

    const auto environment = orvel::SnapshotFile::processEnvironment();
    auto folder = orvel::SnapshotFile::containerDirectory(orvel::SnapshotFile::identifier, environment);
    orvel::WidgetModel model(orvel::OrvelProvider(environment), family, orvel::SystemClock::shared(),
                             std::make_shared<orvel::views::QtScheduler>(), orvel::Calendar::current());
    orvel::views::WidgetWindow window(model, family, folder);
    window.show();
    // The first read follows the first paint of the placeholder.
    QTimer::singleShot(0, [&model] { model.start(); });
    if (const char* shot = std::getenv("ORVEL_SCREENSHOT")) {
        const int delay = std::getenv("ORVEL_SCREENSHOT_DELAY_MS") ? std::atoi(std::getenv("ORVEL_SCREENSHOT_DELAY_MS")) : 400;
        QTimer::singleShot(delay, [&window, path = std::string(shot)] {
            window.grab().save(QString::fromStdString(path));
            QApplication::exit(0);
        });
    }
    const int status = app.exec();
    model.stop();
    return status;
}
