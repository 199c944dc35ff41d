/*
 * Follows the Today widget from a snapshot file to what is shown. The provider reads the file and
 * picks the next reload time, the presenter turns an entry into labels, cells and colours, and the
 * model ties both to timers. The last tests cover the desktop entry that launches the widget. Time
 * comes from a fixed noon or a manual scheduler, and files go to temporary folders that a fake
 * environment points to, so the results do not depend on the machine's own clock or data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "OrvelWidget/OrvelProvider.h"
#include "OrvelWidget/OrvelTodayWidget.h"
#include "OrvelWidget/WidgetModel.h"
#include "OrvelWidget/WidgetPresenter.h"
#include "Support/FixedClock.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

const Instant noon = at("2026-12-16T12:00:00Z");
const Calendar utc("UTC", "en_US");

// Leaves out the next event, the people waiting and the unavailable sources, so each test adds
// just what it is about.
OrvelSnapshot snapshot() {
    OrvelSnapshot s;
    s.capturedAt = noon;
    s.meetingsLeft = 4;
    s.dueToday = 0;
    s.focusMinutes = 95;
    return s;
}

TEST(OrvelProvider, ReloadTimeAndPlaceholder) {
    struct Case {
        std::optional<TimeInterval> nextIn;
        TimeInterval reloadIn;
    };
    // A reload is due 300 seconds before the next event, if that moment lies ahead and within 900
    // seconds; otherwise after 900. An event in 1199 seconds gives 899, while one in 300 would
    // give 0, which is not ahead, and so gives 900.
    const Case cases[] = {
        {std::nullopt, 900}, {600, 300}, {300, 900}, {1200, 900}, {1199, 899}, {-60, 900},
    };
    for (const auto& c : cases) {
        auto s = snapshot();
        if (c.nextIn) s.nextAt = noon + *c.nextIn;
        EXPECT_EQ(OrvelProvider::reloadTime(noon, s), noon + c.reloadIn) << (c.nextIn ? *c.nextIn : -1);
    }
    EXPECT_EQ(OrvelProvider::reloadTime(noon, std::nullopt), noon + 900);

    auto placeholder = OrvelProvider::placeholder(noon).snapshot;
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->meetingsLeft, 3);
    EXPECT_EQ(placeholder->peopleWaiting, 2);
    EXPECT_EQ(placeholder->dueToday, 1);
    EXPECT_EQ(placeholder->focusMinutes, 95);
    EXPECT_EQ(placeholder->nextTitle, "Ops review");
    EXPECT_EQ(placeholder->nextAt, noon + 2400);
}

TEST(OrvelProvider, NoFolderOrNoFileGivesAnEntryWithoutSnapshot) {
    // The process id keeps test programs running side by side out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("orvel-provider-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    SnapshotFile::Environment env = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") return root.string();
        return std::nullopt;
    };
    OrvelProvider provider(env);
    auto none = provider.timeline(noon);
    EXPECT_FALSE(none.entry.snapshot);
    EXPECT_EQ(none.reloadAt, noon + 900);
    auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    // The folder exists by now but the file does not, and that too gives an entry without a
    // snapshot.
    EXPECT_FALSE(provider.snapshot(noon).snapshot);
    auto s = snapshot();
    s.nextAt = noon + 600;
    s.nextTitle = "Standup";
    file.write(s);
    auto read = provider.timeline(noon);
    EXPECT_EQ(read.entry.snapshot, s);
    EXPECT_EQ(read.reloadAt, noon + 300);
    std::filesystem::remove_all(root);
}

TEST(WidgetPresenter, LayoutsHeaderCellsAndFallbacks) {
    auto empty = presentWidget({noon, std::nullopt}, WidgetFamily::medium, noon, utc);
    EXPECT_EQ(empty.layout, WidgetViewState::Layout::empty);
    EXPECT_EQ(empty.emptyText, "Open Orvel to fill this in.");

    auto s = snapshot();
    // Exactly two hours old still counts as fresh; one second more turns the header into the age,
    // in the caution colour.
    auto fresh = presentWidget({noon + 7200, s}, WidgetFamily::small, noon + 7200, utc);
    EXPECT_EQ(fresh.layout, WidgetViewState::Layout::small);
    EXPECT_EQ(fresh.headerLabel, "ORVEL");
    EXPECT_EQ(fresh.headerColor, PaletteToken::goldDim);
    EXPECT_EQ(fresh.fallback, "Nothing left today");
    ASSERT_EQ(fresh.cells.size(), 3u);  // no focus cell in the small size
    EXPECT_EQ(fresh.cells[0], (WidgetCell{"4", "left", PaletteToken::goldBright}));
    EXPECT_EQ(fresh.cells[1], (WidgetCell{"0", "waiting", PaletteToken::textTertiary}));

    auto stale = presentWidget({noon + 7201, s}, WidgetFamily::small, noon + 7201, utc);
    EXPECT_EQ(stale.headerLabel, "2h ago");
    EXPECT_EQ(stale.headerColor, PaletteToken::caution);

    s.peopleWaiting = 1;
    // With a source missing, an empty day cannot be claimed, so the small size says "Nothing
    // visible" instead of "Nothing left today". The medium size shows the opening line.
    s.unavailableSources = {"Mail"};
    s.nextTitle = "No time";  // a title without a time is not shown
    s.opening = "Quiet morning.";
    auto blindSmall = presentWidget({noon, s}, WidgetFamily::small, noon, utc);
    EXPECT_TRUE(blindSmall.showsBlindSymbol);
    EXPECT_EQ(blindSmall.fallback, "Nothing visible");
    EXPECT_EQ(blindSmall.cells[1].color, PaletteToken::caution);
    auto medium = presentWidget({noon, s}, WidgetFamily::medium, noon, utc);
    EXPECT_EQ(medium.fallback, "Quiet morning.");
    EXPECT_EQ(medium.fallbackColor, PaletteToken::textSecondary);
    ASSERT_EQ(medium.cells.size(), 4u);
    // 95 minutes is 60 plus 35. With no focus time the cell stays but loses its colour.
    EXPECT_EQ(medium.cells[3], (WidgetCell{"1h 35m", "focus", PaletteToken::vital}));
    s.focusMinutes = 0;
    EXPECT_EQ(presentWidget({noon, s}, WidgetFamily::medium, noon, utc).cells[3].color, PaletteToken::textTertiary);

    // Now that there is a time, the title set earlier is shown and takes the place of the
    // fallback.
    s.nextAt = noon + 25 * 60;
    auto next = presentWidget({noon, s}, WidgetFamily::medium, noon, utc);
    ASSERT_TRUE(next.next);
    EXPECT_EQ(next.next->title, "No time");
    // The character before PM is a narrow no-break space, not an ordinary one.
    EXPECT_EQ(next.next->time, "12:25\u202FPM");
    EXPECT_EQ(next.next->distance, "in 25 minutes");
    EXPECT_EQ(next.next->titleLines, 1);
    EXPECT_FALSE(next.fallback);
}

TEST(WidgetModel, PlaceholderThenReadsAndReloadsOnTime) {
    const auto root = std::filesystem::temp_directory_path() / ("orvel-widget-model-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    SnapshotFile::Environment env = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") return root.string();
        return std::nullopt;
    };
    auto scheduler = std::make_shared<ManualScheduler>(noon);
    // The clock pointer shares ownership with the scheduler and points to the same object, so
    // advancing the scheduler moves the model's time and its timers together.
    WidgetModel model(OrvelProvider(env), WidgetFamily::medium, std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                      scheduler, utc);
    EXPECT_TRUE(model.state().isPlaceholder);
    EXPECT_EQ(model.state().view.next->title, "Ops review");

    model.start();
    EXPECT_FALSE(model.state().isPlaceholder);
    EXPECT_EQ(model.state().view.layout, WidgetViewState::Layout::empty);

    auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    auto s = snapshot();
    s.nextTitle = "Standup";
    s.nextAt = noon + 20 * 60;
    file.write(s);
    model.snapshotChanged();
    EXPECT_EQ(model.state().view.next->distance, "in 20 minutes");
    EXPECT_EQ(model.state().reloadAt, noon + 900);
    scheduler->advance(60);  // the minute tick redraws the distance
    EXPECT_EQ(model.state().view.next->distance, "in 19 minutes");

    // The file changes without a call to snapshotChanged, so the new value can only come in
    // through the timed reload.
    s.meetingsLeft = 9;
    file.write(s);
    scheduler->advance(840);  // the reload at +15 min reads the new file
    EXPECT_EQ(model.state().view.cells[0].value, "9");
    // The event is 300 seconds away at this point, so the moment 300 seconds before it is now and
    // not ahead; the reload falls back to a further 900.
    EXPECT_EQ(model.state().reloadAt, noon + 900 + 900);
    model.stop();
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
    std::filesystem::remove_all(root);
}

TEST(OrvelTodayWidget, TheDesktopEntryNamesTheWidgetAndQuotesItsProgram) {
    const auto entry = OrvelTodayWidget::desktopEntry("/home/ann/.local/bin/orvel-widget");
    EXPECT_EQ(entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Today\n"
              "Comment=The shape of your day: what is next, who is waiting, what is due.\n"
              "Exec=\"/home/ann/.local/bin/orvel-widget\"\n"
              "TryExec=/home/ann/.local/bin/orvel-widget\n"
              "Terminal=false\n"
              "Categories=Office;Calendar;\n"
              "StartupWMClass=orvel-widget\n");
    // A path with what the Exec line treats specially stays one argument
    // that names that path and runs nothing else.
    const auto odd = OrvelTodayWidget::desktopEntry("/opt/my \"apps\"/$HOME/`id`/100%/a\\b/orvel-widget");
    // Two layers of escaping apply: quotes, dollars, backticks and backslashes get a backslash for
    // the quoted argument, and each backslash is then doubled for the file's string value. One
    // backslash in the path thus ends up as four. A percent sign is doubled instead, because Exec
    // reads a single one as a field code.
    EXPECT_NE(odd.find("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$HOME/\\\\`id\\\\`/100%%/a\\\\\\\\b/orvel-widget\"\n"),
              std::string::npos)
        << odd;
    // A line break in the path would start a new key in the entry, so the path is refused.
    EXPECT_THROW(OrvelTodayWidget::desktopEntry("/tmp/a\nExec=rm/orvel-widget"), std::invalid_argument);
}

TEST(OrvelTodayWidget, TheEntryGoesWhereTheOwnersDesktopLooks) {
    TemporaryDirectory temp;
    const auto home = (temp / "home").string();
    const auto data = (temp / "data").string();
    auto environment = [&](std::map<std::string, std::string> values) -> SnapshotFile::Environment {
        return [values](std::string_view name) -> std::optional<std::string> {
            auto it = values.find(std::string(name));
            return it == values.end() ? std::nullopt : std::optional(it->second);
        };
    };
    EXPECT_EQ(OrvelTodayWidget::desktopEntryPath(environment({{"HOME", home}})),
              temp / "home" / ".local" / "share" / "applications" / "OrvelToday.desktop");
    // A relative XDG_DATA_HOME is ignored, and the path falls back to the one under HOME.
    EXPECT_EQ(OrvelTodayWidget::desktopEntryPath(environment({{"HOME", home}, {"XDG_DATA_HOME", "relative"}})),
              temp / "home" / ".local" / "share" / "applications" / "OrvelToday.desktop");
    EXPECT_FALSE(OrvelTodayWidget::desktopEntryPath(environment({})));

    // The data folder has not been created here, so installing must make the missing folders
    // itself.
    const auto written = OrvelTodayWidget::installDesktopEntry("/usr/bin/orvel-widget",
                                                               environment({{"HOME", home}, {"XDG_DATA_HOME", data}}));
    EXPECT_EQ(written, temp / "data" / "applications" / "OrvelToday.desktop");
    std::ifstream in(written);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), OrvelTodayWidget::desktopEntry("/usr/bin/orvel-widget"));
    struct stat info {};
    ASSERT_EQ(::stat(written.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: the owner may write and everyone
    // may read.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Written again over the old one, and nothing else is left in the folder.
    OrvelTodayWidget::installDesktopEntry("/usr/bin/orvel-widget", environment({{"XDG_DATA_HOME", data}}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(written.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace orvel::testing
