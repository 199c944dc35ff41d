/*
 * Checks how PeopleIndexer turns calendar events, Slack messages, mail and tasks into sightings,
 * folds those into person records and then joins records that share a contact card. The first
 * tests call the static converters alone. The fixture tests run whole passes over fakes and
 * in-memory stores, where a pass reads its sources in a set order, leaves out the user's own
 * identities, writes the changed people and only then turns to the contacts. The last test
 * compares the fold with a plainer one that asks PersonMatcher about one sighting at a time, over
 * generated people and sightings.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelCore/People/PersonMatcher.h"
#include "OrvelUI/People/ConnectorPeopleSources.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeoplePresenter.h"
#include "PeopleFakes.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InMemoryTasks.h"
#include "Support/PeopleFixtures.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

const Instant now = at("2026-12-16T09:30:00Z");

// Office and sensitivity get particular values so that a test can tell that a sighting carries
// them over from its event. The meeting lasts 3600 seconds, one hour.
CalendarEvent meeting(std::string id, std::vector<std::string> participants, Instant start, bool allDay = false) {
    CalendarEvent e;
    e.id = CalendarEventID(std::move(id));
    e.title = "Board prep";
    e.interval = DateInterval(start, 3600);
    e.isAllDay = allDay;
    e.participants = std::move(participants);
    e.office = Office::kivara();
    e.sensitivity = Sensitivity::confidential;
    return e;
}

SlackMessage slackFrom(std::string id, std::string authorID, std::string author, Instant sent) {
    SlackMessage m;
    m.id = CommunicationID(std::move(id));
    m.conversationName = "#ops";
    m.authorID = std::move(authorID);
    m.authorName = std::move(author);
    m.sentAt = sent;
    m.office = Office::homeOffice();
    return m;
}

NextAction blockedOn(std::string id, std::optional<std::string> blocker, Instant modified) {
    NextAction a;
    a.id = TaskID(std::move(id));
    a.title = "Sign the lease";
    a.blockedBy = std::move(blocker);
    a.office = Office::homeOffice();
    a.modifiedAt = modified;
    return a;
}

TEST(PeopleIndexerSightings, MeetingsSkipAllDayEventsAndBlankNamesAndFoldKeys) {
    const auto start = at("2026-12-10T15:00:00Z");
    const auto sightings = PeopleIndexer::sightingsFromMeetings(
        {meeting("e1", {"  Ana Lima <ANA@x.org> ", "   ", "bo@y.org"}, start),
         meeting("e2", {"Cy Dunn <cy@z.org>"}, start, true)});
    ASSERT_EQ(sightings.size(), 2u);
    // The calendar key is the whole participant text, trimmed and in lower case, address included.
    // Mail keys on the address alone, so one person can have different keys in the two channels.
    EXPECT_EQ(sightings[0].key, "ana lima <ana@x.org>");
    EXPECT_EQ(sightings[0].name, "Ana Lima");
    EXPECT_EQ(sightings[0].channel, PersonChannel::calendar);
    EXPECT_EQ(sightings[0].office, Office::kivara());
    EXPECT_EQ(sightings[0].sensitivity, Sensitivity::confidential);
    ASSERT_TRUE(sightings[0].contact);
    EXPECT_EQ(sightings[0].contact->id, "calendar.e1");
    EXPECT_EQ(sightings[0].contact->direction, PersonContact::Direction::together);
    EXPECT_EQ(sightings[0].contact->context, "Board prep");
    EXPECT_EQ(sightings[1].key, "bo@y.org");
    EXPECT_EQ(sightings[1].name, "Bo");  // the participants after a blank one keep their own names
}

TEST(PeopleIndexerSightings, MailAddressesSubjectsAndUndatedMessages) {
    struct Case {
        std::string from;
        std::string subject;
        std::optional<Instant> received;
        std::optional<std::string> key;  // none: no sighting
        std::string name;
        std::string context;
    };
    const auto when = at("2026-12-12T08:00:00Z");
    // Two senders give no sighting: an empty one, and a name with an empty address. An empty
    // subject is replaced by a fixed text, but one with spaces around it is kept as it is.
    const std::vector<Case> cases{
        {"Ana Lima <Ana@X.org>", "Lease", when, "ana@x.org", "Ana Lima", "Lease"},
        {" BO@y.org ", "", when, "bo@y.org", "Bo", "No subject"},
        {"", "Hello", when, std::nullopt, "", ""},
        {"Cy <>", "Hi", when, std::nullopt, "", ""},
        {"Dee Ray <dee@q.org>", "  spaced  ", std::nullopt, "dee@q.org", "Dee Ray", "  spaced  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto sightings = PeopleIndexer::sightingsFromEmail({{"me#1", c.from, c.subject, c.received}});
        if (!c.key) {
            EXPECT_TRUE(sightings.empty());
            continue;
        }
        ASSERT_EQ(sightings.size(), 1u);
        EXPECT_EQ(sightings[0].key, *c.key);
        EXPECT_EQ(sightings[0].name, c.name);
        EXPECT_EQ(sightings[0].office, Office::chiefOfStaff());
        EXPECT_EQ(sightings[0].sensitivity, Sensitivity::restricted);
        EXPECT_EQ(sightings[0].seenAt, c.received.value_or(Instant::distantPast()));
        EXPECT_EQ(sightings[0].contact->id, "email.me#1");
        EXPECT_EQ(sightings[0].contact->context, c.context);
    }
}

TEST(PeopleIndexerSightings, TasksKeyOnNameTokensAndSlackOnMemberIDs) {
    const auto modified = at("2026-12-01T10:00:00Z");
    const auto sightings = PeopleIndexer::sightingsFromTasks({blockedOn("t1", "  José  Álvarez ", modified),
                                                              blockedOn("t2", "jose alvarez", modified),
                                                              blockedOn("t3", "   ", modified),
                                                              blockedOn("t4", "J. ?", modified),
                                                              blockedOn("t5", std::nullopt, modified)});
    // Five tasks give two sightings: t3 has a blank blocker, t4 one that gives no key, and t5
    // none.
    ASSERT_EQ(sightings.size(), 2u);
    // Accents, case and extra spaces are folded away, so both spellings meet on one key. The name
    // is only trimmed: it keeps its accent and the double space inside.
    EXPECT_EQ(sightings[0].key, "jose alvarez");
    EXPECT_EQ(sightings[0].key, sightings[1].key);
    EXPECT_EQ(sightings[0].name, "José  Álvarez");
    EXPECT_EQ(sightings[0].channel, PersonChannel::task);
    EXPECT_FALSE(sightings[0].contact);
    EXPECT_EQ(sightings[0].seenAt, modified);

    const auto slack = PeopleIndexer::sightingsFromSlack({slackFrom("m1", " U12AB ", "ana.lima@x.org", modified)});
    ASSERT_EQ(slack.size(), 1u);
    EXPECT_EQ(slack[0].key, "u12ab");
    // The author's name is given as an address here, and the part before the @ is made into a
    // name: ana.lima becomes Ana Lima. The key comes from the member ID instead.
    EXPECT_EQ(slack[0].name, "Ana Lima");
    EXPECT_EQ(slack[0].contact->id, "slack.m1");
    EXPECT_EQ(slack[0].contact->direction, PersonContact::Direction::fromThem);
    EXPECT_EQ(slack[0].contact->context, "#ops");
}

// Kept apart from the fixture so that the table of failing sources can build a fresh set for each
// case. Left as they are, these parts let a pass read all five sources.
struct IndexerParts {
    std::shared_ptr<FakeCalendarReader> calendar = std::make_shared<FakeCalendarReader>();
    std::shared_ptr<FakeSlackReader> slack = std::make_shared<FakeSlackReader>();
    std::shared_ptr<FakeMailReader> mail = std::make_shared<FakeMailReader>();
    std::shared_ptr<FakeContactsReader> contacts = std::make_shared<FakeContactsReader>();
    std::shared_ptr<InMemoryPeople> people = std::make_shared<InMemoryPeople>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();

    // Builds a new indexer from the parts as they are at the time of the call. A test can
    // therefore swap a part between passes, and what lasts from one pass to the next lies in the
    // stores, not in the indexer.
    PeopleIndexer indexer() { return PeopleIndexer({calendar, slack, mail, contacts}, people, tasks); }
};

struct IndexerFixture : ::testing::Test, IndexerParts {};

TEST_F(IndexerFixture, WithoutAPersonStoreNothingIsReadOrThrown) {
    PeopleIndexer bare({calendar, slack, mail, contacts});
    EXPECT_FALSE(bare.isConnected());
    EXPECT_EQ(bare.refresh(now), PeopleIndexer::Pass{});
    EXPECT_EQ(calendar->reads + slack->reads + mail->reads + contacts->reads, 0);

    // The reverse case: a people store but no readers and no tasks. The pass comes back empty and
    // makes no save call.
    PeopleIndexer none({}, people, nullptr);
    const auto pass = none.refresh(now);
    EXPECT_EQ(pass, PeopleIndexer::Pass{});
    EXPECT_TRUE(pass.sawNothing());
    EXPECT_EQ(people->saveCalls(), 0);
}

TEST_F(IndexerFixture, SourcesAreListedInPassOrderWhateverFails) {
    // The first two lists hold source names, while withoutAccess holds the sentences the sources'
    // health reports give. A mail reader that is not configured appears in none of the three.
    struct Case {
        const char* name;
        std::function<void(IndexerParts&)> arrange;
        std::vector<std::string> read;
        std::vector<std::string> unreadable;
        std::vector<std::string> withoutAccess{};
    };
    const std::vector<Case> cases{
        {"all read", [](IndexerParts&) {}, {"Calendar", "Slack", "Email", "Tasks", "Contacts"}, {}},
        {"calendar not permitted",
         [](IndexerParts& f) {
             f.calendar->access = CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar);
         },
         {"Slack", "Email", "Tasks", "Contacts"},
         {},
         {"Orvel has not been given calendar access."}},
        {"contacts never given access, calendar turned off",
         [](IndexerParts& f) {
             f.contacts->access = CapabilityAvailability::needsPermission(PermissionDenial::Capability::contacts);
             f.calendar->access = CapabilityAvailability::denied({PermissionDenial::Capability::calendar, true});
         },
         {"Slack", "Email", "Tasks"},
         {},
         {"Calendar access is turned off.", "Orvel has not been given access to Contacts."}},
        {"mail not configured", [](IndexerParts& f) { f.mail->configured = false; },
         {"Calendar", "Slack", "Tasks", "Contacts"}, {}},
        {"everything after the calendar fails",
         [](IndexerParts& f) {
             // The parts are broken in another order than the pass reads them, so the expected
             // list shows that the order comes from the pass.
             f.contacts->fails = true;
             f.tasks->failWith("locked");
             f.mail->fails = true;
             f.slack->fails = true;
         },
         {"Calendar"},
         {"Slack", "Email", "Tasks", "Contacts"}},
        {"contacts availability throws", [](IndexerParts& f) { f.contacts->availabilityThrows = true; },
         {"Calendar", "Slack", "Email", "Tasks"}, {"Contacts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexerParts f;
        c.arrange(f);
        const auto pass = f.indexer().refresh(now);
        EXPECT_EQ(pass.read, c.read);
        EXPECT_EQ(pass.unreadable, c.unreadable);
        EXPECT_EQ(pass.withoutAccess, c.withoutAccess);
    }
}

// The calendar and address-book folders chosen are gone: the pass does not
// count them as read, and its last read says each folder is gone and what
// to do, as the sources say it on Today.
TEST_F(IndexerFixture, AChosenFolderThatIsGoneIsSaidInTheLastRead) {
    TemporaryDirectory temp;
    const auto gone = temp / "gone";
    // The folder lambdas below capture this list by reference, so it has to stay alive while the
    // sources are in use. The folder it names is never created.
    const std::vector<std::filesystem::path> chosen{gone};
    auto calendarSource = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = [&] { return chosen; }}),
        CalendarClassificationStore(std::make_shared<InMemorySettingsStore>()), std::make_shared<FixedClock>(now));
    auto contactsSource = std::make_shared<ContactsSource>(
        std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = [&] { return chosen; }}),
        std::make_shared<FixedClock>(now));
    // Slack and mail are null here and leave no trace: they are listed neither as read nor as
    // unreadable.
    const auto pass = PeopleIndexer({std::make_shared<CalendarPeopleReader>(calendarSource), nullptr, nullptr,
                                     std::make_shared<ContactsPeopleReader>(contactsSource)},
                                    people, tasks)
                          .refresh(now);
    EXPECT_EQ(pass.read, std::vector<std::string>{"Tasks"});
    EXPECT_EQ(pass.unreadable, (std::vector<std::string>{"Calendar", "Contacts"}));
    std::vector<std::string> lines;
    for (const auto& line : presentLastRead(pass, true, 0).lines) lines.push_back(line.text);
    for (const auto& [noun, pane] : {std::pair{"calendar", "Calendars"}, std::pair{"address-book", "Contacts"}}) {
        const auto said = std::string("Orvel cannot read the ") + noun + " folder you chose, " + gone.string() +
                          ". It is gone. Choose another folder or stop reading it in Settings \u203A " + pane + ".";
        EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
    }
}

TEST_F(IndexerFixture, ReadsTheFixedWindows) {
    indexer().refresh(now);
    ASSERT_TRUE(calendar->window);
    // The offsets are in seconds: 60 * 86400 = 5184000 is 60 days back, and 14 * 86400 = 1209600
    // is 14 days ahead.
    EXPECT_EQ(calendar->window->first, now - 60 * 86400.0);
    EXPECT_EQ(calendar->window->second, now + 14 * 86400.0);
    EXPECT_EQ(calendar->access.kind(), CapabilityAvailability::Case::available);
    calendar->access = CapabilityAvailability::unsupported("none here");
    calendar->reads = 0;
    indexer().refresh(now);
    EXPECT_EQ(calendar->reads, 0);  // not permitted: not read at all
}

TEST_F(IndexerFixture, OwnIdentitiesAreDroppedAndCountedButStillSighted) {
    slack->state = SlackConnection::connected({" U0ME ", "me", "T1", "Team"});
    slack->answer = {slackFrom("m1", "U0ME", "Me Myself", at("2026-12-15T09:00:00Z")),
                     slackFrom("m2", "U0ANA", "Ana Lima", at("2026-12-15T10:00:00Z"))};
    mail->owner = EmailAccount{"imap.x.org", 993, "Me@X.org"};
    mail->answer = {{"me#1", "Me <me@x.org>", "Note to self", at("2026-12-14T09:00:00Z")}};
    const auto pass = indexer().refresh(now);
    EXPECT_EQ(indexer().ownKeys(), (std::set<std::string>{"u0me", "me@x.org"}));
    // Own messages count as sightings but not as people: three seen, two skipped, one person
    // stored.
    EXPECT_EQ(pass.sightings, 3);
    EXPECT_EQ(pass.skippedAsYou, 2);
    EXPECT_TRUE(pass.knowsWhoYouAre);
    ASSERT_EQ(people->allPeople().size(), 1u);
    EXPECT_EQ(people->allPeople()[0].name, "Ana Lima");

    // With neither identity known, nobody can be recognised as the user: nothing is skipped, and
    // knowsWhoYouAre tells the caller so.
    mail->owner = EmailAccount{"imap.x.org", 993, "me"};  // a user name without "@" is no identity
    slack->state = SlackConnection::rejected("expired", true);
    EXPECT_TRUE(indexer().ownKeys().empty());
    const auto unknown = indexer().refresh(now);
    EXPECT_FALSE(unknown.knowsWhoYouAre);
    EXPECT_EQ(unknown.skippedAsYou, 0);
}

TEST_F(IndexerFixture, EachPersonIsWrittenOnceAndAnUnchangedPersonNotAgain) {
    const auto t = at("2026-12-15T09:00:00Z");
    slack->answer = {slackFrom("m1", "U1", "Ana Lima", t), slackFrom("m2", "U1", "Ana Lima", t + 60),
                     slackFrom("m3", "U1", "Ana Lima", t + 120)};
    const auto first = indexer().refresh(now);
    EXPECT_EQ(first.sightings, 3);
    // The written count is of people, not sightings: three messages from one author become one
    // record with three contacts.
    EXPECT_EQ(first.written, 1);
    EXPECT_EQ(people->allPeople().size(), 1u);
    EXPECT_EQ(people->allPeople()[0].contacts.size(), 3u);

    // This is a new indexer over the same store, so the person is found unchanged by comparison
    // with the stored record alone.
    const auto again = indexer().refresh(now);
    EXPECT_EQ(again.sightings, 3);
    EXPECT_EQ(again.written, 0);
}

TEST_F(IndexerFixture, TheFoldSortsByTimeSoAnUndatedMailComesFirst) {
    // The undated message is given last but sorts first, its time being distantPast, and so sets
    // firstSeenAt.
    mail->answer = {{"me#2", "Ana Lima <ana@x.org>", "Later", at("2026-12-15T09:00:00Z")},
                    {"me#1", "Ana Lima <ana@x.org>", "Undated", std::nullopt}};
    indexer().refresh(now);
    const auto stored = people->allPeople();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firstSeenAt, Instant::distantPast());
}

TEST_F(IndexerFixture, StoreFailuresThrowButTheContactsStepNeverDoes) {
    people->failWith("disk gone");
    EXPECT_THROW(indexer().refresh(now), OrvelError);
    people->failWith(std::nullopt);

    slack->answer = {slackFrom("m1", "U1", "Ana Lima", at("2026-12-15T09:00:00Z"))};
    people->failOnSave(1, "full");
    EXPECT_THROW(indexer().refresh(now), OrvelError);
    EXPECT_EQ(contacts->reads, 0);  // the fold's write failed: no join

    // The join's write fails: the pass still returns, the fold's record kept.
    people = std::make_shared<InMemoryPeople>(std::vector<Person>{
        fixturePerson("p1", "Ana Lima", "ana@x.org"), fixturePerson("p2", "Ana Lima", "ana@home.org")});
    contacts->cardsToGive = {ContactCard({"ana@x.org", "ana@home.org"})};
    // The fold's write is the first save and the join's the second, so failing save 2 hits only
    // the join. The Slack message set above is still there, which is why the fold adds a third
    // person to the two stored ones.
    people->failOnSave(2, "full");
    const auto pass = indexer().refresh(now);
    EXPECT_EQ(pass.unreadable, std::vector<std::string>{"Contacts"});
    EXPECT_EQ(pass.joinedFromContacts, 0);
    EXPECT_EQ(people->allPeople().size(), 3u);
}

TEST_F(IndexerFixture, ContactCardsJoinWhatTheFoldWrote) {
    mail->answer = {{"me#1", "Ana Lima <ana@x.org>", "Lease", at("2026-12-15T09:00:00Z")},
                    {"me#2", "Lima <ana@home.org>", "Dinner", at("2026-12-15T10:00:00Z")}};
    // The two mails differ in both address and name, so the fold keeps two records; the card
    // listing both addresses is what joins them.
    contacts->cardsToGive = {ContactCard({"ana@x.org", "ana@home.org"})};
    const auto pass = indexer().refresh(now);
    EXPECT_EQ(pass.written, 2);
    EXPECT_EQ(pass.joinedFromContacts, 1);
    EXPECT_EQ(pass.read.back(), "Contacts");
    const auto stored = people->allPeople();
    // Joining does not delete: the record that was joined to the other stays in the store, marked
    // as merged.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const Person& p) { return p.isMerged(); }), 1);
}

// The fold decided sighting by sighting through PersonMatcher over the whole
// list, as the matcher's own rules read, against the indexed fold.
std::vector<Person> foldOneByOne(std::vector<PersonSighting> sightings, const std::vector<Person>& into, Instant at) {
    // Stable, so that sightings with equal times keep their input order. What a sighting matches
    // can depend on those before it, so another order among ties could change the outcome.
    std::stable_sort(sightings.begin(), sightings.end(),
                     [](const PersonSighting& a, const PersonSighting& b) { return a.seenAt < b.seenAt; });
    std::vector<Person> working = into;
    std::map<std::string, std::size_t> changed;
    for (const auto& sighting : sightings) {
        // The matcher sees the list with earlier results already in it, so a person made by one
        // sighting can be matched by the next. An empty result means that the sighting changes
        // nothing.
        auto result = PersonMatcher::apply(sighting, working, at);
        if (!result) continue;
        // The first record with the identifier is taken, which matters because the stored list
        // below repeats one. On an insert the returned position is kept, since growing the vector
        // can move its elements.
        auto place = std::find_if(working.begin(), working.end(), [&](const Person& p) { return p.id == result->id; });
        if (place == working.end()) place = working.insert(working.end(), *result);
        else *place = *result;
        // Keeps an index because a later insert can invalidate iterators; records are only
        // appended, so the index stays right. Keying by identifier returns a person changed
        // several times just once, in the final state.
        changed[result->id.rawValue] = static_cast<std::size_t>(place - working.begin());
    }
    std::vector<Person> out;
    for (const auto& [id, place] : changed) out.push_back(working[place]);
    return out;
}

// Fresh records get fresh identifiers: name them by their channel and key
// (one fresh record per key), in the records and in the links to them.
std::vector<Person> comparable(std::vector<Person> people, const std::set<std::string>& stored) {
    // The names are gathered from the whole list before a record is rewritten, since a link may
    // point to a record further on.
    std::map<std::string, std::string> named;
    for (const auto& p : people)
        if (!stored.contains(p.id.rawValue)) named[p.id.rawValue] = "fresh:" + std::string(rawValue(p.channel)) + ":" + p.key;
    for (auto& p : people) {
        if (auto n = named.find(p.id.rawValue); n != named.end()) p.id = PersonID(n->second);
        if (p.mergedInto)
            if (auto n = named.find(p.mergedInto->rawValue); n != named.end()) p.mergedInto = PersonID(n->second);
    }
    std::sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return a.id.rawValue < b.id.rawValue; });
    return people;
}

TEST(PeopleIndexerFold, TheIndexedFoldDecidesAsTheMatcherDoesSightingBySighting) {
    std::mt19937 random(52);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const std::vector<std::string> given{"Ana", "Lena", "José", "Jose", "Kai", "Mo", "Ida"};
    const std::vector<std::string> family{"Lima", "Berg", "Núñez", "Nunez", "Ng", "Okafor"};
    auto name = [&] {
        // Draws 4 and 5 both fall to the default, so about a third of the names are a plain given
        // and family name. Draw 3 makes a name of eight tokens: a given name, six single letters
        // and a family name.
        switch (random() % 6) {
            case 0: return pick(given);
            case 1: return pick(given) + " " + pick(given) + " " + pick(family);
            case 2: return pick(given) + " " + pick(given);  // "Ana Ana": two tokens, one word
            case 3: return pick(given) + " a b c d e f " + pick(family);
            default: return pick(given) + " " + pick(family);
        }
    };
    const auto start = at("2026-12-01T09:00:00Z");
    std::vector<Person> stored;
    std::set<std::string> storedIDs;
    // Keys repeat after 50, so p50 to p59 share theirs with p0 to p9. One record in six is already
    // merged into the one before it, the first being p5 into p4.
    for (int i = 0; i < 60; ++i) {
        auto p = fixturePerson("p" + std::to_string(i), name(), "k" + std::to_string(i % 50), PersonChannel::email,
                               start + i * 60.0);
        if (i % 6 == 5) p = p.merged(PersonID("p" + std::to_string(i - 1)), PersonMatch::fullName, start);
        // The list now holds two records called p29: one already merged into p28, and this one,
        // which is not merged.
        if (i == 30) p.id = PersonID("p29");  // a repeated identifier
        storedIDs.insert(p.id.rawValue);
        stored.push_back(std::move(p));
    }
    std::vector<PersonSighting> sightings;
    // Contact identifiers repeat after 150: sightings 0, 150 and 300 share c0, at hours 0, 30 and
    // 20, so the fold meets a contact again at another time. As 150 is a multiple of 3, the
    // channel is the same each time.
    for (int i = 0; i < 400; ++i) {
        const auto channel = i % 3 == 0 ? PersonChannel::email : i % 3 == 1 ? PersonChannel::calendar : PersonChannel::task;
        PersonContact contact{.id = "c" + std::to_string(i % 150), .channel = channel,
                              .direction = PersonContact::Direction::fromThem, .context = "Subject",
                              .occurredAt = start + (i % 40) * 3600.0, .office = Office::kivara(),
                              .sensitivity = Sensitivity::general};
        // Keys run from k0 to k119 while the stored ones stop at k49, which mixes known and new
        // people. The 400 sightings share 40 different hours, ten to each, so ties in time are
        // covered too.
        sightings.emplace_back(channel, "k" + std::to_string(random() % 120), name(),
                               i % 9 == 0 ? std::nullopt : std::optional(contact),
                               i % 2 ? Office::kivara() : Office::homeOffice(), Sensitivity::general,
                               start + (i % 40) * 3600.0);
    }
    const auto indexed = PeopleIndexer::fold(sightings, stored, now);
    const auto reference = foldOneByOne(sightings, stored, now);
    EXPECT_EQ(comparable(indexed, storedIDs), comparable(reference, storedIDs));
    EXPECT_GT(std::count_if(reference.begin(), reference.end(),
                            [&](const Person& p) { return !storedIDs.contains(p.id.rawValue) && p.mergedInto; }),
              5);  // joins by name happen, so the comparison covers them
}

}  // namespace
}  // namespace orvel::testing
