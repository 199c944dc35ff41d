#include "OrvelHost/App/OrvelApp.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QImageReader>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/App/DesktopAssistant.h"
#include "OrvelHost/App/DesktopVoice.h"
#include "OrvelHost/App/IdleMemoryTrim.h"
#include "OrvelHost/App/WindowFit.h"
#include "OrvelHost/Secrets/SecretServiceStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Support/BackgroundRelease.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/CompanyModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/RefreshCoordinator.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/MenuBarPanel.h"
#include "OrvelUI/Shell/Views/QtExecutor.h"
#include "OrvelUI/Shell/Views/QtFilePicking.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Shell/Views/SettingsView.h"
#include "OrvelUI/Shell/Views/VoiceBarView.h"

namespace orvel {

namespace {

// Asks the owner, on the screen thread, whether Orvel may use the microphone
// or recognise speech; the voice session calls it from a worker and waits.
// Once the app stops (`stopping`), no dialog opens and the answer is no.
bool askForVoicePermission(SettingsVoicePermissionBackend::Permission permission, const std::atomic<bool>& stopping) {
    auto ask = [permission, &stopping] {
        if (stopping) return false;
        const bool microphone = permission == SettingsVoicePermissionBackend::Permission::microphone;
        const auto title = microphone ? QStringLiteral("Microphone") : QStringLiteral("Speech Recognition");
        const auto text = microphone ? QStringLiteral("Allow Orvel to use the microphone? It listens only while the "
                                                      "voice bar says Listening, and keeps no audio.")
                                     : QStringLiteral("Allow Orvel to turn what you say into text? Recognition runs "
                                                      "on this computer; nothing is sent anywhere.");
        return QMessageBox::question(QApplication::activeWindow(), title, text) == QMessageBox::Yes;
    };
    if (QThread::currentThread() == qApp->thread()) return ask();
    bool allowed = false;
    QMetaObject::invokeMethod(qApp, [&] { allowed = ask(); }, Qt::BlockingQueuedConnection);
    return allowed;
}

// How often the day is rebuilt while the app runs.
constexpr TimeInterval refreshInterval = 15 * 60;

}  // namespace

namespace {

// What the tray panel offers stays in the main window too: Refresh and
// Quit, at the end of the toolbar.
void addWindowActions(OrvelApp::Parts& p) {
    auto* toolbar = p.window->toolbar();
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto* refresh = toolbar->addAction(QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("refreshAction"));
    refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    refresh->setToolTip(QStringLiteral("Rebuild the day now (Ctrl+R)"));
    // A refresh reads the sources again everywhere, not only the day's.
    QObject::connect(refresh, &QAction::triggered, [&p] {
        p.refresh->refresh();
        for (const auto& follow : p.onSourcesChanged) follow();
    });
    p.refreshSubscription =
        p.refresh->subscribe([refresh](const RefreshState& s) { refresh->setEnabled(!s.isRefreshing); });
    auto* quit = toolbar->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setToolTip(QStringLiteral("Quit Orvel (Ctrl+Q)"));
    QObject::connect(quit, &QAction::triggered, [] { QApplication::quit(); });
}

// The tray icon and its panel, where the desktop has a tray.
void makeTray(OrvelApp::Parts& p);
// The window sized to its screen's free area, frame included.
void fitToScreen(QWidget& window);

// The areas' wiring, and the window's actions they add, once.
void wireOnce(OrvelApp::Parts& p) {
    if (p.wired) return;
    p.wired = true;
    wireAreas(p);
    for (auto& built : p.onWindowBuilt) built();
}

}  // namespace

OrvelApp::OrvelApp(Options options) : parts_(std::make_unique<Parts>(std::move(options))) {
    auto& p = *parts_;
    std::error_code ignored;
    p.vaultExistedBeforeThisRun = std::filesystem::exists(p.options.location.manifestURL(), ignored);
    // Qt's accessibility bridge connects to the session bus when the window
    // sets its first accessible name, and the screen thread waits for the
    // connection; made here on a worker, it is there (or nearly) by then.
    p.executor->run([] { QDBusConnection::sessionBus(); }, [] {});
    // The areas' wiring works out today's start in the owner's calendar,
    // whose first use loads the calendar library's zone and locale data, and
    // the toolbar's first icon loads Qt's image plugins: both are there, or
    // under way, once read ahead on a worker. (Not the font list: the window
    // reads it on a turn of its own as it is shown, since the screen thread
    // would wait for the font database's lock while a worker held it.)
    p.executor->run(
        [calendar = p.options.calendar, clock = p.options.clock] {
            calendar.startOfDay(clock->now());
            QImageReader::supportedImageFormats();
        },
        [] {});

    p.services = std::make_unique<OrvelServices>(VaultState::opening(), nullptr, p.executor, p.options.clock);
    p.navigator = std::make_unique<OrvelNavigator>(OrvelSection::chiefOfStaff);
    p.companyMode = std::make_unique<CompanyModeModel>(p.options.clock);
    p.companyStore = std::make_shared<CompanyStore>(p.options.settings);
    // Company mode follows the directory on screen, saved or not; the areas
    // hear of the saved ones.
    p.companies = std::make_unique<CompanyModel>(
        p.companyStore, [services = p.services.get()](const OrvelEvent& e) { services->record(e); },
        [&p](const OfficeDirectory& d) {
            for (auto& changed : p.onOfficesChanged) changed(d);
        },
        p.options.clock, p.executor, [mode = p.companyMode.get()](const OfficeDirectory& d) { mode->reconcile(d); });
    // Nothing on screen is built from the day yet; the rebuild refreshes
    // the journal window the screens read.
    p.rebuildDay = [services = p.services.get()](std::function<void()> finished) {
        services->refresh(std::move(finished));
    };
    p.refresh = std::make_unique<RefreshCoordinator>(
        refreshInterval,
        [&p](std::function<void()> done) {
            p.rebuildDay([&p, done = std::move(done)] {
                done();
                for (auto& after : p.afterRebuild) after();
            });
        },
        p.scheduler, p.options.clock);
    // Keys live in the desktop keyring; nothing here reaches it until a key
    // is needed.
    p.secrets = p.options.secrets ? p.options.secrets : std::make_shared<SecretServiceStore>();
    p.assistant = std::make_unique<DesktopAssistant>(DesktopAssistant::Wiring{
        p.options.settings, p.secrets, std::make_shared<CurlHttpTransport>(), p.options.clock});
    p.assistant->registerProviders();
    p.voice = std::make_unique<DesktopVoice>(DesktopVoice::Wiring{
        p.options.settings,
        [stopping = p.stopping](SettingsVoicePermissionBackend::Permission permission) {
            return askForVoicePermission(permission, *stopping);
        },
        // A voice turn is journaled in the Vault; before it opens nothing
        // can be kept, and the session is told so.
        [&p](const OrvelEvent& event) {
            auto journal = p.durableJournal();
            if (!journal) throw OrvelError("Not recorded: the Vault is not open.");
            journal->append(event);
            // The executor may hand this on after the app has stopped.
            p.executor->post([services = p.services.get(), stopping = p.stopping] {
                if (!*stopping) services->refresh();
            });
        },
        p.executor, p.options.clock, text::currentLocale(),
        [assistant = p.assistant.get()](const std::string& question) { return assistant->answerAloud(question); },
        // The voice the Voice pane shares, once its area is wired.
        [&p, assistant = p.assistant.get()] { return p.spokenVoice ? p.spokenVoice() : assistant->makeVoice(); }});

    // The screen left behind goes on the next turn. The memory it held is
    // handed back to the system once the owner has left the window alone
    // for a while, so what the process holds follows what is on screen
    // rather than every section visited, without the trim's locks landing
    // on the next section's own work.
    p.idleTrim = std::make_unique<IdleMemoryTrim>(p.executor, p.stopping);
    qApp->installEventFilter(p.idleTrim.get());
    // The big reads a screen lets go of (the search snapshot and its index,
    // the People directory, the Projects page, the week's page: hundreds of
    // megabytes on a year's Vault) are freed on the release thread; right
    // after, glibc still holds that memory in the heaps it was freed into,
    // and the tour of every section held about 600 MB until the idle trim.
    // The release thread trims once it has freed all it was handed, so the
    // memory goes back as each of those screens goes rather than after ten
    // quiet seconds. A trim holds each heap's lock while it walks that heap;
    // the screen thread's own heap stays small (the big reads are made and
    // freed on other threads), so its walk is short, and the openings
    // measured no slower for it (PERFORMANCE.md, "A trim on the release
    // thread"). A cap on the heaps and fixed allocator thresholds were
    // measured instead and not taken (ARCHITECTURE.md).
    whenBackgroundReleasesDrain([] { malloc_trim(0); });
    // The lists the Vault's store keeps decoded for every screen go with
    // it: a window left alone gives their memory back too, and the next
    // read decodes them again.
    p.onVaultOpened.push_back([&p](const OpenedVault& v) {
        p.idleTrim->alsoLetGo([store = std::weak_ptr(v.store)] {
            if (auto open = store.lock()) open->releaseDecoded();
        });
    });
    auto screens = [&p](OrvelSection section) -> QWidget* {
        wireOnce(p);
        p.idleTrim->used();
        if (section == OrvelSection::settings)
            return new views::SettingsView(
                *p.navigator, *p.services, AuthorityPolicy::orvelDefaults(), p.options.calendar,
                [&p](SettingsFramePane pane, const SettingsFrameState& state) -> QWidget* {
                    auto found = p.panes.find(pane);
                    return found == p.panes.end() ? nullptr : found->second(state);
                },
                nullptr, p.vaultPaneSections);
        if (auto found = p.screens.find(section); found != p.screens.end()) return found->second();
        return nullptr;  // a placeholder naming the section
    };
    // The first screen goes in after the window's first frame: working out
    // its styles and sizes is most of the window's making. The voice bar
    // follows on a turn of its own.
    p.window = std::make_unique<views::RootWindow>(*p.navigator, *p.companyMode, screens, nullptr, nullptr,
                                                   /*firstScreenAfterFirstFrame=*/true);
    p.window->watchVault(*p.services);
    // The tray follows the voice bar on a turn of its own: asking whether
    // the desktop has one waits on the session bus.
    p.window->setVoiceBarAfterFirstScreen([&p]() -> QWidget* {
        wireOnce(p);
        VoiceConversation& conversation = p.options.conversation ? *p.options.conversation : *p.voice;
        auto* voiceBar = new views::VoiceBarView(conversation, p.commitmentReader, p.transcriptCapture);
        voiceBar->setNavigator(p.navigator.get());
        QTimer::singleShot(0, p.window.get(), [&p] { makeTray(p); });
        return voiceBar;
    });
    fitToScreen(*p.window);
    p.filePicking = std::make_unique<views::QtFilePicking>(p.window.get());
    addWindowActions(p);
    // The areas are wired on the next turn, not this one: nothing in the
    // window needs them before its first screen but their toolbar actions,
    // and the window is shown on later turns still. A screen, the voice bar,
    // the tray or the Vault's opening asked for first wires them at once.
    QTimer::singleShot(0, p.window.get(), [&p] {
        if (!*p.stopping) wireOnce(p);
    });
}

namespace {

// The window's usual size, made smaller on a small screen so that the whole
// window, frame included, fits the free area of the screen it opens on. Qt
// sizes the inside; the frame is the window manager's, known only once the
// window is shown, so the size is first worked out with a frame guessed on
// the generous side, then checked against the real one: a window whose
// frame is larger than the guess, or was placed partly off the free area,
// is made smaller or moved once. What the owner does with it later is left
// as it is.
class ScreenFit final : public QObject {
public:
    explicit ScreenFit(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Show) shown_ = true;
        if (shown_ && !pending_ &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose)) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { check(); });
        }
        return false;
    }

