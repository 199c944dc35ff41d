/*
 * Tests follow a context bundle from construction to its uses: sections are sorted by stage,
 * rendered as text, summed into a token estimate and a highest sensitivity, and written to and
 * read from JSON. Exclusions travel with the bundle, and those caused by the token budget feed the
 * window figures. The remaining tests fix the texts of related records and the rule for which
 * office may see another's items.
 */
#include <functional>

#include <gtest/gtest.h>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/Context/OfficeVisibility.h"
#include "OrvelCore/Support/Json.h"
#include "Support/ContextSamples.h"
#include "Support/DecodeFailure.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::sampleBundle;
using testing::sampleItem;
using testing::sampleRequest;

ContextExclusion excluded(std::string id, ContextExclusionReason reason) {
    return ContextExclusion{.id = std::move(id), .label = "Label", .reason = reason, .detail = "Why.", .reference = {}};
}

TEST(AssembledContext, EmptyBundleRendersNothing) {
    // A bundle whose only section has no items is still empty.
    AssembledContext bundle(ContextBundleID("B"), sampleRequest(), {ContextSection{ContextStage::liveState, {}}}, {},
                            {}, testing::at("2026-12-16T09:30:00Z"));
    // Emptiness is judged by items, not by sections: one section is present, yet it gets no
    // heading in the output, and the sensitivity falls back to general.
    EXPECT_TRUE(bundle.isEmpty());
    EXPECT_EQ(bundle.renderedForModel(), "");
    EXPECT_EQ(bundle.maxSensitivity(), Sensitivity::general);
    EXPECT_EQ(bundle.estimatedTokens(), 0);
    EXPECT_EQ(bundle.sections[0].estimatedTokens(), 0);
}

TEST(AssembledContext, SectionsSortedByStageAndRenderedInThatOrder) {
    // The sections arrive out of order and the constructor sorts them. The empty narrative section
    // is kept, hence three sections, but gets no heading. Rendered sections are parted by a blank
    // line, and an item's own line break is copied without indentation, so its second line starts
    // at the margin.
    AssembledContext bundle(ContextBundleID("B"), sampleRequest(),
                            {ContextSection{ContextStage::liveState, {sampleItem("L", "It is 9:30.")}},
                             ContextSection{ContextStage::narrative, {}},
                             ContextSection{ContextStage::systemCore, {sampleItem("S1", "You are Orvel."),
                                                                       sampleItem("S2", "Line one\nline two",
                                                                                  Sensitivity::confidential)}}},
                            {}, {}, testing::at("2026-12-16T09:30:00Z"));
    ASSERT_EQ(bundle.sections.size(), 3u);
    EXPECT_EQ(bundle.sections[0].stage, ContextStage::systemCore);
    EXPECT_EQ(bundle.sections[1].stage, ContextStage::liveState);
    EXPECT_EQ(bundle.renderedForModel(),
              "## System core\n- You are Orvel.\n- Line one\nline two\n\n## Live state\n- It is 9:30.\n");
    EXPECT_EQ(bundle.items().size(), 3u);
    EXPECT_EQ(bundle.items()[0].id, "S1");
    EXPECT_EQ(bundle.items()[2].id, "L");
    EXPECT_EQ(bundle.maxSensitivity(), Sensitivity::confidential);
    // The figures fit a quarter of the character count, rounded up for each item: 14, 17 and 11
    // characters give 4, 5 and 3. Rounding once over the 42 characters would give 11, not 12.
    // Headings and list marks are not counted.
    EXPECT_EQ(bundle.estimatedTokens(), 4 + 5 + 3);
    ASSERT_NE(bundle.section(ContextStage::liveState), nullptr);
    EXPECT_EQ(bundle.section(ContextStage::liveState)->items[0].id, "L");
    EXPECT_EQ(bundle.section(ContextStage::openLoops), nullptr);

    EXPECT_EQ(sampleBundle({sampleItem("x", "x")}).renderedForModel(), "## System core\n- x\n");
}

