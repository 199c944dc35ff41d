// Every sidebar section of the real window over an owner's years (the
// Vault of BigVault.h): for each, the time from selecting it to its first
// frame and to its last (the rows in place), and the longest stretch the
// screen thread was busy meanwhile; the People build on its own; the time
// from a key in the Notes and People searches to the next frame; and the
// resident memory after every section was visited.
//
// The start comes first: from the window's making to its first frame, to
// the Vault open, and to settled (nothing drawn for two seconds and no
// "Reading…" on screen), with the longest stretch the screen thread could
// not answer meanwhile and the resident memory then. `--year` uses the
// year's Vault (a million journal events, 100,000 memory records) and
// leaves out the People build on its own.
//
// Runs on the display it finds, or off screen without one. With
// --write-only it only writes the Vault (for a look at the real app:
// `orvel --vault $ORVEL_BENCH_DATA/big-vault`); with --people-only it
// stops after the People build; `--only SECTION` visits that section alone
// (`--only a,b` those sections)
// (its search key too for notes and people); `--write-small DIR` writes a
// Vault of 48 people and a few of everything else into DIR.
//
// `--load N` starts N busy processes before the window is made and keeps
// them spinning to the end, the way an owner's other programs fill every
// core; the machine's load average is printed beside the figures either way.
#include <QAction>
#include <QApplication>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <iostream>
#include <optional>
#include <vector>
#include <string>

#include "BigVault.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Shell/OrvelSection.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "BusyLoad.h"

