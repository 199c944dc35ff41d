// The calendar, mail, Slack, contacts and photo settings models: their
// operations, outcomes and journal entries, over real folder stores, the
// in-memory secret store and settings, and the manual executor.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelUI/Setup/CalendarSettingsModel.h"
#include "OrvelUI/Setup/ContactsSettingsModel.h"
#include "OrvelUI/Setup/EmailSettingsModel.h"
#include "OrvelUI/Setup/PhotoSettingsModel.h"
#include "OrvelUI/Setup/SetupReading.h"
#include "OrvelUI/Setup/SkippedFilesPresenter.h"
#include "OrvelUI/Setup/SlackSettingsModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"
#include "Support/TemporaryDirectory.h"
#include "tests/OrvelUI/Setup/SetupTestSupport.h"

namespace orvel::testing {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string calendarFile(const std::string& name) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + name + "\r\nEND:VCALENDAR\r\n";
}


// The host's changes of a source's folders over `chosen`, kept at once:
// another folder is `other`; forgetting removes the choice.
FolderChoice folderChoiceOver(ChosenFolders chosen, std::filesystem::path other) {
    auto keep = [](const std::function<void()>& change, const FolderChoice::Landed& landed,
                   const FolderChoice::NotKept& notKept) {
        try {
            change();
        } catch (...) {
            notKept(std::current_exception());
            return;
        }
        landed();
    };
    return {[=](FolderChoice::Landed landed, FolderChoice::NotKept notKept) {
                keep([&] { chosen.set({other}); }, landed, notKept);
            },
            [=](FolderChoice::Landed landed, FolderChoice::NotKept notKept) {
                keep([&] { chosen.forget(); }, landed, notKept);
            }};
}

std::string notKept(const std::string& what) {
    return what + " was not kept: Orvel could not save its settings (The settings could not be saved (disk full)). "
                  "Check that Orvel's settings folder can be written, then try again.";
}

const FolderOffer bothOffered{true, true};

// ---- calendar ----

class CalendarSettingsTest : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    ChosenFolders chosen{settings, ChosenFolders::calendarKey};
    bool ownerChooses = true;  // what the folder dialog answers
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    SettingsJournalSpy journal;
    std::shared_ptr<CalendarSource> source = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
            .folders = chosen.reader(),
            .chooseFolders =
                [this] {
                    if (!ownerChooses) return false;
                    chosen.set({folder.path()});
                    return true;
                }}),
        CalendarClassificationStore(settings), clock);
    CalendarSettingsModel model{source, CalendarClassificationStore(settings), settings, journal.recorder(),
                                journal.onChange(), clock, executor};
};

TEST_F(CalendarSettingsTest, AccessIsTheOwnersChoiceOfFoldersAndEveryRequestIsJournaled) {
    write(folder / "work.ics", calendarFile("Work"));
    write(folder / "home.ics", calendarFile("Home"));
    EXPECT_EQ(model.state().availability.kind(), CapabilityAvailability::Case::needsPermission);

    ownerChooses = false;
    model.requestAccess();
    executor->runAll();
    EXPECT_FALSE(model.state().hasAccess());
    EXPECT_EQ(journal.last().summary,
              "Calendar access was not granted. The brief will show what it can and say what is missing.");
    EXPECT_EQ(journal.last().audit->result, "denied");
    EXPECT_FALSE(model.wasGrantedBefore());

    ownerChooses = true;
    model.requestAccess();
    executor->runAll();
    ASSERT_TRUE(model.state().hasAccess());
    EXPECT_TRUE(model.wasGrantedBefore());
    EXPECT_EQ(journal.last().summary, "Granted Orvel read access to the calendar.");
    EXPECT_EQ(journal.last().audit->toolOrModel, "EventKit");
    EXPECT_EQ(journal.last().kind, OrvelEventKind::userAction);
    ASSERT_EQ(model.state().classifications.size(), 2u);
    EXPECT_EQ(model.state().classifications[0].calendarName, "Home");
    EXPECT_EQ(model.state().unclassified().size(), 2u);
    EXPECT_EQ(journal.events.size(), 2u);
    EXPECT_EQ(journal.changes, 2);

    // Restoring does nothing while access stands: nothing drops a folder choice.
    model.restoreAccessIfDropped();
    EXPECT_EQ(journal.events.size(), 2u);
}

