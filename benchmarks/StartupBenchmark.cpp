// How soon the `orvel` window is painted after the process starts, on a
// Vault with 1,000,000 journal events, against the same start on an empty
// Vault. The first paint must not wait for the Vault or the journal, so the
// two should be close. Needs a display (scripts/startup-bench.sh runs it
// under Xvfb); without one it reports an error and measures nothing.
//
// The large Vault is written once into $ORVEL_BENCH_DATA and reused.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/VaultOpener.h"

extern char** environ;

namespace {

using namespace orvel;
namespace fs = std::filesystem;

constexpr std::int64_t bigJournal = 1'000'000;

fs::path dataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data";
    fs::create_directories(directory);
    return directory;
}

fs::path orvelBinary() {
    if (const char* set = std::getenv("ORVEL_BIN"); set && *set) return set;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "OrvelHost" / "orvel";
}

// A Vault whose journal holds `events` events, made once.
fs::path vaultWith(std::int64_t events) {
    const auto directory = dataDirectory() / ("startup-vault-" + std::to_string(events));
    const auto done = directory / ".complete";
    if (fs::exists(done)) return directory;
    fs::remove_all(directory);
    auto vault = openVault(VaultLocation(directory), *SystemClock::shared());
    const Instant start = *Instant::parseISO8601("2024-01-01T00:00:00Z");
    std::vector<OrvelEvent> batch;
    for (std::int64_t n = 0; n < events; ++n) {
        OrvelEvent e;
        e.id = OrvelEventID("startup-" + std::to_string(n));
        e.kind = n % 10 == 0 ? OrvelEventKind::modelCall : OrvelEventKind::userAction;
        e.summary = "Updated note \u201cWeekly plan " + std::to_string(n % 97) + "\u201d";
        e.occurredAt = start + static_cast<double>(n) * 60;
        e.actor = OrvelActor::user();
        e.office = Office::chiefOfStaff();
        e.audit = AuditDetails{.action = "note.update", .result = "saved"};
        batch.push_back(std::move(e));
        if (batch.size() == 10'000) {
            vault.store->journal()->appendContentsOf(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) vault.store->journal()->appendContentsOf(batch);
    std::FILE* mark = std::fopen(done.c_str(), "w");
    if (mark) std::fclose(mark);
    return directory;
}

// Starts `orvel` on the Vault and gives the seconds from just before the
// start to its first paint, or a negative number when it reported none.
double secondsToFirstPaint(const fs::path& vault) {
    const auto home = dataDirectory() / "startup-home";
    fs::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("ORVEL_REPORT_FIRST_PAINT=1");
    env.push_back("ORVEL_EXIT_AFTER_PAINT=1");
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = orvelBinary().string();
    std::string flag = "--vault";
    std::string directory = vault.string();
    char* argv[] = {binary.data(), flag.data(), directory.data(), nullptr};

    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto started = std::chrono::system_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string output;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto at = output.find("first-paint-epoch-ns ");
    if (at == std::string::npos) return -1;
    const long long paintedNs = std::stoll(output.substr(at + 21));
    const long long startedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    return static_cast<double>(paintedNs - startedNs) / 1e9;
}

void firstPaint(benchmark::State& state, std::int64_t events) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run scripts/startup-bench.sh");
        return;
    }
    const auto vault = vaultWith(events);
    for (auto _ : state) {
        const double seconds = secondsToFirstPaint(vault);
        if (seconds < 0) {
            state.SkipWithError("orvel reported no first paint");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string figure = "Startup/first paint, 1,000,000-event Vault";
    benchmark::RegisterBenchmark(figure.c_str(), firstPaint, bigJournal)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(figure, "empty Vault").c_str(), firstPaint,
                                 std::int64_t{0})
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    return orvel::bench::runWithBaselines(argc, argv);
}
