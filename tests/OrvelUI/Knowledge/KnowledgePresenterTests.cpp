/*
 * Feeds hand-built domain values to the knowledge presenters and compares the view state they
 * return with exact strings, colours and counts. No model, store or executor takes part, so a
 * failing expectation points at formatting, ordering or the choice between states. The context
 * panel, answer area, failure panel, memory card and audit trail are covered in turn, mostly with
 * a rich input followed by bare or boundary ones. Date strings depend on the calendar and instant
 * shared below.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "OrvelUI/Knowledge/AuditTrailPresenter.h"
#include "OrvelUI/Knowledge/ContextPanelPresenter.h"
#include "OrvelUI/Knowledge/KnowledgePagePresenter.h"
#include "Support/ContextSamples.h"
#include "Support/RecordSamples.h"

namespace orvel::testing {
namespace {

// Dates are formatted through this calendar, so the expected strings hold only for UTC and en_US:
// 09:00Z prints as 9:00, then a narrow no-break space (U+202F), then AM.
const Calendar calendar("UTC", "en_US");
const Instant now = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// Reduces chips to their labels in order, so that a single comparison covers wording, count and
// sequence. Colours are lost here and have to be checked on their own.
std::vector<std::string> texts(const std::vector<ChipState>& chips) {
    std::vector<std::string> out;
    for (const auto& c : chips) out.push_back(c.text);
    return out;
}

ContextItem item(std::string id, Sensitivity s, Confidence::Band band) {
    auto i = sampleItem(id, "text " + id, s);
    i.confidence = Confidence(band);
    return i;
}

TEST(ContextPanel, ChipsCardsExclusionsAndFreshness) {
    AssembledContext context;
    context.id = ContextBundleID("ABCDEFGHIJ");
    // Ten characters, so the panel has to shorten it to the first eight. The five-character id of
    // the bare context further down comes back whole.
    context.sections = {{ContextStage::systemCore, {item("a", Sensitivity::internal, Confidence::Band::high)}},
                        {ContextStage::openLoops, {}},
                        {ContextStage::relevantFacts,
                         {item("b", Sensitivity::general, Confidence::Band::low),
                          item("c", Sensitivity::restricted, Confidence::Band::high),
                          item("d", Sensitivity::confidential, Confidence::Band::unknown)}}};
    context.exclusions = {{"x", "A long label", ContextExclusionReason::officeBoundary, "Another office.", {}}};
    context.sourceHealth = {
        {"Calendar", Freshness::asOf(now), std::nullopt, OrvelFailure{.summary = "Broke"}},
        {"Photos", Freshness::sample(), std::nullopt, std::nullopt},
        {"Mail", Freshness::unavailable("Not connected."), std::nullopt, std::nullopt},
        {"Journal", Freshness::live(), std::nullopt, std::nullopt},
    };
    const auto s = presentContextPanel(context, calendar);
    // The sections hold 1 + 0 + 3 = 4 items. The maximum comes from item c, although the less
    // sensitive d follows it, so the last item does not decide. The token figure is read from the
    // context to keep the test independent of how tokens are estimated.
    EXPECT_EQ(texts(s.summary),
              (std::vector<std::string>{"4 items included", "~" + std::to_string(context.estimatedTokens()) + " tokens",
                                        "Max Restricted", "1 excluded"}));
    EXPECT_EQ(s.bundleID, "ABCDEFGH");
    ASSERT_EQ(s.sections.size(), 3u);
    EXPECT_EQ(s.sections[1].title, "Open loops");
    // A section without items keeps its place with a zero count instead of being dropped, which is
    // why three sections are expected above.
    EXPECT_EQ(s.sections[1].countLine, "0 items \u00B7 ~0 tokens");
    EXPECT_TRUE(s.sections[1].items.empty());
    // Only the count is compared, because the rest of the line is a token estimate. The space
    // after "item" is what proves the singular form.
    EXPECT_EQ(s.sections[0].countLine.substr(0, 7), "1 item ");
    const auto& rows = s.sections[2].items;
    // Internal sensitivity with high confidence earns no chip, and general sensitivity earns none
    // either. Item d earns both kinds, and then sensitivity comes before confidence.
    EXPECT_TRUE(s.sections[0].items[0].chips.empty());
    EXPECT_EQ(texts(rows[0].chips), std::vector<std::string>{"Low confidence"});
    EXPECT_EQ(texts(rows[1].chips), std::vector<std::string>{"Restricted"});
    EXPECT_EQ(texts(rows[2].chips), (std::vector<std::string>{"Confidential", "Unknown confidence"}));
    ASSERT_EQ(s.exclusions.size(), 1u);
    EXPECT_EQ(s.exclusions[0].reason.text, "Office boundary");
    ASSERT_EQ(s.sources.size(), 4u);
    // Calendar has both a dated freshness and a failure: the dot turns to caution while the text
    // stays the as-of date, so the failure does not replace it. Sample data is marked with caution
    // even without a failure.
    EXPECT_EQ(s.sources[0].dot, PaletteToken::caution);
    EXPECT_EQ(s.sources[0].freshness, "as of Dec 16, 2026, 9:00\u202FAM");
    EXPECT_EQ(s.sources[1].dot, PaletteToken::caution);
    EXPECT_EQ(s.sources[1].freshness, "sample data");
    EXPECT_EQ(s.sources[2].freshness, "Not connected.");
    EXPECT_EQ(s.sources[3].dot, PaletteToken::vital);
    EXPECT_EQ(s.sources[3].freshness, "current");

    AssembledContext bare;
    bare.id = ContextBundleID("short");
    const auto b = presentContextPanel(bare, calendar);
    // With no items the maximum falls back to General, and with no exclusions the excluded chip is
    // left out instead of reading zero. The two headings become empty strings for the same reason.
    EXPECT_EQ(texts(b.summary), (std::vector<std::string>{"0 items included", "~0 tokens", "Max General"}));
    EXPECT_EQ(b.bundleID, "short");
    EXPECT_TRUE(b.exclusionsHeading.empty());
    EXPECT_TRUE(b.freshnessHeading.empty());
}

// The provider name differs from the destination's "Lab box" on purpose of comparison: streaming
// chips must name the destination, answered chips the provider that the answer itself carries.
OrvelAnswer answer(DataResidency residency, Usage usage) {
    return OrvelAnswer{"Q", "The answer.", {}, "Provider", std::move(residency), usage};
}

TEST(AnswerArea, ByState) {
    using B = AnswerAreaState::Block;
    struct Case {
        const char* name;
        AskState state;
        B block;
        std::vector<std::string> chips;
        std::string progress;
        std::string latency;
    };
    const ModelDestination dest{ModelProviderID("p"), "Lab box", DataResidency::localNetwork("lab")};
    // Fills in text and a failure whatever the phase, so the cases prove that the presenter
    // selects by phase and not by which fields happen to be set. A thinking state, for example,
    // holds a failure that must not surface.
    auto with = [](AskPhase phase, std::optional<ModelDestination> d = std::nullopt,
                   std::optional<OrvelAnswer> a = std::nullopt) {
        AskState s;
        s.phase = phase;
        s.destination = std::move(d);
        s.answer = std::move(a);
        s.text = "so far";
        s.failure = OrvelFailure{.severity = FailureSeverity::degraded, .summary = "Cut", .preservedInput = "Q"};
        return s;
    };
    // Latency is given in seconds and shown in whole milliseconds, cut and not rounded: 0.4567
    // becomes 456 ms and 0.0004 becomes 0 ms. "No cost" appears for the on-device answer with
    // default usage, but not when the cost is unknown or is 3 minor units.
    const std::vector<Case> cases{
        {"idle", AskState{}, B::drawOn, {}, "", ""},
        {"assembling", with(AskPhase::assembling), B::progress, {}, "Assembling context\u2026", ""},
        {"thinking, no destination", with(AskPhase::thinking), B::progress, {}, "Waiting for a model\u2026", ""},
        {"thinking", with(AskPhase::thinking, dest), B::progress, {}, "Waiting for Lab box\u2026", ""},
        {"streaming", with(AskPhase::streaming, dest), B::streaming, {"Local network \u00B7 lab", "Lab box"}, "", ""},
        {"free on device", with(AskPhase::answered, dest, answer(DataResidency::onDevice(), {.latency = 0.4567})),
         B::answered, {"On device", "Provider", "No cost"}, "", "456 ms"},
        {"unpriced", with(AskPhase::answered, dest,
                          answer(DataResidency::cloud("Vendor"), {.latency = 0.0004, .costIsUnknown = true})),
         B::answered, {"Cloud \u00B7 Vendor", "Provider"}, "", "0 ms"},
        {"priced", with(AskPhase::answered, dest,
                        answer(DataResidency::cloud("Vendor"), {.latency = 2, .estimatedCostMinorUnits = 3})),
         B::answered, {"Cloud \u00B7 Vendor", "Provider"}, "", "2000 ms"},
        {"interrupted", with(AskPhase::interrupted, dest), B::interrupted, {"Incomplete", "Lab box"}, "", ""},
        {"failed", with(AskPhase::failed), B::failed, {}, "", ""},
    };
    for (const auto& c : cases) {
        const auto a = presentAnswerArea(c.state);
        EXPECT_EQ(a.block, c.block) << c.name;
        EXPECT_EQ(texts(a.chips), c.chips) << c.name;
        EXPECT_EQ(a.progressText, c.progress) << c.name;
        EXPECT_EQ(a.latency, c.latency) << c.name;
        // In the streaming and answered blocks the first chip is the residency, coloured vital on
        // the device and caution elsewhere. An interrupted answer leads with "Incomplete" instead,
        // so it is left out of this check.
        if (!a.chips.empty() && c.block != B::interrupted)
            EXPECT_EQ(a.chips[0].color, c.chips[0] == "On device" ? PaletteToken::vital : PaletteToken::caution)
                << c.name;
        EXPECT_EQ(a.failure.has_value(), c.block == B::failed || c.block == B::interrupted) << c.name;
    }
    const auto drawOn = presentAnswerArea(AskState{}).drawOn;
    for (const auto& line : drawOn.lines) EXPECT_EQ(line.text.find("empty until"), std::string::npos);
    EXPECT_EQ(drawOn.footnote.find("connector"), std::string::npos);
}

TEST(AnswerArea, FailurePanelAndTheAskButton) {
    // The icon colour follows severity: blocked gives alarm, notice gives textSecondary. Recovery
    // and the kept question are absent unless the failure supplies them.
    auto panel = presentFailurePanel(OrvelFailure{.severity = FailureSeverity::blocked, .summary = "No model."});
    EXPECT_EQ(panel.iconColor, PaletteToken::alarm);
    EXPECT_FALSE(panel.recovery);
    EXPECT_FALSE(panel.keptQuestion);
    panel = presentFailurePanel(OrvelFailure{.severity = FailureSeverity::notice, .summary = "S",
                                             .recoveryAction = "R", .preservedInput = "What now?"});
    EXPECT_EQ(panel.iconColor, PaletteToken::textSecondary);
    EXPECT_EQ(panel.keptQuestion, "Your question was kept: \"What now?\"");

    // Spaces and tabs alone count as no question, but newlines alone do count as one. A usable
    // question is still refused while an ask is thinking or streaming, and accepted again once it
    // is answered.
    for (const auto& [question, phase, enabled] :
         std::vector<std::tuple<std::string, AskPhase, bool>>{{"", AskPhase::idle, false},
                                                              {" \t ", AskPhase::idle, false},
                                                              {"\n\n", AskPhase::idle, true},
                                                              {"Why?", AskPhase::answered, true},
                                                              {"Why?", AskPhase::streaming, false},
                                                              {"Why?", AskPhase::thinking, false}}) {
        AskState s;
        s.question = question;
        s.phase = phase;
        EXPECT_EQ(askEnabled(s), enabled) << question;
    }
}

TEST(MemoryCard, ChipsAndFooter) {
    auto record = sampleFact("Budget");
    record.supersededBy = MemoryRecordID("newer");
    record.sensitivity = Sensitivity::restricted;
    record.confidence = Confidence::medium();
    record.updatedAt = now;
    const auto card = presentMemoryCard(record, OfficeDirectory::builtInsOnly(), calendar);
    EXPECT_EQ(card.kind.text, "Fact");
    EXPECT_EQ(texts(card.chips), (std::vector<std::string>{"Superseded", "On device"}));
    ASSERT_EQ(card.footer.size(), 3u);
    // The footer is a list of pieces, and a later piece brings its own leading separator, so a
    // view can lay them side by side without adding any. The last one is taken from updatedAt.
    EXPECT_EQ(card.footer[0], "Medium confidence");
    EXPECT_EQ(card.footer[2], "\u00B7 updated Dec 16, 2026, 9:00\u202FAM");
    EXPECT_EQ(card.text, record.searchableText());
}

// Leaves office, audit and failure unset. A test adds the ones it needs, and an event used as it
// is checks how a row looks without them.
OrvelEvent journalEvent(OrvelEventKind kind, std::string summary) {
    return OrvelEvent{.id = OrvelEventID(), .kind = kind, .summary = std::move(summary), .occurredAt = now};
}

TEST(AuditTrail, ChipsOfKindsPresentFilterPinAndFooter) {
    auto call = journalEvent(OrvelEventKind::modelCall, "Answered");
    call.office = Office::chiefOfStaff();
    call.audit = AuditDetails{.action = "model.complete",
                              .toolOrModel = "Lab box",
                              .contextBundle = ContextBundleID("bundle-1"),
                              .policy = AuthorityPolicyID("policy.read.all"),
                              .authorityTier = AuthorityTier::prohibited,
                              .result = "ok"};
    auto failed = journalEvent(OrvelEventKind::failure, "Could not save");
    failed.failure = OrvelFailure{.severity = FailureSeverity::blocked, .summary = "x"};
    const std::vector<OrvelEvent> events{failed, call, journalEvent(OrvelEventKind::failure, "Again")};

    auto s = presentAuditTrail(events, 5000, true, std::nullopt, std::nullopt, OfficeDirectory::builtInsOnly(),
                               calendar);
    std::vector<std::string> labels;
    for (const auto& f : s.filters) labels.push_back(f.label);
    // Two failures share one filter. The order is not that of first appearance, since a failure
    // opens the event list yet "Model call" comes first.
    EXPECT_EQ(labels, (std::vector<std::string>{"All", "Model call", "Failure"}));
    EXPECT_TRUE(s.filters[0].selected);
    EXPECT_EQ(s.rows.size(), 3u);
    // The total is passed in separately from the events, so the footer can report 5000 entries
    // while only three are on show.
    EXPECT_EQ(s.footer, "5000 entries in the Vault. Showing the most recent 3.");
    const auto& callRow = s.rows[1];
    EXPECT_EQ(callRow.kind.color, PaletteToken::sample);
    EXPECT_EQ(callRow.office, "\u00B7 " + OfficeDirectory::builtInsOnly().name(Office::chiefOfStaff()));
    std::vector<std::string> lines;
    for (const auto& l : callRow.audit) lines.push_back(l.label + "=" + l.value);
    // The order of the lines is the presenter's own: authority comes second although the tier is
    // set near the end of the details above.
    EXPECT_EQ(lines, (std::vector<std::string>{"Action=model.complete", "Authority=AX \u00B7 Prohibited / Special Control",
                                               "Policy=policy.read.all", "Tool / model=Lab box", "Context=bundle-1",
                                               "Result=ok"}));
    ASSERT_EQ(s.rows[0].failure.size(), 1u);
    // The single failure line carries the severity, not the summary "x".
    EXPECT_EQ(s.rows[0].failure[0].value, "blocked");
    EXPECT_FALSE(s.rows[2].office);
    EXPECT_TRUE(s.rows[2].audit.empty());

    // Failure, then Failure again, is All; a filter with nothing left shows the card.
    auto filter = toggledFilter(std::nullopt, OrvelEventKind::failure);
    // The filter keeps the two failures and drops the model call. That same call is passed as the
    // pinned event, which takes a separate path from the rows.
    s = presentAuditTrail(events, 3, true, filter, call, OfficeDirectory::builtInsOnly(), calendar);
    EXPECT_EQ(s.rows.size(), 2u);
    ASSERT_TRUE(s.pinned);
    EXPECT_EQ(s.pinned->summary, "Answered");  // pinned whatever the filter
    EXPECT_EQ(toggledFilter(filter, OrvelEventKind::failure), std::nullopt);
    // An empty optional stands for All, so choosing All while it is already active changes
    // nothing.
    EXPECT_EQ(toggledFilter(std::nullopt, std::nullopt), std::nullopt);
    // Filtering for failures when only a model call exists leaves no rows. The active filter then
    // has no chip of its own, so neither All nor "Model call" is selected, and the footer still
    // counts the one event as it was before filtering.
    s = presentAuditTrail({call}, 1, true, filter, std::nullopt, OfficeDirectory::builtInsOnly(), calendar);
    EXPECT_EQ(s.emptyCard, "No entries yet. Reclassify an item in the brief and it will appear here.");
    EXPECT_EQ(s.footer, "1 entry in the Vault. Showing the most recent 1.");
    EXPECT_FALSE(s.filters[0].selected);
    EXPECT_FALSE(s.filters[1].selected);

    // The false flag marks the Vault as closed, which changes the wording of the empty card.
    // Without events only the All filter remains, and zero takes the plural "entries".
    s = presentAuditTrail({}, 0, false, std::nullopt, std::nullopt, OfficeDirectory::builtInsOnly(), calendar);
    EXPECT_EQ(s.filters.size(), 1u);
    EXPECT_EQ(s.emptyCard, "The Vault is not open, so nothing is being recorded.");
    EXPECT_EQ(s.footer, "0 entries in the Vault. Showing the most recent 0.");
}

}  // namespace
}  // namespace orvel::testing
