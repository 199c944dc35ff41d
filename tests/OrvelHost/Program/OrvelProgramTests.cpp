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

}  // namespace
}  // namespace orvel
