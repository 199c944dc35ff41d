#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryRules.h"
#include "Support/RuleRepositoryContract.h"
#include "Support/DecodeFailure.h"

namespace orvel {
namespace {

using testing::at;

using testing::decodeFailure;

RuleTerms hoursTerms(int start, int end) { return RuleTerms::officeHours(*RuleWindow::make(start, end)); }

Rule rule(std::string id, RuleTerms terms, std::optional<Office> office, const char* updated,
          std::optional<Instant> retiredAt = std::nullopt) {
    return Rule{.id = RuleID(id),
                .statement = "Rule " + id,
                .terms = std::move(terms),
                .office = std::move(office),
                .createdAt = at("2026-12-01T09:00:00Z"),
                .updatedAt = at(updated),
                .retiredAt = retiredAt,
                .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), at("2026-12-01T09:00:00Z"),
                                         Freshness::live())};
}

bool isHours(const RuleTerms& terms) { return terms.kind() == RuleTerms::Case::officeHours; }

TEST(RuleWindow, OnlySpansOfOneDayCanBeMade) {
    EXPECT_TRUE(RuleWindow::make(0, 1440));
    for (auto [start, end] : std::vector<std::pair<int, int>>{{480, 480}, {-1, 600}, {600, 1441}, {1080, 480}})
        EXPECT_FALSE(RuleWindow::make(start, end)) << start << "-" << end;

    EXPECT_EQ(RuleWindow::fromHours(8, 18), RuleWindow::make(480, 1080));
    EXPECT_EQ(RuleWindow::fromHours(0, 24), RuleWindow::make(0, 1440));
    for (auto [start, end] : std::vector<std::pair<int, int>>{{9, 9}, {18, 8}, {-1, 8}, {8, 25}, {2000000000, 8}})
        EXPECT_FALSE(RuleWindow::fromHours(start, end)) << start << "-" << end;
}

TEST(RuleWindow, ContainsCountsWholeMinutesStartInclusiveEndExclusive) {
    auto window = *RuleWindow::make(480, 1080);
    Calendar utc("UTC");
    EXPECT_TRUE(window.contains(at("2026-12-16T08:00:00Z"), utc));
    EXPECT_TRUE(window.contains(at("2026-12-16T17:59:59Z"), utc));
    EXPECT_FALSE(window.contains(at("2026-12-16T18:00:00Z"), utc));
    EXPECT_FALSE(window.contains(at("2026-12-16T07:59:00Z"), utc));
    // The calendar's time zone decides the minute of the day.
    EXPECT_TRUE(window.contains(at("2026-12-16T17:30:00Z"), Calendar("America/New_York")));
    EXPECT_FALSE(window.contains(at("2026-12-16T10:30:00Z"), Calendar("America/New_York")));
}

TEST(RuleWindow, ClockTextFollowsTheLocalesShortTime) {
    EXPECT_EQ(RuleWindow::clockTime(485), "8:05\u202FAM");
    EXPECT_EQ(RuleWindow::make(480, 1440)->clockDescription(), "8:00\u202FAM to 12:00\u202FAM");

    auto saved = Calendar::current();
    Calendar::setCurrent(Calendar("America/Los_Angeles", "en_GB"));
    EXPECT_EQ(RuleWindow::make(480, 1080)->clockDescription(), "08:00 to 18:00");
    Calendar::setCurrent(saved);
}