// Once read, the calendar folder can be changed or forgotten. Forgetting
// leaves the calendars' classifications stored and the source never given
// access: not asked for again at the next start. A refused write changes
// nothing and says so.
TEST_F(CalendarSettingsTest, TheReadFolderCanBeChangedOrForgottenKeepingTheClassifications) {
    TemporaryDirectory other;
    write(folder / "work.ics", calendarFile("Work"));
    write(other / "club.ics", calendarFile("Club"));
    model.setFolderChoice(folderChoiceOver(chosen, other.path()));
    EXPECT_EQ(model.folderOffer(), FolderOffer{});
    model.requestAccess();
    executor->runAll();
    EXPECT_EQ(model.folderOffer(), bothOffered);
    model.classify("Work", Office::chiefOfStaff(), Sensitivity::confidential);
    executor->runAll();
    write(folder / "cut.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
    source->events(clock->now(), clock->now() + 86400, clock->now());  // the brief's reading passes it over
    model.load();
    ASSERT_EQ(model.state().skippedFiles.size(), 1u);

    model.chooseAnotherFolder();
    executor->runAll();
    EXPECT_EQ(chosen.folders(), std::vector<std::filesystem::path>{other.path()});
    // The folder given up is no longer the owner's to mend.
    EXPECT_TRUE(model.state().skippedFiles.empty());
    const auto& rows = model.state().classifications;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& c) { return c.calendarName == "Club"; }));
    EXPECT_EQ(journal.action(), "calendar.access.change");

    settings->failWrites = true;
    model.stopReading();
    executor->runAll();
    EXPECT_TRUE(model.state().hasAccess());
    EXPECT_EQ(model.state().failure, notKept("Forgetting the calendar folder"));
    EXPECT_EQ(journal.action(), "calendar.access.change");
    settings->failWrites = false;

    const auto changes = journal.changes;
    model.stopReading();
    executor->runAll();
    EXPECT_EQ(model.state().availability.kind(), CapabilityAvailability::Case::needsPermission);
    EXPECT_TRUE(model.state().classifications.empty());
    EXPECT_FALSE(model.state().failure);
    EXPECT_EQ(model.folderOffer(), FolderOffer{});
    EXPECT_TRUE(chosen.folders().empty());
    EXPECT_EQ(journal.action(), "calendar.access.stop");
    EXPECT_EQ(journal.changes, changes + 1);
    EXPECT_EQ(CalendarClassificationStore(settings).classification("Work").sensitivity, Sensitivity::confidential);
    model.restoreAccessIfDropped();  // would choose `folder` again if asked
    EXPECT_EQ(model.state().availability.kind(), CapabilityAvailability::Case::needsPermission);
    EXPECT_TRUE(chosen.folders().empty());
}

// The files a reading of the calendar passed over are listed in the pane the
// brief's warning sends the owner to, each with what is wrong with it.
TEST_F(CalendarSettingsTest, ThePaneListsEachCalendarFilePassedOverWithItsReason) {
    write(folder / "work.ics", calendarFile("Work"));
    write(folder / "cut.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
    write(folder / "two\nlines.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");  // one file, one entry
    chosen.set({folder.path()});
    source->events(clock->now(), clock->now() + 86400, clock->now());  // as the brief reads it
    ASSERT_TRUE(source->health().activeFailure);
    EXPECT_EQ(source->health().activeFailure->recoveryAction,
              "The other calendar files were read. Mend or remove the files listed in Settings \u203A Calendars to "
              "see their events.");
    model.load();
    auto listed = sourcefailures::skippedLines(model.state().skippedFiles);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{(folder / "cut.ics").string() + ": It is not a complete iCalendar file.",
                                                (folder / "two\nlines.ics").string() +
                                                    ": It is not a complete iCalendar file."}));

    // Mended and read again: nothing is listed.
    write(folder / "cut.ics", calendarFile("Cut"));
    std::filesystem::remove(folder / "two\nlines.ics");
    source->events(clock->now(), clock->now() + 86400, clock->now());
    model.load();
    EXPECT_TRUE(model.state().skippedFiles.empty());
}

TEST_F(CalendarSettingsTest, ClassifyingWritesTheSentenceResidencyAndArrow) {
    write(folder / "work.ics", calendarFile("Work"));
    chosen.set({folder.path()});
    model.load();
    struct Case {
        Sensitivity to;
        std::string summary;
        std::string destination;
        std::string result;
    };
    const std::vector<Case> cases{
        {Sensitivity::restricted, "Classified calendar \"Work\" as Chief of Staff · Restricted. Its events stay on this device.",
         "On device", "restricted → restricted"},
        {Sensitivity::confidential,
         "Classified calendar \"Work\" as Chief of Staff · Confidential. Its events may now be sent to a permitted cloud "
         "model.",
         "Cloud-eligible", "restricted → confidential"},
        {Sensitivity::general,
         "Classified calendar \"Work\" as Chief of Staff · General. Its events may now be sent to a permitted cloud model.",
         "Cloud-eligible", "confidential → general"},
        {Sensitivity::internal, "Classified calendar \"Work\" as Chief of Staff · Internal", "Cloud-eligible",
         "general → internal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        model.classify("Work", Office::chiefOfStaff(), c.to);
        executor->runAll();
        EXPECT_EQ(journal.last().summary, c.summary);
        EXPECT_EQ(journal.last().audit->destination, c.destination);
        EXPECT_EQ(journal.last().audit->result, c.result);
        EXPECT_EQ(journal.last().office, Office::chiefOfStaff());
    }
    EXPECT_TRUE(model.state().unclassified().empty());
    const auto before = journal.events.size();
    model.classify("Work", Office::chiefOfStaff(), Sensitivity::internal);  // what it already is
    EXPECT_EQ(journal.events.size(), before);
    EXPECT_EQ(journal.changes, static_cast<int>(before));
}

// ---- mail ----

class EmailSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    SettingsJournalSpy journal;
    EmailWatchStore store{settings};
    std::shared_ptr<EmailSource> source = std::make_shared<EmailSource>(
        secrets, store, IMAPConnection::Options{});
    EmailSettingsModel model{source, store, secrets, journal.recorder(), journal.onChange(), executor, clock};

    void connected(std::vector<std::string> senders = {}) {
        store.setAccount(EmailAccount{"imap.example.org", 993, "ann@example.org"});
        store.setSenders(senders);
        secrets->store("pw", SecretKey::emailPassword());
        model.load();
        executor->runAll();
    }
};

// A keyring that counts the questions put to it.
class CountingSecretStore final : public InMemorySecretStore {
public:
    bool contains(const SecretKey& key) override {
        ++asked;
        return InMemorySecretStore::contains(key);
    }
    std::atomic<int> asked = 0;
};

