// The app's outside sources seen from several screens at once: one
// instance of each, so what one screen read is current on the others; the
// screens that read the day follow it across midnight; and what a first
// launch records so that later launches say nothing the owner did not.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <fstream>

#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Authority/ConstitutionRepository.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelHost/App/DesktopAssistant.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/People/Views/PeopleList.h"
#include "OrvelUI/People/Views/PeopleView.h"
#include "OrvelUI/Reviews/Views/TomorrowView.h"
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"
#include "OrvelUI/Shell/CompanyStore.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/Views/TodayView.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TemporaryDirectory.h"
#include "tests/OrvelConnectors/Mail/Fixtures/DovecotServer.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

bool sharedWaitFor(const std::function<bool()>& condition, int ms = 30'000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

bool settles(OrvelApp& app) {
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    return sharedWaitFor([&] { return settled; });
}

void sharedScreenshot(QWidget& window, const char* name) {
    const char* folder = std::getenv("ORVEL_SCREENSHOTS");
    if (!folder || !*folder) return;
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    window.grab().save(QString::fromStdString((fs::path(folder) / name).string()));
}

std::string mail(const std::string& from, const std::string& subject) {
    return "From: " + from + "\r\nTo: alice@example.com\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject +
           "@example.com>\r\n\r\nThe body is never read.\r\n";
}

ScriptedReply slackReply(const RecordedRequest& r) {
    auto json = [](const std::string& body) {
        return ScriptedReply::canned(200, {{"Content-Type", "application/json"}}, body);
    };
    if (r.target.find("auth.test") != std::string::npos)
        return json(R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme","team_id":"T1"})");
    if (r.target.find("users.list") != std::string::npos) return json(R"({"ok":true,"members":[]})");
    if (r.target.find("users.conversations") != std::string::npos)
        return json(R"({"ok":true,"channels":[{"id":"C1","name":"general"}]})");
    return json(R"({"ok":true,"messages":[]})");
}

// A whole day as a new owner sets it up: a calendar folder, an address
// book, a mailbox on a real IMAP server with a watched sender who wrote,
// and a Slack token. Today calls no source it read "not current", the week
// names who is waiting as People does, and Tomorrow moves on with the day.
TEST(SharedSourcesApp, EveryScreenReadsTheSameSourcesAndFollowsTheDay) {
    TemporaryDirectory temp;
    LoopbackHttpServer slack;
    for (int i = 0; i < 200; ++i) slack.enqueue(ScriptedReply::handler(slackReply));
    TestAuthority authority;
    DovecotServer dovecot(authority.issue({"DNS:localhost"}), {{"alice", "correct horse"}});
    const auto start = SystemClock::shared()->now();
    dovecot.deliver("alice", mail("Ben Ode <ben@example.org>", "Quarterly figures"),
                    static_cast<std::int64_t>(start.secondsSinceEpoch()) - 3600);

    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    fs::create_directories(temp / "calendars");
    std::ofstream(temp / "calendars" / "work.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    ChosenFolders(settings, ChosenFolders::calendarKey).set({temp / "calendars"});
    fs::create_directories(temp / "contacts");
    std::ofstream(temp / "contacts" / "ben.vcf")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben Ode\r\nEMAIL:ben@example.org\r\nEMAIL:ben@ode.example\r\nEND:VCARD\r\n";
    ChosenFolders(settings, ChosenFolders::contactsKey).set({temp / "contacts"});
    EmailWatchStore(settings).setAccount(EmailAccount{"localhost", dovecot.port(), "alice"});
    EmailWatchStore(settings).setSenders({"ben@example.org"});
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->store("correct horse", SecretKey::emailPassword());
    secrets->store("xoxp-shared", SecretKey::slackUserToken());

    auto clock = std::make_shared<FixedClock>(start);
    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")};
    options.secrets = secrets;
    options.mailTrustAnchorsPEM = authority.certificatePEM();
    options.slackBaseURL = slack.url("/api");
    OrvelApp app(options);
    app.start();
    ASSERT_TRUE(settles(app));

    // Today: the address book and the mailbox were read (by the People
    // pass and the brief), so neither is listed as not current.
    app.show("chiefOfStaff");
    auto today = [&] {
        return dynamic_cast<views::TodayView*>(app.window().findChild<QWidget*>(QStringLiteral("todayScreen")));
    };
    auto unhealthy = [&] {
        std::vector<std::string> names;
        if (today())
            for (const auto& row : today()->shown().sources) names.push_back(row.name);
        return names;
    };
    auto named = [&](const char* name) {
        const auto names = unhealthy();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(sharedWaitFor([&] {
        return today() && today()->shown().has(TodayBlock::header) && !today()->shown().assembling &&
               !named("Contacts") && !named("Email");
    })) << "not current: " << ::testing::PrintToString(unhealthy());
    // The setup card knows a Slack token is stored from the first launch on.
    for (auto* label : app.window().findChildren<QLabel*>())
        EXPECT_NE(label->text().toStdString(), "No Slack token is stored on this computer.");
    sharedScreenshot(app.window(), "shared-today.png");

    // The week names the person waiting on a reply, from the same reading
    // as People.
    app.show("weeklyReview");
    auto week = [&] {
        return dynamic_cast<views::WeeklyReviewView*>(app.window().findChild<QWidget*>(QStringLiteral("weeklyReviewView")));
    };
    EXPECT_TRUE(sharedWaitFor([&] {
        return week() && week()->shown().waiting.size() == 1 && week()->shown().waiting[0].name == "Ben Ode";
    })) << (week() ? week()->shown().waitingEmpty.value_or("") : "no week");
    sharedScreenshot(app.window(), "shared-week.png");
    const auto weekBefore = week() ? week()->shown().range : std::string();

    // Tomorrow, then the day after midnight and a Refresh.
    app.show("tomorrow");
    auto tomorrow = [&] {
        return dynamic_cast<views::TomorrowView*>(app.window().findChild<QWidget*>(QStringLiteral("tomorrowView")));
    };
    const Calendar utc("UTC", "en_US");
    auto dayName = [&](Instant at) { return formatSkeleton(at, "EEEEMMMMd", utc); };
    ASSERT_TRUE(sharedWaitFor([&] {
        return tomorrow() && tomorrow()->shown().eyebrow == dayName(utc.addingDays(1, start));
    })) << (tomorrow() ? tomorrow()->shown().eyebrow : "no tomorrow");
    clock->set(utc.addingDays(1, start));
    app.window().findChild<QAction*>(QStringLiteral("refreshAction"))->trigger();
    EXPECT_TRUE(sharedWaitFor([&] { return tomorrow() && tomorrow()->shown().eyebrow == dayName(utc.addingDays(2, start)); }))
        << (tomorrow() ? tomorrow()->shown().eyebrow : "no tomorrow");
    // The week built yesterday is built again for the new day.
    app.show("weeklyReview");
    EXPECT_TRUE(sharedWaitFor([&] { return week() && !week()->shown().range.empty() && week()->shown().range != weekBefore; }))
        << weekBefore;
    app.stop();
}

// A message that arrives after People first read who is waiting: the next
// rebuild of the day reads it, and People counts it at once, as Today does,
// rather than when its own reading has aged.
TEST(SharedSourcesApp, PeopleShowsWhoIsWaitingFromTheReadingTodayCounts) {
    TemporaryDirectory temp;
    TestAuthority authority;
    DovecotServer dovecot(authority.issue({"DNS:localhost"}), {{"alice", "correct horse"}});
    const auto start = SystemClock::shared()->now();
    dovecot.deliver("alice", mail("Ben Ode <ben@example.org>", "Quarterly figures"),
                    static_cast<std::int64_t>(start.secondsSinceEpoch()) - 3600);

    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    fs::create_directories(temp / "contacts");
    std::ofstream(temp / "contacts" / "ben.vcf")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben Ode\r\nEMAIL:ben@example.org\r\nEMAIL:ben@ode.example\r\nEND:VCARD\r\n";
    ChosenFolders(settings, ChosenFolders::contactsKey).set({temp / "contacts"});
    EmailWatchStore(settings).setAccount(EmailAccount{"localhost", dovecot.port(), "alice"});
    EmailWatchStore(settings).setSenders({"ben@example.org"});
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->store("correct horse", SecretKey::emailPassword());

    // The clock stands still: nothing ages out of a reading by itself.
    auto clock = std::make_shared<FixedClock>(start);
    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")};
    options.secrets = secrets;
    options.mailTrustAnchorsPEM = authority.certificatePEM();
    OrvelApp app(options);
    app.start();
    ASSERT_TRUE(settles(app));

    app.show("people");
    auto benRow = [&]() -> std::optional<PersonRowState> {
        auto* view = app.window().findChild<QWidget*>(QStringLiteral("peopleView"));
        auto* people = dynamic_cast<views::PeopleView*>(view);
        if (!people) return std::nullopt;
        auto* items = dynamic_cast<views::PeopleListModel*>(people->list()->model());
        if (!items) return std::nullopt;
        for (const auto& item : items->items())
            if (item.row && item.row->name == "Ben Ode") return item.row;
        return std::nullopt;
    };
    ASSERT_TRUE(sharedWaitFor([&] { return benRow() && benRow()->headline == "Waiting on a reply from you."; }))
        << (benRow() ? benRow()->headline : "no row for Ben");

    app.show("chiefOfStaff");
    auto today = [&] {
        return dynamic_cast<views::TodayView*>(app.window().findChild<QWidget*>(QStringLiteral("todayScreen")));
    };
    auto todayShows = [&](const std::string& subject) {
        if (!today()) return false;
        for (const auto& section : today()->shown().sections)
            for (const auto& card : section.cards)
                if ((card.headline + card.detail).find(subject) != std::string::npos) return true;
        return false;
    };
    // The day as built after the Vault opened, and no rebuild under way.
    auto* refresh = app.window().findChild<QAction*>(QStringLiteral("refreshAction"));
    ASSERT_TRUE(sharedWaitFor([&] { return todayShows("Quarterly figures") && refresh->isEnabled(); }));

    dovecot.deliver("alice", mail("Ben Ode <ben@example.org>", "Budget draft"),
                    static_cast<std::int64_t>(start.secondsSinceEpoch()) - 60);
    clock->set(start + 1);
    refresh->trigger();
    EXPECT_TRUE(sharedWaitFor([&] { return todayShows("Budget draft"); }));
    app.show("people");
    EXPECT_TRUE(sharedWaitFor([&] { return benRow() && benRow()->headline == "2 messages waiting on a reply from you."; }))
        << (benRow() ? benRow()->headline : "no row for Ben");
    app.stop();
}

// A Vault this build made has no companies of an older build's seed, on
// any later launch.
TEST(SharedSourcesApp, ANewVaultShowsNoCompanyOnItsSecondLaunch) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    for (int launch = 0; launch < 2; ++launch) {
        OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, SystemClock::shared(),
                                       Calendar("UTC", "en_US")});
        app.start();
        ASSERT_TRUE(settles(app));
        app.stop();
        EXPECT_TRUE(CompanyStore(settings).load().companies.empty()) << "launch " << launch + 1;
    }
}

