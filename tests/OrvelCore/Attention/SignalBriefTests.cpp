/*
 * Pins how a day's messages, events, free windows and tasks become numbered signals, and how those
 * are shown to a model. The Signal factories word each kind, compose numbers the signals and
 * rules, prompt lists the rules with the answer format, and evidence supplies the signals
 * themselves as separate items. openWindows finds the free time by taking events out of the
 * working day. Much of the text is compared character for character, so a change of wording or
 * locale shows up here.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/SignalBrief.h"
#include "OrvelCore/Support/Text.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

const Instant now = at("2026-12-16T09:30:00Z");
// This is the narrow no-break space. An ordinary space looks the same in a failure message but
// does not compare equal.
const std::string nb = "\u202F";  // before AM and PM in en_US times
const Calendar utc("UTC", "en_US");

SlackMessage message(std::string text = "Can you look?") {
    return SlackMessage{.id = CommunicationID("m1"),
                        .conversationName = "#ops",
                        .authorName = "Ana",
                        .text = std::move(text),
                        .sentAt = at("2026-12-16T09:15:00Z"),
                        .office = Office("acme"),
                        .sensitivity = Sensitivity::confidential};
}

// The times are taken as given even for all-day events, so callers pass midnight to the next
// midnight for those.
CalendarEvent event(const char* id, const char* start, const char* end, bool allDay = false) {
    return CalendarEvent{.id = CalendarEventID(id),
                         .title = "Board",
                         .interval = DateInterval::between(at(start), at(end)),
                         .isAllDay = allDay,
                         .office = Office("acme")};
}

NextAction task(std::optional<Instant> due, std::optional<std::string> blockedBy = std::nullopt) {
    return NextAction{.id = TaskID("t1"), .title = "File taxes", .office = Office("home"), .dueBy = due,
                      .blockedBy = std::move(blockedBy)};
}

// The id is built from the statement, so rules with different statements get different ids.
Rule rule(std::string statement, std::optional<RuleWindow> window = std::nullopt) {
    return Rule{.id = RuleID("rule-" + statement),
                .statement = statement,
                .terms = window ? RuleTerms::officeHours(*window) : RuleTerms::standing(),
                .createdAt = now,
                .updatedAt = now,
                .provenance = Provenance::sample(now)};
}

WorkingHours hours(int startHour, int endHour, bool cited = false) {
    // The optional is dereferenced unchecked, so the two hours must form a window that fromHours
    // accepts.
    auto window = *RuleWindow::fromHours(startHour, endHour);
    std::optional<RuleCitation> citation;
    if (cited) citation = RuleCitation{RuleID("hours"), "I work nine to five."};
    return WorkingHours{window, citation};
}

TEST(Signal, FactoriesAndBriefLines) {
    auto m = Signal::message(message(), "S1");
    EXPECT_EQ(m.briefLine(), "S1  Message \u00B7 Ana in #ops, Dec 16, 2026, 9:15" + nb + "AM \u2014 \u201CCan you look?\u201D");
    EXPECT_EQ(m.at, at("2026-12-16T09:15:00Z"));
    EXPECT_EQ(m.references, (std::vector<OrvelReference>{{OrvelReference::Kind::communication, "m1", "#ops"}}));
    EXPECT_EQ(m.office, Office("acme"));
    EXPECT_EQ(m.sensitivity, Sensitivity::confidential);
    auto blank = Signal::message(message(" \n\t "), "S2");
    // A blank message keeps an empty quote and still prints the quotation marks, while a calendar
    // signal has no quote at all. Code that tells the two apart must test for presence, not for
    // emptiness.
    EXPECT_EQ(blank.quote, "");
    EXPECT_TRUE(blank.briefLine().ends_with(" \u2014 \u201C\u201D"));

    auto timed = Signal::commitment(event("e1", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z"), "S3");
    EXPECT_EQ(timed.briefLine(), "S3  Calendar \u00B7 Board, Dec 17, 2026, 9:00" + nb + "AM\u201310:00" + nb + "AM");
    EXPECT_FALSE(timed.quote);
    EXPECT_EQ(timed.references, (std::vector<OrvelReference>{{OrvelReference::Kind::calendarEvent, "e1", "Board"}}));
    // The interval ends at midnight on Dec 18, but that end is exclusive, so only Dec 17 is named.
    auto allDay = Signal::commitment(event("e2", "2026-12-17T00:00:00Z", "2026-12-18T00:00:00Z", true), "S4");
    EXPECT_EQ(allDay.summary, "Board, Dec 17, 2026");

    // One second short of 90 minutes: the length is cut down to 89 whole minutes, and the end,
    // 2:29:59, prints as 2:29.
    const auto window = DateInterval(at("2026-12-16T13:00:00Z"), 89 * 60 + 59);
    auto cited = Signal::availability(window, hours(9, 17, true), Office::chiefOfStaff(), "S5");
    EXPECT_EQ(cited.briefLine(), "S5  Free \u00B7 Dec 16, 2026, 1:00" + nb + "PM\u20132:29" + nb +
                                     "PM (89 minutes, inside your office hours)");
    EXPECT_EQ(cited.references, (std::vector<OrvelReference>{{OrvelReference::Kind::rule, "hours", "I work nine to five."}}));
    EXPECT_EQ(cited.sensitivity, Sensitivity::internal);
    EXPECT_EQ(cited.office, Office::chiefOfStaff());
    // Without a citation the wording changes from "your office hours" to "the stated working day",
    // and there is no rule to refer to.
    auto stated = Signal::availability(window, hours(8, 18), Office::chiefOfStaff(), "S6");
    EXPECT_TRUE(stated.summary.ends_with("(89 minutes, inside the stated working day)"));
    EXPECT_TRUE(stated.references.empty());
    // 1e300 seconds is far more minutes than a 64-bit integer holds. The count stops at the
    // largest such integer, because converting an out-of-range double is undefined in C++.
    const DateInterval endless(window.start, 1e300);
    EXPECT_TRUE(Signal::availability(endless, hours(8, 18), Office::chiefOfStaff(), "S6")
                    .summary.ends_with("(9223372036854775807 minutes, inside the stated working day)"));

    // Overdue is judged against now, 09:30 on Dec 16: the deadline of the day before has passed,
    // while 17:00 the same day is still due.
    const std::vector<std::pair<NextAction, std::string>> tasks{
        {task(at("2026-12-15T17:00:00Z")), "S7  Task \u00B7 File taxes (overdue since Dec 15, 2026)"},
        {task(at("2026-12-16T17:00:00Z")), "S7  Task \u00B7 File taxes (due Dec 16, 2026)"},
        {task(std::nullopt), "S7  Task \u00B7 File taxes (no deadline)"},
        {task(std::nullopt, "Ben"), "S7  Task \u00B7 File taxes (no deadline, waiting on Ben)"},
    };
    for (const auto& [t, line] : tasks) EXPECT_EQ(Signal::task(t, "S7", now).briefLine(), line);
    // A task's time is its deadline, so a task without one has no time and does not fall back to
    // now.
    EXPECT_EQ(Signal::task(tasks[0].first, "S7", now).at, at("2026-12-15T17:00:00Z"));
    EXPECT_FALSE(Signal::task(tasks[2].first, "S7", now).at);
}

TEST(SignalBrief, HandlesRunAcrossKindsAndRulesFollowTheirOrder) {
    // Numbering is continuous across kinds: three messages take S1 to S3, no events take none, the
    // window is S4 and the task S5. Rules have their own R series in the order given.
    auto brief = SignalBrief::compose({message(), message(), message()}, {},
                                      {DateInterval(at("2026-12-16T13:00:00Z"), 3600)}, {task(std::nullopt)},
                                      {rule("a"), rule("b"), rule("c")}, hours(9, 17), Office::chiefOfStaff(), now);
    std::vector<std::string> handles;
    for (const auto& s : brief.signals) handles.push_back(s.handle);
    EXPECT_EQ(handles, (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5"}));
    EXPECT_EQ(brief.signals[3].kind, Signal::Kind::availability);
    EXPECT_EQ(brief.signals[4].kind, Signal::Kind::task);
    EXPECT_EQ(brief.rules.at("R3").statement, "c");
    EXPECT_EQ(brief.hours, hours(9, 17));

    // Rules alone do not make a brief worth reading; emptiness depends on signals only.
    auto empty = SignalBrief::compose({}, {}, {}, {}, {rule("a")}, hours(9, 17), Office::chiefOfStaff(), now);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.evidence(now).empty());
}

TEST(SignalBrief, PromptListsRulesInNumericOrder) {
    SignalBrief none;
    // The prompt holds no signals, only a pointer to the evidence section. The SUGGEST line it
    // asks for, three fields split by bars, is the shape SuggestionGrounding reads, so the two
    // have to change together.
    EXPECT_EQ(none.prompt(),
              "The Source evidence section above lists everything Orvel noticed today, one signal per line, each "
              "starting with its id. Decide whether anything there calls for an action, and say what it is.\n\n"
              "The owner's standing rules:\nNone written.\n\n"
              "For each thing worth doing, output exactly one line:\n"
              "SUGGEST: <one short thing to do> | <the signal ids it rests on> | <the rule ids it follows, or NONE>\n\n"
              "Every id must be one listed above or in the Source evidence section. Never invent an id, and never "
              "suggest anything you cannot tie to one. Prefer one good suggestion to several weak ones.\n\n"
              "Output nothing else. If nothing there calls for an action, output exactly:\nNONE");

    // Twelve rules are needed to show the order: sorted as text, R10 would come before R2.
    std::vector<Rule> rules;
    for (int i = 1; i <= 12; ++i) rules.push_back(rule("Rule " + std::to_string(i)));
    auto prompt = SignalBrief::compose({}, {}, {}, {}, rules, hours(9, 17), Office::chiefOfStaff(), now).prompt();
    std::string expected = "The owner's standing rules:\n";
    for (int i = 1; i <= 12; ++i)
        expected += "R" + std::to_string(i) + "  \u201CRule " + std::to_string(i) + "\u201D" + (i < 12 ? "\n" : "");
    // The last rule adds no newline of its own, so the blank line before the next paragraph is
    // matched exactly.
    EXPECT_NE(prompt.find(expected + "\n\nFor each thing"), std::string::npos) << prompt;
}

TEST(SignalBrief, EvidenceItemsCarryNoOffice) {
    // The two signals differ on purpose: the message has something to refer to, and the free
    // window has no cited rule behind it.
    auto brief = SignalBrief::compose({message()}, {}, {DateInterval(at("2026-12-16T13:00:00Z"), 3600)}, {}, {},
                                      hours(9, 17), Office::chiefOfStaff(), now);
    auto items = brief.evidence(now);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "S1");
    EXPECT_EQ(items[0].text, brief.signals[0].briefLine());
    EXPECT_EQ(items[0].reference, brief.signals[0].references[0]);
    // The signal itself does belong to an office, but the item leaves that out while keeping the
    // signal's sensitivity.
    EXPECT_FALSE(items[0].office);
    EXPECT_EQ(items[0].sensitivity, Sensitivity::confidential);
    EXPECT_EQ(items[0].confidence, Confidence::high());
    EXPECT_EQ(items[0].provenance,
              Provenance(Provenance::Source::derived(brief.signals[0].references), now, Freshness::asOf(now)));
    // About four characters per token, rounded up: 9 graphemes give (9 + 3) / 4 = 3. Graphemes are
    // counted rather than bytes, so accents and dashes do not inflate the estimate.
    EXPECT_EQ(items[0].estimatedTokens, static_cast<int>((text::graphemeCount(items[0].text) + 3) / 4));
    EXPECT_FALSE(items[1].reference);  // an uncited window has no reference
    EXPECT_FALSE(items[1].office);
}

TEST(SignalBrief, OpenWindowsInsideTheWorkingDay) {
    const auto nineToFive = hours(9, 17);
    auto windows = [&](std::vector<CalendarEvent> events, const char* from, int days, int minimum = 45) {
        return SignalBrief::openWindows(events, nineToFive, at(from), days, minimum, utc);
    };
    // A day count of zero or below gives an empty list and not an error.
    EXPECT_TRUE(windows({}, "2026-12-16T07:00:00Z", 0).empty());
    EXPECT_TRUE(windows({}, "2026-12-16T07:00:00Z", -1).empty());
    // No events: the whole remaining window, never before `from` on the first day.
    EXPECT_EQ(windows({}, "2026-12-16T10:20:00Z", 1),
              (std::vector<DateInterval>{DateInterval::between(at("2026-12-16T10:20:00Z"), at("2026-12-16T17:00:00Z"))}));
    // A closed first day yields nothing; the next day starts at its opening.
    EXPECT_EQ(windows({}, "2026-12-16T18:00:00Z", 2),
              (std::vector<DateInterval>{DateInterval::between(at("2026-12-17T09:00:00Z"), at("2026-12-17T17:00:00Z"))}));
    // Gaps between events, each at least the minimum; all-day events do not count.
    auto found = windows({event("a", "2026-12-16T10:00:00Z", "2026-12-16T12:00:00Z"),
                          event("b", "2026-12-16T12:30:00Z", "2026-12-16T16:00:00Z"),
                          event("c", "2026-12-16T00:00:00Z", "2026-12-17T00:00:00Z", true)},
                         "2026-12-16T08:00:00Z", 1);
    // The search starts at 08:00 but the day opens at 09:00, so the first gap is 09:00 to 10:00.
    // The half hour from 12:00 to 12:30 is under the 45-minute minimum and is dropped. Had the
    // all-day event counted, it would have covered the whole day and left no gap.
    EXPECT_EQ(found, (std::vector<DateInterval>{
                         DateInterval::between(at("2026-12-16T09:00:00Z"), at("2026-12-16T10:00:00Z")),
                         DateInterval::between(at("2026-12-16T16:00:00Z"), at("2026-12-16T17:00:00Z"))}));
}

}  // namespace
}  // namespace orvel
