// Every Settings pane in the main window at 820x560, the smallest size the
// window is made for, each over long content: paths without spaces, long
// names, long policy texts, a list of files passed over. Nothing may make
// the window wider or a page scroll sideways: long lines wrap, and a text
// that cannot wrap is cut short with the whole of it in its tooltip.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Companies/Views/CompaniesView.h"
#include "OrvelUI/Companies/Views/ConstitutionView.h"
#include "OrvelUI/Knowledge/Views/JournalView.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Notifications/Views/NotificationSettingsPane.h"
#include "OrvelUI/People/Views/PeopleView.h"
#include "OrvelUI/Notifications/Views/RulesSettingsPane.h"
#include "OrvelUI/Projects/Views/OmniFocusSettingsPane.h"
#include "OrvelUI/Providers/Views/ProviderSettingsPane.h"
#include "OrvelUI/Providers/Views/SpendView.h"
#include "OrvelUI/Providers/Views/VoiceSettingsPane.h"
#include "OrvelUI/Reviews/Views/TomorrowView.h"
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"
#include "OrvelUI/Setup/Views/SetupPanes.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Shell/Views/SettingsView.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "OrvelUI/Today/Views/FocusViews.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "Support/FakeCalendarReading.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryConstitution.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryNotes.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryRules.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InMemoryTasks.h"
#include "Support/InlineExecutor.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/OmniFocusPackage.h"
#include "Support/PeopleFixtures.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// The fixed present of these tests: the clock, the calendar events, the due dates and the spend
// report are placed relative to it, so what counts as yesterday or tomorrow does not depend on the
// day the tests run. The parse result is dereferenced unchecked, so the literal has to stay valid
// ISO 8601.
const Instant narrowNow = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// Runs of letters with nowhere to break, as file and folder names are.
const std::string longName = "QuarterlyBoardCalendarExportFromTheOldServerBeforeTheMoveToTheNewOffice";
// Built from longName, which must stay defined above it: constants in one source file are
// initialised in the order they are written.
const std::string longPath = "/media/owner/ArchiveDriveWithTheFamilyPhotosAndTheOfficeBackups/" + longName + "/" +
                             longName + "/" + longName;
// Unlike longName, this text has spaces and so can wrap. Joined to longPath it gives a paragraph
// that wraps at first and then meets a stretch with no spaces.
const std::string longSentence =
    "Everything that arrives from the board's shared calendar, the office mailbox and the family's address book is "
    "read as it stands and never written back, whatever the owner later decides about it";

// A speech engine that makes no sound. It is here to give the voice picker an entry as wide as
// longName.
class ListedEngine final : public SpeechOutputEngine {
public:
    bool isSpeaking() override { return false; }
    // Reports the end before returning, so a caller is not left waiting for speech that will not
    // come.
    void speak(Utterance u, EndNotice onEnd) override { onEnd(u.id, false); }
    void stopImmediately() override {}
    double defaultRate() override { return 175; }
    std::vector<SystemVoice> voices() override {
        return {{"en-us/" + longName, "en-us", longName, SystemVoice::Quality::standard}};
    }
};

// The real window, its Settings screen, and every pane's model over long content.
struct NarrowFixture : ::testing::Test {
    // Members are built in the order declared and destroyed in reverse. The directory comes first
    // because deep is made from it, and so it outlives the models that read its files.
    TemporaryDirectory temp;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(narrowNow);
    // Work handed to this executor waits until runAll() is called, which settle() does. A test
    // that looks at the window without settling first may see a page before its content arrives.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    Calendar utc{"UTC", "en_US"};
    // The vault's location is longPath, the long text that the vault pane has to fit.
    OrvelServices services{VaultState::open({"Orvel Vault", longPath, 1, "v0.3", narrowNow}), journal, executor, clock};
    OrvelNavigator navigator{OrvelSection::settings};
    CompanyModeModel mode{clock};

