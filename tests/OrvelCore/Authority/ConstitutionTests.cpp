/*
 * Tests hold the built-in constitution to its expected content and fix what makes a constitution
 * count as personalised. The shipped value is the starting point: cases copy it, change one part
 * and ask isPersonalised again, or fill in the personal parts and send the result through JSON.
 * Decoding is expected to be strict about both required keys and state names.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {
namespace {

TEST(Constitution, AsShipped) {
    const auto& shipped = Constitution::asShipped();
    EXPECT_FALSE(shipped.isPersonalised());
    EXPECT_EQ(shipped.laws.state, RatificationState::draft);
    ASSERT_EQ(shipped.laws.laws.size(), 3u);
    for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(shipped.laws.laws[i].order, i + 1);
    EXPECT_TRUE(shipped.laws.note.starts_with("Wording is provisional. "));
    EXPECT_TRUE(shipped.laws.note.ends_with(
        "Orvel enforces the hierarchy \u2014 lower-numbered laws override higher-numbered ones \u2014 but the text is "
        "not yet ratified."));
    std::vector<std::string> names;
    for (const auto& b : shipped.behaviors) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Seek before guessing", "Challenge drift", "Protect attention",
                                               "Explain recommendations", "Preserve human judgment",
                                               "Secure by design"}));
    EXPECT_EQ(shipped.behaviors[3].detail,
              "Important rankings, interruptions, and recommendations carry a concise \"why am I seeing this?\" "
              "rationale.");
    EXPECT_EQ(shipped.sourceVersion, "v0.3");
    EXPECT_TRUE(shipped.pillars.empty() && shipped.universalOrder.empty() && shipped.virtues.empty());
}

// The personal parts are the prime directive, pillars, universal order and virtues. The statement
// counts only if something other than whitespace is in it, while a list counts as soon as it has
// an entry, even one with blank fields. Changes to laws, behaviours or the source version leave
// the answer at false.
TEST(Constitution, IsPersonalisedOnlyByPersonalParts) {
    struct Case {
        const char* label;
        void (*change)(Constitution&);
        bool personalised;
    } cases[] = {
        {"blank statement", [](Constitution& c) { c.primeDirective.statement = " \n\t "; }, false},
        {"one visible character", [](Constitution& c) { c.primeDirective.statement = " x\n"; }, true},
        {"operating purpose", [](Constitution& c) { c.primeDirective.operatingPurpose = "Build."; }, true},
        {"blank pillar", [](Constitution& c) { c.pillars.push_back({"", ""}); }, true},
        {"order clause", [](Constitution& c) { c.universalOrder.push_back({1, "", ""}); }, true},
        {"virtue", [](Constitution& c) { c.virtues.push_back({" "}); }, true},
        {"laws ratified and changed",
         [](Constitution& c) {
             // The state and the list of laws change together, so this row fails if either of them
             // feeds into the answer.
             c.laws.state = RatificationState::ratified;
             c.laws.laws.push_back({4, "Another."});
             c.laws.laws.erase(c.laws.laws.begin());
         },
         false},
        {"behaviours removed", [](Constitution& c) { c.behaviors.clear(); }, false},
        {"source version", [](Constitution& c) { c.sourceVersion = "v9"; }, false},
    };
    for (const auto& c : cases) {
        // A fresh copy per row keeps one change from leaking into the next; with a shared object,
        // the rows after the first personal one would come out true as well.
        auto constitution = Constitution::asShipped();
        c.change(constitution);
        EXPECT_EQ(constitution.isPersonalised(), c.personalised) << c.label;
    }
}

TEST(Constitution, JsonRoundTripAndRequiredKeys) {
    auto c = Constitution::asShipped();
    c.primeDirective = {"Live well.", "Build things."};
    c.pillars = {{"Family", "First."}};
    c.universalOrder = {{1, "Health", "Before all."}};
    c.virtues = {{"Patience"}};
    auto json = encode(c);
    EXPECT_EQ(json["laws"]["state"], "draft");
    EXPECT_EQ(json["virtues"], Json::parse(R"([{"name": "Patience"}])"));
    EXPECT_EQ(decode<Constitution>(json), c);

    // A missing virtues key is an error rather than an empty list, so stored data cannot lose a
    // personal part unnoticed.
    for (const char* key : {"virtues", "sourceVersion", "behaviors"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Constitution>(missing), DecodeError) << key;
    }
    auto badState = json;
    badState["laws"]["state"] = "Draft";
    EXPECT_THROW(decode<Constitution>(badState), DecodeError);
}

TEST(RatificationState, RawValuesAndDisplayNames) {
    EXPECT_EQ(fromRawValue<RatificationState>("draft"), RatificationState::draft);
    EXPECT_EQ(fromRawValue<RatificationState>("Draft"), std::nullopt);
    EXPECT_EQ(displayName(RatificationState::draft), "DRAFT");
    EXPECT_EQ(displayName(RatificationState::ratified), "Ratified");
}

}  // namespace
}  // namespace orvel