namespace {

using namespace orvel;
using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point from, Steady::time_point to = Steady::now()) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// This thread's processor time, which a busy machine stretches less than
// the time on the clock.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Notes when any widget paints.
class PaintWatch final : public QObject {
public:
    std::optional<Steady::time_point> first;
    std::optional<Steady::time_point> last;
    double lastCpuMs = 0;  // the screen thread's processor time at the last paint
    // With ORVEL_BENCH_PAINTS set, every widget painted is listed.
    bool tellPaints = std::getenv("ORVEL_BENCH_PAINTS") != nullptr;
    QPointer<QWidget> clock;  // the office's "Read from the live job board as of …" line
    int clockFrames = 0;
    void reset() {
        first.reset();
        last.reset();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto now = Steady::now();
            // The office's line of when the board was read changes with
            // every poll (its time has seconds): drawing that line alone,
            // and the background under it, is not the page still drawing.
            if (clock && clock->isVisible()) {
                auto* widget = static_cast<QWidget*>(watched);
                const QRect painted(widget->mapToGlobal(static_cast<QPaintEvent*>(event)->rect().topLeft()),
                                    static_cast<QPaintEvent*>(event)->rect().size());
                if (QRect(clock->mapToGlobal(QPoint(0, 0)), clock->size()).contains(painted)) {
                    ++clockFrames;
                    return QObject::eventFilter(watched, event);
                }
            }
            if (tellPaints)
                std::cout << "  paint " << watched->metaObject()->className() << " \""
                          << watched->objectName().toStdString() << "\" parent \""
                          << (watched->parent() ? watched->parent()->objectName().toStdString() : std::string())
                          << "\"" << std::endl;
            if (!first) first = now;
            last = now;
            lastCpuMs = threadCpuMs();
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Spin {
    double longestBlockMs = 0;
    double longestBlockCpuMs = 0;  // the screen thread's processor time in it
};

// With ORVEL_BENCH_BLOCKS set, every turn of the loop over 100 ms, or with
// over 25 ms of the screen thread's processor time in it (what a turn takes
// on a busy computer, where its wall time is twice that or more), is listed
// with the moment it ended (ms since `blocksFrom`).
std::optional<Steady::time_point> blocksFrom;
// When the last turn of the loop over 50 ms ended: the screen was busy.
Steady::time_point lastLongTurn;

// ORVEL_BENCH_BLOCK_CPU_MS sets that processor-time bound (25 ms unless set).
double blockCpuBoundMs() {
    static const double bound = [] {
        const char* set = std::getenv("ORVEL_BENCH_BLOCK_CPU_MS");
        return set ? std::atof(set) : 25.0;
    }();
    return bound;
}

// Runs the event loop until `done` or `limitMs`; gives the longest single
// turn of the loop, which is how long the screen thread could not answer.
Spin spinUntil(const std::function<bool()>& done, double limitMs) {
    Spin out;
    const auto start = Steady::now();
    while (!done() && msSince(start) < limitMs) {
        const auto turn = Steady::now();
        const double turnCpu = threadCpuMs();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (msSince(turn) > out.longestBlockMs) {
            out.longestBlockMs = msSince(turn);
            out.longestBlockCpuMs = threadCpuMs() - turnCpu;
        }
        if (msSince(turn) > 50) lastLongTurn = Steady::now();
        if (blocksFrom && (msSince(turn) > 100 || threadCpuMs() - turnCpu > blockCpuBoundMs()))
            std::cout << "  block of " << static_cast<long>(msSince(turn)) << " ms ("
                      << static_cast<long>(threadCpuMs() - turnCpu) << " ms of processor time) ending at "
                      << static_cast<long>(msSince(*blocksFrom)) << " ms" << std::endl;
        if (msSince(turn) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

// A "…Reading" caption on screen: the section's read is not in yet.
// Looked for at most every 100 ms: walking every label of a big screen
// costs the screen thread itself.
bool stillReading(QWidget& window) {
    static Steady::time_point lookedAt;
    static bool reading = false;
    if (msSince(lookedAt) < 100) return reading;
    lookedAt = Steady::now();
    reading = false;
    for (auto* label : window.findChildren<QLabel*>())
        if (label->objectName().endsWith(QStringLiteral("Reading")) && label->isVisible()) reading = true;
    return reading;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Types `letters` into the line edit one key at a time; the longest time
// from a key to the frame after it.
double keyToFrame(QLineEdit* edit, PaintWatch& watch, const std::string& letters) {
    double longest = 0;
    for (char c : letters) {
        watch.reset();
        const auto start = Steady::now();
        const QString text(QChar::fromLatin1(c));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        spinUntil([&] { return watch.first.has_value(); }, 20'000);
        longest = std::max(longest, watch.first ? msSince(start, *watch.first) : 20'000);
        spinUntil([] { return false; }, 300);
    }
    return longest;
}

// `--only a,b` visits those sections, in the sidebar's order.
bool listed(const std::string& only, std::string_view section) {
    std::size_t from = 0;
    while (from <= only.size()) {
        const auto comma = std::min(only.find(',', from), only.size());
        if (std::string_view(only).substr(from, comma - from) == section) return true;
        from = comma + 1;
    }
    return false;
}

using bench::BusyProcesses;
using bench::loadAverage;

}  // namespace

int main(int argc, char** argv) {
    // A small Vault of the same kind, for looking at screens by hand.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--write-small") {
            bench::writeBigVault(argv[i + 1], {.people = 48, .notes = 20, .projects = 10, .events = 200, .proposals = 5, .jobs = 7});
            return 0;
        }
    // --vault DIR measures that Vault instead; --shots DIR saves the window
    // once each section has settled.
    const auto processStart = Steady::now();
    std::optional<std::filesystem::path> otherVault, shots;
    bool year = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--year") year = true;
    std::optional<std::string> only;  // --only SECTION visits that section alone
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--vault") otherVault = argv[i + 1];
        if (std::string(argv[i]) == "--shots") shots = argv[i + 1];
        if (std::string(argv[i]) == "--only") only = argv[i + 1];
    }
    const auto directory =
        otherVault ? *otherVault : bench::benchDataDirectory() / (year ? "big-vault-year" : "big-vault");
    if (!otherVault) {
        const auto start = Steady::now();
        bench::writeBigVault(directory, year ? bench::BigVaultSize::year() : bench::BigVaultSize{});
        std::cout << "Vault ready in " << static_cast<long>(msSince(start)) << " ms: " << directory << "\n";
    }
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--write-only") return 0;

    text::setCurrentLocale("en_US");
    if (!year) {
        auto vault = openVault(VaultLocation(directory), *SystemClock::shared());
        auto records = vault.store->people()->allPeople();
        auto actions = vault.store->tasks()->actions(false);
        auto start = Steady::now();
        const auto entries = PersonDirectory::entries(records);
        std::cout << "People build, grouping the records: " << static_cast<long>(msSince(start)) << " ms\n";
        start = Steady::now();
        const auto found = PersonDirectory::suggestions(entries);
        std::cout << "People build, possible duplicates: " << static_cast<long>(msSince(start)) << " ms\n";
        start = Steady::now();
        const auto standings = PersonStanding::assemble(entries, actions, {});
        std::cout << "People build, standings over " << actions.size()
                  << " open tasks: " << static_cast<long>(msSince(start)) << " ms\n";
        start = Steady::now();
        const double cpu = threadCpuMs();
        const auto built = PeopleModel::build(records, {}, actions, {});
        std::cout << "People build: " << records.size() << " records, " << built.directory->standings.size()
                  << " people, " << built.directory->suggestions.size() << " suggestions shown of "
                  << built.directory->suggestions.size() + built.directory->suggestionsNotShown << ", "
                  << static_cast<long>(msSince(start)) << " ms (" << static_cast<long>(threadCpuMs() - cpu)
                  << " ms of processor time)\n";
        std::size_t links = 0;
        for (const auto& standing : built.directory->standings)
            links += standing.waitingOnYou.size() + standing.youAreWaitingOn.size() + standing.openWithThem.size();
        const long shared = residentKiB();
        std::cout << "People build: " << links << " tasks and messages linked with a person, resident memory "
                  << shared / 1024 << " MB\n";
        // What the standings held when each kept its own copy of every task
        // and message linked with the person.
        std::vector<std::vector<NextAction>> actionCopies;
        std::vector<std::vector<WaitingMessage>> messageCopies;
        for (const auto& standing : built.directory->standings) {
            actionCopies.push_back(standing.youAreWaitingOn.copied());
            actionCopies.push_back(standing.openWithThem.copied());
            messageCopies.push_back(standing.waitingOnYou.copied());
        }
        std::cout << "People build: a copy per link would add " << (residentKiB() - shared) / 1024 << " MB\n";
    }
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--people-only") return 0;

    int busy = 0;  // --load N
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--load") busy = std::max(0, std::atoi(argv[i + 1]));
    std::optional<BusyProcesses> load;
    if (busy > 0) load.emplace(busy);
    std::cout << "\nLoad: " << busy << " busy processes of our own on " << std::thread::hardware_concurrency()
              << " cores; load average " << loadAverage() << std::endl;

    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto appStart = Steady::now();
    if (std::getenv("ORVEL_BENCH_BLOCKS")) {
        blocksFrom = appStart;
        // The monotonic clock's reading, to line the blocks up with a
        // profile taken with `perf record -k CLOCK_MONOTONIC`.
        std::cout << "Blocks counted from the monotonic clock's "
                  << std::chrono::duration_cast<std::chrono::microseconds>(appStart.time_since_epoch()).count()
                  << " us" << std::endl;
    }
    QApplication app(argc, argv);
    views::applyTheme(app);
    PaintWatch watch;
    app.installEventFilter(&watch);
    const auto home = bench::benchDataDirectory() / "sections-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    auto settings = std::make_shared<FileSettingsStore>(home / "settings.json");
    const auto making = Steady::now();
    const double makingCpu = threadCpuMs();
    OrvelApp orvel({VaultLocation(directory), settings, SystemClock::shared(), Calendar::current()});
    const double madeMs = msSince(appStart);
    const double appMadeMs = msSince(making);
    const double madeCpuMs = threadCpuMs() - makingCpu;
    bool settled = false;
    orvel.whenVaultSettles([&] { settled = true; });
    // The window keeps the size the app gives it (as the real app's does),
    // so its lists are laid out at the owner's width.
    orvel.start();
    const double makingTurnMs = msSince(making);  // making the window and showing it
    const double makingTurnCpuMs = threadCpuMs() - makingCpu;
    if (blocksFrom)
        std::cout << "  the making and showing turn from " << static_cast<long>(msSince(appStart, making)) << " to "
                  << static_cast<long>(msSince(appStart)) << " ms" << std::endl;
    double longestStart = makingTurnMs;
    double longestStartCpu = makingTurnCpuMs;
    auto longer = [&](const Spin& spin) {
        if (spin.longestBlockMs <= longestStart) return;
        longestStart = spin.longestBlockMs;
        longestStartCpu = spin.longestBlockCpuMs;
    };
    auto spin = spinUntil([&] { return settled; }, 300'000);
    longer(spin);
    const double opened = msSince(appStart);
    // The day's rebuild (the journal's window and the brief) is under way
    // while Refresh is disabled. Settled: two seconds with nothing drawn,
    // nothing reading and no rebuild under way.
    auto* refresh = orvel.window().findChild<QAction*>(QStringLiteral("refreshAction"));
    auto busyUntil = Steady::now();
    spin = spinUntil(
        [&] {
            if (stillReading(orvel.window()) || (refresh && !refresh->isEnabled())) busyUntil = Steady::now();
            if (watch.last && *watch.last > busyUntil) busyUntil = *watch.last;
            busyUntil = std::max(busyUntil, lastLongTurn);
            return msSince(busyUntil) > 2'000;
        },
        600'000);
    longer(spin);
    const double settledAt = msSince(appStart, busyUntil);
    std::cout << "\nStart (from the application's making; the process began "
              << static_cast<long>(msSince(processStart, appStart)) << " ms before it):\n"
              << "  the window made " << static_cast<long>(madeMs) << " ms (OrvelApp's making "
              << static_cast<long>(appMadeMs) << " ms, " << static_cast<long>(madeCpuMs)
              << " ms of processor time), first frame " << (watch.first ? static_cast<long>(msSince(appStart, *watch.first)) : -1)
              << " ms, Vault open " << static_cast<long>(opened) << " ms, settled "
              << static_cast<long>(settledAt) << " ms\n"
              << "  longest screen-thread block during the start: " << static_cast<long>(longestStart) << " ms ("
              << static_cast<long>(longestStartCpu) << " ms of processor time)\n"
              << "  the making and showing of the window, one turn: " << static_cast<long>(makingTurnMs) << " ms ("
              << static_cast<long>(makingTurnCpuMs) << " ms of processor time)\n"
              << "  resident memory after the start: " << residentKiB() / 1024 << " MB" << std::endl;
    if (shots) orvel.window().grab().save(QString::fromStdString((*shots / "start.png").string()));
    std::cout << "  load average after the start: " << loadAverage() << std::endl;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--start-only") {
            orvel.stop();
            return 0;
        }

    // The screen thread's processor time from the selection to the last
    // frame is all the work of the opening, however many turns it is spread
    // over (a list laid out in batches is many short turns); the resident
    // memory is read once the section has settled.
    // ORVEL_BENCH_TRIM_EACH: what each section leaves in use, the freed
    // memory handed back after reading the resident figure.
    const bool trimEach = std::getenv("ORVEL_BENCH_TRIM_EACH") != nullptr;
    std::cout << "\n| section | first frame | last frame | longest screen-thread block (its processor time) | "
                 "screen-thread processor time to the last frame | resident memory |\n"
                 "|---|---|---|---|---|---|\n";
    for (auto section : allSections()) {
        if (only && !listed(*only, rawValue(section))) continue;
        watch.reset();
        const auto start = Steady::now();
        const double startCpu = threadCpuMs();
        orvel.show(rawValue(section));  // builds the screen: screen-thread time too
        const double building = msSince(start);
        const double buildingCpu = threadCpuMs() - startCpu;
        // Done when nothing has been drawn for two seconds and no screen
        // says it is still reading.
        // The Office board polls every two seconds: the line saying when it
        // was read is drawn anew each time and is counted apart.
        watch.clockFrames = 0;
        watch.clock = nullptr;
        spin = spinUntil(
            [&] {
                if (section == OrvelSection::office && !watch.clock)
                    watch.clock = orvel.window().findChild<QWidget*>(QStringLiteral("provenanceLine"));
                return watch.last && msSince(*watch.last) > 2'000 && !stillReading(orvel.window());
            },
            60'000);
        if (building > spin.longestBlockMs) {
            spin.longestBlockMs = building;
            spin.longestBlockCpuMs = buildingCpu;
        }
        std::cout << "| " << shortTitle(section) << " | "
                  << (watch.first ? std::to_string(static_cast<long>(msSince(start, *watch.first))) + " ms" : "none")
                  << " | "
                  << (watch.last ? std::to_string(static_cast<long>(msSince(start, *watch.last))) + " ms" : "none")
                  << " | " << static_cast<long>(spin.longestBlockMs) << " ms ("
                  << static_cast<long>(spin.longestBlockCpuMs) << " ms of processor time) | "
                  << (watch.last ? std::to_string(static_cast<long>(watch.lastCpuMs - startCpu)) + " ms" : "none")
                  << " | " << residentKiB() / 1024 << " MB"
                  << (trimEach ? " (" + std::to_string((malloc_trim(0), residentKiB()) / 1024) + " MB in use)" : std::string())
                  << " |"
                  << (watch.clockFrames ? " (and the time of reading drawn " + std::to_string(watch.clockFrames) + " times)"
                                        : std::string())
                  << std::endl;
        if (shots) {
            // Widgets a last change added are shown by a posted event.
            spinUntil([] { return false; }, 500);
            orvel.window().grab().save(
                QString::fromStdString((*shots / (std::string(rawValue(section)) + ".png")).string()));
        }
    }
    const long afterVisit = residentKiB();
    // ORVEL_BENCH_MALLOC_INFO=FILE: the allocator's heaps as the tour left
    // them (malloc_info's XML: each heap's size and what of it is free).
    if (const char* file = std::getenv("ORVEL_BENCH_MALLOC_INFO"))
        if (FILE* out = std::fopen(file, "w")) {
            malloc_info(0, out);
            std::fclose(out);
        }

    if (!only || listed(*only, rawValue(OrvelSection::notes))) {
        orvel.show(rawValue(OrvelSection::notes));
        spinUntil([&] { return watch.last && msSince(*watch.last) > 1'000; }, 60'000);
        if (auto* search = orvel.window().findChild<QLineEdit*>(QStringLiteral("notesSearch")))
            std::cout << "\nNotes search, key to frame (longest of 4): "
                      << static_cast<long>(keyToFrame(search, watch, "boar")) << " ms\n";
    }
    orvel.show(rawValue(OrvelSection::people));
    spinUntil([&] { return watch.last && msSince(*watch.last) > 1'000; }, 60'000);
    if (!only || listed(*only, rawValue(OrvelSection::people)))
        if (auto* search = orvel.window().findChild<QLineEdit*>(QStringLiteral("peopleSearch")))
            std::cout << "People search, key to frame (longest of 4): "
                      << static_cast<long>(keyToFrame(search, watch, "ana ")) << " ms\n";
    std::cout << "Resident memory after visiting " << (only ? *only : std::string("every section")) << ": "
              << afterVisit / 1024 << " MB\n";
    // The app hands freed memory back once the window has been left alone
    // for ten seconds.
    const auto left = spinUntil([] { return false; }, 12'000);
    std::cout << "  twelve seconds after the last key: " << residentKiB() / 1024
              << " MB (longest screen-thread block meanwhile " << static_cast<long>(left.longestBlockMs) << " ms)\n";
    // What of that is memory freed but still held by the allocator.
    const auto trimStart = Steady::now();
    malloc_trim(0);
    const double trimMs = msSince(trimStart);
    std::cout << "  of which still in use (after handing freed memory back): " << residentKiB() / 1024 << " MB (the trim "
              << static_cast<long>(trimMs) << " ms)\n";
    std::cout << "Load average at the end: " << loadAverage() << std::endl;
    orvel.stop();
    return 0;
}