private:
    void check() {
        pending_ = false;
        const QRect inside = window_.geometry();
        const QRect frame = window_.frameGeometry();
        // No frame yet: the window manager has not put one around it.
        if (frame == inside || !window_.isVisible()) return;
        const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                               frame.right() - inside.right(), frame.bottom() - inside.bottom());
        if (auto* screen = window_.screen()) {
            const QRect available = screen->availableGeometry();
            if (!available.contains(frame)) {
                const QSize size = windowfit::insideSize(inside.size(), available.size(), margins);
                if (size != inside.size()) window_.resize(size);
                // The window may keep a larger size than asked (its least
                // size): the frame is placed at the size it really has.
                const QRect grown(frame.topLeft(), window_.size().grownBy(margins));
                window_.move(windowfit::placedFrame(grown, available).topLeft());
            }
        }
        window_.removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    bool shown_ = false;
    bool pending_ = false;
};

void fitToScreen(QWidget& window) {
    const QSize usual(1180, 760);
    auto* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    window.resize(screen ? windowfit::insideSize(usual, screen->availableGeometry().size(), windowfit::estimatedFrame)
                         : usual);
    new ScreenFit(window);
}

void makeTray(OrvelApp::Parts& p) {
    if (p.tray || !p.window) return;
    wireOnce(p);
    auto briefs = p.briefModel;
    p.tray = views::MenuBarTray::createIfAvailable(views::MenuBarView::Wiring{
        *p.refresh, *p.navigator,
        [briefs] { return briefs ? &briefs->brief() : static_cast<const DailyBrief*>(nullptr); },
        [window = p.window.get()] {
            window->show();
            window->raise();
            window->activateWindow();
        },
        [] { QApplication::quit(); }, p.options.clock, p.options.calendar,
        [briefs] {
            if (briefs) briefs->loadIfNeeded();
        },
        [briefs](std::function<void()> changed) {
            return briefs ? briefs->subscribe([changed](const BriefModelState&) { changed(); }) : Subscription();
        }});
    if (!p.tray) return;
    for (auto& made : p.onTrayMade) made(*p.tray);
}

}  // namespace

