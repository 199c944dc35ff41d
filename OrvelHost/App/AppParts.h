#pragma once

// The composition root's parts, shared by the host's wiring files. Each area
// of the app (Today, people, projects...) wires itself in a file of its own
// (`OrvelHost/App/<Area>Wiring.cpp`) through the registries at the end of
// `OrvelApp::Parts`, so that the root file stays one list of steps.

#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelHost/App/DesktopAssistant.h"
#include "OrvelHost/App/DesktopVoice.h"
#include "OrvelHost/App/IdleMemoryTrim.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelUI/Setup/SetupReading.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/CompanyModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/RefreshCoordinator.h"
#include "OrvelUI/Shell/SettingsFrame.h"
#include "OrvelUI/Shell/Views/MenuBarPanel.h"
#include "OrvelUI/Shell/Views/QtExecutor.h"
#include "OrvelUI/Shell/Views/QtFilePicking.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/FocusSessionModel.h"
#include "OrvelUI/Today/Views/TodayView.h"

namespace orvel {

class SecretStore;
class AppSources;
class PolicyEngine;
class CommitmentReader;
class CalendarSource;
class PeopleModel;
class NotificationsModel;
class FocusSessionModel;
class RulesModel;
class SpendModel;

// One function per area, each in its own wiring file, called in this order
// by the constructor before the window is built.
void wireAreas(OrvelApp::Parts& parts);
// The outside sources every area reads, one of each kind; first of all.
void wireSources(OrvelApp::Parts& parts);
// Inbox & approvals, noticing, tomorrow and the weekly review.
void wireReviews(OrvelApp::Parts& parts);
void wireToday(OrvelApp::Parts& parts);
// Focus blocks and music, meeting preparation and the miss ledger.
void wireFocus(OrvelApp::Parts& parts);
// What may interrupt the owner, and the owner's rules.
void wireNotifications(OrvelApp::Parts& parts);
void wireProjects(OrvelApp::Parts& parts);
// The Notes section and quick capture.
void wireNotes(OrvelApp::Parts& parts);
void wireKnowledge(OrvelApp::Parts& parts);
void wirePeople(OrvelApp::Parts& parts);
// The Providers and Voice panes of Settings, and the voices answers are spoken with.
void wireProviders(OrvelApp::Parts& parts);
void wireWidget(OrvelApp::Parts& parts);
// Calendars, mail, Slack, contacts and photos settings, the setup card, and
// the Vault pane's sync and export.
void wireSetup(OrvelApp::Parts& parts);
// Companies, the constitution, the office board and the spend model.
void wireCompanies(OrvelApp::Parts& parts);

// A step of the app's stop: what it finishes, named in the log should the
// app run out of time while ending, and whether that is something the owner
// typed. Those steps run first, and also when the desktop session asks for
// a save (`OrvelApp::writeTyped`), so they must leave the app running.
struct StopStep {
    std::string what;
    std::function<void()> run;
    bool writesTyped = false;
};

// Declared in the order they are built; destroyed in reverse.
struct OrvelApp::Parts {
    explicit Parts(Options o) : options(std::move(o)) {}

    Options options;
    bool vaultExistedBeforeThisRun = false;
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);

    std::shared_ptr<views::QtExecutor> executor = std::make_shared<views::QtExecutor>();
    std::shared_ptr<views::QtScheduler> scheduler = std::make_shared<views::QtScheduler>();

    // The Vault's store, once open. Consumers that need a durable journal
    // get its journal through `durableJournal()`, never the services object.
    std::shared_ptr<VaultStore> vault;
    mutable std::mutex journalMutex;
    std::shared_ptr<JournalRepository> journal;  // the open Vault's, read from any thread

    std::shared_ptr<JournalRepository> durableJournal() const {
        std::lock_guard lock(journalMutex);
        return journal;
    }

    std::unique_ptr<OrvelServices> services;
    std::unique_ptr<OrvelNavigator> navigator;
    std::unique_ptr<CompanyModeModel> companyMode;
    std::shared_ptr<CompanyStore> companyStore;
    std::unique_ptr<CompanyModel> companies;
    std::unique_ptr<RefreshCoordinator> refresh;
    std::shared_ptr<SecretStore> secrets;
    std::unique_ptr<DesktopAssistant> assistant;
    std::unique_ptr<DesktopVoice> voice;
    std::unique_ptr<views::QtFilePicking> filePicking;
    // Hands freed memory back to the system once the window is left alone.
    std::unique_ptr<IdleMemoryTrim> idleTrim;