    // Rules and notifications.
    std::shared_ptr<InMemoryRules> rules = std::make_shared<InMemoryRules>(std::vector<Rule>{
        Rule{.id = RuleID("r1"), .statement = longSentence + " " + longPath, .createdAt = narrowNow,
             .updatedAt = narrowNow}});
    RulesModel rulesModel{RulesModel::Wiring{.executor = executor, .now = [] { return narrowNow; }}};
    NotificationsModel notifications{NotificationsModel::Wiring{.executor = executor, .clock = clock}};

    // Calendars and contacts read from folders deep under long names, with
    // files they pass over.
    fs::path deep = temp / longName / longName;
    ChosenFolders calendarFolders{settings, ChosenFolders::calendarKey};
    ChosenFolders contactFolders{settings, ChosenFolders::contactsKey};
    // This model and the others held by pointer are built in SetUp, once the files, settings and
    // secrets they are to show are in place.
    std::unique_ptr<CalendarSettingsModel> calendars;
    std::unique_ptr<ContactsSettingsModel> contacts;
    std::unique_ptr<PhotoSettingsModel> photos;
    std::unique_ptr<EmailSettingsModel> email;
    EmailWatchStore emailStore{settings};
    SlackWatchStore slackWatches{settings};
    std::unique_ptr<SlackSettingsModel> slack;

    // OmniFocus, providers, voice, focus music.
    OmniFocusFolderStore omniFolders{settings};
    std::unique_ptr<OmniFocusImportModel> omniFocus;
    ModelRouter router;
    std::unique_ptr<ProviderSettingsModel> providers;
    std::shared_ptr<ListedEngine> engine = std::make_shared<ListedEngine>();
    std::unique_ptr<VoiceSettingsModel> voice;
    FocusMusicModel music{settings, {}, clock, executor};

    // The sections' screens; none: a placeholder naming the section.
    std::function<QWidget*(OrvelSection)> sections;
    // Declared last so that it is destroyed first, while the navigator, services and models of
    // this fixture that its pages refer to still exist.
    std::unique_ptr<views::RootWindow> window;