TEST(RuleWindow, StoredWindowsThatAreNoSpanOfADayDoNotRead) {
    auto whole = parseJson(R"({"startMinute": 0, "endMinute": 1440})");
    EXPECT_EQ(decode<RuleWindow>(whole), RuleWindow::make(0, 1440));
    EXPECT_EQ(encode(*RuleWindow::make(480, 1080)), parseJson(R"({"startMinute": 480, "endMinute": 1080})"));

    for (auto [start, end] : std::vector<std::pair<int, int>>{{0, 0}, {480, 480}, {1080, 480}, {-1, 60}, {60, 1441}}) {
        auto json = Json{{"startMinute", start}, {"endMinute", end}};
        auto e = decodeFailure([&] { decode<RuleWindow>(json); });
        EXPECT_EQ(e.kind(), DecodeErrorKind::dataCorrupted);
        EXPECT_EQ(e.description(), "A rule's hours run from " + std::to_string(start) + " to " + std::to_string(end) +
                                       " minutes after midnight, which is not a span of a day.");
    }
    EXPECT_EQ(decodeFailure([] { decodeJson<RuleWindow>(R"({"startMinute": 60})"); }).kind(),
              DecodeErrorKind::keyNotFound);
    EXPECT_EQ(decodeFailure([] { decodeJson<RuleWindow>(R"({"startMinute": "1", "endMinute": 60})"); }).kind(),
              DecodeErrorKind::typeMismatch);
}