    // What the area wiring files fill. Declared before the window, so every
    // model an area keeps here outlives the views that draw it.
    //
    // The areas' own models and stores, kept alive for the app's life.
    std::vector<std::shared_ptr<void>> areaState;
    // A section's screen, built each time the section is shown.
    std::map<OrvelSection, std::function<QWidget*()>> screens;
    // A settings pane, built each time it is shown.
    std::map<SettingsFramePane, std::function<QWidget*(const SettingsFrameState&)>> panes;
    // Run on the screen thread when the Vault has opened, after the shell's
    // own attachments and before the periodic rebuild starts.
    std::vector<std::function<void(const OpenedVault&)>> onVaultOpened;
    // Rebuilds the day; calls `finished` on the screen thread once every
    // read is done. The shell's own refreshes the journal window.
    std::function<void(std::function<void()> finished)> rebuildDay;
    // Run on the screen thread after each rebuild of the day has finished.
    std::vector<std::function<void()>> afterRebuild;
    // Run once the window exists (toolbar actions, shortcuts).
    std::vector<std::function<void()>> onWindowBuilt;
    // Run once the tray is made, a few turns after the window's first frame;
    // never where the desktop has no tray.
    std::vector<std::function<void(views::MenuBarTray&)>> onTrayMade;
    // Run first when the app stops, before the executor drains; the steps
    // that write what was typed before the others.
    std::vector<StopStep> onStop;
    // What the voice bar's "Save to memory…" fills and opens; set by the
    // knowledge area.
    TranscriptCapture* transcriptCapture = nullptr;
    // Run with the office directory after each company edit that was saved.
    std::vector<std::function<void(const OfficeDirectory&)>> onOfficesChanged;

    // ---- Today ----
    // The day's brief, one for every screen that shows it (Today, the tray
    // panel, the miss ledger, the widget). Set by the Today wiring.
    std::shared_ptr<BriefModel> briefModel;
    // Rebuilds the brief soon (after an approval, a new rule...): through the
    // refresh coordinator when it is idle, else at once. Set by the Today wiring.
    std::function<void()> reloadBrief;
    // The owner granted a source, chose another folder for it or stopped it
    // in Settings, or asked for a refresh (Setup and the window's Refresh
    // call them): each area that reads the sources outside the day's
    // rebuild reads them again at once (People's pass; Today watches the
    // calendar folders chosen now).
    std::vector<std::function<void()>> onSourcesChanged;
    // The chosen calendar folders changed on disk: called on the screen
    // thread once the burst has settled, with the day's rebuild it starts
    // (`RefreshCoordinator::onCalendarSettled`), and not more often than
    // `RefreshCoordinator::calendarFollowGap`.
    std::vector<std::function<void()>> onCalendarFilesChanged;
    // What other areas put into the Today column (focus card, music row,
    // meeting preparation, the miss-ledger footer, the setup card). Read each
    // time the Today screen is built.
    views::TodaySlots todaySlots;

    // The outside sources (calendar, contacts, photos, mail, Slack), one
    // instance of each shared by every screen. Set by `wireSources`.
    std::shared_ptr<AppSources> sources;
    // Hooks between areas built side by side; each is called only when set.
    // The desktop calendar (the owner's chosen folders): the shared one.
    std::shared_ptr<CalendarSource> calendar;
    // The policy engine over the open Vault's journal; set when it opens.
    std::shared_ptr<PolicyEngine> policyEngine;
    // What the voice bar's "Find commitments" reads through (Reviews fills it).
    CommitmentReader* commitmentReader = nullptr;
    // A fresh "Inbox & approvals" screen, for a page that embeds it.
    std::function<QWidget*()> approvalsScreen;
    // Hooks one area fills for others; call only when set.
    //
    // Reads the owner's projects and tasks again (after an approval wrote one).
    std::function<void()> reloadProjects;

    // Hooks one area fills for others; each is called only when set.
    // The day's brief as last built (Today).
    std::function<std::optional<DailyBrief>()> currentBrief;
    // The focus block being held, if any (Focus).
    std::function<std::optional<FocusSession>()> runningFocus;
    // How many open actions are overdue now (Projects or Today).
    std::function<std::int64_t()> overdueCount;
    // Opens the Notes section on a meeting's notes: its newest live note, or
    // a new one tied to it (Notes). The miss ledger's "Take notes" calls it.
    std::function<void(const MeetingLink&)> openNotesForMeeting;
    // The working hours in force, from the owner's rules (Notifications);
    // focus blocks are judged against them.
    std::function<WorkingHours()> workingHours;
    // The notifications and rules models (Notifications), for the setup
    // reading: `isConnected`, `availability`, `permissionSentence`,
    // `workingHours`, `lastFailure`.
    std::shared_ptr<NotificationsModel> notificationsModel;
    std::shared_ptr<RulesModel> rulesModel;
    // The focus session model (Focus), which the notifications model asks
    // whether a block is running; and what the Focus area calls from the
    // model's `onChange`, after every start and end of a block.
    std::shared_ptr<FocusSessionModel> focusSessions;
    std::vector<std::function<void()>> onFocusChanged;
    // The voice spoken answers go through, shared with the Voice pane
    // (Providers); may be called off the screen thread.
    std::function<std::shared_ptr<SpeechSynthesizing>()> spokenVoice;
    // What model calls cost today and this month (Companies makes it). The
    // spend screen starts its polling when shown and stops it when hidden.
    std::shared_ptr<SpendModel> spendModel;

    // ---- Setup ----
    // The People screen's model, for the setup reading (People).
    std::shared_ptr<PeopleModel> peopleModel;
    // The Vault pane's "sync" and "export" sections (Setup).
    std::function<QWidget*(std::string_view section)> vaultPaneSections;

    std::unique_ptr<views::RootWindow> window;
    std::unique_ptr<views::MenuBarTray> tray;

    bool settled = false;
    // The areas are wired on the turn after the window's making, or at
    // once where something needs them first (`wireOnce`).
    bool wired = false;
    std::vector<std::function<void()>> onSettled;
    Subscription refreshSubscription;
};

}  // namespace orvel