// The keyring can keep the first question waiting while the session bus
// starts its service: the model asks it off the screen thread and says it
// is asking until the answer lands. An answer that lands after a newer one
// (or after a disconnect) has been shown is dropped.
TEST(EmailSettingsKeyringTest, TheKeyringIsAskedOffTheScreenThreadAndAStaleAnswerIsDropped) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto secrets = std::make_shared<CountingSecretStore>();
    auto executor = std::make_shared<SplitExecutor>();
    EmailWatchStore store{settings};
    store.setAccount(EmailAccount{"imap.example.org", 993, "ann@example.org"});
    secrets->store("pw", SecretKey::emailPassword());
    EmailSettingsModel model{std::make_shared<EmailSource>(secrets, store, IMAPConnection::Options{}), store, secrets,
                             {}, {}, executor, std::make_shared<FixedClock>()};

    model.load();
    EXPECT_EQ(secrets->asked, 0) << "asked on the screen thread";
    EXPECT_TRUE(model.state().isConnected);
    EXPECT_EQ(model.statusLine(), "Connected; asking the keyring whether it holds the password…");
    executor->runAllJobs();
    executor->runAll();
    EXPECT_TRUE(model.state().hasPassword);
    EXPECT_EQ(model.statusLine(), "Connected, and reading nothing — no senders named yet.");

    // An older answer (the password held) lands after a newer one (gone).
    model.load();
    executor->runAllJobs();
    secrets->remove(SecretKey::emailPassword());
    model.load();
    executor->runAllJobs();
    executor->runNewestContinuation();
    executor->runAll();
    EXPECT_FALSE(model.state().hasPassword);
    EXPECT_EQ(model.statusLine(), "Connected, but Orvel has no password for it.");

    // An answer read before a disconnect landed is dropped with it.
    secrets->store("pw", SecretKey::emailPassword());
    model.load();
    executor->runAllJobs();  // reads "held"
    model.disconnect();
    executor->runAllJobs();
    executor->runNewestContinuation();  // the disconnect lands
    executor->runAll();
    EXPECT_FALSE(model.state().isConnected);
    EXPECT_FALSE(model.state().hasPassword);
}

TEST_F(EmailSettingsTest, ConnectNeedsAllThreeAndARefusedLoginKeepsTheFormAndJournalsNoPassword) {
    EXPECT_EQ(model.state().host, *MailProvider::known().front().host);  // the first catalogue entry
    model.setUsername("ann");
    model.setPasswordEntry("  \n");
    model.connect();
    EXPECT_EQ(model.state().outcome,
              EmailSettingsOutcome::failed("A server, a username, and an app-specific password are all needed."));
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_TRUE(journal.events.empty());

    // A port nothing listens on: the server refuses.
    model.setProvider(MailProvider::matching("no.such.host"));
    model.setHost(" 127.0.0.1 ");
    model.setPort(1);
    model.setPasswordEntry("s3cret-pw \n");
    model.connect();
    EXPECT_EQ(model.state().outcome.kind, EmailSettingsOutcome::Case::checking);
    EXPECT_EQ(model.statusLine(), "Asking the mail server whether it accepts this login…");
    executor->runAll();
    EXPECT_EQ(model.state().outcome.kind, EmailSettingsOutcome::Case::failed);
    EXPECT_EQ(model.state().passwordEntry, "s3cret-pw \n");
    EXPECT_FALSE(model.state().isConnected);
    EXPECT_FALSE(store.account());
    EXPECT_FALSE(secrets->contains(SecretKey::emailPassword()));
    ASSERT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.last().kind, OrvelEventKind::failure);
    EXPECT_EQ(journal.last().summary, "The mail server refused the mailbox ann at 127.0.0.1. Nothing was stored.");
    EXPECT_EQ(journal.last().audit->result, "refused");
    EXPECT_EQ(journal.changes, 0);
    journal.expectNowhere("s3cret-pw");
}

// A disconnect pressed while a login is checked waits for the check to
// land, so it can never fall between the password and the account being
// kept; then it runs, and the mailbox ends disconnected.
TEST_F(EmailSettingsTest, ADisconnectPressedWhileTheLoginIsCheckedRunsAfterIt) {
    connected();
    model.setProvider(MailProvider::matching("no.such.host"));
    model.setHost("127.0.0.1");
    model.setPort(1);
    model.setPasswordEntry("s3cret-pw");
    model.connect();
    model.disconnect();
    EXPECT_EQ(executor->pending(), 1u) << "the disconnect is queued behind the check";
    executor->runAll();
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_FALSE(model.state().isConnected);
    EXPECT_FALSE(store.account());
    EXPECT_FALSE(secrets->contains(SecretKey::emailPassword()));
}

