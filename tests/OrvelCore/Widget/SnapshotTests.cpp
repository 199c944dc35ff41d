/*
 * Follows a snapshot of the day from the brief it is built from, through its readings and JSON
 * form, to the file the app writes and the widget reads. The first tests work on values alone; the
 * fixture then gives each file test its own folder and a fake environment, so that creation,
 * permissions, failed writes and odd files can be tried on a real file system. The last test runs
 * two queued writes out of order. Throughout, unreadable input must give no snapshot, whereas a
 * failed write throws.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Widget/OrvelSnapshot.h"
#include "OrvelCore/Widget/SnapshotFile.h"
#include "OrvelCore/Widget/SnapshotWrites.h"
#include "Support/FixedClock.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

const Instant noon = at("2026-12-16T12:00:00Z");

// Fills in every field with something other than its default, so a field lost in encoding breaks
// equality. The times are whole seconds because the JSON keeps no fractions, and the title holds
// markup that must come back unchanged.
OrvelSnapshot sample() {
    OrvelSnapshot s;
    s.capturedAt = noon;
    s.meetingsLeft = 4;
    s.peopleWaiting = 1;
    s.dueToday = 2;
    s.focusMinutes = 95;
    s.overdue = 3;
    s.nextTitle = "Board prep <b>draft</b>";
    s.nextAt = noon + 1800;
    s.opening = "A long day.";
    s.unavailableSources = {"Mail", "Slack"};
    s.focusUntil = noon + 600;
    return s;
}

TEST(OrvelSnapshot, BuiltFromBriefs) {
    DailyBrief brief;
    brief.openingLine = "Three meetings, one deadline.";
    // Calendar counts as unavailable because its reading is stale, Mail because it carries a
    // failure although its freshness is live. Slack has neither and must stay off the list.
    brief.sourceHealth = {
        {"Calendar", Freshness::stale(noon - 4000), {}, {}},
        {"Mail", Freshness::live(), {}, OrvelFailure{.summary = "Mail could not be read."}},
        {"Slack", Freshness::live(), {}, {}},
    };
    // No highlights: zero counts and no next commitment, overdue as given.
    auto bare = OrvelSnapshot::fromBrief(brief, 7, std::nullopt, noon);
    EXPECT_EQ(bare.meetingsLeft + bare.peopleWaiting + bare.dueToday + bare.focusMinutes, 0);
    EXPECT_FALSE(bare.nextTitle);
    EXPECT_EQ(bare.overdue, 7);
    EXPECT_EQ(bare.opening, "Three meetings, one deadline.");
    EXPECT_EQ(bare.unavailableSources, (std::vector<std::string>{"Calendar", "Mail"}));
    EXPECT_TRUE(bare.isBlind());

    brief.highlights = BriefHighlights{2, 1, 3, 45, "Ops review", noon + 900, "Room 4"};
    // Started 30 minutes before noon and planned for 90, the session runs until noon plus 3600
    // seconds.
    auto started = noon - 1800;
    auto focus = FocusSession::make("f1", 90, std::nullopt, FocusSession::Origin::adHoc, started, std::nullopt);
    auto running = OrvelSnapshot::fromBrief(brief, 0, focus, noon);
    EXPECT_EQ(running.meetingsLeft, 2);
    EXPECT_EQ(running.nextTitle, "Ops review");
    EXPECT_EQ(running.nextAt, noon + 900);
    EXPECT_EQ(running.focusUntil, noon + 3600);
    // Past its planned end, or ended: no focus.
    EXPECT_FALSE(OrvelSnapshot::fromBrief(brief, 0, focus, started + 90 * 60).focusUntil);
    auto ended = focus->ended(noon - 60);
    // The planned end is still an hour off, but the session was ended a minute before noon, and
    // that wins.
    EXPECT_FALSE(OrvelSnapshot::fromBrief(brief, 0, ended, noon).focusUntil);
}

TEST(OrvelSnapshot, ReadingsAtTheirBoundaries) {
    auto s = sample();
    // A capture time in the future, as after a clock change, reads as "just now". Units are
    // rounded down: 3599 seconds is 59 minutes and 86399 is 23 hours. "Just now" lasts to 119
    // seconds, so "1 min ago" never appears.
    const std::pair<TimeInterval, const char*> ages[] = {
        {-300, "just now"}, {119, "just now"}, {120, "2 min ago"}, {3599, "59 min ago"},
        {3600, "1h ago"},   {86399, "23h ago"}, {86400, "1d ago"},
    };
    for (auto [seconds, text] : ages) EXPECT_EQ(s.age(noon + seconds), text) << seconds;
    // Two hours exactly is still fresh; one second more is stale.
    EXPECT_FALSE(s.isStale(noon + 7200));
    EXPECT_TRUE(s.isStale(noon + 7201));
    EXPECT_TRUE(s.isHoldingFocus(noon + 599));
    EXPECT_FALSE(s.isHoldingFocus(noon + 600));

    // Zero and negative minutes show a dash, and whole hours drop the minutes: 60 is "1h", while
    // 125 is "2h 5m".
    const std::pair<std::int64_t, const char*> focus[] = {{0, "\u2014"}, {-5, "\u2014"}, {59, "59m"}, {60, "1h"},
                                                           {61, "1h 1m"}, {125, "2h 5m"}};
    for (auto [minutes, text] : focus) {
        s.focusMinutes = minutes;
        EXPECT_EQ(s.focusDescription(), text) << minutes;
    }

    OrvelSnapshot quiet;
    // Free focus time and a next commitment don't disturb a quiet day; a single overdue item does.
    quiet.focusMinutes = 180;
    quiet.nextTitle = "Later";
    quiet.nextAt = noon;
    EXPECT_TRUE(quiet.isQuiet());
    quiet.overdue = 1;
    EXPECT_FALSE(quiet.isQuiet());
}

TEST(OrvelSnapshot, JsonForm) {
    auto s = sample();
    s.capturedAt = noon + 0.75;  // fractions are not written
    auto json = s.encoded();
    EXPECT_NE(json.find("\"capturedAt\":\"2026-12-16T12:00:00Z\""), std::string::npos) << json;
    auto back = OrvelSnapshot::decoded(json);
    ASSERT_TRUE(back);
    // The sample was captured at noon exactly, which is what 0.75 seconds past noon must become.
    auto expected = sample();
    EXPECT_EQ(*back, expected);

    // Has no closing brace, so each case can append its own keys and then close the object.
    const std::string required =
        R"({"capturedAt":"2026-12-16T12:00:00Z","meetingsLeft":1,"peopleWaiting":0,"dueToday":0,"focusMinutes":0,"overdue":0,"unavailableSources":[])";
    auto minimal = OrvelSnapshot::decoded(required + "}");
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->nextTitle || minimal->nextAt || minimal->opening || minimal->focusUntil);
    // A null optional reads as absent, and unknown keys are skipped, nested ones included.
    EXPECT_TRUE(OrvelSnapshot::decoded(required + R"(,"nextTitle":null,"extra":{"x":1}})"));
    // 13:00 at an offset of one hour is noon in UTC, so offsets must be applied, not ignored.
    auto offset = OrvelSnapshot::decoded(required + R"(,"nextAt":"2026-12-16T13:00:00+01:00"})");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->nextAt, noon);

    // One bad field refuses the whole snapshot, even an optional one such as nextAt. The first
    // text lacks only unavailableSources, which is required though it may be empty; the second has
    // a fraction in its time.
    const std::string refused[] = {
        R"({"capturedAt":"2026-12-16T12:00:00Z","meetingsLeft":1,"peopleWaiting":0,"dueToday":0,"focusMinutes":0,"overdue":0})",
        R"({"capturedAt":"2026-12-16T12:00:00.5Z","meetingsLeft":1,"peopleWaiting":0,"dueToday":0,"focusMinutes":0,"overdue":0,"unavailableSources":[]})",
        R"({"capturedAt":"2026-12-16T12:00:00Z","meetingsLeft":"1","peopleWaiting":0,"dueToday":0,"focusMinutes":0,"overdue":0,"unavailableSources":[]})",
        required + R"(,"nextAt":"tomorrow"})",
        required + R"(,"opening":7})",
        "not json",
        "[]",
    };
    for (const auto& text : refused) EXPECT_FALSE(OrvelSnapshot::decoded(text)) << text;
}

// Every count is a signed 64-bit integer: a number past that range, a
// fraction or a text is the wrong type and gives nothing, never a wrapped
// count.
TEST(OrvelSnapshot, CountsAreSigned64BitIntegers) {
    struct Case {
        const char* number;
        std::optional<std::int64_t> read;
    };
    // 18446744073709551615 still fits an unsigned 64-bit integer, so a plain cast would turn it
    // into -1. 1e3 is a whole number in value, but the JSON library parses it as floating point,
    // so it is refused like 2.5.
    for (const auto& c : std::vector<Case>{
             {"9223372036854775807", INT64_MAX},
             {"-9223372036854775808", INT64_MIN},
             {"0", 0},
             {"9223372036854775808", std::nullopt},
             {"18446744073709551615", std::nullopt},
             {"18446744073709551616", std::nullopt},
             {"-9223372036854775809", std::nullopt},
             {"2.5", std::nullopt},
             {"1e3", std::nullopt},
             {"\"4\"", std::nullopt},
             {"true", std::nullopt},
         }) {
        for (const char* key : {"meetingsLeft", "overdue"}) {
            // Starts from a fresh valid sample each time, so the replaced key is the only possible
            // reason for a refusal.
            nlohmann::json json = nlohmann::json::parse(sample().encoded());
            json[key] = nlohmann::json::parse(c.number);
            const auto read = OrvelSnapshot::decoded(json.dump());
            EXPECT_EQ(read.has_value(), c.read.has_value()) << key << " " << c.number;
            if (read && c.read) EXPECT_EQ(std::string(key) == "overdue" ? read->overdue : read->meetingsLeft, *c.read);
        }
    }
}

// Gives each test a private folder and an environment backed by a map. The leading colons matter:
// inside orvel::testing, a bare testing:: would name this namespace instead of GoogleTest's.
class SnapshotFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart; a leftover folder from an earlier run
        // is cleared first.
        root = std::filesystem::temp_directory_path() /
               ("orvel-snapshot-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // Looks the map up on every call, so a test can change a variable midway and the next
        // lookup sees it.
        env = [this](std::string_view name) -> std::optional<std::string> {
            auto it = vars.find(std::string(name));
            return it == vars.end() ? std::nullopt : std::optional(it->second);
        };
        // Only the path is set. The folder itself is not made, which lets a test notice who
        // creates it.
        vars["HOME"] = (root / "home").string();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::map<std::string, std::string> vars;
    SnapshotFile::Environment env;
};

TEST_F(SnapshotFileTest, TheWidgetNeverMakesTheFolderAndTheAppMakesItPrivate) {
    const auto folder = root / "home/.local/share/orvel" / std::string(SnapshotFile::identifier);
    EXPECT_EQ(SnapshotFile::containerDirectory(SnapshotFile::identifier, env), folder);
    // Must run before makingAppGroup: looking for the folder finds nothing and, as the next check
    // shows, creates nothing on the way.
    EXPECT_FALSE(SnapshotFile::inAppGroup(SnapshotFile::identifier, env));
    EXPECT_FALSE(std::filesystem::exists(root / "home"));

    auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    EXPECT_EQ(file.url(), folder / "today.json");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Masks off the file type bits so that only permissions are compared: the folder is open to
    // its owner alone, and so is the file below.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    file.write(sample());
    ASSERT_EQ(::stat(file.url().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto found = SnapshotFile::inAppGroup(SnapshotFile::identifier, env);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->read(), sample());
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    vars["XDG_DATA_HOME"] = (root / "data").string();
    EXPECT_EQ(SnapshotFile::containerDirectory(SnapshotFile::identifier, env),
              root / "data/orvel" / std::string(SnapshotFile::identifier));
    EXPECT_NE(SnapshotFile::unavailable(folder).find(folder.string()), std::string::npos);
}

TEST_F(SnapshotFileTest, AFailedWriteLeavesTheOldFileReadable) {
    auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    file.write(sample());
    const auto folder = file.url().parent_path();
    // A folder the writer cannot create files in (root bypasses modes, so a
    // path that is a file stands in for an unwritable folder).
    SnapshotFile blocked(folder / "today.json" / "today.json");
    EXPECT_THROW(blocked.write(sample()), std::filesystem::filesystem_error);
    EXPECT_EQ(file.read(), sample());
    // A rename that fails (the target is a non-empty folder) removes its temporary file.
    std::filesystem::create_directories(folder / "busy" / "x");
    SnapshotFile overFolder(folder / "busy");
    EXPECT_THROW(overFolder.write(sample()), std::filesystem::filesystem_error);
    // Two entries are expected, today.json and busy; a temporary file left by either failed write
    // would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);

    // The unnamed stream is destroyed at the end of the statement, so the broken text is on disk
    // before the read. It must give nothing rather than throw.
    std::ofstream(file.url()) << "{\"capturedAt\":";  // torn by something else
    EXPECT_FALSE(file.read());
    EXPECT_FALSE(SnapshotFile(folder / "missing.json").read());
}

// Only a regular file of a snapshot's size is read: what stands in its
// place (a pipe, a device, a folder, a huge file) gives nothing at once.
TEST_F(SnapshotFileTest, OnlyARegularFileOfASnapshotsSizeIsRead) {
    auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    const auto path = file.url();
    struct Case {
        const char* name;
        std::function<void()> place;
        bool reads;
    };
    const std::string json = sample().encoded();
    // Links are judged by what they point to: one to a regular file is read, one to a device is
    // not. The 2 MB file is valid JSON padded with 2097152 spaces before its closing brace, so
    // only its size can rule it out.
    for (const auto& c : std::vector<Case>{
             {"a snapshot", [&] { file.write(sample()); }, true},
             {"a link to a snapshot",
              [&] {
                  std::ofstream(root / "elsewhere.json") << json;
                  std::filesystem::create_symlink(root / "elsewhere.json", path);
              },
              true},
             {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
             {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path); }, false},
             {"a folder", [&] { std::filesystem::create_directory(path); }, false},
             {"a file of 2 MB", [&] { std::ofstream(path) << json.substr(0, json.size() - 1) << std::string(2 << 20, ' ') << "}"; },
              false},
         }) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left. For a link this removes the link, not its
        // target.
        std::filesystem::remove_all(path);
        c.place();
        // Read on a thread of its own, so a reader that blocks fails the
        // case rather than the run.
        auto done = std::make_shared<std::promise<std::optional<OrvelSnapshot>>>();
        auto answer = done->get_future();
        // The thread is detached, so it owns all it uses: a shared hold on the promise and its own
        // copy of the file object.
        std::thread([done, file] {
            try {
                done->set_value(file.read());
            } catch (...) {
                // An exception leaving the thread would end the whole program; passed through the
                // future, it is rethrown by get() and fails only this case.
                done->set_exception(std::current_exception());
            }
        }).detach();
        if (answer.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not return";
            // Let a reader blocked on the pipe go.
            if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            // The reader has to finish before the next case replaces the path under it.
            answer.wait();
            continue;
        }
        std::optional<OrvelSnapshot> read;
        EXPECT_NO_THROW(read = answer.get());
        EXPECT_EQ(read.has_value(), c.reads);
    }
}

// Two rebuilds of the day, the later one's write done first: the file keeps
// the later day.
TEST_F(SnapshotFileTest, AnOlderRebuildNeverOverwritesANewerOne) {
    auto split = std::make_shared<SplitExecutor>();
    const auto file = SnapshotFile::makingAppGroup(SnapshotFile::identifier, env);
    // The callback holds the file by reference, so the file is declared first and outlives the
    // writer.
    SnapshotWrites writes(split, [&](const OrvelSnapshot& snapshot) { file.write(snapshot); });
    // Each request passes a function that builds the snapshot, not a finished one. The captured
    // pointer refers to a string literal, so it stays valid however late the function runs.
    for (const char* when : {"2026-12-16T09:00:00Z", "2026-12-16T09:05:00Z"})
        writes.request([when] { return OrvelSnapshot{.capturedAt = at(when), .meetingsLeft = 1}; });
    // Runs the job of the 09:05 request ahead of the 09:00 one, the reverse of the order they were
    // asked for.
    split->runJob(1);
    split->runJob(0);
    // Drains whatever is still queued, so the file is checked in its final state.
    split->runAll();
    ASSERT_TRUE(file.read());
    EXPECT_EQ(file.read()->capturedAt, at("2026-12-16T09:05:00Z"));
}

}  // namespace
}  // namespace orvel::testing
