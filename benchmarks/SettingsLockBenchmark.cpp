// A settings change while another Orvel process writes its settings without
// pause, against the same change with the file to itself. The other process
// is a real one (forked), writing through its own store; the difference is
// the wait for the lock. Each iteration's wall-clock time is kept, and the
// median, the 99th percentile and the longest are shown beside the mean,
// with the number of changes refused because the wait ran out. A third
// figure: the same change beside another Orvel stopped (SIGSTOP) while it
// waited its turn, which keeps its place in the queue but never moves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Support/FileLock.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

// A folder of its own under the temporary directory, removed at exit.
struct Scratch {
    fs::path root;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "orvel-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// The other process: writes one key again and again until it is killed.
pid_t startBusyWriter(const fs::path& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            FileSettingsStore other(file);
            for (std::int64_t i = 0;; ++i) other.setInteger("orvel.other", i);
        } catch (...) {
            ::_exit(1);
        }
    }
    return child;
}

bool heldByAnother(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The other process: its one change waits behind the lock held here, and it
// is stopped while it stands in the queue.
pid_t startStoppedWaiter(const fs::path& file) {
    const auto lockFile = fs::path(file.string() + ".lock");
    auto held = files::FileLock::acquire(lockFile, std::chrono::seconds(5));
    const pid_t child = ::fork();
    if (child == 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);  // not the lock held here
        try {
            FileSettingsStore(file).setInteger("orvel.other", 1);
        } catch (...) {
        }
        ::_exit(1);
    }
    while (!heldByAnother(lockFile.string() + ".queue")) ::usleep(500);
    ::kill(child, SIGSTOP);
    return child;
}

enum class Other { none, busyWriter, stoppedWaiter };

void change(benchmark::State& state, Other beside) {
    const char* folder[] = {"alone", "busy", "stopped"};
    const auto file = scratch().root / folder[static_cast<int>(beside)] / "settings.json";
    FileSettingsStore settings(file);
    settings.setInteger("orvel.here", 0);  // makes the folder and the file
    const bool busy = beside == Other::busyWriter;
    const pid_t other = busy                                 ? startBusyWriter(file)
                        : beside == Other::stoppedWaiter ? startStoppedWaiter(file)
                                                         : -1;
    // Under way once its first write has landed.
    while (busy && !FileSettingsStore(file).contains("orvel.other")) ::usleep(1000);
    std::vector<double> waits;
    std::int64_t k = 0;
    int refused = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            settings.setInteger("orvel.here", ++k);
        } catch (const OrvelError&) {
            ++refused;  // the wait for the lock ran out
        }
        waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (other > 0) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }
    std::sort(waits.begin(), waits.end());
    const auto at = [&](double q) { return waits[std::min(waits.size() - 1, static_cast<std::size_t>(q * waits.size()))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = waits.back();
    state.counters["refused"] = refused;
}

const bool registered = [] {
    using orvel::bench::baselineName;
    const std::string figure = "SettingsChange/beside a busy writer";
    benchmark::RegisterBenchmark(figure.c_str(), [](benchmark::State& s) { change(s, Other::busyWriter); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(200);
    benchmark::RegisterBenchmark(baselineName(figure, "the file to itself").c_str(),
                                 [](benchmark::State& s) { change(s, Other::none); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(200);
    const std::string stopped = "SettingsChange/beside a stopped waiter";
    benchmark::RegisterBenchmark(stopped.c_str(), [](benchmark::State& s) { change(s, Other::stoppedWaiter); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(40);
    benchmark::RegisterBenchmark(baselineName(stopped, "the file to itself").c_str(),
                                 [](benchmark::State& s) { change(s, Other::none); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(40);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    (void)registered;
    return orvel::bench::runWithBaselines(argc, argv);
}