    // The order matters: files and stored settings first, then the models over them, then the
    // journal entry and rules, and the window last, so its first page is built over finished
    // content.
    void SetUp() override {
        fs::create_directories(deep);
        // Each round writes one readable calendar, one broken calendar and one broken contact
        // card, so both readers have three long file names to pass over.
        for (int i = 0; i < 3; ++i) {
            const auto n = std::to_string(i);
            // The calendar holds no events; its long display name is what counts. The stream is a
            // temporary, so the file is closed and complete at the end of the statement.
            std::ofstream(deep / (longName + n + ".ics"))
                << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:" << longName << n << "\r\nEND:VCALENDAR\r\n";
            // The text stops inside an event, with neither the event nor the calendar closed.
            std::ofstream(deep / ("Broken" + longName + n + ".ics")) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n";
            // The line "broken" has no colon, so it is not a vCard property line.
            std::ofstream(deep / ("Broken" + longName + n + ".vcf")) << "BEGIN:VCARD\nFN:Bo\nbroken\nEND:VCARD\n";
        }
        std::ofstream(deep / "a.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" << longName << "\r\nEMAIL:" << longName
                                      << "@example.org\r\nEND:VCARD\r\n";
        // Calendars and contacts share one folder, which holds both .ics and .vcf files.
        calendarFolders.set({deep});
        contactFolders.set({deep});
        auto calendarSource = std::make_shared<CalendarSource>(
            std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = calendarFolders.reader()}),
            CalendarClassificationStore(settings), clock);
        // The events returned are dropped. The call is made for what the source notes while
        // reading: the calendars pane is later expected to show a skippedFiles widget.
        calendarSource->events(narrowNow, narrowNow + 86400.0, narrowNow);  // the brief's reading passes files over
        calendars = std::make_unique<CalendarSettingsModel>(calendarSource, CalendarClassificationStore(settings),
                                                            settings, SettingsRecordEvent{}, SettingsOnChange{}, clock,
                                                            executor);
        contacts = std::make_unique<ContactsSettingsModel>(
            std::make_shared<ContactsSource>(
                std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = contactFolders.reader()}), clock),
            SettingsRecordEvent{}, SettingsOnChange{}, clock);
        // No folder is stored under this key, so the photos pane is measured as it looks before
        // one is chosen.
        ChosenFolders photoFolders(settings, ChosenFolders::photosKey);
        photos = std::make_unique<PhotoSettingsModel>(
            std::make_shared<PhotoSource>(
                std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{.folders = photoFolders.reader()}),
                clock),
            SettingsRecordEvent{}, clock, Calendar());

        // The host is there for its width. Its middle label has 71 letters, while DNS allows 63 in
        // a label, so the name cannot resolve to a real server.
        emailStore.setAccount(EmailAccount{"imap." + longName + ".example.org", 993, longName + "@example.org"});
        emailStore.setSenders({longName + "@example.org", "board@" + longName + ".example.org"});
        secrets->store("pw", SecretKey::emailPassword());
        email = std::make_unique<EmailSettingsModel>(std::make_shared<EmailSource>(secrets, emailStore), emailStore,
                                                     secrets, SettingsRecordEvent{}, SettingsOnChange{}, executor, clock);
        // The transport is a real one, but the address is on the loopback interface, so a request
        // sent there would not leave the machine.
        slack = std::make_unique<SlackSettingsModel>(
            std::make_shared<SlackSource>(secrets, slackWatches, std::make_shared<CurlHttpTransport>(),
                                          "http://127.0.0.1:9/api", settings, clock),
            secrets, slackWatches, SettingsRecordEvent{}, SettingsOnChange{}, executor, clock);

        // A small OmniFocus database of one transaction, with a single active project under the
        // long name.
        const auto package = deep / "OmniFocus.ofocus";
        writeTransaction(package, "00000000000000=base.zip",
                         "<task id=\"p\"><name>" + longName + "</name><project><status>active</status></project></task>",
                         narrowNow - 3600);
        // The file picker is replaced by a function that answers with the package at once.
        // Clicking the pane's choose button in the test therefore opens no dialog that would wait
        // for a person.
        omniFocus = std::make_unique<OmniFocusImportModel>(OmniFocusImportModel::Wiring{
            std::make_shared<OmniFocusStore>(omniFolders, settings, clock), omniFolders,
            std::make_shared<InMemoryTasks>(), {}, {},
            [package](const FilePicking::Request&, FilePicking::Answer a) { a(package); }, "/home", executor, clock});

        // Two addresses that are long in different places: the first in its path, the second in
        // its host name. They are saved before the providers model restores itself from the same
        // settings.
        ModelEndpointStore(settings).save(
            {ModelEndpoint::make(Uuid::random(), longName, "http://127.0.0.1:11434/" + longName),
             ModelEndpoint::make(Uuid::random(), longName, "https://models." + longName + ".example.com/v1")});
        // The endpoint check gives a ready answer carrying the long name twice, so its result line
        // is wide too and no server is asked.
        providers = std::make_unique<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
            secrets, router, settings, {}, std::make_shared<CurlHttpTransport>(), executor, clock,
            [](const ModelEndpoint&) { return EndpointCheck::answered(longName, 0.4, longName); }});
        providers->restore();
        // The listed engine goes in twice, once wrapped by the synthesizer and once directly, so
        // both work from the same single long-named voice.
        voice = std::make_unique<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
            std::make_shared<AppleSpeechSynthesizer>(std::nullopt, engine), engine, nullptr, nullptr, secrets, settings,
            {}, executor, clock, "en_US"});
        voice->restore();

        // Gives the audit pane a row holding the long path. It is appended before the services
        // refresh below.
        journal->append(OrvelEvent{.id = OrvelEventID(), .kind = OrvelEventKind::userAction,
                                   .summary = "Read " + longPath, .occurredAt = narrowNow});
        rulesModel.attach(rules);
        notifications.attach(rules);
        services.refreshIfNeeded();

        // The window calls this function to get the page of a section. Settings is built here;
        // another section comes from sections when a test has set it, and otherwise null leaves
        // the window to show its placeholder.
        window = std::make_unique<views::RootWindow>(
            navigator, mode,
            [this](OrvelSection section) -> QWidget* {
                // sections is looked up at each call, not when the window is made, so a test can
                // assign it after SetUp. The check for an empty function is needed because calling
                // one throws std::bad_function_call.
                if (section != OrvelSection::settings) return sections ? sections(section) : nullptr;
                auto policies = AuthorityPolicy::orvelDefaults();
                // A copy of the first default policy, given the long texts and added after the
                // defaults, so the authority pane shows ordinary cards as well as an overlong one.
                auto longPolicy = policies.front();
                longPolicy.name = longSentence;
                longPolicy.justification = longSentence + " " + longPath;
                longPolicy.isRevocable = false;
                policies.push_back(longPolicy);
                return new views::SettingsView(
                    navigator, services, policies, utc,
                    [this](SettingsFramePane pane, const SettingsFrameState&) { return pane_(pane); });
            },
            nullptr);
        // The same numbers are the limits in sideways(), so change both together. Qt does not let
        // a window be smaller than its minimum size: if the content needs 900 pixels, the window
        // becomes 900 wide in spite of this call, and sideways() reports it.
        window->resize(820, 560);
        window->show();
        settle();
    }

    // Makes the pane for one tab. Each call builds new widgets over the fixture's models, so what
    // a model holds carries over when a pane is built again.
    QWidget* pane_(SettingsFramePane pane) {
        switch (pane) {
            case SettingsFramePane::rules: return new views::RulesSettingsPane(rulesModel, clock);
            case SettingsFramePane::notifications:
                return new views::NotificationSettingsPane(notifications, rulesModel, clock);
            case SettingsFramePane::calendars:
                // The long company goes in here so that the office pickers in this pane have a
                // wide entry.
                return views::calendarSettingsPane(*calendars, withLongCompany(), [] {});
            case SettingsFramePane::slack: return views::slackSettingsPane(*slack, OfficeDirectory::builtInsOnly());
            case SettingsFramePane::email: return views::emailSettingsPane(*email);
            case SettingsFramePane::omnifocus: return new views::OmniFocusSettingsPane(*omniFocus, clock);
            case SettingsFramePane::photos: return views::photoSettingsPane(*photos, [] {});
            case SettingsFramePane::contacts: return views::contactsSettingsPane(*contacts, [] {});
            case SettingsFramePane::providers: return new views::ProviderSettingsPane(*providers);
            case SettingsFramePane::spend:
                return new views::SpendView({[] { return spendInput(); }, {}, [] {}, [] {}, utc});
            case SettingsFramePane::voice:
                return new views::VoiceSettingsPane(*voice, [] { return ConversationMode::command; });
            case SettingsFramePane::focus: return new views::FocusMusicSettingsPane(music);
            case SettingsFramePane::audit:
                return new views::JournalView(services, OfficeDirectory::builtInsOnly(), utc, std::nullopt);
            // Reached for the vault and authority panes, which the settings view fills itself from
            // the services and policies it was given.
            default: return nullptr;
        }
    }

    // The built-in offices and a company with a long name, as the office pickers list them.
    static OfficeDirectory withLongCompany() {
        return OfficeDirectory{
            {Company{Office("longCompany"), longName, "", "", Sensitivity::confidential, std::nullopt, false}}, {}, {}};
    }

    static SpendScreenInput spendInput() {
        // A report already read, with the long name as provider and as office, so the tables and
        // the recent call are all wide.
        SpendScreenInput in;
        in.kind = SpendScreenInput::Kind::read;
        SpendReport r(narrowNow, narrowNow - 86400.0 * 15);
        r.thisMonth = {2, 412, 1};
        r.byProvider = {{longName, {2, 412, 0}}};
        r.byOffice = {{longName, {2, 412, 1}}};
        SpendCall call;
        call.id = "a";
        call.occurredAt = narrowNow;
        call.provider = longName;
        call.destination = "models." + longName + ".example.com";
        call.summary = "Answered: " + longPath;
        r.recentCalls = {call};
        // Matches the single entry in recentCalls.
        r.callsRead = 1;
        in.report = r;
        in.dailyCapMinorUnits = 500;
        in.capProvenance = longSentence;
        return in;
    }

    // Finished work can post events, and handling those events can queue more work, so the steps
    // are repeated. Four rounds is a fixed limit: the loop ends even if something keeps queueing
    // work.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            executor->runAll();
            QApplication::processEvents();
            // processEvents() leaves out deletions asked for with deleteLater() when no event loop
            // is running. Without this line replaced pages would stay in the window, where
            // findChild could return them instead of the new ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // What sticks out: a window made wider than asked, or an area that
    // scrolls sideways.
    std::vector<std::string> sideways() {
        // An empty list means that everything fits. The tests compare the list with an empty one,
        // so a failure prints these lines as its explanation.
        std::vector<std::string> out;
        if (window->width() > 820) out.push_back("the window is " + std::to_string(window->width()) + " wide");
        if (window->height() > 560) out.push_back("the window is " + std::to_string(window->height()) + " tall");
        for (auto* area : window->findChildren<QAbstractScrollArea*>()) {
            // Hidden pages are passed over, since their layout may be out of date. A maximum of 0
            // means there is nowhere to scroll; content 900 wide in a viewport of 780 would give
            // 120.
            if (!area->isVisible() || area->horizontalScrollBar()->maximum() == 0) continue;
            std::string path;
            // Walks outwards from the area and puts each named parent in front, skipping unnamed
            // ones. An area "list" in an unnamed box in "pane" gives "list", then "pane/list".
            for (QWidget* w = area; w && w != window.get(); w = w->parentWidget())
                if (!w->objectName().isEmpty()) path = w->objectName().toStdString() + (path.empty() ? "" : "/") + path;
            out.push_back(path + " scrolls " + std::to_string(area->horizontalScrollBar()->maximum()) + " sideways");
            // The widgets whose own least width reaches past the area's right edge.
            for (auto* w : area->viewport()->findChildren<QWidget*>()) {
                // A layout disregards the size hints of a widget with the Ignored policy, so its
                // text cannot be what pushes the page wider.
                if (!w->isVisible() || w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
                // The larger of the width set by hand and the width the content asks for. A widget
                // without a hint reports -1, and the first value then decides.
                const int least = std::max(w->minimumWidth(), w->minimumSizeHint().width());
                // Where the right edge falls at the least width, in the viewport's coordinates. A
                // widget at x = 200 that needs 640 reaches 840 and is listed for a viewport of
                // 780; one that ends exactly at 780 is not.
                const int reach = w->mapTo(area->viewport(), QPoint(0, 0)).x() + least;
                if (reach <= area->viewport()->width()) continue;
                auto* label = qobject_cast<QLabel*>(w);
                int depth = 0;
                // Counts the steps up to the viewport, 1 for a direct child. Used as indentation,
                // it shows which listed widget sits inside which, and the deepest one is usually
                // the place to start.
                for (auto* p = w; p != area->viewport(); p = p->parentWidget()) ++depth;
                out.push_back(std::string(depth, ' ') + std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() +
                              " needs " + std::to_string(least) +
                              (label ? " \"" + label->text().left(40).toStdString() + "\"" : std::string()));
            }
        }
        return out;
    }
};