// Add pressed again before the first landed: the sender is on the list
// once and the journal says so once.
TEST_F(EmailSettingsTest, ASenderAddedTwiceBeforeItLandsIsAddedAndJournaledOnce) {
    connected();
    model.setSenderEntry("bob@example.org");
    model.addSender();
    model.addSender();
    executor->runAll();
    EXPECT_EQ(store.senders(), std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(model.state().senders, std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.changes, 1);

    // Added again once it is on the list: the list stays, the change is
    // still journaled and handed on.
    model.setSenderEntry("Bob@example.org");
    model.addSender();
    executor->runAll();
    EXPECT_EQ(store.senders(), std::vector<std::string>{"bob@example.org"});
    ASSERT_EQ(journal.events.size(), 2u);
    EXPECT_EQ(journal.last().summary,
              "Orvel may now read mail from bob@example.org. Subjects and senders only; never message bodies.");
    EXPECT_EQ(journal.action(), "email.watch.add");
    EXPECT_EQ(journal.changes, 2);
}

TEST_F(EmailSettingsTest, SendersAreNormalisedAndALineBreakIsRefused) {
    connected();
    EXPECT_EQ(model.statusLine(), "Connected, and reading nothing — no senders named yet.");
    model.setSenderEntry("  Bob@Example.ORG\t");
    model.addSender();
    executor->runAll();
    EXPECT_EQ(model.state().senders, std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(journal.last().summary,
              "Orvel may now read mail from bob@example.org. Subjects and senders only; never message bodies.");
    EXPECT_EQ(journal.last().audit->destination, "Bob@Example.ORG");
    EXPECT_EQ(model.statusLine(), "Reading mail from 1 sender.");

    model.setSenderEntry("eve@example.org\r\nA1 LOGOUT");
    model.addSender();
    executor->runAll();
    EXPECT_EQ(model.state().outcome.kind, EmailSettingsOutcome::Case::failed);
    EXPECT_EQ(store.senders(), std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.changes, 1);

    model.removeSender("nobody@example.org");
    executor->runAll();
    EXPECT_EQ(journal.last().summary, "Orvel no longer reads mail from nobody@example.org.");
    EXPECT_EQ(model.state().senders.size(), 1u);

    // Settings that refuse the list: the shared sentence, with the reason
    // inside it, never the bare words of the file system.
    settings->failWrites = true;
    for (auto act : {std::function<void()>([&] {
                         model.setSenderEntry("cy@example.org");
                         model.addSender();
                     }),
                     std::function<void()>([&] { model.removeSender("bob@example.org"); })}) {
        act();
        executor->runAll();
        EXPECT_EQ(model.state().outcome.kind, EmailSettingsOutcome::Case::failed);
        EXPECT_TRUE(model.state().outcome.message.find(" was not kept: Orvel could not save its settings (") !=
                    std::string::npos)
            << model.state().outcome.message;
        EXPECT_TRUE(model.state().outcome.message.ends_with("Check that Orvel's settings folder can be written, then "
                                                            "try again."));
        EXPECT_EQ(model.statusLine(), "Reading mail from 1 sender.");
    }
    EXPECT_EQ(model.state().outcome.message.rfind("Removing the sender bob@example.org was not kept", 0), 0u);
    EXPECT_EQ(journal.events.size(), 2u);
}

TEST_F(EmailSettingsTest, DisconnectSaysSoWhenThePasswordCouldNotBeRemoved) {
    struct Case {
        bool keyringFails;
        std::string summary;
        std::string result;
        bool stillHeld;
    };
    const std::vector<Case> cases{
        {false,
         "Disconnected the mailbox and removed its password from the keyring. The watch list was cleared.", "removed",
         false},
        {true,
         "Disconnected the mailbox; its password could not be removed from the keyring. The watch list was cleared.",
         "password kept", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        secrets->failWith(std::nullopt);
        connected({"bob@example.org"});
        if (c.keyringFails) secrets->failWith(SecretStoreError::unavailable(5));
        model.disconnect();
        executor->runAll();
        EXPECT_FALSE(model.state().isConnected);
        EXPECT_FALSE(store.account());
        EXPECT_TRUE(store.senders().empty());
        EXPECT_EQ(model.state().hasPassword, c.stillHeld);
        EXPECT_EQ(journal.last().summary, c.summary);
        EXPECT_EQ(journal.last().audit->result, c.result);
        EXPECT_EQ(model.state().outcome.kind,
                  c.stillHeld ? EmailSettingsOutcome::Case::failed : EmailSettingsOutcome::Case::removed);
        if (c.stillHeld) EXPECT_NE(model.state().outcome.message.find("still in the keyring"), std::string::npos);
        // The provider stays: the manual entry, with an empty server.
        EXPECT_TRUE(model.state().provider.isManual());
        EXPECT_TRUE(model.state().host.empty());
    }
}

// ---- Slack ----

ScriptedReply json(const std::string& body) {
    return ScriptedReply::canned(200, {{"Content-Type", "application/json"}}, body);
}

class SlackSettingsTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    SettingsJournalSpy journal;
    SlackWatchStore watches{settings};
    std::shared_ptr<SlackSource> source = std::make_shared<SlackSource>(
        secrets, watches, std::make_shared<CurlHttpTransport>(), server.url("/api"), settings, clock);
    SlackSettingsModel model{source, secrets, watches, journal.recorder(), journal.onChange(), executor, clock};

    void SetUp() override {
        for (int i = 0; i < 40; ++i)
            server.enqueue(ScriptedReply::handler([](const RecordedRequest& r) {
                if (r.target.find("auth.test") != std::string::npos) {
                    if (r.headers.end() != std::find_if(r.headers.begin(), r.headers.end(), [](const auto& h) {
                            return h.second.find("xoxp-bad") != std::string::npos;
                        }))
                        return json(R"({"ok":false,"error":"invalid_auth"})");
                    return json(R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme","team_id":"T1"})");
                }
                if (r.target.find("users.list") != std::string::npos) return json(R"({"ok":true,"members":[]})");
                if (r.target.find("users.conversations") != std::string::npos)
                    return json(R"({"ok":true,"channels":[{"id":"C1","name":"general"},{"id":"C2","name":"design"}]})");
                return json(R"({"ok":false,"error":"unknown_method"})");
            }));
    }
};

TEST_F(SlackSettingsTest, ConnectStoresTheTrimmedTokenJournalsAndListsConversations) {
    model.setTokenEntry(" \n ");
    model.connect();
    EXPECT_EQ(executor->pending(), 0u);

    model.setTokenEntry("  xoxp-good-token\n");
    model.connect();
    EXPECT_EQ(model.state().outcome.kind, SlackSettingsOutcome::Case::working);
    executor->runAll();
    EXPECT_EQ(secrets->read(SecretKey::slackUserToken()), "xoxp-good-token");
    EXPECT_TRUE(model.state().tokenEntry.empty());
    EXPECT_TRUE(model.state().hasToken);
    EXPECT_EQ(model.state().outcome, SlackSettingsOutcome::connected("Acme")) << model.state().outcome.text;
    ASSERT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.last().summary,
              "Connected Slack as ann in Acme. Read-only, and Orvel reads nothing until you choose which conversations "
              "to watch.");
    EXPECT_EQ(journal.last().audit->destination, "slack.com");
    EXPECT_EQ(model.state().conversations.size(), 2u);
    EXPECT_EQ(journal.changes, 1);

    model.setTokenEntry("xoxp-bad");
    model.connect();
    executor->runAll();
    EXPECT_EQ(model.state().outcome.kind, SlackSettingsOutcome::Case::failed);
    EXPECT_EQ(journal.last().kind, OrvelEventKind::failure);
    EXPECT_EQ(journal.last().summary.rfind("Slack refused the token. ", 0), 0u);
    journal.expectNowhere("xoxp-good-token");
    journal.expectNowhere("xoxp-bad");
}

// A token Slack could not be asked about was not refused: the journal says
// what the pane says, under the same action.
TEST_F(SlackSettingsTest, AConnectThatCannotReachSlackIsJournaledAsSuch) {
    auto unreachable = std::make_shared<SlackSource>(secrets, watches, std::make_shared<CurlHttpTransport>(),
                                                     "http://127.0.0.1:1/api", settings, clock);
    SlackSettingsModel offline{unreachable, secrets, watches, journal.recorder(), journal.onChange(), executor, clock};
    offline.setTokenEntry("xoxp-good-token");
    offline.connect();
    executor->runAll();
    const auto& outcome = offline.state().outcome;
    ASSERT_EQ(outcome.kind, SlackSettingsOutcome::Case::failed);
    EXPECT_TRUE(outcome.text.starts_with("Orvel could not reach Slack: ")) << outcome.text;
    ASSERT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.last().kind, OrvelEventKind::failure);
    EXPECT_EQ(journal.last().summary, "Orvel could not check the Slack token. " + outcome.text);
    EXPECT_EQ(journal.action(), "slack.connect");
    EXPECT_EQ(journal.last().audit->result, "not checked");
    journal.expectNowhere("xoxp-good-token");
}

