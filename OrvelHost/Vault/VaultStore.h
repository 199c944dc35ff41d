#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

class JournalRepository;
class JobRepository;
class NoteRepository;
class TaskRepository;
class MemoryRepository;
class RuleRepository;
class PersonRepository;
class ProposalRepository;
class ConstitutionRepository;
class DelegationRepository;
class BriefRepository;
class ContextRepository;

// The record store of an open Vault ("records.store"): one SQLite database
// whose tables keep each record in its JSON form beside the columns its
// queries need. It hands out the repositories that serve the contracts;
// they share its database and may be used from any thread, and each keeps
// the database open for as long as it is held.
class VaultStore {
public:
    // Opens the database file and brings its tables up to date. Throws
    // SqliteError when the file is not a database or cannot be used.
    static std::shared_ptr<VaultStore> open(const std::filesystem::path& file,
                                            SqliteDatabase::Mode mode = SqliteDatabase::Mode::openExisting);

    explicit VaultStore(std::shared_ptr<SqliteDatabase> database);
    ~VaultStore();

    const std::shared_ptr<SqliteDatabase>& database() const { return database_; }

    std::shared_ptr<JournalRepository> journal() const { return journal_; }
    std::shared_ptr<JobRepository> jobs() const { return jobs_; }
    std::shared_ptr<NoteRepository> notes() const { return notes_; }
    std::shared_ptr<TaskRepository> tasks() const { return tasks_; }
    std::shared_ptr<MemoryRepository> memory() const { return memory_; }
    std::shared_ptr<RuleRepository> rules() const { return rules_; }
    std::shared_ptr<PersonRepository> people() const { return people_; }
    std::shared_ptr<ProposalRepository> proposals() const { return proposals_; }
    std::shared_ptr<ConstitutionRepository> constitution() const { return constitution_; }
    std::shared_ptr<DelegationRepository> delegations() const { return delegations_; }
    std::shared_ptr<BriefRepository> briefs() const { return briefs_; }
    std::shared_ptr<ContextRepository> contexts() const { return contexts_; }

    // The number of events in the journal, counted by the database.
    std::int64_t journalEventCount();

    // Lets go of the lists kept decoded for every reader to share (the
    // actions, projects and people, tens of megabytes on a big Vault) so
    // that their memory can go back to the system; the next reader decodes
    // them again, and a reader holding one keeps it. For a worker, once the
    // window has been left alone. Thread-safe.
    void releaseDecoded();

private:
    std::shared_ptr<SqliteDatabase> database_;
    std::shared_ptr<JournalRepository> journal_;
    std::shared_ptr<JobRepository> jobs_;
    std::shared_ptr<NoteRepository> notes_;
    std::shared_ptr<TaskRepository> tasks_;
    std::shared_ptr<MemoryRepository> memory_;
    std::shared_ptr<RuleRepository> rules_;
    std::shared_ptr<PersonRepository> people_;
    std::shared_ptr<ProposalRepository> proposals_;
    std::shared_ptr<ConstitutionRepository> constitution_;
    std::shared_ptr<DelegationRepository> delegations_;
    std::shared_ptr<BriefRepository> briefs_;
    std::shared_ptr<ContextRepository> contexts_;
};

}  // namespace orvel
