// An owner's years in one Vault, written through the Vault's own
// repositories: 10,007 people over heavily repeated names, 10,000 notes,
// 10,000 projects with 20,000 tasks and 100,022 journal events; the year's
// size (`BigVaultSize::year()`) adds up to 1,000,000 journal events over the
// year and 100,000 memory records. Made once into a directory and reused;
// `.complete` marks a finished one.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelCore/Vocabulary/AgentJob.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"

namespace orvel::bench {

// The dates written below are counted back or forward from this fixed moment, not from the clock,
// so the data has the same ages whenever it is made.
inline const Instant bigVaultNow = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// Counts of what writeBigVault creates. Tasks are given per project, so the defaults make 10,000
// times 2, or 20,000. A count of 0 skips that kind, as proposals, jobs and memories do by default.
struct BigVaultSize {
    int people = 10'007;
    int notes = 10'000;
    int projects = 10'000;
    int tasksPerProject = 2;
    int events = 100'022;
    // Waiting proposals and job-board jobs, for looking at those screens.
    int proposals = 0;
    int jobs = 0;
    int memories = 0;

    // A year of heavy use: a million journal events and 100,000 memory
    // records beside the same people, notes and projects.
    static BigVaultSize year() { return {.events = 1'000'000, .memories = 100'000}; }
};

// Takes the directory from ORVEL_BENCH_DATA; unset and empty both fall back to a folder under the
// system's temporary directory. The directory is created if absent, and a failure to create it
// throws.
inline std::filesystem::path benchDataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    std::filesystem::path directory =
        set && *set ? std::filesystem::path(set) : std::filesystem::temp_directory_path() / "orvel-bench-data";
    std::filesystem::create_directories(directory);
    return directory;
}

// 40 given names and 25 family names: each full name is borne by about ten
// people, and every twentieth person is known by a given name alone.
inline std::string bigVaultName(int n) {
    static const char* given[] = {"Ana",   "Ben",  "Carla", "Dmitri", "Elif",  "Farah", "Goran", "Hana",
                                  "Ivo",   "Jonas", "Kemal", "Lena",  "Marta", "Nils",  "Oona",  "Pavel",
                                  "Rosa",  "Sami", "Tomas", "Una",   "Vera",  "Wim",   "Xenia", "Yusuf",
                                  "Zora",  "Aino", "Bruno", "Chiara", "Dev",  "Emil",  "Freya", "Gil",
                                  "Hugo",  "Iris", "Jana",  "Kofi",  "Luca",  "Mina",  "Noor",  "Omar"};
    static const char* family[] = {"Abbott", "Brandt",  "Castillo", "Dahl",  "Eriksen", "Fischer", "Garcia",
                                   "Horvat", "Ilic",    "Jansen",   "Kowalski", "Lindqvist", "Moreau", "Novak",
                                   "Okafor", "Petrov",  "Quinn",    "Rossi", "Schmidt", "Tanaka", "Usman",
                                   "Vargas", "Weber",   "Yilmaz",   "Zhou"};
    // The given name changes with each number and the family name only after every 40, so the
    // 1,000 pairs start again at 1,000: numbers 0 and 1,000 are both "Ana Abbott", while 40 is
    // "Ana Brandt". The number must not be negative, as it indexes the arrays directly.
    const std::string first = given[n % 40];
    // Because 20 divides 40, this remainder meets only two of the given names: 7 gives "Hana" and
    // 27 gives "Chiara". Those two are therefore shared by all the people without a family name.
    if (n % 20 == 7) return first;
    return first + " " + family[(n / 40) % 25];
}

// Builds person n from n alone. The channel follows n % 4 and the office n % 2, so the two are
// tied: email and Slack people belong to the chief of staff's office, calendar and task people to
// the other one.
inline Person bigVaultPerson(int n) {
    static const PersonChannel channels[] = {PersonChannel::email, PersonChannel::calendar, PersonChannel::slack,
                                             PersonChannel::task};
    const auto channel = channels[n % 4];
    // Spreads people over 700 days, with some minutes added so that those of the same day differ.
    // Person 750 was seen 50 days and 71 minutes before bigVaultNow.
    const Instant seen = bigVaultNow - (n % 700) * 86400.0 - (n % 97) * 60.0;
    const auto name = bigVaultName(n);
    // Slack people are keyed by a user id, such as "U100002" for person 2; the other channels use
    // an address with the number in it.
    const std::string key = channel == PersonChannel::slack ? "U" + std::to_string(100000 + n)
                                                            : "person" + std::to_string(n) + "@example.org";
    // Stays empty for people known from a task, which is every fourth person; the others get
    // exactly one contact.
    std::vector<PersonContact> contacts;
    if (channel != PersonChannel::task)
        contacts.push_back(PersonContact{"contact-" + std::to_string(n), channel,
                                         n % 3 ? PersonContact::Direction::fromThem : PersonContact::Direction::together,
                                         "Catch-up " + std::to_string(n % 50), seen, Office::chiefOfStaff(),
                                         Sensitivity::internal});
    return Person(PersonID("person-" + std::to_string(n)), channel, key, name, std::move(contacts),
                  {n % 2 ? Office::kivara() : Office::chiefOfStaff()}, Sensitivity::internal,
                  n % 9 == 0 ? StatedStanding::make(std::nullopt, Significance::substantial, seen) : std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, seen - 90 * 86400.0, seen,
                  Provenance(Provenance::Source::derived({}), seen, Freshness::asOf(seen)));
}

// Picks words by arithmetic on the seed, so the same seed and count always give the same text.
// Seed 1 with three words takes indexes 7, 20 and 5: "travel audit hiring". Texts repeat: the
// start depends on seed % 4 and the step on seed / 8, and the whole pattern begins again after 224
// seeds. Callers that need a unique value must add the number themselves.
inline std::string bigVaultWords(int seed, int count) {
    static const char* words[] = {"board",  "quarterly", "lease",   "draft",  "budget", "hiring", "review",
                                  "travel", "contract",  "launch",  "vendor", "plan",   "garden", "school",
                                  "doctor", "renewal",   "partner", "offsite", "memo",  "invoice", "audit",
                                  "pitch",  "roadmap",   "dinner",  "insurance", "permit", "roof", "loan"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        // 28 is the length of the word list and must change with it. The cast makes the remainder
        // unsigned, so the index cannot be negative.
        out += words[static_cast<unsigned>(seed * 7 + i * 13 + (seed >> 3) * i) % 28];
    }
    return out;
}

// Writes the Vault into `directory` unless a finished one is there.
inline void writeBigVault(const std::filesystem::path& directory, const BigVaultSize& size = {}) {
    namespace fs = std::filesystem;
    // The marker is the only thing checked. The size is not compared, so a finished Vault is
    // reused whatever size is asked for, and each size needs a directory of its own.
    const auto done = directory / ".complete";
    if (fs::exists(done)) return;
    // Clears what an interrupted run left behind, so that writing starts from nothing. Everything
    // in the directory goes, so it must be one kept for this Vault.
    fs::remove_all(directory);
    auto vault = openVault(VaultLocation(directory), *SystemClock::shared());
    const Instant yearAgo = bigVaultNow - 365 * 86400.0;

    std::vector<Person> people;
    for (int n = 0; n < size.people; ++n) people.push_back(bigVaultPerson(n));
    vault.store->people()->upsert(people);

    // Each kind is written in a few large transactions (they nest as
    // savepoints), as an import would, not one per record.
    vault.store->database()->transaction([&](SqliteConnection&) {
    for (int n = 0; n < size.notes; ++n) {
        // Spaces the notes evenly over the year, oldest first: 10,000 notes lie 3,153.6 seconds
        // apart, a little under 53 minutes.
        const Instant at = yearAgo + n * (365 * 86400.0 / size.notes);
        std::optional<MeetingLink> meeting;
        if (n % 6 == 0)
            meeting = MeetingLink{CalendarEventID("event-" + std::to_string(n)), "Sync with " + bigVaultName(n), at,
                                  Office::chiefOfStaff()};
        // The body takes the next seed, so it does not simply begin with the title's words.
        Note note(NoteID("note-" + std::to_string(n)), bigVaultWords(n, 4), bigVaultWords(n + 1, 80), std::nullopt,
                  n % 2 ? Office::kivara() : Office::chiefOfStaff(), meeting, Sensitivity::internal, at, at,
                  std::nullopt, n % 25 == 0 ? std::optional(at) : std::nullopt, Provenance{});
        vault.store->notes()->save(note);
    }
    });

    // Projects and tasks are gathered in full and saved in one call below, with each task pointing
    // to its project by id.
    std::vector<Project> projects;
    std::vector<NextAction> actions;
    for (int p = 0; p < size.projects; ++p) {
        // The number at the end keeps names distinct, since the words alone repeat.
        projects.push_back(Project{.id = ProjectID("project-" + std::to_string(p)),
                                   .name = "Project " + bigVaultWords(p, 3) + " " + std::to_string(p),
                                   .status = p % 10 == 0 ? ProjectStatus::deferred : ProjectStatus::active,
                                   .office = p % 3 ? Office::kivara() : Office::chiefOfStaff(),
                                   .lastMeaningfulActivity = bigVaultNow - (p % 60) * 86400.0,
                                   .createdAt = yearAgo,
                                   .modifiedAt = bigVaultNow - (p % 60) * 86400.0});
        for (int t = 0; t < size.tasksPerProject; ++t) {
            // Numbers tasks across all projects, which keeps their ids unique: with two tasks
            // each, project 5 holds tasks 10 and 11.
            const int a = p * size.tasksPerProject + t;
            NextAction action{.id = TaskID("task-" + std::to_string(a)),
                              .title = "Send the " + bigVaultWords(a, 2) + " to " + bigVaultName(a % 3000),
                              .project = ProjectID("project-" + std::to_string(p)),
                              .office = projects.back().office};
            // Every third task is due, from 10 days before bigVaultNow to 29 days after it, so
            // some are overdue. The remainders here and below are independent: task 21 has both a
            // due date and a completion date.
            if (a % 3 == 0) action.dueBy = bigVaultNow + (a % 40 - 10) * 86400.0;
            if (a % 7 == 0) action.completedAt = bigVaultNow - (a % 30) * 86400.0;
            if (a % 11 == 0) action.blockedBy = bigVaultName(a % 3000);
            action.createdAt = yearAgo;
            action.modifiedAt = yearAgo;
            // Typed by the owner, not sample data the brief would mark as such.
            action.provenance = Provenance(Provenance::Source::human(OrvelActor::user()), yearAgo,
                                           Freshness::asOf(yearAgo));
            actions.push_back(std::move(action));
        }
    }
    vault.store->tasks()->save(projects, actions);

    // Events go to the journal in batches of 50,000, so a million of them are never held in memory
    // at once.
    std::vector<OrvelEvent> batch;
    for (int n = 0; n < size.events; ++n) {
        OrvelEvent e;
        e.id = OrvelEventID("event-" + std::to_string(n));
        // The test for 10 comes first, so event 170, which 17 also divides, is a model call. The
        // actor, the audit action and the accounting below use the same test and must stay in step
        // with it.
        e.kind = n % 10 == 0 ? OrvelEventKind::modelCall : n % 17 == 0 ? OrvelEventKind::correction
                                                                        : OrvelEventKind::userAction;
        e.summary = "Updated note \u201c" + bigVaultWords(n, 3) + "\u201d";
        e.occurredAt = yearAgo + n * (365 * 86400.0 / size.events);
        e.actor = n % 10 == 0 ? OrvelActor::system() : OrvelActor::user();
        e.office = n % 2 ? Office::kivara() : Office::chiefOfStaff();
        e.audit = AuditDetails{.action = n % 10 == 0 ? "model.complete" : "note.update", .result = "saved"};
        // Needs the audit details set on the line above, as it writes into them.
        if (n % 10 == 0) e.audit->accounting = ModelCallAccounting{};
        batch.push_back(std::move(e));
        if (batch.size() == 50'000) {
            vault.store->journal()->appendContentsOf(batch);
            batch.clear();
        }
    }
    // Writes the remainder: 100,022 events make two full batches and 22 more. A million fill 20
    // batches exactly and leave nothing to write.
    if (!batch.empty()) vault.store->journal()->appendContentsOf(batch);

    // Proposal n is n days old, so the list reaches back one day for each proposal.
    for (int n = 0; n < size.proposals; ++n) {
        const Instant at = bigVaultNow - n * 86400.0;
        const std::string title = "Send the " + bigVaultWords(n, 2) + " to " + bigVaultName(n);
        NextAction task{.id = TaskID("proposed-task-" + std::to_string(n)), .title = title,
                        .office = n % 2 ? Office::kivara() : Office::chiefOfStaff(), .createdAt = at,
                        .modifiedAt = at};
        // The task lives only inside the proposal's payload and is not saved as a task of its own.
        // It is passed without a move because its office is read again below.
        vault.store->proposals()->save(ProposedAction{
            .id = ProposalID("proposal-" + std::to_string(n)),
            .payload = ProposedAction::Payload::createTask(task),
            .summary = "Add \u201c" + title + "\u201d to your tasks.",
            .rationale = Rationale{.summary = "You said you would, in " + bigVaultWords(n + 7, 12) + ".",
                                   .assessment = std::nullopt, .openQuestions = {}},
            .evidence = n % 2 ? std::optional("I'll send " + bigVaultName(n) + " the " + bigVaultWords(n, 9) +
                                              " by Friday, and the rest once we have spoken.")
                              : std::nullopt,
            .office = task.office,
            .sensitivity = n % 3 == 0 ? Sensitivity::restricted : Sensitivity::general,
            .state = ProposedAction::State::pending,
            .proposedAt = at,
            .decidedAt = std::nullopt,
            .provenance = {}});
    }
    const JobState states[] = {JobState::running, JobState::succeeded, JobState::waitingOnApproval, JobState::failed};
    const OfficeZone zones[] = {OfficeZone::chiefOfStaff, OfficeZone::companyDesk, OfficeZone::inboxApprovals};
    // State follows n % 4 and zone n % 3, so twelve jobs cover every pairing of the two.
    for (int n = 0; n < size.jobs; ++n) {
        AgentJob job;
        job.id = AgentJobID("job-" + std::to_string(n));
        // Every third job gets a 16-word label and the rest 3 words, so long and short labels
        // stand side by side. The long ones all fall in the first zone, which uses the same
        // remainder.
        job.label = "Summarise the " + bigVaultWords(n, n % 3 ? 3 : 16);
        job.state = states[n % 4];
        job.office = Office::chiefOfStaff();
        job.zone = zones[n % 3];
        job.modelOrTool = n % 2 ? "Local model" : "Calendar";
        job.reason = "Asked from the Today screen.";
        // Jobs are a minute apart, job 0 the newest, and each starts the moment it is created,
        // whatever its state.
        job.createdAt = bigVaultNow - n * 60.0;
        job.startedAt = job.createdAt;
        // Remainder 1 is the succeeded state in the list above, so only finished jobs carry a
        // cost: 13 for job 1, 17 for job 5.
        if (n % 4 == 1) job.estimatedCostMinorUnits = 12 + n;
        vault.store->jobs()->save(job);
    }
    static const MemoryKind kinds[] = {MemoryKind::fact, MemoryKind::decision, MemoryKind::event,
                                       MemoryKind::narrative};
    // One transaction for every 10,000 records, so 100,000 memories take ten. Each save joins the
    // open transaction rather than committing by itself.
    for (int from = 0; from < size.memories; from += 10'000)
        vault.store->database()->transaction([&](SqliteConnection&) {
            // The smaller bound ends the last group early when the count is no multiple of 10,000:
            // 25,000 gives groups of 10,000, 10,000 and 5,000.
            for (int n = from; n < std::min(size.memories, from + 10'000); ++n) {
                const Instant at = yearAgo + n * (365 * 86400.0 / size.memories);
                const auto words = bigVaultWords(n, 12);
                // Starts as a fact, which is why the fact case below has nothing to do; the other
                // kinds replace it.
                MemoryPayload payload = MemoryPayload::fact({words, std::nullopt});
                switch (kinds[n % 4]) {
                    case MemoryKind::fact: break;
                    case MemoryKind::decision:
                        payload = MemoryPayload::decision({.decision = words,
                                                           .rationale = bigVaultWords(n + 3, 20),
                                                           .alternativesConsidered = {},
                                                           .owner = OrvelActor::user(),
                                                           .decidedAt = at,
                                                           .reviewTrigger = std::nullopt});
                        break;
                    case MemoryKind::event:
                        payload = MemoryPayload::event({words, at, {}});
                        break;
                    case MemoryKind::narrative:
                        payload = MemoryPayload::narrative({bigVaultWords(n + 5, 60), std::nullopt, {}});
                        break;
                }
                // Kind and office both come from n, so facts and events belong to the chief of
                // staff's office, decisions and narratives to the other. Every fifth record has no
                // verification date.
                vault.store->memory()->save(MemoryRecord{
                    .id = MemoryRecordID("memory-" + std::to_string(n)),
                    .title = bigVaultWords(n, 4),
                    .payload = std::move(payload),
                    .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), at, Freshness::asOf(at)),
                    .createdAt = at,
                    .updatedAt = at,
                    .lastVerifiedAt = n % 5 ? std::optional(at) : std::nullopt,
                    .confidence = Confidence(Confidence::Band::medium, 0.5),
                    .sensitivity = Sensitivity::internal,
                    .owningOffice = n % 2 ? Office::kivara() : Office::chiefOfStaff(),
                    .dataClasses = {},
                    .relatedObjects = {},
                    .retention = RetentionPolicy::permanent,
                    .externalModelPolicy = ExternalModelPolicy::deidentifiedOnly,
                    .supersedes = std::nullopt,
                    .supersededBy = std::nullopt,
                });
            }
        });
    // Written last, once every save has returned, so an exception on the way leaves no marker and
    // the next call starts over. The file is empty; its presence is the whole message.
    if (std::FILE* mark = std::fopen(done.c_str(), "w")) std::fclose(mark);
}

}  // namespace orvel::bench