TEST_F(SlackSettingsTest, ConnectListsTheConversationsBeforeSayingItChangedAndTrimsUnicodeSpace) {
    std::vector<std::size_t> listedAtChange;
    std::unique_ptr<SlackSettingsModel> connecting;
    connecting = std::make_unique<SlackSettingsModel>(
        source, secrets, watches, journal.recorder(),
        [&] { listedAtChange.push_back(connecting->state().conversations.size()); }, executor, clock);
    // Pasted with a no-break space before and an ideographic space after.
    connecting->setTokenEntry("\u00A0xoxp-good-token\u3000\n");
    connecting->connect();
    executor->runAll();
    EXPECT_EQ(secrets->read(SecretKey::slackUserToken()), "xoxp-good-token");
    EXPECT_EQ(listedAtChange, (std::vector<std::size_t>{2}));
    ASSERT_EQ(journal.events.size(), 1u);  // journaled, listed, then the change

    // The same trim serves the mail account's server, user name and password.
    struct Case {
        const char* entered;
        const char* kept;
    } cases[] = {{" imap.example.org\t", "imap.example.org"},
                 {"\u00A0ann\u2003", "ann"},
                 {"\u202Fcorrect horse\u00A0\r\n", "correct horse"},
                 {"\u00A0\u3000", ""}};
    for (const auto& c : cases) EXPECT_EQ(trimmedWhitespace(c.entered), c.kept) << c.entered;
}

TEST_F(SlackSettingsTest, ReadingTheWatchListAlsoReadsWhetherATokenIsStored) {
    secrets->store("xoxp-good-token", SecretKey::slackUserToken());
    model.loadWatchList();
    executor->runAll();
    EXPECT_TRUE(model.state().hasToken);
    secrets->remove(SecretKey::slackUserToken());
    model.loadWatchList();
    executor->runAll();
    EXPECT_FALSE(model.state().hasToken);
}

// A read of the watch list begun before the owner's change lands after it:
// the change stays on screen.
TEST_F(SlackSettingsTest, AListReadLandingAfterAChangeKeepsTheChange) {
    watches.reconcile({SlackConversationWatch::unwatched("C1", "general", false)});
    auto split = std::make_shared<SplitExecutor>();
    SlackSettingsModel late{source, secrets, watches, journal.recorder(), journal.onChange(), split, clock};
    late.loadWatchList();
    split->runAll();
    late.loadWatchList();
    split->runJob(0);  // reads "general" as not watched
    late.setWatched(late.state().conversations.at(0), true);
    split->runAll();
    ASSERT_EQ(late.state().conversations.size(), 1u);
    EXPECT_TRUE(late.state().conversations[0].isWatched);
}

