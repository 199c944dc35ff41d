// The desktop app's settings file is not a file it can read (a folder or a
// pipe put in its place): the app stops with a window that says why, at
// once, and leaves what is there as it was.

#include <gtest/gtest.h>

#include <QMessageBox>

#include <sys/stat.h>

#include "OrvelHost/App/SettingsAtStart.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

TEST(SettingsAtStart, ASettingsFileThatIsNotAFileStopsTheAppWithAWindowSayingWhy) {
    TemporaryDirectory temp;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> stillThere;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        // Nothing writes to the pipe: opening it to read must not wait for a writer.
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = temp / (std::string(c.name) + ".json");
        c.make(file);

        const auto opened = openDesktopSettings(file);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.problem.find(file.string() + ": Not a regular file"), std::string::npos) << opened.problem;

        const auto window = settingsProblemWindow(opened.problem);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvel could not start"));
        EXPECT_TRUE(window->text().contains(QString::fromStdString(opened.problem)));
        EXPECT_EQ(window->icon(), QMessageBox::Critical);
        EXPECT_TRUE(c.stillThere(file));
    }

    // A file it can read opens as before.
    const auto opened = openDesktopSettings(temp / "settings.json");
    ASSERT_NE(opened.store, nullptr);
    EXPECT_TRUE(opened.problem.empty());
}

}  // namespace
}  // namespace orvel::testing