// A start whose People pass changed no one and read no address book the
// brief shows: the brief is not built again when the pass lands.
TEST(SharedSourcesApp, APassThatChangedNoOneDoesNotBuildTheBriefAgain) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, SystemClock::shared(),
                                   Calendar("UTC", "en_US")});
    // Read as the Vault settles, after the opening asked for its builds and
    // before the pass can land.
    std::optional<std::uint64_t> opened;
    bool landedFirst = true;
    app.whenVaultSettles([&] {
        opened = app.briefBuildsStarted();
        landedFirst = app.peoplePassLanded();
    });
    app.start();
    ASSERT_TRUE(sharedWaitFor([&] { return opened.has_value(); }));
    ASSERT_FALSE(landedFirst);
    ASSERT_TRUE(sharedWaitFor([&] { return app.peoplePassLanded(); }));
    sharedWaitFor([] { return false; }, 300);  // whatever the landing asks for has begun
    EXPECT_EQ(app.briefBuildsStarted(), *opened);
    app.stop();
}

// The People screen's first load reads who waits on a reply, and so holds
// the app's first reading of it: that reading is the one it shows, so it is
// not loaded a second time for it.
TEST(SharedSourcesApp, PeopleIsNotLoadedAgainForTheReadingItsOwnLoadMade) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, SystemClock::shared(),
                                   Calendar("UTC", "en_US")});
    app.start();
    ASSERT_TRUE(sharedWaitFor([&] { return app.peoplePassLanded() && app.peopleLoadsBegun() >= 1; }));
    sharedWaitFor([] { return false; }, 500);  // whatever the load's landing asks for has begun
    EXPECT_EQ(app.peopleLoadsBegun(), 1u);
    app.stop();
}