TEST_F(SlackSettingsTest, WatchAndClassifyJournalOnlyWhatWasStored) {
    watches.reconcile({SlackConversationWatch::unwatched("C1", "general", false)});
    model.loadWatchList();
    executor->runAll();
    const auto general = model.state().conversations.at(0);

    model.setWatched(general, false);  // still a default: stored all the same
    executor->runAll();
    EXPECT_EQ(journal.action(), "slack.watch.stop");
    const auto stored = model.state().conversations.at(0);
    model.setWatched(stored, false);
    executor->runAll();
    EXPECT_EQ(journal.events.size(), 1u);

    model.setWatched(stored, true);
    executor->runAll();
    EXPECT_EQ(journal.last().summary, "Orvel is now watching general in Slack. It will read recent messages there to "
                                      "find what is waiting on you.");
    auto watched = model.state().conversations.at(0);
    model.classify(watched, Office::chiefOfStaff(), Sensitivity::confidential);
    executor->runAll();
    EXPECT_EQ(journal.last().summary, "Classified general as Chief of Staff · Confidential. Messages there may now be "
                                      "sent to a permitted cloud model.");
    EXPECT_EQ(journal.last().audit->result, "restricted → confidential");
    EXPECT_EQ(journal.last().audit->destination, "Cloud-eligible");

    // A store write that fails is reported and not journaled as done.
    settings->failWrites = true;
    const auto count = journal.events.size();
    model.classify(model.state().conversations.at(0), Office::chiefOfStaff(), Sensitivity::restricted);
    executor->runAll();
    EXPECT_EQ(model.state().outcome.kind, SlackSettingsOutcome::Case::failed);
    EXPECT_EQ(model.state().outcome.text.rfind("The classification of general was not kept: Orvel could not save its "
                                               "settings (",
                                               0),
              0u)
        << model.state().outcome.text;
    EXPECT_EQ(journal.events.size(), count);
    EXPECT_EQ(watches.watch("C1")->sensitivity, Sensitivity::confidential);
    model.setWatched(model.state().conversations.at(0), false);
    executor->runAll();
    EXPECT_EQ(journal.events.size(), count);
}

TEST_F(SlackSettingsTest, DisconnectSaysSoWhenTheTokenCouldNotBeRemoved) {
    for (bool keyringFails : {false, true}) {
        SCOPED_TRACE(keyringFails);
        secrets->failWith(std::nullopt);
        secrets->store("xoxp-good", SecretKey::slackUserToken());
        if (keyringFails) secrets->failWith(SecretStoreError::unavailable(5));
        model.disconnect();
        executor->runAll();
        EXPECT_EQ(model.state().connection, SlackConnection::notConfigured());
        EXPECT_EQ(model.state().hasToken, keyringFails);
        EXPECT_EQ(journal.last().audit->result, keyringFails ? "token kept" : "removed");
        EXPECT_EQ(journal.last().summary,
                  keyringFails ? "Disconnected Slack. The token could not be removed from the keyring; the watch list "
                                 "was cleared."
                               : "Disconnected Slack. The token was removed from the keyring and the watch list was "
                                 "cleared.");
        EXPECT_EQ(model.state().outcome.kind,
                  keyringFails ? SlackSettingsOutcome::Case::failed : SlackSettingsOutcome::Case::disconnected);
    }
}

// A disconnect pressed while the token is being stored waits for it: the
// pool may start them together, and the later one finishing first would
// leave the token in the keyring under a pane that says it was removed.
TEST_F(SlackSettingsTest, ADisconnectPressedWhileConnectingRunsAfterIt) {
    model.setTokenEntry("xoxp-good-token");
    model.connect();
    model.disconnect();
    EXPECT_EQ(executor->pending(), 1u) << "the disconnect waits behind the connect";
    while (executor->runNewest()) {
    }
    EXPECT_FALSE(secrets->contains(SecretKey::slackUserToken()));
    EXPECT_FALSE(model.state().hasToken);
    EXPECT_EQ(model.state().connection, SlackConnection::notConfigured());
    EXPECT_EQ(model.state().outcome.kind, SlackSettingsOutcome::Case::disconnected);
    journal.expectNowhere("xoxp-good-token");
}

// ---- contacts and photos ----

TEST(ContactsAndPhotoSettingsTest, AGrantIsJournaledOnlyWhenTheStateChanged) {
    TemporaryDirectory folder;
    write(folder / "a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:ann@y.org\r\nEND:VCARD\r\n");
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders contacts(settings, ChosenFolders::contactsKey), photos(settings, ChosenFolders::photosKey);
    bool chooses = false;
    SettingsJournalSpy journal;
    ContactsSettingsModel contactsModel(
        std::make_shared<ContactsSource>(std::make_shared<VCardFolderStore>(VCardFolderStore::Options{
                                             .folders = contacts.reader(),
                                             .chooseFolders =
                                                 [&] {
                                                     if (chooses) contacts.set({folder.path()});
                                                     return chooses;
                                                 }}),
                                         clock),
        journal.recorder(), journal.onChange(), clock);
    PhotoSettingsModel photoModel(
        std::make_shared<PhotoSource>(std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{
                                          .folders = photos.reader(),
                                          .chooseFolders =
                                              [&] {
                                                  if (chooses) photos.set({folder.path()});
                                                  return chooses;
                                              }}),
                                      clock),
        journal.recorder(), clock, Calendar());

    contactsModel.requestAccess();  // the dialog cancelled: refused
    EXPECT_EQ(journal.action(), "contacts.access.deny");
    contactsModel.requestAccess();  // the same answer again: nothing
    EXPECT_EQ(journal.events.size(), 1u);
    chooses = true;
    contactsModel.requestAccess();
    EXPECT_EQ(journal.action(), "contacts.access.grant");
    ASSERT_TRUE(contactsModel.state().reading);
    EXPECT_EQ(contactsModel.state().reading->cardsSeen, 1);
    EXPECT_EQ(contactsModel.state().reading->usableCards(), 1);

    photoModel.requestAccess();
    EXPECT_EQ(journal.action(), "photos.access.grant");
    EXPECT_EQ(journal.last().audit->toolOrModel, "PhotoKit");
    ASSERT_TRUE(photoModel.state().today);
    EXPECT_EQ(photoStatCells(*photoModel.state().today),
              (std::vector<PhotoStatCell>{{"Today", "0", true}, {"First", "—", true}, {"Last", "—", true},
                                          {"With a place", "0", true}}));
    EXPECT_EQ(photoStatCells(PhotoSource::DayInPictures{.count = 3, .hours = {8}, .withPlace = 1})[1].value, "8:00");
    EXPECT_EQ(photoStatCells(PhotoSource::DayInPictures{.count = 3, .hours = {8}, .withPlace = 1})[2].value, "8:59");
    EXPECT_EQ(journal.changes, 2);  // contacts only: photos have no change callback
}

