// Importing an OmniFocus database of 10,000 tasks (and 200 projects in 20
// folders, in a base transaction and two later ones): reading the ".ofocus"
// folder into items, planning the import and saving it into the Vault's
// SQLite store, first into an empty Vault and then again over the first
// import (every record refreshed). The baseline is the floor of the read:
// the ZIP files inflated and their XML parsed into records, nothing built,
// planned or saved.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BaselineReporter.h"
#include "OrvelConnectors/OmniFocus/MiniZip.h"
#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"
#include "OrvelConnectors/OmniFocus/OmniFocusParser.h"
#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "tests/Support/ZipBuilder.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

// Every generated id follows from these counts: tasks are t0 to t9999 and projects p0 to p199, so
// each project gets 50 tasks. The last transaction deletes t1, which is why the checks below
// expect taskCount - 1, or 9,999.
constexpr int taskCount = 10'000;
constexpr int projectCount = 200;
const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// An empty ORVEL_BENCH_DATA counts as unset. Both the generated package and the importer's run
// folder live under this directory.
fs::path scratch() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = (set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data") / "omnifocus";
    fs::create_directories(directory);
    return directory;
}

// The records go into the XML as they are, so callers must pass text that is already escaped. The
// entry name has to match the one parseOnly extracts.
void writeZip(const fs::path& file, const std::string& records) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << testing::ZipBuilder()
               .compressed("contents.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<db xmlns=\"urn:example:tasks\">\n" + records +
                               "</db>\n")
               .build();
}

// The generated database, written once per run.
fs::path database() {
    // Built on the first call and kept for the life of the process. Whoever calls it first pays
    // for it, so the benchmarks reach it while untimed.
    static const fs::path package = [] {
        const auto path = scratch() / "Generated.ofocus";
        // Clears transactions left by an earlier run, which would otherwise be picked up with the
        // new ones.
        fs::remove_all(path);
        fs::create_directories(path);
        std::string base;
        for (int f = 0; f < 20; ++f)
            base +=
                "<folder id=\"f" + std::to_string(f) + "\"><name>Folder " + std::to_string(f) + "</name></folder>\n";
        for (const auto* tag : {"waiting", "home", "office", "calls"})
            base += std::string("<context id=\"") + tag + "\"><name>" + tag + "</name></context>\n";
        for (int p = 0; p < projectCount; ++p)
            base += "<task id=\"p" + std::to_string(p) + "\"><name>Project " + std::to_string(p) +
                    "</name><note>Why project " + std::to_string(p) +
                    " matters</note><modified>2026-12-01T08:00:00.000Z</modified><project><folder idref=\"f" +
                    std::to_string(p % 20) + "\"/><status>" + (p % 10 == 0 ? "on-hold" : "active") +
                    "</status></project></task>\n";
        // These must be ids of the context records written above, since each task refers to one of
        // them.
        static const char* tags[] = {"waiting", "home", "office", "calls"};
        // For example, t35 lands in p35 with the tag "calls", is due on the 27th, flagged,
        // estimated at 40 minutes and completed. The due day runs from 10 to 27, so it needs no
        // zero padding.
        for (int t = 0; t < taskCount; ++t)
            base += "<task id=\"t" + std::to_string(t) + "\"><task idref=\"p" + std::to_string(t % projectCount) +
                    "\"/><name>Task number " + std::to_string(t) + "</name><note>Some detail about task " +
                    std::to_string(t) + "</note><context idref=\"" + tags[t % 4] + "\"/><due>2026-12-" +
                    std::to_string(10 + t % 18) + "T17:00:00.000Z</due><flagged>" + (t % 7 == 0 ? "true" : "false") +
                    "</flagged><estimated-minutes>" + std::to_string(5 + t % 60) +
                    "</estimated-minutes><modified>2026-12-02T09:00:00.000Z</modified>" +
                    (t % 5 == 0 ? "<completed>2026-12-03T10:00:00.000Z</completed>" : "") + "</task>\n";
        writeZip(path / "00000000000000=base.zip", base);
        std::string updates;
        // Every tenth task gets an update that carries only its flag: t10 is unflagged in the base
        // and flagged here.
        for (int t = 0; t < taskCount; t += 10)
            updates += "<task id=\"t" + std::to_string(t) + "\" op=\"update\"><flagged>true</flagged></task>\n";
        writeZip(path / "20261201000000=base+a.zip", updates);
        // The ids in the three file names form a chain, base to a to b. t1 is not a multiple of
        // ten, so the delete hits a task the updates left alone.
        writeZip(path / "20261202000000=a+b.zip", "<task id=\"t1\" op=\"delete\"/>\n");
        return path;
    }();
    return package;
}

