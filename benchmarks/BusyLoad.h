#pragma once

// `--load N` for the benchmarks: N busy processes (not threads, so
// they compete as an owner's other programs do) started before the figures
// and kept spinning to the end; the machine's load average is printed
// before and after either way.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <optional>
#include <vector>

namespace orvel::bench {

class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() == 1) _exit(0);
                std::vector<std::uint64_t> scratch(64 * 1024, static_cast<std::uint64_t>(i));
                std::uint64_t x = 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(i);
                for (;;)
                    for (std::size_t k = 0; k < scratch.size(); ++k) {
                        x ^= x << 13;
                        x ^= x >> 7;
                        x ^= x << 17;
                        scratch[(k * 17 + x) % scratch.size()] += x;
                    }
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~BusyProcesses() {
        for (auto child : children_) kill(child, SIGKILL);
        for (auto child : children_) waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> children_;
};

inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
    return text;
}

// Takes `--load N` out of the arguments (before the benchmark library reads
// the rest) and returns N, 0 without it.
inline int takeLoadOption(int& argc, char**& argv, std::vector<char*>& kept) {
    int busy = 0;
    kept.clear();
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--load" && i + 1 < argc) {
            busy = std::max(0, std::atoi(argv[++i]));
            continue;
        }
        kept.push_back(argv[i]);
    }
    argc = static_cast<int>(kept.size());
    argv = kept.data();
    return busy;
}

inline void printLoad(int busy) {
    std::printf("Load: %d busy processes of our own on %u cores; load average %s\n", busy,
                std::thread::hardware_concurrency(), loadAverage().c_str());
}

// A benchmark's `--load N`, taken out of its arguments: N busy processes of
// our own for as long as it lives, and a line saying the load.
class LoadOption {
public:
    LoadOption(int& argc, char**& argv) : busy_(takeLoadOption(argc, argv, kept_)) {
        if (busy_ > 0) load_.emplace(busy_);
        printLoad(busy_);
    }

private:
    std::vector<char*> kept_;
    int busy_ = 0;
    std::optional<BusyProcesses> load_;
};

}  // namespace orvel::bench