TEST_F(NarrowFixture, NoSettingsPaneScrollsSideways) {
    // Each pane, and a widget of it that holds its long content.
    const std::map<SettingsFramePane, const char*> panes{
        {SettingsFramePane::vault, "vaultLocation"},
        {SettingsFramePane::rules, "rulesRemoveStanding:r1"},
        {SettingsFramePane::notifications, "notificationLevels"},
        {SettingsFramePane::calendars, "skippedFiles"},
        {SettingsFramePane::slack, "slackSettingsPane"},
        {SettingsFramePane::email, "senderList"},
        {SettingsFramePane::omnifocus, "omnifocusPlanLine"},
        {SettingsFramePane::photos, "photoSettingsPane"},
        {SettingsFramePane::contacts, "skippedFiles"},
        {SettingsFramePane::providers, "endpointURL"},
        {SettingsFramePane::spend, "spendRecentCall"},
        {SettingsFramePane::voice, "systemVoicePicker"},
        {SettingsFramePane::focus, "focusMusicLink"},
        {SettingsFramePane::authority, "policyCard"},
        {SettingsFramePane::audit, "journalList"},
    };
    // A pane added to the settings without an entry here fails at once instead of going
    // unmeasured.
    ASSERT_EQ(panes.size(), allSettingsFramePanes().size());
    auto* tabs = window->findChild<QTabBar*>(QStringLiteral("settingsPanes"));
    ASSERT_NE(tabs, nullptr);
    for (const auto& [pane, content] : panes) {
        // The enum value serves as the tab index, so the tabs have to stand in the order of the
        // enum.
        tabs->setCurrentIndex(static_cast<int>(pane));
        settle();
        // The OmniFocus pane shows its database's path once one is chosen.
        if (auto* choose = window->findChild<QPushButton*>(QStringLiteral("omnifocusChoose"))) choose->click();
        // Lets the chosen database load and the pane lay itself out again before it is measured.
        settle();
        // Makes sure the long content is really there, because an empty pane would pass the width
        // check without proving anything. Calendars and contacts both use the name skippedFiles,
        // so a calendars pane still awaiting deletion could be found here in place of the contacts
        // one.
        auto* shown = window->findChild<QWidget*>(QString::fromLatin1(content));
        EXPECT_TRUE(shown && shown->isVisible()) << rawValue(pane) << ": no " << content;
        EXPECT_EQ(sideways(), std::vector<std::string>{}) << rawValue(pane);
    }
}