// Contacts and photos alike: once read, another folder is read in place of
// the chosen one, and stopping shows the source as never given access; a
// refused write leaves what is shown and says so.
TEST(ContactsAndPhotoSettingsTest, TheReadFolderCanBeChangedOrForgotten) {
    TemporaryDirectory folder, other;
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:ann@y.org\r\nEND:VCARD\r\n";
    write(folder / "a.vcf", card);
    write(other / "a.vcf", card);
    write(other / "b.vcf", card);
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders contacts(settings, ChosenFolders::contactsKey), photos(settings, ChosenFolders::photosKey);
    SettingsJournalSpy journal;
    ContactsSettingsModel contactsModel(
        std::make_shared<ContactsSource>(
            std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = contacts.reader()}), clock),
        journal.recorder(), journal.onChange(), clock);
    PhotoSettingsModel photoModel(
        std::make_shared<PhotoSource>(
            std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{.folders = photos.reader()}), clock),
        journal.recorder(), clock, Calendar());
    contactsModel.setFolderChoice(folderChoiceOver(contacts, other.path()));
    photoModel.setFolderChoice(folderChoiceOver(photos, other.path()));
    contactsModel.load();
    photoModel.load();
    EXPECT_EQ(contactsModel.folderOffer(), FolderOffer{});
    EXPECT_EQ(photoModel.folderOffer(), FolderOffer{});
    contacts.set({folder.path()});
    photos.set({folder.path()});
    contactsModel.load();
    photoModel.load();
    EXPECT_EQ(contactsModel.folderOffer(), bothOffered);
    EXPECT_EQ(photoModel.folderOffer(), bothOffered);
    ASSERT_TRUE(contactsModel.state().reading);
    EXPECT_EQ(contactsModel.state().reading->cardsSeen, 1);

    contactsModel.chooseAnotherFolder();
    ASSERT_TRUE(contactsModel.state().reading);
    EXPECT_EQ(contactsModel.state().reading->cardsSeen, 2);
    EXPECT_EQ(journal.action(), "contacts.access.change");
    photoModel.chooseAnotherFolder();
    EXPECT_EQ(photos.folders(), std::vector<std::filesystem::path>{other.path()});
    EXPECT_EQ(journal.action(), "photos.access.change");

    settings->failWrites = true;
    contactsModel.stopReading();
    photoModel.stopReading();
    EXPECT_EQ(contactsModel.state().settingsFailure, notKept("Forgetting the address-book folder"));
    EXPECT_EQ(photoModel.state().failure, notKept("Forgetting the photo folder"));
    EXPECT_TRUE(contactsModel.state().reading);
    EXPECT_TRUE(photoModel.state().availability.isAvailable());
    EXPECT_EQ(journal.action(), "photos.access.change");
    settings->failWrites = false;

    const auto changes = journal.changes;
    contactsModel.stopReading();
    photoModel.stopReading();
    for (const auto& availability : {contactsModel.state().availability, photoModel.state().availability})
        EXPECT_EQ(availability.kind(), CapabilityAvailability::Case::needsPermission);
    EXPECT_FALSE(contactsModel.state().reading);
    EXPECT_FALSE(contactsModel.state().settingsFailure);
    EXPECT_FALSE(photoModel.state().today);
    EXPECT_FALSE(photoModel.state().failure);
    EXPECT_TRUE(contacts.folders().empty());
    EXPECT_TRUE(photos.folders().empty());
    EXPECT_EQ(journal.events[journal.events.size() - 2].audit->action, "contacts.access.stop");
    EXPECT_EQ(journal.action(), "photos.access.stop");
    EXPECT_EQ(journal.changes, changes + 1);  // contacts only: photos have no change callback
    EXPECT_TRUE(std::filesystem::exists(other / "b.vcf"));
}

// The contacts files a reading passed over are listed in the pane, each
// with its reason and the damaged lines where they are known, one entry a
// file even when its name holds a line break.
TEST(ContactsAndPhotoSettingsTest, TheContactsPaneListsEachFilePassedOverWithItsReason) {
    TemporaryDirectory folder;
    write(folder / "a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:ann@y.org\r\nEND:VCARD\r\n");
    write(folder / "b.vcf", "BEGIN:VCARD\nFN:Bo\nbroken\nEND:VCARD\n");
    write(folder / "c.vcf", "not a card\n");
    write(folder / "two\nlines.vcf", "not a card either\n");
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders contacts(settings, ChosenFolders::contactsKey);
    contacts.set({folder.path()});
    auto source = std::make_shared<ContactsSource>(
        std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = contacts.reader(), .chooseFolders = {}}),
        clock);
    SettingsJournalSpy journal;
    ContactsSettingsModel model(source, journal.recorder(), journal.onChange(), clock);

    model.load();
    ASSERT_TRUE(model.state().reading);
    auto listed = sourcefailures::skippedLines(model.state().skippedFiles);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{(folder / "b.vcf").string() + ": 1 damaged line passed over: line 3 (Bo).",
                                                (folder / "c.vcf").string() + ": It holds no vCard.",
                                                (folder / "two\nlines.vcf").string() + ": It holds no vCard."}));
    EXPECT_EQ(source->health().activeFailure->recoveryAction,
              "The other contacts files were read. Mend or remove the files listed in Settings \u203A Contacts.");
    // The file with a damaged line was read but for it; the pane says so apart.
    const auto groups = presentSkippedFiles(model.state().skippedFiles, "contacts file");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].heading, "Orvel could not read 2 contacts files. Mend or remove them; the rest were read.");
    EXPECT_EQ(groups[1].heading,
              "Orvel read 1 contacts file only in part; what is said below was passed over in it.");
    EXPECT_EQ(groups[1].lines,
              std::vector<std::string>{(folder / "b.vcf").string() + ": 1 damaged line passed over: line 3 (Bo)."});

    // Removed and read again: nothing is listed.
    std::filesystem::remove(folder / "b.vcf");
    std::filesystem::remove(folder / "c.vcf");
    std::filesystem::remove(folder / "two\nlines.vcf");
    model.load();
    EXPECT_TRUE(model.state().skippedFiles.empty());
}

