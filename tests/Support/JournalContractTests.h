/*
 * Appends events to a journal made by the factory and compares what its queries return. The tests
 * cover complete field round trips, newest-first order with limits, filters by kind, office and
 * time, lookup by subject, batches, and concurrent use. Events are built with event() and labelled
 * with named(), and most checks turn the result into a list of summaries, so an expectation shows
 * both which events matched and in what order.
 */
#pragma once

// Behaviour every journal store must show, as a typed test suite. A store's
// tests supply a factory whose make() returns a fresh, empty store, and
// instantiate the suite inside namespace orvel::testing:
//
//   struct SqliteJournalFactory {
//       std::shared_ptr<JournalRepository> make();
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JournalContract, ::testing::Types<SqliteJournalFactory>);

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

template <class Factory>
class JournalContract : public ::testing::Test {
protected:
    // Declared before journal because journal's initializer calls make() on it; members are
    // initialized in declaration order.
    Factory factory;
    std::shared_ptr<JournalRepository> journal = factory.make();
    const Instant t0 = at("2026-12-16T09:30:00Z");

    // Gives a minimal event: unless a test passes more, it has no office and no subject, and audit
    // and failure stay unset. All events made here share one summary, so tests that compare
    // summaries wrap the call in named().
    static OrvelEvent event(Instant at, OrvelEventKind kind = OrvelEventKind::system,
                            std::optional<Office> office = std::nullopt,
                            std::optional<OrvelReference> subject = std::nullopt) {
        return OrvelEvent{.id = OrvelEventID(),
                          .kind = kind,
                          .summary = "happened",
                          .occurredAt = at,
                          .actor = OrvelActor::user(),
                          .office = std::move(office),
                          .subject = std::move(subject)};
    }

    // Passes no filter at all. The limit of 1000 is far above the handful of events appended by
    // the tests that call this, so nothing is cut off.
    std::vector<OrvelEvent> all() { return journal->events(std::nullopt, std::nullopt, std::nullopt, 1000); }

    static std::vector<std::string> summaries(const std::vector<OrvelEvent>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.summary);
        return out;
    }
    // Takes the event by value, so it changes and returns its own copy and can wrap a temporary
    // from event() directly.
    static OrvelEvent named(OrvelEvent e, std::string summary) {
        e.summary = std::move(summary);
        return e;
    }
};

TYPED_TEST_SUITE_P(JournalContract);

