/*
 * Runs the iCalendar folder store and reader on real files in a temporary folder and on documents
 * held in memory. The folder tests go the whole way: files are written, the store finds and names
 * the calendars, the reader expands events within a window, and a CalendarSource classifies them
 * and reports the files it skipped. The reader tests call ICalendarReader::read directly to pin
 * down damaged input, long-running rules and time zones. Every expected time is in UTC, and the
 * local zone is passed in explicitly wherever a floating time or a date is checked, so results do
 * not depend on the machine's own zone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::at;

// Creates missing parent folders and replaces an existing file. Binary mode keeps the CRLF line
// ends as they are, and the temporary stream closes at the end of its statement, so the file is
// complete when write returns.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// iCalendar text with CRLF line ends, written here with LF.
std::string ics(std::string body) {
    // Puts a carriage return before every line feed, so text that already has CRLF must not be
    // passed through here or it would end up with two.
    std::string out;
    for (char c : body) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A weekly stand-up in New York from before its daylight-saving change, one
// occurrence moved a day and one cancelled, and one excluded.
const std::string kStandup = ics(R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Test//EN
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
UID:standup-1
DTSTART;TZID=America/New_York:20270301T090000
DTEND;TZID=America/New_York:20270301T093000
RRULE:FREQ=WEEKLY;BYDAY=MO
EXDATE;TZID=America/New_York:20270405T090000
SUMMARY:Stand-up
LOCATION:Room 4\, east wing
DESCRIPTION:Line one\nline two
ATTENDEE;CN=Ada Lovelace;ROLE=REQ-PARTICIPANT:mailto:ada@example.com
ATTENDEE:mailto:nobody@example.com
ATTENDEE;CN="Grace Hopper":mailto:grace@example.com
END:VEVENT
BEGIN:VEVENT
UID:standup-1
RECURRENCE-ID;TZID=America/New_York:20270322T090000
DTSTART;TZID=America/New_York:20270323T100000
DTEND;TZID=America/New_York:20270323T103000
SUMMARY:Stand-up (moved)
END:VEVENT
BEGIN:VEVENT
UID:standup-1
RECURRENCE-ID;TZID=America/New_York:20270329T090000
DTSTART;TZID=America/New_York:20270329T090000
DTEND;TZID=America/New_York:20270329T093000
STATUS:CANCELLED
SUMMARY:Stand-up
END:VEVENT
END:VCALENDAR
)");

// For whole days the end date is exclusive: 10 to 12 March covers the 10th and the 11th.
const std::string kOffsite = ics(R"(BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
UID:offsite
DTSTART;VALUE=DATE:20270310
DTEND;VALUE=DATE:20270312
SUMMARY:Offsite
END:VEVENT
END:VCALENDAR
)");

// With no UID, the event's id has to be built from its summary, and its provenance has no
// reference to point at.
const std::string kNoUid = ics(R"(BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
DTSTART:20270305T150000Z
DTEND:20270305T160000Z
SUMMARY:Dentist
END:VEVENT
END:VCALENDAR
)");

// Berlin by the system's zone database (no VTIMEZONE), across its change on
// 28 March 2027; the calendar names itself.
const std::string kBerlin = ics(R"(BEGIN:VCALENDAR
VERSION:2.0
X-WR-CALNAME:Berlin team
BEGIN:VEVENT
UID:jourfixe
DTSTART;TZID=Europe/Berlin:20270319T100000
DTEND;TZID=Europe/Berlin:20270319T110000
RRULE:FREQ=WEEKLY;COUNT=3
SUMMARY:Jour fixe
END:VEVENT
END:VCALENDAR
)");

// Sets up three calendars, each named in a different way: work by its displayname file, personal
// by its folder, and the file directly under the root by the name it declares. One broken file is
// always present, so an ordinary read of this folder reports at least one problem.
class ICalendarFolderTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory temp;
    fs::path root = temp / "calendars";
    // The store gets this list through a callback that captures the fixture, so a test can change
    // the chosen folders after the store has been built.
    std::vector<fs::path> chosen{root};
    // No chooser is supplied, so this store has no means of asking the user for a folder. The
    // local zone is fixed to UTC, which settles where all-day events begin.
    std::shared_ptr<ICalendarFolderStore> store = std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
        .folders = [this] { return chosen; },
        .chooseFolders = {},
        .local = [] { return Calendar("UTC"); },
    });
    std::shared_ptr<testing::InMemorySettingsStore> settings = std::make_shared<testing::InMemorySettingsStore>();
    CalendarClassificationStore classifications{settings};
    CalendarSource source{store, classifications, std::make_shared<testing::FixedClock>()};

    void SetUp() override {
        // The line end after the name is not part of it: the calendar is expected as "Work".
        write(root / "work" / "displayname", "Work\n");
        write(root / "work" / "standup.ics", kStandup);
        write(root / "work" / "offsite.ics", kOffsite);
        write(root / "personal" / "dentist.ics", kNoUid);
        write(root / "berlin.ics", kBerlin);
        write(root / "personal" / "broken.ics", "this is not a calendar\n");
        // Files without the .ics ending are passed over silently; this one must not add to the
        // count of unreadable files.
        write(root / "personal" / "notes.txt", "ignored");
    }
};

// Builds the id the source gives an occurrence: its base, then its start in whole seconds since
// 1970. The stand-up at 14:00Z on 1 March 2027 becomes "standup-1#1803909600".
std::string idAt(const std::string& base, const char* iso) {
    return base + "#" + std::to_string(at(iso).microseconds() / 1'000'000);
}

TEST_F(ICalendarFolderTest, AFolderOfFilesReadsAsExpandedClassifiedEventsAndReportsTheBrokenFile) {
    classifications.set({"Work", Office::kivara(), Sensitivity::confidential, false});
    // The source sorts by character code, so "personal" follows "Work". The store's own
    // calendarTitles() ignores case and puts it before.
    EXPECT_EQ(source.calendarNames(), (std::vector<std::string>{"Berlin team", "Work", "personal"}));

    const auto now = at("2027-02-28T12:00:00Z");
    const auto events = source.events(at("2027-03-01T00:00:00Z"), at("2027-04-10T00:00:00Z"), now);
    std::map<std::string, CalendarEvent> byId;
    // emplace keeps the first of two equal ids and would hide a duplicate, so the size of the full
    // list is checked separately further down.
    for (const auto& e : events) byId.emplace(e.id.rawValue, e);

    // The stand-up: 09:00 New York is 14:00Z before the change and 13:00Z
    // after; the 22nd is moved to the 23rd, the 29th cancelled, 5 April excluded.
    const std::vector<std::string> standups{idAt("standup-1", "2027-03-01T14:00:00Z"),
                                            idAt("standup-1", "2027-03-08T14:00:00Z"),
                                            idAt("standup-1", "2027-03-15T13:00:00Z"),
                                            idAt("standup-1", "2027-03-23T14:00:00Z")};
    for (const auto& id : standups) EXPECT_TRUE(byId.contains(id)) << id;
    // The window holds six Mondays, from 1 March to 5 April. One is cancelled and one excluded,
    // which leaves four; the count proves that neither of those, nor the moved one's old slot,
    // slipped through.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const CalendarEvent& e) { return e.id.rawValue.starts_with("standup-1#"); }),
              4);
    const auto& first = byId.at(standups[0]);
    EXPECT_EQ(first.title, "Stand-up");
    EXPECT_EQ(first.interval, DateInterval(at("2027-03-01T14:00:00Z"), 1'800));
    // The reader undoes the escapes: a backslash and comma become a plain comma, and a backslash
    // and n in the description become a real line break.
    EXPECT_EQ(first.location, "Room 4, east wing");
    EXPECT_EQ(first.notes, "Line one\nline two");
    // The attendee with only an address and no CN is left out, and the quotes around a CN are
    // removed.
    EXPECT_EQ(first.participants, (std::vector<std::string>{"Ada Lovelace", "Grace Hopper"}));
    EXPECT_EQ(first.calendarName, "Work");
    EXPECT_EQ(first.office, Office::kivara());
    EXPECT_EQ(first.sensitivity, Sensitivity::confidential);
    EXPECT_EQ(first.provenance.originalSignalReference, "standup-1");
    // The moved occurrence uses its own summary, and its id comes from the new start on the 23rd
    // rather than from the RECURRENCE-ID on the 22nd.
    EXPECT_EQ(byId.at(standups[3]).title, "Stand-up (moved)");

    const auto& offsite = byId.at(idAt("offsite", "2027-03-10T00:00:00Z"));
    EXPECT_TRUE(offsite.isAllDay);
    // Dates begin at midnight in the store's local zone, UTC here, so two whole days run from
    // midnight on the 10th to midnight on the 12th.
    EXPECT_EQ(offsite.interval, DateInterval::between(at("2027-03-10T00:00:00Z"), at("2027-03-12T00:00:00Z")));

    const auto& dentist = byId.at(idAt("Dentist", "2027-03-05T15:00:00Z"));
    EXPECT_EQ(dentist.calendarName, "personal");
    EXPECT_EQ(dentist.office, Office::chiefOfStaff());
    EXPECT_EQ(dentist.sensitivity, Sensitivity::restricted);
    EXPECT_EQ(dentist.provenance.originalSignalReference, std::nullopt);

    // Berlin: 10:00 is 09:00Z until 28 March, 08:00Z after.
    for (const char* iso : {"2027-03-19T09:00:00Z", "2027-03-26T09:00:00Z", "2027-04-02T08:00:00Z"})
        EXPECT_EQ(byId.at(idAt("jourfixe", iso)).calendarName, "Berlin team") << iso;

    // Four stand-ups, the offsite, the dentist and three Berlin meetings: nine in all, with
    // nothing from the broken file.
    EXPECT_EQ(events.size(), 4u + 1 + 1 + 3);

    const auto health = source.health();
    // The broken file does not stop the reading from counting as fresh; it only adds a failure
    // beside it.
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read 1 calendar file.");
    EXPECT_NE(health.activeFailure->detail->find("broken.ics"), std::string::npos);
}

// A file a client wrote with a rule Orvel cannot follow is read but for that
// rule, and is counted apart from the file that could not be read at all;
// its reason is said in the owner's words, the reader's own after it.
TEST_F(ICalendarFolderTest, AFileReadInPartIsCountedApartAndItsReasonSaidPlainly) {
    // FORTNIGHTLY is not a frequency iCalendar defines, so the rule cannot be followed, while the
    // rest of the event is sound. The text has its own CRLF line ends and so does not go through
    // ics.
    write(root / "work" / "review.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Inc.//Example Calendar 14.0//EN\r\n"
          "CALSCALE:GREGORIAN\r\nBEGIN:VEVENT\r\nCREATED:20270101T090000Z\r\n"
          "UID:5FC53010-1267-4F8E-BC28-1D7AE55A7C99\r\nDTEND:20270301T103000Z\r\n"
          "RRULE:FREQ=FORTNIGHTLY;BYDAY=MO\r\nTRANSP:OPAQUE\r\nSUMMARY:Review\r\n"
          "DTSTART:20270301T100000Z\r\nDTSTAMP:20270101T090000Z\r\nSEQUENCE:0\r\nEND:VEVENT\r\n"
          "END:VCALENDAR\r\n");
    const auto now = at("2027-02-28T12:00:00Z");
    const auto events = source.events(at("2027-03-01T00:00:00Z"), at("2027-04-10T00:00:00Z"), now);
    // Without its rule the event appears once, on its first date, instead of vanishing or
    // repeating on guessed days.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const CalendarEvent& e) { return e.title == "Review"; }),
              1);
    const auto health = source.health();
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read 1 calendar file and read 1 only in part.");
    auto skipped = source.lastSkipped();
    // Sorted by path so the checks do not depend on the order in which the folders were walked;
    // personal comes before work.
    std::sort(skipped.begin(), skipped.end(), [](const auto& a, const auto& b) { return a.item < b.item; });
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].item, (root / "personal" / "broken.ics").string());
    EXPECT_FALSE(skipped[0].readInPart);
    EXPECT_EQ(skipped[1].item, (root / "work" / "review.ics").string());
    EXPECT_TRUE(skipped[1].readInPart);
    EXPECT_TRUE(skipped[1].reason.starts_with("A repeating event's rule could not be read, so it is shown only on its "
                                              "first date. Details: "))
        << skipped[1].reason;
    EXPECT_NE(skipped[1].reason.find("RRULE"), std::string::npos);
}

TEST_F(ICalendarFolderTest, TheWindowIsHalfOpenAndRepeatsStopAtItsEnd) {
    // The window opens at the very moment one stand-up ends and closes at the very moment the next
    // begins, so neither overlaps it. An event counts only if it ends after the start and begins
    // before the end.
    const auto events = source.events(at("2027-03-08T14:30:00Z"), at("2027-03-15T13:00:00Z"), at("2027-03-01T00:00:00Z"));
    std::vector<std::string> ids;
    for (const auto& e : events) ids.push_back(e.id.rawValue);
    // The 8 March stand-up ends at 14:30Z, the 15 March one starts at the end.
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), idAt("standup-1", "2027-03-08T14:00:00Z")) == ids.end());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), idAt("standup-1", "2027-03-15T13:00:00Z")) == ids.end());
    // The offsite lies inside the window, which shows that the two absences are not just the
    // result of an empty read.
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), idAt("offsite", "2027-03-10T00:00:00Z")) != ids.end());
}

TEST_F(ICalendarFolderTest, EachRealFileIsReadOnceAndLinksThatLeadNowhereAreReported) {
    const auto from = at("2027-03-01T00:00:00Z"), to = at("2027-04-10T00:00:00Z"), now = at("2027-02-28T00:00:00Z");
    // Counted before any link exists, so the later read can be compared with it: links must add no
    // events.
    const auto before = source.events(from, to, now).size();
    fs::create_directory_symlink(root, root / "again");            // back to the chosen folder
    fs::create_directory_symlink(root / "work", root / "work-too");  // a second way to one calendar
    // A link may be made before its target exists. This one dangles until the next line closes the
    // circle, after which neither can be resolved.
    fs::create_symlink(root / "loop-b", root / "loop-a");
    fs::create_symlink(root / "loop-a", root / "loop-b");
    // The second way into the work folder does not list Work twice, and the link back to the root
    // neither repeats the calendars nor makes the walk endless.
    EXPECT_EQ(store->calendarTitles(), (std::vector<std::string>{"Berlin team", "personal", "Work"}));
    EXPECT_EQ(source.events(from, to, now).size(), before);
    const auto detail = source.health().activeFailure->detail.value_or("");
    EXPECT_NE(detail.find("loop-a: It is a link that cannot be followed"), std::string::npos) << detail;
    EXPECT_NE(detail.find("loop-b: It is a link that cannot be followed"), std::string::npos) << detail;
}

TEST_F(ICalendarFolderTest, AccessIsTheChoiceOfFolders) {
    // An empty choice of folders is how this store says that access is still undecided.
    chosen.clear();
    EXPECT_EQ(source.availability(), CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar));
    EXPECT_EQ(source.requestAccess(),
              CapabilityAvailability::denied({PermissionDenial::Capability::calendar, true}));  // no way to ask

    // This chooser stands for a user who picks the root: it changes the shared list and returns
    // true, and availability then follows from the new list.
    auto asking = std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
        .folders = [this] { return chosen; },
        .chooseFolders = [this] { chosen = {root}; return true; },
    });
    CalendarSource withChooser(asking, classifications);
    EXPECT_EQ(withChooser.requestAccess(), CapabilityAvailability::available());
    EXPECT_EQ(withChooser.availability(), CapabilityAvailability::available());

    // A chosen folder that has gone is reported, not fatal.
    chosen = {root, temp / "gone"};
    // The root can still be read, so the missing folder becomes one more problem in a reading that
    // succeeds. When no chosen folder is left to read, the reading throws instead, as the next
    // test shows.
    source.events(at("2027-03-01T00:00:00Z"), at("2027-03-02T00:00:00Z"), at("2027-03-01T00:00:00Z"));
    EXPECT_NE(source.health().activeFailure->detail->find("gone"), std::string::npos);
}

// The one folder chosen is gone, or is a folder no longer: nothing was
// read, so the reading fails and says so, with the folder and what to do;
// it is neither an empty calendar nor a file to mend. The last good
// reading's time stands.
TEST_F(ICalendarFolderTest, AChosenFolderThatIsGoneFailsTheReadingAndIsSaidAsSuch) {
    const auto from = at("2027-03-01T00:00:00Z"), to = at("2027-03-02T00:00:00Z");
    // A good reading first, so there is a last fetch time that the failures must leave alone.
    source.events(from, to, from);
    // The two steps build on each other: the first removes the folder, and only then can the
    // second create a plain file at the same path.
    for (const auto& [make, why] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { fs::remove_all(root); }, "It is gone."},
             {[&] { std::ofstream(root) << "a file"; }, "It is no longer a folder."}}) {
        make();
        // The reading time is a minute later, so a failed reading that recorded itself would show
        // up in lastFetch below.
        EXPECT_THROW(source.events(from, to, from + 60), OrvelError);
        const auto failure = source.health().activeFailure;
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->summary, "Orvel cannot read the calendar folder you chose, " + root.string() + ". " + why);
        EXPECT_EQ(failure->recoveryAction, "Choose another folder or stop reading it in Settings \u203A Calendars.");
        // Just one entry even after the second failure: each reading replaces the skipped list
        // rather than adding to it.
        ASSERT_EQ(source.lastSkipped().size(), 1u);
        EXPECT_EQ(sourcefailures::skippedLine(source.lastSkipped()[0]), root.string() + ": " + why);
        EXPECT_EQ(source.lastFetch(), from);
    }
}

TEST_F(ICalendarFolderTest, ARenamedCalendarIsSeenAtTheNextListing) {
    EXPECT_EQ(store->calendarTitles(), (std::vector<std::string>{"Berlin team", "personal", "Work"}));
    std::string renamed = kBerlin;
    // Replaces the 11 characters of the old name with 13, so the file's size changes along with
    // its content.
    renamed.replace(renamed.find("Berlin team"), 11, "Berlin office");
    write(root / "berlin.ics", renamed);
    EXPECT_EQ(store->calendarTitles(), (std::vector<std::string>{"Berlin office", "personal", "Work"}));
}

TEST_F(ICalendarFolderTest, ChangesInTheWatchedFoldersRaiseANotice) {
    // Atomic because the callback may run on another thread while the test is polling.
    std::atomic<int> notices{0};
    auto observation = source.observeChanges([&] { ++notices; });
    auto waitFor = [&](int count) {
        // Polls every 10 ms for at most about 5 seconds and returns as soon as the count is
        // reached, so a missing notice fails the test instead of hanging it.
        for (int i = 0; i < 500 && notices < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return notices.load() >= count;
    };
    write(root / "work" / "new.ics", kNoUid);
    EXPECT_TRUE(waitFor(1));
    // One change may raise several notices, so each step waits for at least one more than the
    // count so far rather than for a fixed total.
    int before = notices;
    fs::create_directories(root / "family");
    // The new folder's own notice is awaited before anything is written into it, so that the next
    // notice can be put down to the file.
    EXPECT_TRUE(waitFor(before + 1));
    before = notices;
    write(root / "family" / "a.ics", kNoUid);  // a new calendar folder is watched too
    EXPECT_TRUE(waitFor(before + 1));
    // Ends the watch while the counter its callback refers to is still alive.
    observation.reset();
}

// Separates three outcomes: a document that fails outright, one read but for some part, and one
// with nothing to report. The number of events alone cannot tell them apart, since the first two
// can both yield none.
TEST(ICalendarReaderTest, DamagedDocumentsAreReportedAndWhatCanBeReadIsKept) {
    const auto from = at("2027-01-01T00:00:00Z");
    const auto to = at("2028-01-01T00:00:00Z");
    const Calendar utc("UTC");
    struct Case {
        std::string document;
        bool problem;
        std::size_t events;
        bool readInPart = false;  // the problem is about a part; the rest was read
    };
    // Text that is not a calendar, or that breaks off inside an event, fails as a whole. An event
    // without a start is a partial problem, although nothing is left to show. An unknown zone or
    // rule costs only that detail, and the event stays. A rule for every minute would give 525,000
    // occurrences from 10:00 on 1 January to the year's end, far past the limit, so the list stops
    // at exactly maximumOccurrences.
    for (const auto& c : std::vector<Case>{
             {"", true, 0},
             {"BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n", true, 0},
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:No start\nEND:VEVENT\nEND:VCALENDAR\n"), true, 0, true},
             // More occurrences than a read keeps: the rest is said to be left out.
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270101T100000Z\nRRULE:FREQ=MINUTELY\nEND:VEVENT\nEND:VCALENDAR\n"),
              true, static_cast<std::size_t>(ICalendarReader::maximumOccurrences), true},
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270101T100000\nSUMMARY:Floating\nEND:VEVENT\nEND:VCALENDAR\n"),
              false, 1},
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270301T100000Z\nSUMMARY:Cut sh"), true, 0},
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;TZID=Mars/Olympus:20270101T100000\nEND:VEVENT\nEND:VCALENDAR\n"),
              true, 1, true},
             {ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270101T100000Z\nRRULE:FREQ=SOMETIMES\nEND:VEVENT\nEND:VCALENDAR\n"),
              true, 1, true},
         }) {
        SCOPED_TRACE(c.document);
        const auto result = ICalendarReader::read(c.document, from, to, utc);
        EXPECT_EQ(result.problem.has_value(), c.problem);
        EXPECT_EQ(result.events.size(), c.events);
        EXPECT_EQ(result.readInPart, c.readInPart) << result.problem.value_or("");
    }
}

TEST(ICalendarReaderTest, RulesThatBeganLongAgoStillReachTheWindow) {
    // More occurrences before the window than a rule is followed for.
    for (const char* start : {"DTSTART:19500102T090000Z", "DTSTART;TZID=Europe/Berlin:19500102T090000",
                              "DTSTART:19500102T090000", "DTSTART;VALUE=DATE:19500102"}) {
        SCOPED_TRACE(start);
        // A daily rule from 1950 has about 28,000 occurrences before this window. The excluded
        // time is in UTC, so it matches the start written in UTC and the floating one, but not
        // 09:00 in Berlin, which is 08:00Z in early March.
        const auto doc = ics(std::string("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:daily\n") + start +
                             "\nRRULE:FREQ=DAILY\nEXDATE:20270302T090000Z\nEND:VEVENT\nEND:VCALENDAR\n");
        const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-04T00:00:00Z"),
                                                  Calendar("UTC"));
        EXPECT_EQ(result.problem, std::nullopt);
        // At least two rather than an exact number, because whether 2 March is excluded depends on
        // the form of the start.
        ASSERT_GE(result.events.size(), 2u);
        EXPECT_EQ(result.events.front().start->iso8601().substr(0, 10), "2027-03-01");
        // The window ends at midnight on 4 March and the end is not included, so the 3rd is the
        // last day.
        EXPECT_EQ(result.events.back().start->iso8601().substr(0, 10), "2027-03-03");
    }
}

TEST(ICalendarReaderTest, FloatingTimesAndDatesAreReadInTheLocalZone) {
    const auto doc = ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270315T090000\nEND:VEVENT\nEND:VCALENDAR\n");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-04-01T00:00:00Z"),
                                              Calendar("America/New_York"));
    ASSERT_EQ(result.events.size(), 1u);
    // New York changed its clocks on 14 March, so 09:00 on the 15th is four hours behind UTC and
    // gives 13:00Z.
    EXPECT_EQ(result.events[0].start, at("2027-03-15T13:00:00Z"));
}

TEST(ICalendarReaderTest, TimesAtAChangeOfClocksFollowICalendarRules) {
    // 2:30 does not exist on 14 March 2027 in New York (read with the offset
    // before the change, as 3:30 EDT); 1:30 on 7 November happens twice (the
    // first is meant).
    struct Case {
        const char* start;
        const char* expected;
    };
    // The first two cases are 02:30 with five hours added and 01:30 with four, the offsets before
    // each change. The third lies just after the November change and occurs once, so it takes five
    // hours: 02:30 becomes 07:30Z.
    for (const auto& c : std::vector<Case>{{"20270314T023000", "2027-03-14T07:30:00Z"},
                                           {"20271107T013000", "2027-11-07T05:30:00Z"},
                                           {"20271107T023000", "2027-11-07T07:30:00Z"}}) {
        const auto doc = ics(std::string("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;TZID=America/New_York:") + c.start +
                             "\nEND:VEVENT\nEND:VCALENDAR\n");
        const auto result = ICalendarReader::read(doc, at("2027-01-01T00:00:00Z"), at("2028-01-01T00:00:00Z"),
                                                  Calendar("UTC"));
        ASSERT_EQ(result.events.size(), 1u) << c.start;
        EXPECT_EQ(result.events[0].start, at(c.expected)) << c.start;
    }
}

TEST(ICalendarReaderTest, ZonesAreFoundByWindowsNameOrTheDocumentsOwnDefinition) {
    // The first zone has a made-up name that only the document's own VTIMEZONE can explain. The
    // second is a Windows zone name with no definition in the document, so it has to be recognised
    // by the name.
    const auto doc = ics(R"(BEGIN:VCALENDAR
BEGIN:VTIMEZONE
TZID:Head office
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0300
TZOFFSETTO:+0300
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:a
DTSTART;TZID=Head office:20270701T120000
END:VEVENT
BEGIN:VEVENT
UID:b
DTSTART;TZID=W. Europe Standard Time:20270701T120000
END:VEVENT
END:VCALENDAR
)");
    const auto result = ICalendarReader::read(doc, at("2027-01-01T00:00:00Z"), at("2028-01-01T00:00:00Z"), Calendar("UTC"));
    // Both zones must resolve without complaint, unlike the unknown zone in the damaged documents
    // above, which is reported.
    EXPECT_EQ(result.problem, std::nullopt);
    ASSERT_EQ(result.events.size(), 2u);
    // The document's definition is three hours ahead of UTC all year, so noon there is 09:00Z.
    EXPECT_EQ(result.events[0].start, at("2027-07-01T09:00:00Z"));
    EXPECT_EQ(result.events[1].start, at("2027-07-01T10:00:00Z"));  // Berlin in summer
}

TEST(ICalendarFolderStoreTest, ADocumentNamesItsCalendarOnlyBeforeItsEvents) {
    EXPECT_EQ(ICalendarFolderStore::declaredCalendarName(ics("BEGIN:VCALENDAR\nX-WR-CALNAME:Team\\, Berlin\nEND:VCALENDAR\n")),
              "Team, Berlin");
    // A long line is folded by a line break and one space. Unfolding removes just that one space,
    // so the second belongs to the name and separates the words.
    EXPECT_EQ(ICalendarFolderStore::declaredCalendarName(ics("BEGIN:VCALENDAR\nX-WR-CALNAME:Long\n  name\nEND:VCALENDAR\n")),
              "Long name");
    // Three near misses in one document: a property that merely begins with the same letters, the
    // right property with an empty value, and a name that appears only inside an event. None of
    // them names the calendar.
    EXPECT_EQ(ICalendarFolderStore::declaredCalendarName(ics("BEGIN:VCALENDAR\nX-WR-CALNAMES:x\nX-WR-CALNAME:\nBEGIN:VEVENT\nX-WR-CALNAME:In event\n")),
              std::nullopt);
}

}  // namespace
}  // namespace orvel
