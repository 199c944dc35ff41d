#pragma once

// A function run in a child process made with fork, which reports lines
// down a pipe; for tests of what two processes do to one Vault.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvel::testing {

// One line, written with a single write(2) so that it reaches the reader
// whole or not at all.
inline void reportLine(int fd, const std::string& line) {
    const auto text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(3);
}

class ChildProcess {
public:
    // `work` gets the pipe's writing end; what it returns is the child's exit
    // status. An exception that escapes it is printed and ends the child with
    // status 100.
    explicit ChildProcess(const std::function<int(int fd)>& work) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            int status = 100;
            try {
                status = work(fds[1]);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "child process failed: %s\n", error.what());
            }
            ::_exit(status);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (pid_ > 0) kill();
        if (fd_ >= 0) ::close(fd_);
    }

    // The next line reported, waiting up to `timeout`; nothing once the
    // child has closed its end, or when the time runs out.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto end = pending_.find('\n'); end != std::string::npos) {
                auto line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const auto n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Every further whole line, until the child closes its end.
    std::vector<std::string> remainingLines() {
        std::vector<std::string> lines;
        while (auto line = nextLine()) lines.push_back(*line);
        return lines;
    }

    // Waits for the child to end: its exit status, or 128 + the signal that
    // ended it.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Stops the child at once, as a crash or a power cut would.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
};

}  // namespace orvel::testing