TYPED_TEST_P(JournalContract, KeepsEveryFieldOfAnEvent) {
    // The failure has its own time, actor and subject, all different from those of the event
    // around it. A store that filled them in from the event would not compare equal.
    auto failure = OrvelFailure{.id = FailureID("F1"),
                                .kind = FailureKind::model,
                                .severity = FailureSeverity::degraded,
                                .summary = "The model did not answer.",
                                .detail = "timeout",
                                .recoveryAction = "Try again.",
                                .preservedInput = "what is on today?",
                                .occurredAt = this->t0 - 5,
                                .actor = OrvelActor::model(ModelProviderID("anthropic.claude")),
                                .subject = OrvelReference::job(AgentJobID("J1"), "Answer"),
                                .attemptCount = 2,
                                .willRetry = true};
    // Sets the optional parts, nested ones included. The summary holds non-ASCII quotes and a
    // dash, so text must survive unchanged, and the time has 123,456 extra microseconds, so a
    // store that rounds to milliseconds would return 123,000 and fail.
    auto full = OrvelEvent{
        .id = OrvelEventID("E1"),
        .kind = OrvelEventKind::modelCall,
        .summary = "Answered a question — “today”",
        .occurredAt = Instant::fromMicroseconds(this->t0.microseconds() + 123'456),
        .actor = OrvelActor::delegate("Ana"),
        .office = Office::kivara(),
        .subject = OrvelReference::person(PersonID("P1")),
        .audit = AuditDetails{.action = "model.stream",
                              .toolOrModel = "anthropic.claude",
                              .destination = "cloud",
                              .contextBundle = ContextBundleID("C1"),
                              .policy = AuthorityPolicyID("AP1"),
                              .authorityTier = AuthorityTier::confirmToAct,
                              .confirmedVia = ConfirmationChannel::spokenWithReadback,
                              .result = "answered",
                              .rollback = "none",
                              .accounting = ModelCallAccounting{.costMinorUnits = 12,
                                                                .costIsUnknown = false,
                                                                .inputTokens = 1000,
                                                                .outputTokens = 200,
                                                                .window = ContextWindowUse{1200, 2500, 8192, 3}}},
        .failure = failure};
    // The opposite case: unset fields must come back unset, not as empty values. It is appended
    // last but is older than full, so it must be read second.
    auto bare = this->event(this->t0 - 60);
    this->journal->append(full);
    this->journal->append(bare);
    EXPECT_EQ(this->all(), (std::vector<OrvelEvent>{full, bare}));
}

TYPED_TEST_P(JournalContract, ReadsTheMostRecentFirstUpToTheLimit) {
    auto& j = *this->journal;
    // Appended out of time order on purpose: a store that returned events by insertion alone would
    // put "noon again" ahead of "later".
    j.append(this->named(this->event(this->t0), "noon"));
    j.append(this->named(this->event(this->t0 - 3600), "earlier"));
    j.append(this->named(this->event(this->t0 + 3600), "later"));
    j.append(this->named(this->event(this->t0), "noon again"));  // same time: last appended comes first

    EXPECT_EQ(this->summaries(this->all()), (std::vector<std::string>{"later", "noon again", "noon", "earlier"}));
    // The limit applies after sorting: of the four events, the two newest remain, not the first
    // two appended.
    EXPECT_EQ(this->summaries(j.events(std::nullopt, std::nullopt, std::nullopt, 2)),
              (std::vector<std::string>{"later", "noon again"}));
    EXPECT_EQ(this->summaries(j.recentEvents(3)), (std::vector<std::string>{"later", "noon again", "noon"}));
    // Zero and negative limits mean no events. A store that hands the number straight to SQLite
    // would fail here, since a negative LIMIT there means no limit at all. The smallest 64-bit
    // value is included because it cannot be negated without overflow.
    for (std::int64_t limit : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_TRUE(j.events(std::nullopt, std::nullopt, std::nullopt, limit).empty()) << limit;
        EXPECT_TRUE(j.recentEvents(limit).empty()) << limit;
    }
    EXPECT_EQ(j.events(std::nullopt, std::nullopt, std::nullopt, JournalRepository::unlimited).size(), 4u);
}

TYPED_TEST_P(JournalContract, FiltersByKindOfficeAndTime) {
    auto& j = *this->journal;
    // Differs from the office of the last event below only in the case of its first letter, so a
    // comparison that ignores case would be caught.
    const auto company = Office("northwind");
    j.append(this->named(this->event(this->t0 - 7200, OrvelEventKind::modelCall, company), "old call"));
    j.append(this->named(this->event(this->t0, OrvelEventKind::modelCall), "call, no office"));
    j.append(this->named(this->event(this->t0 + 60, OrvelEventKind::userAction, company), "action"));
    j.append(this->named(this->event(this->t0 + 120, OrvelEventKind::modelCall, Office("Northwind")), "other office"));

    using Kinds = std::set<OrvelEventKind>;
    // Shortens the calls below: an empty optional leaves that filter off, and the limit of 100 is
    // well above the four events stored.
    auto read = [&](std::optional<Kinds> kinds, std::optional<Office> office, std::optional<Instant> since) {
        return this->summaries(j.events(kinds, office, since, 100));
    };
    EXPECT_EQ(read(Kinds{OrvelEventKind::modelCall}, std::nullopt, std::nullopt),
              (std::vector<std::string>{"other office", "call, no office", "old call"}));
    EXPECT_EQ(read(Kinds{OrvelEventKind::modelCall, OrvelEventKind::userAction}, std::nullopt, std::nullopt).size(), 4u);
    // An empty set of kinds matches nothing, whereas std::nullopt matches every kind. A store that
    // builds its condition from the set must keep the two apart.
    EXPECT_TRUE(read(Kinds{}, std::nullopt, std::nullopt).empty());
    // Exactly that office: events without one, and differently spelled ones, do not match.
    EXPECT_EQ(read(std::nullopt, company, std::nullopt), (std::vector<std::string>{"action", "old call"}));
    // Of the offsets -7200, 0, 60 and 120, only the last three are later than -1, so "old call"
    // drops out.
    EXPECT_EQ(read(std::nullopt, std::nullopt, this->t0 - 1),
              (std::vector<std::string>{"other office", "action", "call, no office"}));
    // Filters combine, so an event must pass all of them. "old call" is the only model call of
    // this office, and at -7200 it is too early for a start of -1; the next check moves the start
    // to -8000 and finds it.
    EXPECT_EQ(read(Kinds{OrvelEventKind::modelCall}, company, this->t0 - 1), std::vector<std::string>{});
    EXPECT_EQ(read(Kinds{OrvelEventKind::modelCall}, company, this->t0 - 8000), std::vector<std::string>{"old call"});
    // The limit keeps the most recent of the matching events.
    EXPECT_EQ(this->summaries(j.events(Kinds{OrvelEventKind::modelCall}, std::nullopt, std::nullopt, 1)),
              std::vector<std::string>{"other office"});
}

TYPED_TEST_P(JournalContract, FindsEventsAboutARecordByKindAndId) {
    auto& j = *this->journal;
    // The same id text "X" is used below for a person and a project, and "x" for another person.
    // Only kind and exact id together identify a record; the label is just for display and plays
    // no part in matching.
    const auto ana = OrvelReference::person(PersonID("X"), "Ana");
    j.append(this->named(this->event(this->t0, OrvelEventKind::userAction, std::nullopt, ana), "first"));
    j.append(this->named(this->event(this->t0 + 1, OrvelEventKind::userAction, std::nullopt,
                                     OrvelReference::person(PersonID("X"), "Ana B.")),
                         "renamed"));
    j.append(this->named(this->event(this->t0 + 2, OrvelEventKind::userAction, std::nullopt,
                                     OrvelReference::project(ProjectID("X"))),
                         "project X"));
    j.append(this->named(this->event(this->t0 + 3, OrvelEventKind::userAction, std::nullopt,
                                     OrvelReference::person(PersonID("x"))),
                         "person x"));
    j.append(this->named(this->event(this->t0 + 4), "no subject"));

    // This reference carries no label, yet it finds both events of person X, the one labelled
    // "Ana" and the one labelled "Ana B.".
    EXPECT_EQ(this->summaries(j.events(OrvelReference::person(PersonID("X")), 10)),
              (std::vector<std::string>{"renamed", "first"}));
    // Asking with the old label still returns the newest event, the one recorded under the new
    // label.
    EXPECT_EQ(this->summaries(j.events(ana, 1)), std::vector<std::string>{"renamed"});
    EXPECT_TRUE(j.events(ana, 0).empty());
    EXPECT_TRUE(j.events(ana, -5).empty());
    // The id exists, but not for a job, so nothing matches.
    EXPECT_TRUE(j.events(OrvelReference::job(AgentJobID("X")), 10).empty());
}

TYPED_TEST_P(JournalContract, CountsAndAppendsBatchesInOrder) {
    auto& j = *this->journal;
    EXPECT_EQ(j.eventCount(), 0);
    // An empty batch is valid input and leaves the count as it was.
    j.appendContentsOf({});
    EXPECT_EQ(j.eventCount(), 0);

    // The three times are equal, so only the position in the batch can decide the order: the last
    // one counts as the latest and is read first.
    j.appendContentsOf({this->named(this->event(this->t0), "a"), this->named(this->event(this->t0), "b"),
                        this->named(this->event(this->t0), "c")});
    EXPECT_EQ(j.eventCount(), 3);
    EXPECT_EQ(this->summaries(this->all()), (std::vector<std::string>{"c", "b", "a"}));
}

TYPED_TEST_P(JournalContract, AcceptsConcurrentCalls) {
    constexpr int writers = 4, perWriter = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < perWriter; ++i) {
                // Gives each event its own time: writer 2 at i = 3 uses offset 2 * 25 + 3 = 53,
                // and together the writers cover 0 to 99 once each. The order checked below
                // therefore has no ties.
                this->journal->append(this->event(this->t0 + (w * perWriter + i)));
                (void)this->journal->recentEvents(5);
            }
        });
    for (auto& t : threads) t.join();

    auto events = this->journal->recentEvents(1000);
    // ASSERT rather than EXPECT: with events lost or doubled, the checks below would only add
    // noise.
    ASSERT_EQ(events.size(), std::size_t{writers * perWriter});
    // The comparison is reversed, so sorted here means newest first.
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const OrvelEvent& a, const OrvelEvent& b) { return a.occurredAt > b.occurredAt; }));
    // A set drops repeats, so equal sizes show that no event was returned twice in place of
    // another.
    std::set<std::string> ids;
    for (const auto& e : events) ids.insert(e.id.rawValue);
    EXPECT_EQ(ids.size(), events.size());
}

REGISTER_TYPED_TEST_SUITE_P(JournalContract, KeepsEveryFieldOfAnEvent, ReadsTheMostRecentFirstUpToTheLimit,
                            FiltersByKindOfficeAndTime, FindsEventsAboutARecordByKindAndId,
                            CountsAndAppendsBatchesInOrder, AcceptsConcurrentCalls);

}  // namespace orvel::testing