// A constitution stated after the Vault opened steers the next answer.
TEST(SharedSourcesApp, TheNextAnswerReadsTheConstitutionAsStoredNow) {
    TemporaryDirectory temp;
    LoopbackHttpServer model;
    for (int i = 0; i < 4; ++i)
        model.enqueue(ScriptedReply::canned(200, {{"Content-Type", "application/json"}},
                                            R"({"choices":[{"message":{"content":"Noted."},"finish_reason":"stop"}]})"));
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    ModelEndpointStore(settings).save({ModelEndpoint::make(Uuid::random(), "local", model.url("/"))});
    DesktopAssistant assistant(DesktopAssistant::Wiring{settings, std::make_shared<InMemorySecretStore>(),
                                                        std::make_shared<CurlHttpTransport>(), SystemClock::shared()});
    assistant.registerProviders();
    auto vault = openVault(VaultLocation(temp / "vault"), *SystemClock::shared());
    assistant.attach(*vault.store, OfficeDirectory::builtInsOnly());

    auto stated = Constitution::asShipped();
    stated.primeDirective = {"Keep the workshop open for my daughter.", "Carry the admin."};
    vault.store->constitution()->save(stated);
    assistant.answerAloud("What is all this for?");
    ASSERT_TRUE(model.waitForRequests(1));
    EXPECT_NE(model.requests().back().body.find("Keep the workshop open for my daughter."), std::string::npos);
}

}  // namespace
}  // namespace orvel::testing
