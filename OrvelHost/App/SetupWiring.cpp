// The Setup area: the connector settings panes (calendars, mail, Slack,
// contacts, photos), the setup card on Today, and the Vault pane's sync and
// export sections.

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/App/AppSources.h"
#include "OrvelHost/Vault/VaultExport.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Notifications/NotificationsModel.h"
#include "OrvelUI/Notifications/RulesModel.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Setup/Views/SetupPanes.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

namespace {

// The window's file dialogs, asked for at each call: the window is built
// after the areas are wired.
class WindowFilePicking final : public FilePicking {
public:
    explicit WindowFilePicking(OrvelApp::Parts& p) : p_(p) {}
    void chooseFileToRead(const Request& request, Answer answer) override {
        if (p_.filePicking) p_.filePicking->chooseFileToRead(request, std::move(answer));
        else answer(std::nullopt);
    }
    void chooseDestination(const Request& request, Answer answer) override {
        if (p_.filePicking) p_.filePicking->chooseDestination(request, std::move(answer));
        else answer(std::nullopt);
    }
    bool reveal(const std::filesystem::path& item) override {
        return p_.filePicking && p_.filePicking->reveal(item);
    }

private:
    OrvelApp::Parts& p_;
};

struct SetupArea {
    std::shared_ptr<CalendarSettingsModel> calendar;
    std::shared_ptr<EmailSettingsModel> email;
    std::shared_ptr<SlackSettingsModel> slack;
    std::shared_ptr<ContactsSettingsModel> contacts;
    std::shared_ptr<PhotoSettingsModel> photos;
    std::shared_ptr<SyncSettingsModel> sync;
    std::shared_ptr<VaultExportModel> exporting;
    std::shared_ptr<SetupCardModel> card;
    std::shared_ptr<FilePicking> picking;
    std::shared_ptr<RuleRepository> rules;  // once the Vault opens
    SetupRulesFacts rulesFacts;
    std::shared_ptr<SqliteDatabase> database;  // once the Vault opens
    std::shared_ptr<Executor> executor;
    // The panes' folder choices, written one after another off the screen
    // thread; gone with the area, so a choice landing after it says nothing.
    std::unique_ptr<SettingsWriter> folderWriter;
    ReadOrder rulesOrder;  // of the rules' reads
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~SetupArea() { *alive = false; }
    std::vector<Subscription> follows;
};

// Reads the Vault's rules on the executor (the database may be held by a
// long read elsewhere), then reads the card again with them. A read that
// lands after a later-begun one has shown is dropped.
void readRules(SetupArea& area) {
    if (!area.rules) return;
    struct Read {
        ReadOrder::Stamp stamp = 0;
        SetupRulesFacts facts;
    };
    auto read = std::make_shared<Read>();
    area.executor->run(
        [store = area.rules, read, stamper = area.rulesOrder.stamper()] {
            read->stamp = stamper();
            read->facts.isAttached = true;
            try {
                read->facts.rules = store->rules(false);
            } catch (const OwnerFacingError& e) {
                read->facts.failure = e.summary();
            } catch (const std::exception& e) {
                read->facts.failure = e.what();
            }
        },
        [area = &area, alive = area.alive, read] {
            if (!*alive || !area->rulesOrder.admit(read->stamp)) return;
            area->rulesFacts = std::move(read->facts);
            if (area->card) area->card->reread();
        });
}

FilePicking::Request folderRequest(const std::string& title) {
    return FilePicking::Request{.title = title,
                                .message = "Orvel reads this folder and never writes to it.",
                                .prompt = "Choose",
                                .startingAt = std::nullopt,
                                .suggestedName = std::nullopt,
                                .folder = true};
}

// Asks for one folder, keeps it, then lets the model ask its source: with a
// folder chosen the source grants at once; cancelled, it refuses. The choice
// is written through `writer`, off the screen thread (the settings file's
// lock can wait on another process); the model asks only once it landed.
// `notKept` hears of a chosen folder the settings could not keep; the
// request is then not made, so nothing is granted or refused on a choice
// that did not land.
std::function<void()> folderGrant(const std::shared_ptr<FilePicking>& picking, SettingsWriter& writer,
                                  ChosenFolders folders, std::string title, std::function<void()> request,
                                  std::function<void(std::exception_ptr)> notKept) {
    return [picking, &writer, folders, title, request, notKept] {
        picking->chooseFileToRead(folderRequest(title),
                                  [&writer, folders, request, notKept](std::optional<std::filesystem::path> chosen) {
                                      if (!chosen || !chosen->is_absolute()) {
                                          request();
                                          return;
                                      }
                                      writer.write([folders, folder = *chosen] { folders.set({folder}); }, request,
                                                   notKept);
                                  });
    };
}

// Another folder in place of the chosen one, and forgetting it, for a
// source that is read: the same dialog and the same writer as the grant.
FolderChoice folderChoice(const std::shared_ptr<FilePicking>& picking, SettingsWriter& writer, ChosenFolders folders,
                          std::string title) {
    return FolderChoice{
        .chooseAnother =
            [picking, &writer, folders, title](FolderChoice::Landed landed, FolderChoice::NotKept notKept) {
                picking->chooseFileToRead(
                    folderRequest(title),
                    [&writer, folders, landed, notKept](std::optional<std::filesystem::path> chosen) {
                        if (!chosen || !chosen->is_absolute()) return;  // cancelled: the folder stays
                        writer.write([folders, folder = *chosen] { folders.set({folder}); }, landed, notKept);
                    });
            },
        .forget =
            [&writer, folders](FolderChoice::Landed landed, FolderChoice::NotKept notKept) {
                writer.write([folders] { folders.forget(); }, landed, notKept);
            }};
}

}  // namespace