// Two of the four exclusions are due to the budget: just those two are listed as dropped, in their
// original order, and counted in the window figures. The item's eight characters give 2 tokens
// against the request's budget of 100.
TEST(AssembledContext, OnlyBudgetExclusionsCountAsDropped) {
    auto bundle = sampleBundle({sampleItem("a", "abcdefgh")}, sampleRequest("Task", 100),
                               {excluded("1", ContextExclusionReason::officeBoundary),
                                excluded("2", ContextExclusionReason::tokenBudget),
                                excluded("3", ContextExclusionReason::sensitivityCeiling),
                                excluded("4", ContextExclusionReason::tokenBudget)});
    auto dropped = bundle.droppedForBudget();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].id, "2");
    EXPECT_EQ(dropped[1].id, "4");
    EXPECT_EQ(bundle.windowUse(8'192),
              (ContextWindowUse{.estimatedTokens = 2, .tokenBudget = 100, .windowTokens = 8'192, .itemsDroppedForBudget = 2}));
    EXPECT_EQ(bundle.windowUse(std::nullopt).windowTokens, std::nullopt);
}

TEST(AssembledContext, JsonKeepsStoredSectionOrderAndRefusesBadValues) {
    auto bundle = sampleBundle({sampleItem("a", "abc", Sensitivity::restricted, Office::kivara())}, sampleRequest(),
                               {excluded("1", ContextExclusionReason::superseded)});
    bundle.request.targetResidency = DataResidency::localNetwork("studio.local");
    bundle.sections.push_back(ContextSection{ContextStage::liveState, {sampleItem("b", "b")}});
    auto json = encode(bundle);
    EXPECT_EQ(json["request"]["authorityTier"], "A0");
    EXPECT_EQ(json["request"]["targetResidency"], Json::parse(R"({"localNetwork":{"host":"studio.local"}})"));
    EXPECT_EQ(json["exclusions"][0]["reason"], "superseded");
    EXPECT_EQ(decode<AssembledContext>(json), bundle);

    // Stored out of order, read back as stored.
    std::swap(json["sections"][0], json["sections"][1]);
    // The constructor sorts, but decoding keeps the order it finds. Sorting again on read would
    // put the system core section back in front.
    EXPECT_EQ(decode<AssembledContext>(json).sections[0].stage, ContextStage::liveState);

    // Each entry damages its own copy of the valid document, so a failure points to one cause.
    // Names are matched exactly: openloops and tokenbudget differ from the enum names only in
    // case, and a tier must be given by its code, such as A0, not as observe.
    const std::vector<std::pair<std::string, std::function<void(Json&)>>> corruptions{
        {"missing request key", [](Json& j) { j["request"].erase("allowNarrative"); }},
        {"unknown stage", [](Json& j) { j["sections"][0]["stage"] = "openloops"; }},
        {"unknown reason", [](Json& j) { j["exclusions"][0]["reason"] = "tokenbudget"; }},
        {"tier by case name", [](Json& j) { j["request"]["authorityTier"] = "observe"; }},
        {"two residency keys", [](Json& j) { j["request"]["targetResidency"]["cloud"] = {{"vendor", "V"}}; }},
        {"no residency key", [](Json& j) { j["request"]["targetResidency"] = Json::object({{"moon", Json::object()}}); }},
        {"missing assembledAt", [](Json& j) { j.erase("assembledAt"); }},
    };
    for (const auto& [name, corrupt] : corruptions) {
        SCOPED_TRACE(name);
        auto bad = json;
        corrupt(bad);
        testing::decodeFailure([&] { decode<AssembledContext>(bad); });
    }
}

TEST(ContextRecords, ResidencyStageAndReasonTexts) {
    EXPECT_EQ(DataResidency::onDevice().displayName(), "On device");
    EXPECT_FALSE(DataResidency::onDevice().leavesTheDevice());
    EXPECT_EQ(DataResidency::localNetwork("H").displayName(), "Local network · H");
    // Leaving the device does not mean leaving the local network: a host on that network counts
    // too.
    EXPECT_TRUE(DataResidency::localNetwork("H").leavesTheDevice());
    EXPECT_EQ(DataResidency::cloud("Anthropic").displayName(), "Cloud · Anthropic");
    EXPECT_NE(DataResidency::cloud("A"), DataResidency::cloud("B"));
    EXPECT_EQ(encode(DataResidency::onDevice()), Json::parse(R"({"onDevice":{}})"));

    const auto stages = allCases<ContextStage>();
    ASSERT_EQ(stages.size(), 7u);
    EXPECT_EQ(order(stages.front()), 1);
    EXPECT_EQ(order(ContextStage::sourceEvidence), 7);
    EXPECT_EQ(displayName(ContextStage::narrative), "Narrative context");
    EXPECT_EQ(purpose(ContextStage::relevantFacts),
              "Facts ranked by relevance, confidence, and how recently they were verified.");
    EXPECT_LT(ContextStage::systemCore, ContextStage::liveState);
    EXPECT_EQ(displayName(ContextExclusionReason::sensitivityCeiling), "Above the model's sensitivity ceiling");
    EXPECT_EQ(displayName(ContextExclusionReason::externalModelDenied), "Marked local-only");
}

// An item is visible if it belongs to the requesting office or to the shared records, or if the
// request comes from the chief of staff. The rule is one-way: the chief of staff sees items of
// other offices, but its own stay hidden from operations, and a request from the shared records
// does not see a home office item.
TEST(OfficeVisibility, RequestSeesOwnSharedAndAllFromChiefOfStaff) {
    struct Case {
        Office request, item;
        bool visible;
    };
    const std::vector<Case> cases{
        {Office::kpvOperations(), Office::kpvOperations(), true},
        {Office::kpvOperations(), Office::sharedExecutiveRecords(), true},
        {Office::chiefOfStaff(), Office::cobbletonWorks(), true},
        {Office::chiefOfStaff(), Office::kivara(), true},
        {Office::kpvOperations(), Office::cobbletonWorks(), false},
        {Office::kpvOperations(), Office::chiefOfStaff(), false},
        {Office::sharedExecutiveRecords(), Office::homeOffice(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfficeVisibility::requestIn(c.request, c.item), c.visible) << c.request.rawValue << " " << c.item.rawValue;
}

}  // namespace
}  // namespace orvel
