/*
 * Checks how a contacts source turns the cards of a store into a reading of usable address keys,
 * and how it reports access, freshness and failure. The ContactsSource tests run it over a fake
 * store whose access state, contacts and failure the test sets by hand. The VCardFolderStore tests
 * write real files and links to a temporary directory and walk them, either through a source or
 * directly with a callback. A source or store is kept across several steps in most tests, so later
 * assertions depend on what earlier reads left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "Support/FixedClock.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using Authorization = ContactStore::Authorization;
using testing::at;

// Stands in for the address book. Its fields are public and are read at the moment of each call,
// so a test can change state, contacts or failure between two calls on the same source.
class FakeContactStore final : public ContactStore {
public:
    Authorization state = Authorization::authorized;
    // The answer handed back by requestAccess. Asking does not change state, so a test that wants
    // the access state to move after a request has to set it as well.
    AccessAnswer answer = AccessAnswer::refused;
    std::vector<Contact> contacts;
    // When set, the walk throws an OrvelError with this text after handing over the first contact.
    // With no contacts the loop body never runs, so nothing is thrown.
    std::optional<std::string> failAfterFirst;
    // Counts the requests that reach the store, which lets a test tell an answer given by the
    // source itself from one the store was asked for.
    int requests = 0;

    Authorization authorization() const override { return state; }
    AccessAnswer requestAccess() override {
        ++requests;
        return answer;
    }
    std::vector<Problem> enumerateContacts(const std::function<void(const Contact&)>& each) const override {
        for (const auto& c : contacts) {
            each(c);
            // Thrown after the callback has run, so the source already holds one contact when the
            // walk breaks off. Throwing before it would not test a half-finished reading.
            if (failAfterFirst) throw OrvelError(*failAfterFirst);
        }
        return {};
    }
};

class ContactsSourceTest : public ::testing::Test {
protected:
    // Shared with the source, so the test keeps its own handle to change the store. The source is
    // built from store and clock, so both must stay declared before it.
    std::shared_ptr<FakeContactStore> store = std::make_shared<FakeContactStore>();
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(at("2026-12-16T09:30:00Z"));
    ContactsSource source{store, clock};
    // Differs from the clock's 09:30 on purpose of the assertions: a time that equals this value
    // must have come from the argument to cards, not from the clock.
    Instant now = at("2026-12-16T08:00:00Z");
};

TEST_F(ContactsSourceTest, OnlyCardsWithTwoDistinctAddressesAreKept) {
    // Five cards, of which one is usable. A card needs two keys that still differ after trimming
    // and lower-casing, so the second card, written in two spellings of one address, has a single
    // key and drops out.
    store->contacts = {
        {{"one@x.org"}},
        {{"Ada@X.org", "ada@x.org "}},               // one key once normalised
        {{"ada@x.org", "not an address"}},           // one lacks "@"
        {{"a@x.org", "b@x.org", "c@x.org", "B@x.org"}},
        {{}},
    };
    const auto reading = source.cards(now);
    EXPECT_EQ(reading.cardsSeen, 5);
    ASSERT_EQ(reading.usableCards(), 1);
    EXPECT_EQ(reading.cards[0].keys, (std::vector<std::string>{"a@x.org", "b@x.org", "c@x.org"}));
    EXPECT_EQ(source.lastFetch(), now);

    // An empty address book is a successful reading, not a failure: no cards are seen, the earlier
    // usable card is gone and the fetch time still moves forward.
    store->contacts.clear();
    EXPECT_EQ(source.cards(now + 1), (ContactsSource::Reading{0, {}}));
    EXPECT_EQ(source.lastFetch(), now + 1);
}

TEST_F(ContactsSourceTest, AvailabilityHealthAndRequestFollowTheAccessState) {
    // Six access states fold into three availabilities. These two values are shared by the table
    // and by the request checks at the end, so a change here moves both.
    const auto denied = CapabilityAvailability::denied({PermissionDenial::Capability::contacts, true});
    const auto needs = CapabilityAvailability::needsPermission(PermissionDenial::Capability::contacts);
    struct Case {
        Authorization state;
        CapabilityAvailability availability;
        const char* reason;
    };
    // One source serves all the cases in turn. The authorized case comes last and expects no
    // active failure, which also shows that the five refusals before it were not kept as failed
    // readings.
    for (const auto& c : std::vector<Case>{
             {Authorization::notDetermined, needs, "Orvel has not been given access to Contacts."},
             {Authorization::limited, needs, "Orvel has not been given access to Contacts."},
             {Authorization::unknown, needs, "Orvel has not been given access to Contacts."},
             {Authorization::restricted, denied, "Contacts access is turned off."},
             {Authorization::denied, denied, "Contacts access is turned off."},
             {Authorization::authorized, CapabilityAvailability::available(),
              "Contacts has not been read yet this session."},
         }) {
        SCOPED_TRACE(c.reason);
        store->state = c.state;
        EXPECT_EQ(source.availability(), c.availability);
        const auto health = source.health();
        EXPECT_EQ(health.sourceName, "Contacts");
        EXPECT_EQ(health.freshness, Freshness::unavailable(c.reason));
        // True for the restricted and denied states. Those report a blocking failure that falls to
        // the user, while a state that merely needs permission has no failure to show.
        const bool off = c.availability == denied;
        ASSERT_EQ(health.activeFailure.has_value(), off);
        if (off) {
            EXPECT_EQ(health.activeFailure->summary, "Orvel cannot read your Contacts.");
            EXPECT_EQ(health.activeFailure->severity, FailureSeverity::blocked);
            EXPECT_EQ(health.activeFailure->actor, OrvelActor::user());
        }
        // Without full access cards must throw a typed refusal that carries the same availability
        // the source reports. The authorized state is left out because a successful read would set
        // the fetch time checked after the loop.
        if (c.state != Authorization::authorized) {
            try {
                source.cards(now);
                FAIL() << "expected a refusal";
            } catch (const ContactsSourceError& e) {
                EXPECT_EQ(e.availability(), c.availability);
                EXPECT_EQ(e.summary(), "Orvel does not have permission to read your contacts.");
                // Access that is turned off takes its advice from the PermissionDenial, while
                // access still to be granted points to the prompt.
                const std::string recovery = off ? PermissionDenial{PermissionDenial::Capability::contacts, true}.recoveryAction()
                                                 : "Grant contacts access when prompted.";
                EXPECT_EQ(e.recoveryAction(), recovery);
            }
        }
    }
    EXPECT_EQ(source.lastFetch(), std::nullopt);

    // Limited access is still worth asking for, so this call reaches the store, and a failed
    // answer comes back as denied. Availability for the limited state alone would have been
    // needsPermission, so the result can only come from the answer.
    store->state = Authorization::limited;
    store->answer = ContactStore::AccessAnswer::failed;
    EXPECT_EQ(source.requestAccess(), denied);
    store->state = Authorization::denied;
    EXPECT_EQ(source.requestAccess(), denied);
    // Two calls but one request: once access is denied the source answers without asking the store
    // again.
    EXPECT_EQ(store->requests, 1);
}

TEST_F(ContactsSourceTest, AFailedWalkIsRecordedThrownAndLeavesTheLastGoodReading) {
    // Both contacts have two addresses and would be usable, so the failure after the first one
    // interrupts a reading that already had something to return.
    store->contacts = {{{"a@x.org", "b@x.org"}}, {{"c@x.org", "d@x.org"}}};
    store->failAfterFirst = "The address book went away.";
    EXPECT_THROW(source.cards(now), OrvelError);
    auto health = source.health();
    // A failed first read must not count as a read. Freshness keeps saying that nothing was read,
    // and the failure is reported beside it.
    EXPECT_EQ(health.freshness, Freshness::unavailable("Contacts has not been read yet this session."));
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read your Contacts.");
    EXPECT_EQ(health.activeFailure->detail, "The address book went away.");
    EXPECT_EQ(health.activeFailure->recoveryAction, "Nothing was changed. Try again from Settings \u203A Contacts.");
    EXPECT_EQ(health.activeFailure->kind, FailureKind::localService);
    EXPECT_EQ(health.activeFailure->severity, FailureSeverity::degraded);
    // The failure bears the time passed to cards, not the clock's 09:30.
    EXPECT_EQ(health.activeFailure->occurredAt, now);
    EXPECT_EQ(health.activeFailure->actor, OrvelActor::system());

    store->failAfterFirst.reset();
    // A good reading at this time comes between two failures. The next failure, 60 later, must
    // replace the recorded detail while freshness stays at the good reading's time.
    source.cards(now);
    store->failAfterFirst = "Again.";
    EXPECT_THROW(source.cards(now + 60), OrvelError);
    health = source.health();
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    EXPECT_EQ(health.activeFailure->detail, "Again.");
}

// Creates the parent folders first, so a nested path can be written in one call. Binary mode keeps
// the line ends exactly as given, which matters because the cards mix CRLF and LF.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(VCardFolderStoreTest, AFolderOfCardsGivesTheCountsAndReportsWhatItPassedOver) {
    testing::TemporaryDirectory temp;
    const auto root = temp / "contacts";
    // A multi-card export and a vdir address book of one card a file.
    write(root / "export.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\nEMAIL;TYPE=work:ada@work.org\r\nitem1.EMAIL;VALUE=uri:MAILTO:Ada@Home.org\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Solo\r\nEMAIL:solo@x.org\r\nEND:VCARD\r\n");
    write(root / "family" / "1.vcf",
          "BEGIN:VCARD\nVERSION:2.1\nEMAIL;HOME;QUOTED-PRINTABLE:gr=61ce@x.org\nEMAIL:grace@y.org\nEND:VCARD\n");
    // The upper-case ".VCARD" ending has to be recognised too. The card holds one address, so it
    // adds to the cards seen but not to the usable ones.
    write(root / "family" / "2.VCARD", "BEGIN:VCARD\nEMAIL:kid@x.org\nEND:VCARD\n");
    // 2048 bytes against the 1024 limit set below, so the file is passed over whole and no card in
    // it is counted.
    write(root / "family" / "huge.vcf", std::string(2048, 'x'));
    write(root / "damaged.vcf", "\xEF\xBB\xBF" "BEGIN:VCARD\nFN:Bo\nbroken\nEND:VCARD\n");
    // As a phone's export writes it, but with a note's second line left
    // unfolded: the card is read, that line is passed over.
    write(root / "phone.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//Contacts 1.0//EN\r\nN:Lima;Ana;;;\r\nFN:Ana Lima\r\n"
          "EMAIL;type=INTERNET;type=WORK;type=pref:ana@work.org\r\nitem1.EMAIL;type=INTERNET:ana@home.org\r\n"
          "item1.X-ABLabel:_$!<Other>!$_\r\nNOTE:Met at the conference\r\nin Lisbon\, 2025\r\nEND:VCARD\r\n");
    // A card with two addresses under an ending that is not a card file's. If it were read, the
    // counts below would be 7 seen and 4 usable.
    write(root / "notes.txt", "BEGIN:VCARD\nEMAIL:a@b.c\nEMAIL:d@e.f\nEND:VCARD\n");

    // Captured by reference in the folders callback, so the changes made to this list further down
    // reach the store without building a new one.
    std::vector<fs::path> chosen{root};
    auto store = std::make_shared<VCardFolderStore>(VCardFolderStore::Options{
        .folders = [&] { return chosen; }, .chooseFolders = {}, .maximumFileSize = 1024});
    ContactsSource source(store, std::make_shared<testing::FixedClock>());
    const auto now = at("2026-12-16T09:30:00Z");

    const auto reading = source.cards(now);
    // Two cards in the export, one each in the two readable family files, the damaged file and the
    // phone export make six. Ada, Ana and the 2.1 card have two addresses each; the other three
    // fall short.
    EXPECT_EQ(reading.cardsSeen, 6);
    ASSERT_EQ(reading.usableCards(), 3);
    // The "MAILTO:" prefix is dropped whatever its case, and keys follow the card's own order, not
    // the alphabet. The cards of the root folder's files come before those of its subfolder, which
    // is why the phone export precedes the family card.
    EXPECT_EQ(reading.cards[0].keys, (std::vector<std::string>{"ada@work.org", "ada@home.org"}));
    EXPECT_EQ(reading.cards[1].keys, (std::vector<std::string>{"ana@work.org", "ana@home.org"}));
    EXPECT_EQ(reading.cards[2].keys, (std::vector<std::string>{"grace@x.org", "grace@y.org"}));
    auto health = source.health();
    // Files passed over do not fail the reading: the source is fresh as of now and has an active
    // failure at the same time.
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    ASSERT_TRUE(health.activeFailure);
    // The file too large to read is not read; the damaged ones are read in part.
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read 1 contacts file and read 2 only in part.");
    EXPECT_NE(health.activeFailure->detail->find("huge.vcf"), std::string::npos);
    // The flag separates a file read with some lines lost from one not read at all, and the
    // summary's counts of 1 and 2 rest on that difference.
    for (const auto& s : source.lastSkipped())
        EXPECT_EQ(s.readInPart, !s.item.ends_with("huge.vcf")) << s.item << ": " << s.reason;
    EXPECT_NE(health.activeFailure->detail->find("damaged.vcf: 1 damaged line passed over: line 3 (Bo)."),
              std::string::npos)
        << *health.activeFailure->detail;

    // A chosen folder that has gone fails the reading, said as gone with
    // what to do.
    chosen.push_back(temp / "gone");
    EXPECT_THROW(source.cards(now + 60), OrvelError);
    EXPECT_EQ(source.health().activeFailure->summary,
              "Orvel cannot read the address-book folder you chose, " + (temp / "gone").string() + ". It is gone.");
    EXPECT_EQ(source.health().activeFailure->recoveryAction,
              "Choose another folder or stop reading it in Settings \u203A Contacts.");
    // The failed reading keeps the earlier fetch time, although the first folder in the list could
    // still have been read.
    EXPECT_EQ(source.lastFetch(), now);

    // With no folder chosen there is nothing to read, and the store reports that as permission
    // still needed rather than as an empty address book.
    chosen.clear();
    EXPECT_EQ(source.availability(), CapabilityAvailability::needsPermission(PermissionDenial::Capability::contacts));
}

// Links in the chosen folders: each real file is read once however many
// links lead to it, and a link that leads nowhere is named.
TEST(VCardFolderStoreTest, EachRealFileIsReadOnceAndLinksThatLeadNowhereAreNamed) {
    testing::TemporaryDirectory temp;
    const auto root = temp / "contacts";
    write(root / "export.vcf", "BEGIN:VCARD\nEMAIL:ada@x.org\nEND:VCARD\n");
    write(root / "family" / "1.vcf", "BEGIN:VCARD\nEMAIL:kid@x.org\nEND:VCARD\n");
    fs::create_directory_symlink(root, root / "again");              // back to the chosen folder
    fs::create_directory_symlink(root / "family", root / "kin");     // a second way to one book
    fs::create_symlink(root / "export.vcf", root / "family" / "copy.vcf");
    // The two links point at each other, so neither ever reaches a file. A link may be made before
    // its target exists, which is why this one can come first.
    fs::create_symlink(root / "loop-b.vcf", root / "loop-a.vcf");
    fs::create_symlink(root / "loop-a.vcf", root / "loop-b.vcf");
    // The target is never written. The link must be reported under its own name, since nothing can
    // be read behind it.
    fs::create_symlink(root / "gone.vcf", root / "family" / "dangling.vcf");
    VCardFolderStore store(VCardFolderStore::Options{.folders = [&] { return std::vector<fs::path>{root}; },
                                                     .chooseFolders = {}});
    // Gathers the addresses of every card handed over, so a file read twice shows as a repeated
    // entry. The list is sorted before comparing because the order of the walk is not the point
    // here.
    std::vector<std::string> addresses;
    const auto problems = store.enumerateContacts([&](const ContactStore::Contact& c) {
        addresses.insert(addresses.end(), c.emailAddresses.begin(), c.emailAddresses.end());
    });
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string>{"ada@x.org", "kid@x.org"}));
    std::vector<std::string> named;
    // Cuts the path down to the file name, because the temporary directory's path differs between
    // runs, and joins the reason to it so one comparison covers both.
    for (const auto& problem : problems) named.push_back(fs::path(problem.item).filename().string() + ": " + problem.reason);
    std::sort(named.begin(), named.end());
    // Stops here when the count is wrong, since the checks below index the first three entries.
    // The two directory links must not appear among them.
    ASSERT_EQ(named.size(), 3u) << ::testing::PrintToString(named);
    EXPECT_TRUE(named[0].starts_with("dangling.vcf: It is a link that cannot be followed")) << named[0];
    EXPECT_TRUE(named[1].starts_with("loop-a.vcf: It is a link that cannot be followed")) << named[1];
    EXPECT_TRUE(named[2].starts_with("loop-b.vcf: It is a link that cannot be followed")) << named[2];
}

// An export with photos is read a card at a time: a value too large to
// read is passed over (told only when Orvel could have used it), the cards
// and the line numbers of damage stay right, and an AGENT's card stays
// inside its card.
TEST(VCardFolderStoreTest, LargeValuesArePassedOverAndTheCardsKept) {
    testing::TemporaryDirectory temp;
    // The first line carries 70 characters and each of the 100 folded lines adds 74, so the
    // unfolded value has 7470, far above the 1024 allowed below.
    std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(70, 'A') + "\r\n";
    for (int i = 0; i < 100; ++i) photo += " " + std::string(74, 'B') + "\r\n";  // 7.5 KB, folded
    // The photo sits between Ann's two addresses, so passing over it must resume at the right line
    // to find the second. Bo's AGENT line opens a nested card whose address must not join his, and
    // whose END must not close his card.
    write(temp / "photos.vcf", "BEGIN:VCARD\r\nFN:Ann\r\nEMAIL:ann@x.org\r\n" + photo +
                                   "EMAIL:ann@y.org\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nFN:Bo\r\nEMAIL:bo@x.org\r\nAGENT:\r\nBEGIN:VCARD\r\nEMAIL:agent@x.org\r\n"
                                   "END:VCARD\r\nEMAIL:bo@y.org\r\nEND:VCARD\r\n");
    write(temp / "notes.vcf", "BEGIN:VCARD\nFN:Cy\nNOTE:" + std::string(5000, 'n') +
                                  "\nEMAIL:cy@x.org\nEMAIL:cy@y.org\nbroken line\nEND:VCARD\n");
    // Limits one value, not the file. Both files are larger than 1024 bytes and are still read.
    VCardFolderStore store(VCardFolderStore::Options{
        .folders = [&] { return std::vector<fs::path>{temp.path()}; }, .chooseFolders = {}, .maximumValueSize = 1024});
    std::vector<std::vector<std::string>> addresses;
    const auto problems = store.enumerateContacts([&](const ContactStore::Contact& c) { addresses.push_back(c.emailAddresses); });
    // The cards of notes.vcf come before those of photos.vcf, and each inner list must hold
    // exactly the card's own two addresses.
    EXPECT_EQ(addresses, (std::vector<std::vector<std::string>>{{"cy@x.org", "cy@y.org"},
                                                                {"ann@x.org", "ann@y.org"},
                                                                {"bo@x.org", "bo@y.org"}}));
    // A single problem although both files hold a value over the limit: the photo passed over in
    // photos.vcf is not reported.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].item.find("notes.vcf"), std::string::npos);
    EXPECT_EQ(problems[0].reason,
              "1 damaged line passed over: line 6 (Cy). 1 value was too large to read and passed over; the cards were "
              "kept.");
}

}  // namespace
}  // namespace orvel