void wireSetup(OrvelApp::Parts& p) {
    const auto& o = p.options;
    auto area = std::make_shared<SetupArea>();
    p.areaState.push_back(area);
    area->picking = std::make_shared<WindowFilePicking>(p);
    auto record = [services = p.services.get()](const OrvelEvent& e) { services->record(e); };
    area->executor = p.executor;
    area->folderWriter = std::make_unique<SettingsWriter>(p.executor);
    auto* raw = area.get();
    auto changed = [&p, raw] {
        if (p.reloadBrief) p.reloadBrief();
        for (const auto& follow : p.onSourcesChanged) follow();
        if (raw->card) raw->card->reread();
    };

    // The app's sources, the same instances every screen reads.
    const auto& sources = *p.sources;
    auto calendarSource = sources.calendar;
    auto contacts = sources.contacts;
    auto photos = sources.photos;
    auto email = sources.email;
    auto slack = sources.slack;
    const auto &calendarFolders = sources.calendarFolders, &contactFolders = sources.contactFolders,
               &photoFolders = sources.photoFolders;

    area->calendar = std::make_shared<CalendarSettingsModel>(calendarSource, CalendarClassificationStore(o.settings),
                                                             o.settings, record, changed, o.clock, p.executor);
    area->email = std::make_shared<EmailSettingsModel>(email, EmailWatchStore(o.settings), p.secrets, record, changed,
                                                       p.executor, o.clock);
    area->slack = std::make_shared<SlackSettingsModel>(slack, p.secrets, SlackWatchStore(o.settings), record, changed,
                                                       p.executor, o.clock);
    area->contacts = std::make_shared<ContactsSettingsModel>(contacts, record, changed, o.clock);
    area->photos = std::make_shared<PhotoSettingsModel>(photos, record, o.clock, o.calendar, changed);
    area->sync = std::make_shared<SyncSettingsModel>(o.settings, record, o.clock, p.executor);
    // This build has no sync between devices: said at every launch.
    area->sync->noteActive(false, std::string(SyncSettingsModel::noSyncReason));
    area->sync->noteMirroring(false, std::nullopt);
    area->exporting = std::make_shared<VaultExportModel>(
        [raw](const std::filesystem::path& destination) -> std::string {
            auto database = raw->database;
            if (!database) throw OrvelError("The Vault is not open");
            return VaultExport(database).write(destination);
        },
        record, area->picking, p.executor, o.calendar);

    const auto offices = p.companies->directory();
    area->calendar->setOffices(offices);
    area->slack->setOffices(offices);
    p.onOfficesChanged.push_back([raw](const OfficeDirectory& d) {
        raw->calendar->setOffices(d);
        raw->slack->setOffices(d);
        if (raw->card) raw->card->reread();
    });
    area->calendar->setFolderChoice(
        folderChoice(area->picking, *area->folderWriter, calendarFolders, "Choose a calendar folder"));
    area->contacts->setFolderChoice(
        folderChoice(area->picking, *area->folderWriter, contactFolders, "Choose an address-book folder"));
    area->photos->setFolderChoice(
        folderChoice(area->picking, *area->folderWriter, photoFolders, "Choose a photo folder"));
    area->calendar->restoreAccessIfDropped();
    area->calendar->load();
    area->email->load();
    area->slack->loadWatchList();

    // The setup card reads the models as they stand.
    area->card = std::make_shared<SetupCardModel>(SetupCardModel::Wiring{
        .inputs = [&p, raw]() -> std::optional<SetupReading::Inputs> {
            if (!p.peopleModel || !p.companies) return std::nullopt;
            // The rules model's reading when the Notifications area keeps
            // one; else the Vault's rules as this area read them.
            SetupRulesFacts rules = raw->rulesFacts;
            if (p.rulesModel) {
                const auto& r = p.rulesModel->state();
                rules = SetupRulesFacts{r.isConnected,
                                        r.lastFailure ? std::optional(r.lastFailure->summary) : std::nullopt, r.rules};
            }
            SetupNotificationsFacts notifications;
            if (p.notificationsModel)
                notifications = SetupNotificationsFacts{p.notificationsModel->isConnected(),
                                                        p.notificationsModel->availability(),
                                                        p.notificationsModel->permissionSentence()};
            return SetupReading::Inputs{raw->calendar->state(), p.companies->directory(), std::move(rules),
                                        p.peopleModel->state(),   raw->slack->state(),     raw->email->state(),
                                        std::move(notifications)};
        },
        .refreshStores =
            [raw] {
                raw->slack->loadWatchList();
                raw->email->load();
                readRules(*raw);
            },
        .scheduler = p.scheduler,
        .clock = o.clock,
        .calendar = o.calendar,
        .executor = p.executor});
    auto reread = [raw](const auto&) { raw->card->reread(); };
    area->follows.push_back(area->calendar->subscribe(reread));
    // The Calendars pane lists what the brief's last reading passed over
    // (a chosen folder gone, say): it follows each reading.
    if (p.briefModel)
        area->follows.push_back(p.briefModel->subscribe([raw](const auto&) { raw->calendar->followReading(); }));
    area->follows.push_back(area->email->subscribe(reread));
    area->follows.push_back(area->slack->subscribe(reread));
    area->follows.push_back(p.companies->subscribe(reread));
    if (p.peopleModel) area->follows.push_back(p.peopleModel->subscribe(reread));
    if (p.rulesModel) area->follows.push_back(p.rulesModel->subscribe(reread));
    if (p.notificationsModel) area->follows.push_back(p.notificationsModel->subscribe(reread));

    p.onVaultOpened.push_back([raw](const OpenedVault& v) {
        raw->rules = v.store->rules();
        raw->database = v.store->database();
        readRules(*raw);
        raw->card->reread();
    });
    p.onStop.push_back({"the setup card", [raw] { raw->card->stop(); }});

    p.todaySlots.setupCard = [&p, raw] { return views::setupCardView(raw->card, p.navigator.get()); };

    p.panes[SettingsFramePane::calendars] = [&p, raw, calendarFolders](const SettingsFrameState&) -> QWidget* {
        return views::calendarSettingsPane(
            *raw->calendar, p.companies->directory(),
            folderGrant(
                raw->picking, *raw->folderWriter, calendarFolders, "Choose a calendar folder",
                [raw] { raw->calendar->requestAccess(); },
                [raw](std::exception_ptr error) { raw->calendar->folderChoiceNotKept(error); }));
    };
    p.panes[SettingsFramePane::email] = [raw](const SettingsFrameState&) -> QWidget* {
        return views::emailSettingsPane(*raw->email);
    };
    p.panes[SettingsFramePane::slack] = [&p, raw](const SettingsFrameState&) -> QWidget* {
        return views::slackSettingsPane(*raw->slack, p.companies->directory());
    };
    p.panes[SettingsFramePane::contacts] = [raw, contactFolders](const SettingsFrameState&) -> QWidget* {
        return views::contactsSettingsPane(
            *raw->contacts,
            folderGrant(
                raw->picking, *raw->folderWriter, contactFolders, "Choose an address-book folder",
                [raw] { raw->contacts->requestAccess(); },
                [raw](std::exception_ptr error) { raw->contacts->folderChoiceNotKept(error); }));
    };
    p.panes[SettingsFramePane::photos] = [raw, photoFolders](const SettingsFrameState&) -> QWidget* {
        return views::photoSettingsPane(
            *raw->photos,
            folderGrant(
                raw->picking, *raw->folderWriter, photoFolders, "Choose a photo folder",
                [raw] { raw->photos->requestAccess(); },
                [raw](std::exception_ptr error) { raw->photos->folderChoiceNotKept(error); }));
    };
    p.vaultPaneSections = [raw, clock = o.clock](std::string_view section) -> QWidget* {
        if (section == "sync") return views::vaultSyncSection(*raw->sync);
        if (section == "export") return views::vaultExportSection(*raw->exporting, [clock] { return clock->now(); });
        return nullptr;
    };
}

}  // namespace orvel
