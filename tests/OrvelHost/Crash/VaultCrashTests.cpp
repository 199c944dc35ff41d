// Sudden stops. A child process opens the Vault and writes to it as fast as
// it can: single journal events, batches of 100, note saves that overwrite
// each other and new memory records. After each call returns it reports the
// write down a pipe. The test kills it with SIGKILL at a random moment,
// reopens the Vault and checks that every write reported before the kill is
// there and that SQLite finds the database intact. Each round goes on from
// the Vault the previous one left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "Support/RecordSamples.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

using testing::TemporaryDirectory;

constexpr int noteSlots = 5;
constexpr int batchSize = 100;

OrvelEvent event(const std::string& id, std::int64_t sequence) {
    return OrvelEvent{.id = OrvelEventID(id),
                      .kind = OrvelEventKind::userAction,
                      .summary = "Write " + std::to_string(sequence),
                      .occurredAt = Instant::fromSeconds(1'800'000'000 + static_cast<double>(sequence)),
                      .actor = OrvelActor::user(),
                      .office = Office::chiefOfStaff(),
                      .subject = std::nullopt,
                      .audit = AuditDetails{.action = "crash.write"},
                      .failure = std::nullopt};
}

// One line per acknowledged write, written with a single write(2) so a line
// is either whole in the pipe or not there at all.
void report(int fd, const std::string& line) {
    const auto text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(3);
}

// The child's work; it never returns.
[[noreturn]] void writeUntilKilled(const VaultLocation& location, int round, int fd) {
    try {
        auto vault = openVault(location, *SystemClock::shared());
        auto journal = vault.store->journal();
        auto notes = vault.store->notes();
        auto memory = vault.store->memory();
        const auto prefix = "r" + std::to_string(round) + "-";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (std::int64_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            const auto sequence = round * 1'000'000 + i;
            switch (i % 4) {
                case 0: {
                    const auto id = prefix + "e" + std::to_string(i);
                    journal->append(event(id, sequence));
                    report(fd, "E " + id);
                    break;
                }
                case 1: {
                    std::vector<OrvelEvent> batch;
                    for (int k = 0; k < batchSize; ++k)
                        batch.push_back(event(prefix + "b" + std::to_string(i) + "-" + std::to_string(k), sequence));
                    journal->appendContentsOf(batch);
                    for (const auto& e : batch) report(fd, "E " + e.id.rawValue);
                    break;
                }
                case 2: {
                    auto note = testing::sampleNote("Slot", "version " + std::to_string(sequence));
                    note.id = NoteID("note-" + std::to_string(i % noteSlots));
                    notes->save(note);
                    report(fd, "N " + note.id.rawValue + " " + std::to_string(sequence));
                    break;
                }
                default: {
                    auto record = testing::sampleFact("Fact " + std::to_string(sequence));
                    record.id = MemoryRecordID(prefix + "m" + std::to_string(i));
                    memory->save(record);
                    report(fd, "M " + record.id.rawValue);
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crash-test writer failed: %s\n", error.what());
        ::_exit(2);
    }
    ::_exit(0);
}

struct Acknowledged {
    std::set<std::string> events;
    std::map<std::string, std::int64_t> noteVersions;  // the latest acknowledged save of each note
    std::set<std::string> memory;

    bool isEmpty() const { return events.empty() && noteVersions.empty() && memory.empty(); }

    void take(const std::string& line) {
        std::istringstream in(line);
        std::string tag, id;
        in >> tag >> id;
        if (tag == "E") events.insert(id);
        if (tag == "M") memory.insert(id);
        if (tag == "N") {
            std::int64_t version = 0;
            in >> version;
            noteVersions[id] = std::max(noteVersions[id], version);
        }
    }
};

// Runs one child for about `runFor`, kills it and collects every whole line
// it reported.
void runAndKill(const VaultLocation& location, int round, std::chrono::milliseconds runFor, Acknowledged& acknowledged) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        writeUntilKilled(location, round, fds[1]);
    }
    ::close(fds[1]);

    std::string pending;
    const auto killAt = std::chrono::steady_clock::now() + runFor;
    bool killed = false;
    char buffer[4096];
    for (;;) {
        if (!killed && std::chrono::steady_clock::now() >= killAt) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        pollfd p{fds[0], POLLIN, 0};
        ::poll(&p, 1, killed ? 1000 : 1);
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        const auto n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the child is gone and the pipe is drained
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            acknowledged.take(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped on its own (exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
}

void expectEverythingAcknowledgedIsThere(const VaultLocation& location, const Acknowledged& acknowledged) {
    auto vault = openVault(location, *SystemClock::shared());
    const auto integrity = vault.store->database()->read(
        [](SqliteConnection& c) { return c.textValue("PRAGMA integrity_check").value_or(""); });
    EXPECT_EQ(integrity, "ok");
    // A writer killed while it made the Vault may leave a store without a
    // manifest, which the next open sets aside; once anything was
    // acknowledged, the store must stay where it is.
    if (!acknowledged.isEmpty()) {
        EXPECT_FALSE(vault.quarantinedStore) << "the record store was set aside";
    }

    std::set<std::string> stored;
    for (const auto& e : vault.store->journal()->events(std::nullopt, std::nullopt, std::nullopt, INT64_MAX))
        stored.insert(e.id.rawValue);
    std::size_t lost = 0;
    for (const auto& id : acknowledged.events) lost += stored.count(id) == 0;
    EXPECT_EQ(lost, 0u) << "of " << acknowledged.events.size() << " acknowledged journal events";

    for (const auto& [id, version] : acknowledged.noteVersions) {
        const auto note = vault.store->notes()->note(NoteID(id));
        ASSERT_TRUE(note) << id;
        // A save that landed but was not yet reported may be newer still.
        EXPECT_GE(std::stoll(note->body.substr(note->body.find(' ') + 1)), version) << id;
    }
    for (const auto& id : acknowledged.memory) EXPECT_TRUE(vault.store->memory()->record(MemoryRecordID(id))) << id;
}

TEST(VaultCrashSafety, NoAcknowledgedWriteIsLostWhenTheWriterIsKilled) {
    TemporaryDirectory directory;
    const VaultLocation location(directory / "Vault");
    const auto seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Some rounds die while the Vault is still opening, most in the middle
    // of the writes.
    std::uniform_int_distribution<int> milliseconds(0, 400);

    Acknowledged acknowledged;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(runAndKill(location, round, std::chrono::milliseconds(milliseconds(random)), acknowledged));
        expectEverythingAcknowledgedIsThere(location, acknowledged);
    }
    // The rounds together must have written something worth checking.
    EXPECT_GT(acknowledged.events.size(), 0u);
}

}  // namespace
}  // namespace orvel
