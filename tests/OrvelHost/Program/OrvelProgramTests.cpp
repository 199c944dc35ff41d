#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OrvelHost/Program/OrvelProgram.h"
#include "Support/FixedClock.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

using testing::at;
using testing::FixedClock;
using testing::TemporaryDirectory;

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

class OrvelProgramTest : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        auto environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") return (temp / "data").string();
            return std::nullopt;
        };
        const int status = runOrvel(arguments, out, err, environment, clock);
        return {status, out.str(), err.str()};
    }
    static std::string line(const std::string& text, const std::string& label) {
        auto start = text.find(label);
        if (start == std::string::npos) return {};
        auto end = text.find('\n', start);
        return text.substr(start, end - start);
    }

    TemporaryDirectory temp;
    FixedClock clock{at("2026-12-16T09:30:00Z")};
};

TEST_F(OrvelProgramTest, FirstRunCreatesTheVaultAndASecondRunOpensTheSameOne) {
    auto first = run({});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("Orvel Vault\n", 0), 0u);
    EXPECT_NE(first.out.find((temp / "data" / "orvel").string()), std::string::npos);
    EXPECT_NE(first.out.find("Format version:  1"), std::string::npos);
    EXPECT_NE(first.out.find("Brief version:   v0.3"), std::string::npos);
    EXPECT_NE(first.out.find("Created:         2026-12-16T09:30:00.000000Z"), std::string::npos);
    EXPECT_NE(first.out.find("Journal events:  0"), std::string::npos);

    clock.advance(60);
    auto second = run({});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(line(first.out, "Identifier:").empty());
    EXPECT_EQ(line(second.out, "Identifier:"), line(first.out, "Identifier:"));
}

TEST_F(OrvelProgramTest, VaultOptionChoosesTheDirectory) {
    auto result = run({"--vault", (temp / "elsewhere").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find((temp / "elsewhere").string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(temp / "elsewhere" / "vault.json"));
    EXPECT_FALSE(std::filesystem::exists(temp / "data" / "orvel"));
}

TEST_F(OrvelProgramTest, AVaultThatDoesNotOpenPrintsWhyAndWhatToDo) {
    std::filesystem::create_directories(temp / "v");
    std::ofstream(temp / "v" / "vault.json") << R"({"formatVersion": 3, "createdAt": "2026-01-01T00:00:00Z"})";
    auto result = run({"--vault", (temp / "v").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "This Vault was written in format 3, and this Orvel reads up to format 1.\n"
              "Update Orvel on this machine, or open this Vault with the newer Orvel that wrote it. Nothing has been "
              "changed.\n");
}

TEST_F(OrvelProgramTest, ArgumentsItDoesNotKnowAreRefused) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--vault"}, {"--bogus"}, {"--vault", ""}}) {
        auto result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("Usage: orvel"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(temp / "data"));
    }
}

TEST_F(OrvelProgramTest, AnUnexpectedErrorIsReportedAndFails) {
    // Running out of memory is the error nothing in the Vault expects.
    struct ExhaustedClock : Clock {
        Instant now() const override { throw std::bad_alloc(); }
    };
    std::ostringstream out, err;
    const auto status = runOrvel({"--vault", (temp / "v").string()}, out, err,
                                 [](std::string_view) { return std::nullopt; }, ExhaustedClock());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str().rfind("Orvel stopped on an unexpected error: std::bad_alloc\n", 0), 0u) << err.str();
}

// A session manager restarts the window with the command registered at
// its last save: Qt's own (the program and the session saved) with the
// options the program was started with, the Vault's above all, so that a
// restored session opens the Vault this one did.
TEST(RestartCommandTest, KeepsTheOptionsTheProgramWasStartedWith) {
    const std::vector<std::string> qt{"/usr/bin/orvel", "-session", "10d1e2_1765_8843"};
    const std::filesystem::path vault = "/home/owner/Work Vaults/Orvel Vault";
    auto with = [&](std::vector<std::string> tail) {
        auto command = qt;
        command.insert(command.end(), tail.begin(), tail.end());
        return command;
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> command;
    };
    const std::vector<Case> cases{
        {"the standard Vault", {}, qt},
        {"--vault DIR", {"--vault", vault.string()}, with({"--vault", vault.string()})},
        {"--vault=DIR", {"--vault=" + vault.string()}, with({"--vault", vault.string()})},
        // The manager restarts programs in a directory of its own.
        {"a relative directory", {"--vault", "Work Vaults/Orvel Vault"}, with({"--vault", vault.string()})},
        // Restored before: Qt names the session it saves now, once.
        {"a restored session", {"-session", "10d1e2_1700_1", "--vault", vault.string()},
         with({"--vault", vault.string()})},
        {"a restored session, two dashes", {"--vault", vault.string(), "--session", "10d1e2_1700_1"},
         with({"--vault", vault.string()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = restartCommand(qt, c.arguments, vault);
        EXPECT_EQ(command, c.command);
        // One save asking for both the data and the state sets it twice.
        EXPECT_EQ(restartCommand(command, c.arguments, vault), c.command);
    }
}

// Letters beyond ASCII in any argument would reach the session manager cut
// short, so such a command is not offered for a restart.
TEST(RestartCommandTest, OnlyACommandThatReachesTheManagerWholeIsOffered) {
    const struct {
        const char* name;
        std::vector<std::string> command;
        bool survives;
    } cases[] = {
        {"ASCII, spaces and all", {"/usr/bin/orvel", "-session", "10d1e2_1700_1", "--vault", "/home/a/Orvel Vault"}, true},
        {"a Vault under Café", {"/usr/bin/orvel", "-session", "10d1e2_1700_1", "--vault", "/home/a/Caf\u00E9/vault"}, false},
        {"a program under a Hangul folder", {"/home/\uD68C/orvel", "-session", "10d1e2_1700_1"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(survivesRestart(c.command), c.survives) << c.name;
}

// A restored session is started with Qt's `-session ID`, which QApplication
// reads; the program reads the rest.
TEST(RestartCommandTest, TheProgramPassesOverQtsSession) {
    EXPECT_EQ(withoutRestoredSession({"-session", "10d1e2_1700_1", "--vault", "/v"}),
              (std::vector<std::string>{"--vault", "/v"}));
    EXPECT_EQ(withoutRestoredSession({"--vault", "/v", "--session", "10d1e2_1700_1"}),
              (std::vector<std::string>{"--vault", "/v"}));
    EXPECT_EQ(withoutRestoredSession({"--summary"}), std::vector<std::string>{"--summary"});
    // Without its identifier Qt leaves it, and so does the program.
    EXPECT_EQ(withoutRestoredSession({"--vault", "/v", "-session"}),
              (std::vector<std::string>{"--vault", "/v", "-session"}));
}

}  // namespace
}  // namespace orvel