OrvelApp::~OrvelApp() {
    stop();
    if (!parts_) return;
    // Widgets a screen let go of are deleted on the event loop's next turn,
    // and a render they queued may still be waiting. Take the window down
    // and delete them now, while the models they read are still here;
    // otherwise the next turn of the loop (another window's, in the same
    // process) would draw from models already gone.
    parts_->idleTrim.reset();
    parts_->refreshSubscription.reset();
    parts_->tray.reset();
    parts_->window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

views::RootWindow& OrvelApp::window() { return *parts_->window; }

void OrvelApp::show(std::string_view section) {
    if (auto s = sectionFromRaw(section)) parts_->navigator->go(*s);
}

void OrvelApp::whenVaultSettles(std::function<void()> then) {
    if (parts_->settled)
        then();
    else
        parts_->onSettled.push_back(std::move(then));
}

void OrvelApp::start() {
    auto& p = *parts_;
    // Shown over the next turns of the loop, each of its own, after the
    // areas' wiring, while the Vault opens on a worker.
    p.window->showOverTurns();
    p.idleTrim->used();  // what the start read and let go of

    struct Opening {
        std::optional<OpenedVault> vault;
        std::optional<VaultError> error;
    };
    auto opening = std::make_shared<Opening>();
    // The assistant is attached on the worker too: seeding the router reads
    // today's model calls from the journal.
    p.executor->run(
        [opening, location = p.options.location, clock = p.options.clock, assistant = p.assistant.get(),
         offices = p.companyStore->load()] {
            try {
                opening->vault = openVault(location, *clock);
                assistant->attach(*opening->vault->store, offices);
            } catch (const VaultError& error) {
                opening->error = error;
            } catch (const std::exception& error) {
                opening->error = VaultError::storeUnavailable(error.what());
            }
        },
        [this, opening] {
            auto& p = *parts_;
            if (!*p.stopping) wireOnce(p);
            if (opening->vault) {
                const auto& v = *opening->vault;
                p.vault = v.store;
                {
                    std::lock_guard lock(p.journalMutex);
                    p.journal = v.store->journal();
                }
                p.services->attach(v.store->journal(),
                                   VaultSummary{v.manifest.displayName, v.location.directory.string(),
                                                v.manifest.formatVersion, v.manifest.briefVersion,
                                                v.manifest.createdAt});
                p.services->refreshIfNeeded();
                // Offices seeded from an earlier build's list reach the assistant
                // too (once, on the first start after that build), once saved.
                // On a worker, as at the opening: seeding the router reads
                // today's model calls from the journal, which would wait here
                // for the database behind the start's first reads.
                p.companies->adoptLegacySeed(
                    p.vaultExistedBeforeThisRun, v.officesStoredFromTheStart,
                    [&p, store = v.store](bool seeded) {
                        if (!seeded) return;
                        p.executor->run(
                            [assistant = p.assistant.get(), store, offices = p.companies->directory()] {
                                try {
                                    assistant->attach(*store, offices);
                                } catch (const std::exception&) {
                                    // The assistant keeps the offices it had.
                                }
                            },
                            [] {});
                    });
                // An earlier Vault opened with settings that keep companies of
                // their own holds no legacy company data: its manifest says so
                // from now on, so a copy opened beside fresh settings is not
                // seeded either. Off the screen thread; tried again next launch
                // when it cannot be written.
                if (!v.officesStoredFromTheStart && p.vaultExistedBeforeThisRun &&
                    p.companyStore->keepsCompaniesOfItsOwn())
                    p.executor->run(
                        [location = v.location] {
                            try {
                                markOfficesStoredFromTheStart(location);
                            } catch (const std::exception&) {
                            }
                        },
                        [] {});
                for (auto& opened : p.onVaultOpened) opened(v);
                p.refresh->start();
            } else {
                p.services->vaultFailed(*opening->error);
            }
            p.settled = true;
            for (auto& then : std::exchange(p.onSettled, {})) then();
        });
}

void OrvelApp::stop(const std::function<void(std::string_view what, bool writes)>& stepping) {
    if (!parts_) return;
    auto step = [&stepping](std::string_view what, bool writes) {
        if (stepping) stepping(what, writes);
    };
    *parts_->stopping = true;
    // What the owner typed goes to the disk first, so a later step that
    // takes long cannot keep it from it when the app must end in time.
    auto steps = std::exchange(parts_->onStop, {});
    std::stable_partition(steps.begin(), steps.end(), [](const StopStep& s) { return s.writesTyped; });
    for (auto& s : steps) {
        step(s.what, s.writesTyped);
        s.run();
    }
    step("the periodic refresh", false);
    if (parts_->refresh) parts_->refresh->stop();
    step("a save or a journal entry still under way in the background", true);
    if (parts_->executor) parts_->executor->waitForIdle();
}

void OrvelApp::writeTyped() {
    if (!parts_ || *parts_->stopping) return;
    for (auto& s : parts_->onStop)
        if (s.writesTyped) s.run();
}

std::uint64_t OrvelApp::briefBuildsStarted() const {
    return parts_->briefModel ? parts_->briefModel->buildsStarted() : 0;
}

bool OrvelApp::peoplePassLanded() const {
    return parts_->peopleModel && parts_->peopleModel->state().lastPass.has_value();
}

std::uint64_t OrvelApp::peopleLoadsBegun() const {
    return parts_->peopleModel ? parts_->peopleModel->loadsBegun() : 0;
}

std::uint64_t OrvelApp::peoplePassesBegun() const {
    return parts_->peopleModel ? parts_->peopleModel->passesBegun() : 0;
}

}  // namespace orvel