// The sections whose pages set owner and outside texts in widgets of their
// own, over long content; the long lists draw their rows themselves.
TEST_F(NarrowFixture, NoSectionScrollsSideways) {
    // settle() drives just the fixture's manual executor, so the company model is given one that
    // does not have to be driven by hand.
    auto inlineExecutor = std::make_shared<InlineExecutor>();
    CompanyModel companies{std::make_shared<CompanyStore>(settings), [](const OrvelEvent&) {},
                           [](const OfficeDirectory&) {}, clock, inlineExecutor};
    companies.add(longName, longSentence + " " + longPath, longName, Sensitivity::restricted, Significance::defining);

    ConstitutionModel constitution{[](const OrvelEvent&) {}, clock};
    // Starts from the shipped text and replaces four parts, so the page shows long passages among
    // ordinary ones.
    auto stated = Constitution::asShipped();
    stated.primeDirective = {longSentence + " " + longPath, longName};
    stated.pillars = {{longName, longSentence + " " + longPath}};
    stated.universalOrder = {{1, longName, longSentence}};
    stated.virtues = {{longName}};
    auto constitutionStore = std::make_shared<InMemoryConstitution>();
    constitutionStore->save(stated);
    constitution.attach(constitutionStore);

    // One event a day ahead for the page about tomorrow and one a day back for the weekly review:
    // 09:00 UTC on 17 and 15 December, each 45 minutes long. Both pages read this same calendar.
    auto calendar = std::make_shared<FakeCalendarReading>();
    calendar->held = {sampleEvent(longName + " " + longPath, narrowNow + 86400.0, 45 * 60),
                      sampleEvent(longName, narrowNow - 86400.0, 45 * 60)};
    auto tasks = std::make_shared<InMemoryTasks>();
    // The tasks follow the same pattern: t1 falls due tomorrow, t2 was due yesterday.
    tasks->save(NextAction{.id = TaskID("t1"), .title = longName + " " + longPath, .dueBy = narrowNow + 86400.0});
    tasks->save(NextAction{.id = TaskID("t2"), .title = longName, .dueBy = narrowNow - 86400.0});
    TomorrowModel tomorrow(TomorrowBuilder{.calendar = calendar, .tasks = tasks, .cal = utc}, executor, clock);
    WeeklyReviewModel week({.builder = WeeklyReviewBuilder{.calendar = calendar, .cal = utc},
                            .recordEvent = [](const OrvelEvent&) {},
                            .executor = executor,
                            .clock = clock});
    // People, proposals and waiting pairs are empty here; the long texts come from the calendar,
    // the tasks and the fixture's journal.
    week.attach(tasks, std::make_shared<InMemoryPeople>(), journal, std::make_shared<InMemoryProposals>(),
                [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    const auto offices = [] { return OfficeDirectory::builtInsOnly(); };

    // A note open in the editor.
    auto scheduler = std::make_shared<ManualScheduler>(narrowNow);
    NotesModel notes{[](const OrvelEvent&) {}, executor, scheduler, scheduler};
    auto note = NotesModel::makeNew(narrowNow, std::nullopt);
    // The first line has no place to break, while the second wraps until it reaches the path.
    note.setRichText(longName + "\n" + longSentence + " " + longPath, std::nullopt);
    // The limit of 60 is below the 71 letters of the first line, so the title is tried at its full
    // permitted length.
    note.title = Note::derivedTitle(note.body, 60);
    auto noteStore = std::make_shared<InMemoryNotes>();
    noteStore->save(note);
    notes.attach(noteStore);
    // Runs the work queued by attaching the store, so that the note is opened in a model that has
    // finished loading.
    executor->runAll();
    notes.open(note);

    // A person picked out, their record beside the list.
    PeopleModel people{[](const OrvelEvent&) {}, executor, clock};
    // The name is longName twice with one space between, so even when broken there each half is
    // still 71 letters wide.
    auto person = fixturePerson("p", longName + " " + longName, longName + "@example.com");
    // stating() returns the changed person, so the result has to be assigned back.
    person = person.stating(StatedStanding::make(longSentence, Significance::defining, narrowNow));
    people.attach(std::make_shared<InMemoryPeople>(std::vector<Person>{person, fixturePerson("q", "Bo Berg")}),
                  tasks, std::make_shared<InMemoryProposals>());
    people.setOffices(withLongCompany());
    // Queued loading is finished first, so that the person selected next is already in the model.
    executor->runAll();
    people.select(PersonID("p"));

    // Each section, and a widget of its page.
    const std::map<OrvelSection, const char*> built{
        {OrvelSection::companies, "companiesView"},
        {OrvelSection::constitution, "constitutionView"},
        {OrvelSection::tomorrow, "tomorrowView"},
        {OrvelSection::weeklyReview, "weeklyReviewView"},
        {OrvelSection::kivara, "placeholder"},
        {OrvelSection::notes, "noteText"},
        {OrvelSection::people, "detailName"},
    };
    // Read by the window's page function from SetUp, so it must be set before the navigator goes
    // to one of these sections. kivara has no case and gets null, which is how the placeholder is
    // measured as well.
    sections = [&](OrvelSection section) -> QWidget* {
        switch (section) {
            case OrvelSection::companies: return new views::CompaniesView(companies, mode, clock);
            case OrvelSection::constitution: return new views::ConstitutionView(constitution, clock);
            case OrvelSection::tomorrow: return new views::TomorrowView(tomorrow, offices, utc);
            case OrvelSection::weeklyReview: return new views::WeeklyReviewView(week, offices, clock, utc);
            case OrvelSection::notes: return new views::NotesView(notes, navigator, clock, utc);
            case OrvelSection::people: return new views::PeopleView(people, mode, clock, utc);
            default: return nullptr;
        }
    };
    for (const auto& [section, page] : built) {
        // The window follows the navigator it was built with, so no click is needed to change the
        // page.
        navigator.go(section);
        settle();
        auto* shown = window->findChild<QWidget*>(QString::fromLatin1(page));
        // Expectations rather than assertions, so one failing section does not keep the later ones
        // from being measured.
        EXPECT_TRUE(shown && shown->isVisible()) << rawValue(section) << ": no " << page;
        EXPECT_EQ(sideways(), std::vector<std::string>{}) << rawValue(section);
    }
}

}  // namespace
}  // namespace orvel::testing