// The run folder has a fixed path and is wiped on construction, so only one Importer may exist at
// a time.
struct Importer {
    fs::path directory = scratch() / "run";
    std::shared_ptr<FileSettingsStore> settings;
    std::unique_ptr<OmniFocusStore> store;
    std::shared_ptr<VaultStore> vault;

    Importer() {
        fs::remove_all(directory);
        fs::create_directories(directory);
        settings = std::make_shared<FileSettingsStore>(directory / "settings.json");
        store = std::make_unique<OmniFocusStore>(OmniFocusFolderStore(settings), settings);
        // Must come before importOnce, whose read takes its items from the remembered package.
        store->remember(database());
        vault = VaultStore::open(directory / "vault.store", SqliteDatabase::Mode::create);
    }
    ~Importer() {
        // Released first so that the store is let go before its files are removed; the member
        // itself would outlive this body.
        vault.reset();
        fs::remove_all(directory);
    }

    // The plan is made against what the Vault already holds, so the same call creates records the
    // first time and updates them afterwards.
    OmniFocusImport::Summary importOnce() {
        const auto items = store->read(now);
        const auto tasks = vault->tasks();
        const auto plan = OmniFocusImport::plan(items, tasks->projects(true), tasks->actions(true), true, now);
        tasks->save(plan.projects, plan.actions);
        return plan.summary;
    }
};

void firstImport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new, empty Vault for each iteration, because a reused one would turn creations into
        // updates. Setup and removal stay outside the timing.
        auto importer = std::make_unique<Importer>();
        state.ResumeTiming();
        const auto summary = importer->importOnce();
        if (summary.actionsCreated != taskCount - 1) state.SkipWithError("the import planned the wrong tasks");
        state.PauseTiming();
        importer.reset();
        state.ResumeTiming();
    }
}

void refreshImport(benchmark::State& state) {
    Importer importer;
    // Untimed: it fills the Vault so that each timed import finds its records already there.
    importer.importOnce();
    for (auto _ : state) {
        const auto summary = importer.importOnce();
        if (summary.actionsUpdated != taskCount - 1) state.SkipWithError("the refresh did not match every task");
    }
}

void parseOnly(benchmark::State& state) {
    std::vector<std::string> files;
    // The files are loaded into memory before the loop, so the baseline holds no disk reads. Their
    // order doesn't matter, as the records are only counted.
    for (const auto& entry : fs::directory_iterator(database())) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        std::size_t records = 0;
        for (const auto& bytes : files)
            records += OmniFocusParser::elements(MiniZip::extract("contents.xml", bytes)).size();
        benchmark::DoNotOptimize(records);
    }
}

void registerAll() {
    using orvel::bench::baselineName;
    // Registers the figure and then its baseline, whose name is built from the figure's. Real time
    // is used so that waiting on the disk counts as well.
    const auto pair = [](const std::string& name, auto figure, const std::string& what) {
        benchmark::RegisterBenchmark(name.c_str(), figure)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, what).c_str(), parseOnly)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    pair("OmniFocus 10k/import into an empty Vault", firstImport, "inflate and parse only");
    pair("OmniFocus 10k/import again (refresh)", refreshImport, "inflate and parse only");
}

}  // namespace

int main(int argc, char** argv) {
    // Registration has to come before the run, which covers only benchmarks already registered.
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