TEST(RuleTerms, OneCaseKeyAndItsPayload) {
    struct Case {
        RuleTerms terms;
        const char* json;
        const char* kind;
    };
    for (const auto& c : std::vector<Case>{
             {hoursTerms(480, 1080), R"({"officeHours": {"_0": {"startMinute": 480, "endMinute": 1080}}})",
              "officeHours"},
             {RuleTerms::notifications(NotifyingLevels::stated()), R"({"notifications": {"_0": ["critical", "important"]}})",
              "notifications"},
             {RuleTerms::standing(), R"({"standing": {}})", "standing"}}) {
        EXPECT_EQ(encode(c.terms), parseJson(c.json));
        EXPECT_EQ(decodeJson<RuleTerms>(c.json), c.terms);
        EXPECT_EQ(c.terms.kindName(), c.kind);
    }
    EXPECT_EQ(RuleTerms::standing().window(), std::nullopt);
    EXPECT_EQ(RuleTerms::standing().notifyingLevels(), std::nullopt);
    EXPECT_EQ(hoursTerms(480, 1080).window(), RuleWindow::make(480, 1080));

    // Extra contents under "standing", and unknown keys beside a case key, are ignored.
    EXPECT_EQ(decodeJson<RuleTerms>(R"({"standing": {"x": 1}, "later": true})"), RuleTerms::standing());
    for (const char* bad : {R"({"officeHours": {"_0": {"startMinute": 480, "endMinute": 1080}}, "standing": {}})",
                            R"({"later": {}})", "{}"}) {
        auto e = decodeFailure([&] { decodeJson<RuleTerms>(bad); });
        EXPECT_EQ(e.kind(), DecodeErrorKind::typeMismatch) << bad;
        EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
}

TEST(Rule, StoredFormLeavesOutAbsentOfficeAndRetirement) {
    auto general = rule("r1", RuleTerms::standing(), std::nullopt, "2026-12-02T09:00:00Z");
    auto json = encode(general);
    EXPECT_FALSE(json.contains("office"));
    EXPECT_FALSE(json.contains("retiredAt"));
    EXPECT_EQ(json["id"], "r1");
    EXPECT_EQ(decode<Rule>(json), general);

    auto retired = rule("r2", hoursTerms(540, 1020), Office::kivara(), "2026-12-02T09:00:00Z", at("2026-12-03T09:00:00Z"));
    auto back = decode<Rule>(parseJson(dumpJson(encode(retired))));
    EXPECT_EQ(back, retired);
    EXPECT_EQ(encode(retired)["office"], encode(Office::kivara()));
}

TEST(Rule, ABadWindowFailsTheRuleAtItsCodingPath) {
    auto json = encode(rule("r1", RuleTerms::standing(), std::nullopt, "2026-12-02T09:00:00Z"));
    json["terms"] = parseJson(R"({"officeHours": {"_0": {"startMinute": 600, "endMinute": 540}}})");
    auto e = decodeFailure([&] { decode<Rule>(json); });
    EXPECT_EQ(e.kind(), DecodeErrorKind::dataCorrupted);
    EXPECT_EQ(e.codingPath(), (std::vector<std::string>{"terms", "officeHours", "_0"}));
    EXPECT_EQ(e.description(), "A rule's hours run from 600 to 540 minutes after midnight, which is not a span of a day.");

    json.erase("statement");
    EXPECT_EQ(decodeFailure([&] { decode<Rule>(json); }).kind(), DecodeErrorKind::keyNotFound);
}

TEST(Rule, AppliesAndIsEmpty) {
    auto general = rule("g", RuleTerms::standing(), std::nullopt, "2026-12-02T09:00:00Z");
    auto kivara = rule("k", RuleTerms::standing(), Office::kivara(), "2026-12-02T09:00:00Z");
    EXPECT_TRUE(general.applies(std::nullopt));
    EXPECT_TRUE(general.applies(Office::homeOffice()));
    EXPECT_FALSE(kivara.applies(std::nullopt));
    EXPECT_FALSE(kivara.applies(Office::homeOffice()));
    EXPECT_TRUE(kivara.applies(Office::kivara()));

    general.statement = " \n\t ";
    EXPECT_TRUE(general.isEmpty());
    EXPECT_EQ(kivara.citation(), (RuleCitation{RuleID("k"), "Rule k"}));
}

TEST(Rule, InForcePrefersTheOfficesOwnRuleThenTheLatestThenTheGreatestIdentifier) {
    auto ownOld = rule("own", hoursTerms(540, 1020), Office::kivara(), "2026-12-01T09:00:00Z");
    auto generalNew = rule("general", hoursTerms(480, 1080), std::nullopt, "2026-12-10T09:00:00Z");
    std::vector<Rule> rules{generalNew, ownOld};
    EXPECT_EQ(Rule::inForce(rules, Office::kivara(), isHours)->id.rawValue, "own");
    EXPECT_EQ(Rule::inForce(rules, Office::homeOffice(), isHours)->id.rawValue, "general");
    EXPECT_EQ(Rule::inForce(rules, std::nullopt, isHours)->id.rawValue, "general");
    EXPECT_FALSE(Rule::inForce({ownOld}, std::nullopt, isHours));

    // Same instant: the greatest identifier text; then the first given.
    auto a = rule("A", hoursTerms(480, 1080), std::nullopt, "2026-12-10T09:00:00Z");
    auto b = rule("B", hoursTerms(480, 1080), std::nullopt, "2026-12-10T09:00:00Z");
    EXPECT_EQ(Rule::inForce({b, a}, std::nullopt, isHours)->id.rawValue, "B");
    EXPECT_EQ(Rule::inForce({a, b}, std::nullopt, isHours)->id.rawValue, "B");
    auto twinA = a;
    twinA.statement = "the second A";
    EXPECT_EQ(Rule::inForce({a, twinA}, std::nullopt, isHours)->statement, "Rule A");
}

TEST(Rule, InForceSkipsRetiredRulesAndOtherKinds) {
    auto retiredNewest = rule("r", hoursTerms(600, 700), std::nullopt, "2026-12-12T09:00:00Z", at("2026-12-13T09:00:00Z"));
    auto older = rule("o", hoursTerms(480, 1080), std::nullopt, "2026-12-01T09:00:00Z");
    auto standingNewest = rule("s", RuleTerms::standing(), std::nullopt, "2026-12-14T09:00:00Z");
    EXPECT_EQ(Rule::inForce({retiredNewest, older, standingNewest}, std::nullopt, isHours)->id.rawValue, "o");
    EXPECT_FALSE(Rule::inForce({retiredNewest}, std::nullopt, isHours));
    EXPECT_FALSE(Rule::inForce({standingNewest}, std::nullopt, [](const RuleTerms& t) {
        return t.kind() == RuleTerms::Case::notifications;
    }));
}

}  // namespace

namespace testing {

struct InMemoryRulesFactory {
    static std::unique_ptr<RuleRepository> make() { return std::make_unique<InMemoryRules>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, RuleRepositoryContract, ::testing::Types<InMemoryRulesFactory>);

}  // namespace testing
}  // namespace orvel
