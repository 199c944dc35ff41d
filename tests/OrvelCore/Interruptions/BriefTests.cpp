/*
 * Checks the records behind the daily brief: how an item is reclassified, ranked, stored and
 * summarised. An item keeps the level it was assigned; reclassifying lays an override over a copy
 * and hands back a journal event with it, and ranking and level lookups then go by the effective
 * level. The builder below makes items that differ in headline, level and score, so a change in
 * order can be traced to one of those. The stored-form tests compare whole values after a round
 * trip and check that absent optional fields leave no key.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using L = InterruptionLevel;

BriefItem item(std::string headline, L level, std::optional<double> composite = std::nullopt) {
    BriefItem i;
    // The id has to be built before the headline is moved from on the next line; in the other
    // order it would be made from a moved-from string.
    i.id = BriefItemID("item-" + headline);
    i.headline = std::move(headline);
    i.detail = "Detail.";
    i.rationale.summary = "Why.";
    // Without a score the item gets no assessment at all, which lets the ranking test place
    // unassessed items behind scored ones.
    if (composite) i.rationale.assessment = AttentionAssessment({}, *composite, Confidence::medium());
    i.assignedLevel = level;
    // Live connector data, so an item does not count as sample data unless a test replaces its
    // provenance.
    i.provenance = Provenance(Provenance::Source::connector(ConnectorID("calendar")), at("2026-12-16T07:00:00Z"),
                              Freshness::live());
    i.office = Office::chiefOfStaff();
    return i;
}

std::vector<std::string> headlines(const std::vector<BriefItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.headline);
    return out;
}

TEST(InterruptionOverride, ReasonIsLeftOutWhenAbsent) {
    InterruptionOverride o{.originalLevel = L::routine, .newLevel = L::important, .overriddenAt = at("2026-12-16T09:30:00Z")};
    auto json = encode(o);
    // The four keys are the two levels, the time and the actor, which defaults to the user. A
    // missing reason adds no key, not even a null.
    EXPECT_EQ(json.size(), 4u);
    EXPECT_EQ(json["overriddenBy"], parseJson(R"({"user": {}})"));
    EXPECT_EQ(decode<InterruptionOverride>(json), o);
    o.reason = "Chair asked";
    EXPECT_EQ(decode<InterruptionOverride>(encode(o)), o);
}

TEST(BriefItem, ReclassifyingCopiesTheItemAndJournalsTheCorrection) {
    auto original = item("Board pack", L::important);
    EXPECT_EQ(original.effectiveLevel(), L::important);
    EXPECT_FALSE(original.wasOverridden());

    // The result has two parts, the changed copy and the event that records it. The original stays
    // as it was, so a caller that drops the copy loses the change.
    auto [promoted, event] = original.overriding(L::critical, OrvelActor::user(), at("2026-12-16T09:30:00Z"), "Chair asked");
    EXPECT_EQ(promoted.effectiveLevel(), L::critical);
    EXPECT_TRUE(promoted.wasOverridden());
    EXPECT_FALSE(original.wasOverridden());
    EXPECT_EQ(promoted.assignedLevel, L::important);
    EXPECT_EQ(event.kind, OrvelEventKind::correction);
    EXPECT_EQ(event.summary, "Promoted \"Board pack\" from Important to Critical. Reason: Chair asked");
    EXPECT_EQ(event.office, Office::chiefOfStaff());
    EXPECT_EQ(event.actor, OrvelActor::user());
    EXPECT_EQ(event.occurredAt, at("2026-12-16T09:30:00Z"));
    EXPECT_EQ(event.subject, OrvelReference(OrvelReference::Kind::briefItem, "item-Board pack", "Board pack"));
    AuditDetails audit;
    audit.action = "brief.reclassify";
    // The result reads from the old level to the new one, and the rollback names the old level as
    // the place to return to.
    audit.result = "important \u2192 critical";
    audit.rollback = "Move it back to Important.";
    EXPECT_EQ(event.audit, audit);
    EXPECT_EQ(event.id.rawValue.size(), 36u);

    // A second reclassification still names the assigned level as the original.
    auto [back, second] = promoted.overriding(L::important, OrvelActor::user(), at("2026-12-16T10:00:00Z"));
    // The override still holds Important, the level first assigned, while the event is worded from
    // Critical, the level in effect just before. Returning to the assigned level keeps an override
    // on the item instead of clearing it.
    EXPECT_EQ(back.override->originalLevel, L::important);
    EXPECT_EQ(back.override->newLevel, L::important);
    EXPECT_EQ(second.summary, "Demoted \"Board pack\" from Critical to Important.");
    EXPECT_EQ(second.audit->result, "critical \u2192 important");
    EXPECT_EQ(second.audit->rollback, "Move it back to Critical.");

    // Moving to the same level still yields an event, worded as a demotion because the new level
    // is not louder. An empty reason is not the same as an absent one: it still adds the "Reason:
    // " text.
    auto same = original.overriding(L::important, OrvelActor::user(), at("2026-12-16T10:00:00Z"), "").event;
    EXPECT_EQ(same.summary, "Demoted \"Board pack\" from Important to Important. Reason: ");
    EXPECT_EQ(same.audit->result, "important \u2192 important");
}

TEST(BriefItem, RankingForAttention) {
    // Order is by level, then by score from high to low, with unassessed items after the scored
    // ones, then by headline. A score cannot lift an item past its level, so routine at 0.99 comes
    // last. Headlines compare with capitals first, which puts "Zebra" before "unassessed" and
    // "zebra".
    auto ranked = rankedForAttention({
        item("routine high score", L::routine, 0.99),
        item("unassessed", L::important),
        item("low score", L::important, 0.2),
        item("zebra", L::important),
        item("Zebra", L::important),
        item("high score", L::important, 0.9),
        item("medium score", L::important, 0.4),
        item("critical", L::critical),
    });
    EXPECT_EQ(headlines(ranked), (std::vector<std::string>{"critical", "high score", "medium score", "low score",
                                                           "Zebra", "unassessed", "zebra", "routine high score"}));

    // The twins tie on level, score and headline, so only a stable sort is sure to keep them in
    // the order given.
    auto twin = item("same", L::routine);
    auto twinB = twin;
    twinB.detail = "second";
    auto stable = rankedForAttention({twin, twinB});
    EXPECT_EQ(stable[0].detail, "Detail.");
    EXPECT_EQ(stable[1].detail, "second");
    EXPECT_TRUE(rankedForAttention({}).empty());

    // Reclassified items rank at their effective level.
    auto demoted = item("demoted", L::critical).overriding(L::archive, OrvelActor::user(), at("2026-12-16T09:00:00Z")).item;
    // The demoted item was assigned critical but is now archive, so the routine one comes first.
    // Ranking by assigned level would reverse them.
    EXPECT_EQ(headlines(rankedForAttention({demoted, item("plain", L::routine)})),
              (std::vector<std::string>{"plain", "demoted"}));
}

TEST(BriefItem, StoredFormLeavesOutAbsentFields) {
    auto plain = item("Board pack", L::important);
    auto json = encode(plain);
    for (const char* key : {"levelReason", "override", "relevantUntil", "degradation"}) EXPECT_FALSE(json.contains(key));
    EXPECT_EQ(json["section"], "mattersToday");
    EXPECT_EQ(json["assignedLevel"], "important");
    // Going through text, and not just the JSON value, covers printing and parsing as well.
    EXPECT_EQ(decode<BriefItem>(parseJson(dumpJson(json))), plain);

    // Reclassifying supplies the override; the lines below fill the other three fields that were
    // absent above, so each optional key makes the round trip.
    auto full = plain.overriding(L::critical, OrvelActor::user(), at("2026-12-16T09:30:00Z")).item;
    full.levelReason = "A board meeting.";
    full.relevantUntil = at("2026-12-16T18:00:00Z");
    full.degradation = OrvelFailure{};
    full.relatedObjects = {OrvelReference(OrvelReference::Kind::calendarEvent, "ev1")};
    EXPECT_EQ(decode<BriefItem>(parseJson(dumpJson(encode(full)))), full);

    // Section names are matched with their case, and an unknown one is an error instead of falling
    // back to the default section.
    json["section"] = "MattersToday";
    EXPECT_THROW(decode<BriefItem>(json), DecodeError);
    EXPECT_EQ(displayName(BriefSection::canWait), "What can safely wait");
    EXPECT_EQ(allCases<BriefSection>().front(), BriefSection::mattersToday);
}

TEST(DailyBrief, SampleDataAndLevels) {
    DailyBrief empty;
    EXPECT_FALSE(empty.containsSampleData());
    // With no items, a bare "each item is a sample" check would come out true, so the empty brief
    // needs to be ruled out separately.
    EXPECT_FALSE(empty.isEntirelySampleData());
    EXPECT_EQ(empty.sampleItemCount(), 0);

    auto sample = item("sample", L::routine);
    sample.provenance = Provenance::sample(at("2026-12-16T07:00:00Z"));
    auto connected = item("connected", L::routine);
    DailyBrief mixed{.items = {sample, connected}};
    EXPECT_TRUE(mixed.containsSampleData());
    EXPECT_FALSE(mixed.isEntirelySampleData());
    EXPECT_EQ(mixed.sampleItemCount(), 1);
    EXPECT_TRUE(DailyBrief{.items = {sample}}.isEntirelySampleData());

    // Both items were changed in opposite directions: "raised" is critical only through its
    // override, and "lowered" was assigned critical but no longer counts as such. Looking up by
    // assigned level would return the wrong one.
    auto raised = item("raised", L::important).overriding(L::critical, OrvelActor::user(), at("2026-12-16T09:00:00Z")).item;
    auto lowered = item("lowered", L::critical).overriding(L::important, OrvelActor::user(), at("2026-12-16T09:00:00Z")).item;
    auto decision = item("decide", L::routine);
    decision.section = BriefSection::decisions;
    DailyBrief brief{.items = {raised, lowered, decision}};
    EXPECT_EQ(headlines(brief.itemsAt(L::critical)), std::vector<std::string>{"raised"});
    EXPECT_EQ(headlines(brief.itemsIn(BriefSection::decisions)), std::vector<std::string>{"decide"});
}

TEST(DailyBrief, UnhealthySourcesAndStoredForm) {
    auto yesterday = at("2026-12-15T09:00:00Z");
    // An active failure makes even a live source unhealthy, and sample or stale data is unhealthy
    // without one. "As of" data is merely dated and passes, although it carries the same timestamp
    // as the stale source. The result keeps the order of the list.
    std::vector<SourceHealth> sources{
        {.sourceName = "Live but failing", .freshness = Freshness::live(), .activeFailure = OrvelFailure{}},
        {.sourceName = "Sample", .freshness = Freshness::sample()},
        {.sourceName = "As of", .freshness = Freshness::asOf(yesterday)},
        {.sourceName = "Stale", .freshness = Freshness::stale(yesterday)},
        {.sourceName = "Live", .freshness = Freshness::live()},
    };
    DailyBrief brief{.date = at("2026-12-16T00:00:00Z"), .generatedAt = at("2026-12-16T07:00:00Z"),
                     .items = {item("a", L::routine)}, .sourceHealth = sources};
    std::vector<std::string> unhealthy;
    for (const auto& s : brief.unhealthySources()) unhealthy.push_back(s.sourceName);
    EXPECT_EQ(unhealthy, (std::vector<std::string>{"Live but failing", "Sample", "Stale"}));

    auto json = encode(brief);
    for (const char* key : {"contextBundle", "openingLine", "highlights"}) EXPECT_FALSE(json.contains(key));
    EXPECT_EQ(decode<DailyBrief>(parseJson(dumpJson(json))), brief);
    brief.highlights = BriefHighlights{.meetingsLeft = 2, .nextAt = at("2026-12-16T10:00:00Z")};
    brief.openingLine = "A quiet day.";
    brief.focusWindows = {FocusWindow{DateInterval(at("2026-12-16T13:00:00Z"), 3600)}};
    EXPECT_EQ(decode<DailyBrief>(parseJson(dumpJson(encode(brief)))), brief);
}

TEST(BriefHighlights, FocusDescriptionAndMinutesUntilNext) {
    // Zero and negative minutes show a dash. Otherwise the hours and minutes parts appear only
    // when they are not zero: 125 is 2 x 60 + 5, so "2h 5m", while 120 is just "2h".
    for (auto [minutes, text] : std::vector<std::pair<int, const char*>>{
             {0, "\u2014"}, {-5, "\u2014"}, {1, "1m"}, {45, "45m"}, {59, "59m"}, {60, "1h"}, {90, "1h 30m"}, {125, "2h 5m"}, {120, "2h"}})
        EXPECT_EQ(BriefHighlights{.focusMinutes = minutes}.focusDescription(), text) << minutes;

    auto now = at("2026-12-16T10:00:00Z");
    // Offsets are in seconds and the fraction of a minute is dropped towards zero: 119 gives 1,
    // and -30 gives 0, so something that began half a minute ago still shows. At -61 the answer is
    // none, as it is when there is no next time.
    for (auto [offset, minutes] : std::vector<std::pair<double, std::optional<int>>>{
             {600, 10}, {119, 1}, {30, 0}, {-30, 0}, {-61, std::nullopt}})
        EXPECT_EQ(BriefHighlights{.nextAt = now + offset}.minutesUntilNext(now), minutes) << offset;
    EXPECT_EQ(BriefHighlights{}.minutesUntilNext(now), std::nullopt);

    // Focus time and a next title do not break the quiet; a single meeting left, person waiting or
    // item due does.
    EXPECT_TRUE((BriefHighlights{.focusMinutes = 120, .nextTitle = "Lunch"}.isQuiet()));
    EXPECT_FALSE(BriefHighlights{.meetingsLeft = 1}.isQuiet());
    EXPECT_FALSE(BriefHighlights{.peopleWaiting = 1}.isQuiet());
    EXPECT_FALSE(BriefHighlights{.dueToday = 1}.isQuiet());

    // Zero counts are written out, while the absent next time and title leave no key.
    auto json = encode(BriefHighlights{.dueToday = 3});
    EXPECT_EQ(json, parseJson(R"({"meetingsLeft": 0, "peopleWaiting": 0, "dueToday": 3, "focusMinutes": 0})"));
}

}  // namespace
}  // namespace orvel
