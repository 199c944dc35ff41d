/*
 * Checks how a CalendarSource turns an event store's answers into availability, health, classified
 * events and sorted calendar names, using a scripted store so no real calendar is touched. A test
 * sets the fake's access state, titles and fetch result, calls the source, and compares what comes
 * back. The source and the assertions share the fake, the classification store and the clock, so a
 * test can also see what the source asked for or registered. Most tests read more than once, and
 * later checks depend on what the earlier read left behind, so the order of steps matters.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

using Authorization = CalendarEventStore::Authorization;
using testing::at;

// Its fields are public so that a test can script them between calls. The window passed to
// events() is ignored and the whole fetch comes back, which is how events dated around 1970 reach
// the mapping although the test reads a window in 2026.
class FakeEventStore final : public CalendarEventStore {
public:
    Authorization state = Authorization::fullAccess;
    AccessAnswer answer = AccessAnswer::granted;
    std::vector<std::string> titles;
    Fetch fetch;
    int requests = 0;
    std::vector<std::string> askedFor;

    Authorization authorization() const override { return state; }
    AccessAnswer requestFullAccess() override {
        ++requests;
        // Only a grant changes the state. After a refusal or a failure it stays undecided, so a
        // further request asks again and is counted.
        if (answer == AccessAnswer::granted) state = Authorization::fullAccess;
        return answer;
    }
    std::vector<std::string> calendarTitles() const override { return titles; }
    Fetch events(Instant, Instant, const std::vector<std::string>& calendars) const override {
        // The override has to be const, yet the test must see which calendar names were passed.
        // The cast is legal because the fixture creates the object as non-const.
        const_cast<FakeEventStore*>(this)->askedFor = calendars;
        return fetch;
    }
    std::unique_ptr<ChangeObservation> observeChanges(std::function<void()>) override { return nullptr; }
};

class CalendarSourceTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the store, settings, classifications and clock
    // must stay above the source that is constructed from them.
    std::shared_ptr<FakeEventStore> store = std::make_shared<FakeEventStore>();
    std::shared_ptr<testing::InMemorySettingsStore> settings = std::make_shared<testing::InMemorySettingsStore>();
    CalendarClassificationStore classifications{settings};
    // The clock reads 09:30 while the tests pass 08:00 as the time of reading. The gap shows which
    // one a value came from: a permission failure is stamped with the clock, while freshness and
    // the last fetch use the time passed in.
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(at("2026-12-16T09:30:00Z"));
    CalendarSource source{store, classifications, clock};
    Instant now = at("2026-12-16T08:00:00Z");

    // Reads from one day (86,400 s) before now to one day after. The third argument is the time
    // recorded for the reading.
    std::vector<CalendarEvent> read() { return source.events(now - 86'400, now + 86'400, now); }
};

TEST_F(CalendarSourceTest, AvailabilityHealthAndRequestFollowTheAccessState) {
    const auto denied = CapabilityAvailability::denied({PermissionDenial::Capability::calendar, true});
    const auto needs = CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar);
    struct Case {
        Authorization state;
        CapabilityAvailability availability;
        const char* reason;
        bool permissionFailure;
    };
    // Unknown is treated like an undecided state, and write-only access like a denial, since it
    // does not allow reading. No case reads events, so even full access reports itself as not read
    // yet.
    for (const auto& c : std::vector<Case>{
             {Authorization::notDetermined, needs, "Orvel has not been given calendar access.", false},
             {Authorization::unknown, needs, "Orvel has not been given calendar access.", false},
             {Authorization::restricted, denied, "Calendar access is turned off.", true},
             {Authorization::denied, denied, "Calendar access is turned off.", true},
             {Authorization::writeOnly, denied, "Calendar access is turned off.", true},
             {Authorization::fullAccess, CapabilityAvailability::available(), "Not read yet.", false},
         }) {
        SCOPED_TRACE(static_cast<int>(c.state));
        store->state = c.state;
        EXPECT_EQ(source.availability(), c.availability);
        const auto health = source.health();
        EXPECT_EQ(health.sourceName, "Calendar");
        EXPECT_EQ(health.freshness, Freshness::unavailable(c.reason));
        EXPECT_EQ(health.lastSuccessfulSync, std::nullopt);
        // Must be an ASSERT, because the block below dereferences the failure.
        ASSERT_EQ(health.activeFailure.has_value(), c.permissionFailure);
        if (c.permissionFailure) {
            const auto& f = *health.activeFailure;
            EXPECT_EQ(f.kind, FailureKind::permission);
            EXPECT_EQ(f.severity, FailureSeverity::blocked);
            EXPECT_EQ(f.summary, "Orvel cannot read your calendar.");
            EXPECT_EQ(f.recoveryAction, (PermissionDenial{PermissionDenial::Capability::calendar, true}.recoveryAction()));
            EXPECT_EQ(f.actor, OrvelActor::user());
            EXPECT_EQ(f.occurredAt, clock->now());
            EXPECT_NE(source.health().activeFailure->id, f.id);  // a new failure each time
        }
        // The two undecided states are left out because a request would reach the fake, be granted
        // by default and raise the count that is expected to stay 0.
        if (c.state != Authorization::notDetermined && c.state != Authorization::unknown) {
            EXPECT_EQ(source.requestAccess(), c.availability);  // decided: nothing asked
            EXPECT_EQ(store->requests, 0);
        }
    }

    for (auto answer : {CalendarEventStore::AccessAnswer::refused, CalendarEventStore::AccessAnswer::failed}) {
        store->state = Authorization::notDetermined;
        store->answer = answer;
        EXPECT_EQ(source.requestAccess(), denied);
    }
    // The state is still undecided after the failed answer, so this request is asked as well: two
    // from the loop and this one make 3.
    store->answer = CalendarEventStore::AccessAnswer::granted;
    EXPECT_EQ(source.requestAccess(), CapabilityAvailability::available());
    EXPECT_EQ(store->requests, 3);
}

TEST_F(CalendarSourceTest, WithoutAccessReadingThrowsAndChangesNothing) {
    store->fetch.events = {{.start = now}};
    // A good read comes first so that lastFetch holds a time the refused read could wrongly
    // replace.
    read();
    store->state = Authorization::writeOnly;
    try {
        // The reading time is an hour later than the first one. Had the refused read been
        // recorded, lastFetch would be now + 3,600 rather than now.
        source.events(now, now + 60, now + 3'600);
        FAIL() << "expected a refusal";
    } catch (const CalendarSourceError& e) {
        EXPECT_EQ(e.summary(), "Orvel does not have permission to read your calendar.");
        EXPECT_EQ(e.recoveryAction(), "Open Orvel's Settings \u203A Calendars and choose the folders Orvel may read.");
    }
    EXPECT_EQ(source.lastFetch(), now);
    EXPECT_TRUE(source.calendarNames().empty());

    // The refusal is the same kind of error, but an undecided state advises granting access, where
    // a decided one sends the user to Settings.
    store->state = Authorization::notDetermined;
    try {
        read();
        FAIL() << "expected a refusal";
    } catch (const CalendarSourceError& e) {
        EXPECT_EQ(e.recoveryAction(), "Grant calendar access when prompted.");
    }
}

TEST_F(CalendarSourceTest, EventsMapFieldByFieldWithTheirCalendarsClassification) {
    // Only Work is classified beforehand. Home is left out so that the read itself has to register
    // it with a default.
    classifications.set({"Work", Office::kivara(), Sensitivity::confidential, false});
    store->titles = {"Work", "Home"};
    store->fetch.events = {
        // No calendar, title or identifier, 86,400.5 s after 1970.
        {.start = Instant::fromSeconds(86'400.5)},
        {.start = at("2026-12-16T10:00:00Z"),
         .end = at("2026-12-16T09:00:00Z"),  // before the start
         .calendarTitle = "Work",
         .title = "",
         .location = " ",
         .notes = "",
         .attendees = {{"Ada"}, {std::nullopt}, {"Grace"}},
         .identifier = "X"},
        {.start = Instant::fromSeconds(-1.5), .calendarTitle = "Home", .title = "Early", .location = ""},
        {.end = now, .title = "No start"},
    };
    const auto events = read();
    // Four events go in and three come out, in the store's order: the last has an end but no
    // start, so it is dropped.
    ASSERT_EQ(events.size(), 3u);

    // With neither identifier nor title the id falls back to "event". The start is cut to whole
    // seconds, 86,400.5 to 86400, while the interval below keeps the half second.
    EXPECT_EQ(events[0].id.rawValue, "event#86400");
    EXPECT_EQ(events[0].calendarName, "Unknown calendar");
    EXPECT_EQ(events[0].title, "(No title)");
    // An event without a calendar still gets a classification, the default one, which is
    // restricted.
    EXPECT_EQ(events[0].office, Office::chiefOfStaff());
    EXPECT_EQ(events[0].sensitivity, Sensitivity::restricted);
    EXPECT_EQ(events[0].interval, DateInterval(Instant::fromSeconds(86'400.5), 0));
    EXPECT_EQ(events[0].provenance.originalSignalReference, std::nullopt);

    EXPECT_EQ(events[1].id.rawValue, "X#" + std::to_string(at("2026-12-16T10:00:00Z").microseconds() / 1'000'000));
    // An empty title is kept as it is; the "(No title)" text is only for a title that is absent.
    EXPECT_EQ(events[1].title, "");
    // An end before the start gives a length of zero at the start, not a negative interval.
    EXPECT_EQ(events[1].interval, DateInterval(at("2026-12-16T10:00:00Z"), 0));
    // Only truly empty text becomes absent. A single space survives as a location, while the empty
    // notes are dropped.
    EXPECT_EQ(events[1].location, " ");
    EXPECT_EQ(events[1].notes, std::nullopt);
    // The attendee without a name is left out and the others keep their order.
    EXPECT_EQ(events[1].participants, (std::vector<std::string>{"Ada", "Grace"}));
    EXPECT_EQ(events[1].office, Office::kivara());
    EXPECT_EQ(events[1].sensitivity, Sensitivity::confidential);
    EXPECT_EQ(events[1].provenance,
              Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), now, Freshness::asOf(now), "X"));

    // Without an identifier the title is the base of the id. The seconds are cut towards zero, so
    // -1.5 gives -1; rounding down would give -2.
    EXPECT_EQ(events[2].id.rawValue, "Early#-1");
    EXPECT_EQ(events[2].location, std::nullopt);

    // The store is asked with the titles in its own order, not the sorted order that
    // calendarNames() returns.
    EXPECT_EQ(store->askedFor, (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(classifications.classification("Home").isDefault, true);
    EXPECT_EQ(classifications.all().size(), 2u);  // Home was registered
}

TEST_F(CalendarSourceTest, OccurrencesOfOneEventShareItsLocationAndNotes) {
    store->titles = {"Work"};
    const CalendarEventStore::Event busy{.start = now,
                                         .calendarTitle = "Work",
                                         .title = "Busy",
                                         .location = "Room 4",
                                         .notes = std::string(64 * 1024, 'n'),
                                         .identifier = "busy"};
    // The copy differs only in its start, as two occurrences of one repeating event do.
    auto later = busy;
    later.start = now + 60;
    store->fetch.events = {busy, later};
    const auto events = read();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].notes, std::string(64 * 1024, 'n'));
    // Equal text is not enough here: both events must point at the same storage. Otherwise each
    // occurrence of a series would carry its own 64 KiB of notes.
    EXPECT_TRUE(events[1].notes.sharesWith(events[0].notes));
    EXPECT_TRUE(events[1].location.sharesWith(events[0].location));
}

TEST_F(CalendarSourceTest, CalendarNamesAreSortedKeepDuplicatesAndRegisterOnce) {
    store->titles = {"Zulu", "alpha", "Zulu"};
    // The order is by character code, so the capital Z comes before the small a. Both calendars
    // called Zulu are listed, but a classification is kept by name, so three titles register two
    // entries.
    EXPECT_EQ(source.calendarNames(), (std::vector<std::string>{"Zulu", "Zulu", "alpha"}));
    const auto all = classifications.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].calendarName, "Zulu");
}

TEST_F(CalendarSourceTest, HealthFollowsReadsAndSkippedFiles) {
    // The fetch is empty, yet it counts as a successful read: no events is not a failure.
    read();
    auto health = source.health();
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    EXPECT_EQ(health.lastSuccessfulSync, now);
    EXPECT_EQ(health.activeFailure, std::nullopt);

    store->fetch.problems = {{"/cal/a.ics", "It is not an iCalendar file."}, {"/cal/b.ics", "Permission denied"}};
    // Moving the time on by a minute tells this read's freshness from the first one's. Skipped
    // files do not fail a read, so freshness advances although a failure is active.
    now = now + 60;
    read();
    health = source.health();
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read 2 calendar files.");
    EXPECT_EQ(health.activeFailure->detail, "/cal/a.ics: It is not an iCalendar file.\n/cal/b.ics: Permission denied");
    EXPECT_EQ(health.activeFailure->actor, OrvelActor::system());
    EXPECT_FALSE(health.isHealthy());

    // Files read in part are counted apart from those not read at all.
    for (const auto& [partly, summary] : std::vector<std::pair<std::vector<bool>, std::string>>{
             {{true, false}, "Orvel could not read 1 calendar file and read 1 only in part."},
             {{true, true}, "Orvel read 2 calendar files only in part."},
             {{true}, "Orvel read 1 calendar file only in part."},
             {{false, false, true}, "Orvel could not read 2 calendar files and read 1 only in part."},
         }) {
        store->fetch.problems.clear();
        // Each flag makes one problem and says whether that file was read in part. For {false,
        // false, true} the summary counts two files unread and one read in part.
        for (std::size_t i = 0; i < partly.size(); ++i)
            store->fetch.problems.push_back({"/cal/" + std::to_string(i) + ".ics", "Something.", partly[i]});
        read();
        EXPECT_EQ(source.health().activeFailure->summary, summary);
    }

    store->fetch.problems.clear();
    read();
    EXPECT_EQ(source.health().activeFailure, std::nullopt);  // cleared by a clean read
}

}  // namespace
}  // namespace orvel