// A chosen folder deleted while Orvel runs: each pane says that folder is
// gone, with its path and what to do, and shows nothing as read from it
// (no file to mend, no count of cards or photos).
TEST(ContactsAndPhotoSettingsTest, EachPaneSaysItsChosenFolderIsGone) {
    TemporaryDirectory temp;
    const auto gone = temp / "gone";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    SettingsJournalSpy journal;
    const std::string heading = "Orvel cannot read the folder you chose. Choose another folder or stop reading it.";
    const std::vector<std::string> line{gone.string() + ": It is gone."};

    ChosenFolders calendars(settings, ChosenFolders::calendarKey);
    calendars.set({gone});
    auto calendar = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = calendars.reader()}),
        CalendarClassificationStore(settings), clock);
    try {
        calendar->events(clock->now(), clock->now() + 86400, clock->now());  // as the brief reads it
    } catch (const std::exception&) {
        // Said by the source's health, read by the pane below.
    }
    CalendarSettingsModel calendarModel(calendar, CalendarClassificationStore(settings), settings, journal.recorder(),
                                        journal.onChange(), clock, std::make_shared<ManualExecutor>());
    calendarModel.load();
    auto groups = presentSkippedFiles(calendarModel.state().skippedFiles, "calendar file");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].heading, heading);
    EXPECT_EQ(groups[0].lines, line);
    // Nor does Today's setup card call that calendar connected.
    const auto step = SetupReading::calendarState(calendarModel.state(), clock->now());
    EXPECT_FALSE(step.isDone());
    EXPECT_EQ(step.read(), "Orvel cannot read the calendar folder you chose, " + gone.string() + ". It is gone.");

    ChosenFolders cards(settings, ChosenFolders::contactsKey);
    cards.set({gone});
    ContactsSettingsModel contactsModel(
        std::make_shared<ContactsSource>(
            std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = cards.reader()}), clock),
        journal.recorder(), journal.onChange(), clock);
    contactsModel.load();
    EXPECT_FALSE(contactsModel.state().reading);
    groups = presentSkippedFiles(contactsModel.state().skippedFiles, "contacts file");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].heading, heading);
    EXPECT_EQ(groups[0].lines, line);

    ChosenFolders pictures(settings, ChosenFolders::photosKey);
    pictures.set({gone});
    PhotoSettingsModel photoModel(
        std::make_shared<PhotoSource>(
            std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{.folders = pictures.reader()}), clock),
        journal.recorder(), clock, Calendar("UTC"));
    photoModel.load();
    EXPECT_FALSE(photoModel.state().today) << "an empty day shown as counted";
    groups = presentSkippedFiles(photoModel.state().skippedFiles, "photo folder");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].heading, heading);
    EXPECT_EQ(groups[0].lines, line);
}

// What a folder pane says under its title, and under the count of
// unclassified calendars: what is true of the chosen folders now, in the
// words of the list of folders passed over.
TEST(SkippedFilesPresenterTest, WhatIsSaidOfTheChosenFoldersIsWhatIsTrueOfThemNow) {
    using sourcefailures::Skipped;
    const std::string connected = "Connected. Counted by hour, never opened.";
    const Skipped file{"/p/a.ics", "It holds no calendar."}, part{"/p/b.ics", "1 line passed over.", true};
    const Skipped gone{"/p/gone", "It is gone.", false, true}, notFolder{"/p/f", "It is no longer a folder.", false, true};
    struct Case {
        std::vector<Skipped> skipped;
        std::string subtitle;
        std::string calendarNote;
    };
    const std::string classify = " Classify them so Orvel knows which office they belong to and what may leave.";
    const std::vector<Case> cases{
        {{}, connected, "Their events show in the brief but stay on this device." + classify},
        {{file, part}, connected, "Their events show in the brief but stay on this device." + classify},
        {{gone}, "Orvel cannot read the folder you chose.", "Orvel cannot read the folder you chose." + classify},
        {{file, gone, notFolder}, "Orvel cannot read 2 of the folders you chose.",
         "Orvel cannot read 2 of the folders you chose." + classify},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle + " / " + std::to_string(c.skipped.size()));
        EXPECT_EQ(folderSourceSubtitle(c.skipped, connected), c.subtitle);
        CalendarSettingsState state;
        state.skippedFiles = c.skipped;
        EXPECT_EQ(unclassifiedCalendarsNote(state), c.calendarNote);
        // The list below opens with the same words.
        const auto groups = presentSkippedFiles(c.skipped, "calendar file");
        if (c.subtitle != connected) EXPECT_TRUE(groups.at(0).heading.starts_with(c.subtitle + " Choose another"));
    }
}

}  // namespace
}  // namespace orvel::testing
