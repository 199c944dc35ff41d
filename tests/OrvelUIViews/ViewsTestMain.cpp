// Entry point of the widget tests: a QApplication on the offscreen
// platform with Orvel's theme, and the owner's locale and calendar pinned.
#include <gtest/gtest.h>

#include <QApplication>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Shell/Views/Theme.h"

// Font, desktop-bus and sound libraries keep caches for the life of the
// process; the leak checker is told to leave them be.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libasound\nleak:libportaudio\n";
}

int main(int argc, char** argv) {
    // ORVEL_TEST_PLATFORM=xcb runs them on a real display (under Xvfb, say).
    const QByteArray platform = qgetenv("ORVEL_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    orvel::text::setCurrentLocale("en_US");
    orvel::Calendar::setCurrent(orvel::Calendar("UTC", "en_US"));
    QApplication app(argc, argv);
    orvel::views::applyTheme(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
