// A heavy day's brief: 30 meetings, 200 Slack messages in 25 conversations,
// 2,000 open tasks, 400 mails, 2,000 level corrections and 1,000 people,
// built over in-memory stores and fake sources (the figure that must stay
// under 50 ms), and the same build over a SQLite Vault. The baseline is the
// reads alone, so the ratio is what the builder adds to them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "BaselineReporter.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Today/DailyBriefBuilder.h"

namespace orvel::bench {
namespace {

namespace fs = std::filesystem;

// A fixed zone and a fixed instant, Wednesday 3 March 2027 at 09:00, make the day's boundaries and
// the due and overdue groups the same on every run and machine.
const Calendar utc("UTC", "en_US");
const Instant now = *Instant::parseISO8601("2027-03-03T09:00:00Z");

// ---- the day's material ------------------------------------------------------

struct Day {
    // Holds today's 30 meetings followed by 60 from the days before. DayCalendar separates them by
    // the window it is asked for.
    std::vector<CalendarEvent> events;
    std::vector<SlackMessage> slack;
    std::vector<NextAction> actions;
    std::vector<Project> projects;
    std::vector<EmailSource::Waiting> mail;
    std::vector<OrvelEvent> corrections;
    std::vector<Person> people;
};

// Meetings, messages, mails and blocked tasks take their names from here with indexes below 1,000,
// so each name also belongs to one of the 1,000 people.
std::string personName(int i) { return "Person " + std::to_string(i) + " Example"; }

// Built once on first use and then shared read-only by the fakes and the vault. Everything is
// derived from loop indexes, with no random values, so two runs measure the same day.
const Day& heavyDay() {
    static const Day day = [] {
        Day d;
        const Instant start = utc.startOfDay(now);
        for (int i = 0; i < 30; ++i) {
            CalendarEvent e;
            // The part before # repeats every ten meetings, as with instances of one series: i =
            // 13 gives meeting-3#13, which shares its prefix with meeting-3#3 and meeting-3#23.
            e.id = CalendarEventID("meeting-" + std::to_string(i % 10) + "#" + std::to_string(i));
            e.title = "Meeting " + std::to_string(i);
            // Meetings start every 20 minutes from 07:00 and last 30, so each overlaps the next by
            // ten minutes. The last, i = 29, runs from 16:40 to 17:10.
            e.interval = DateInterval(start.adding(7 * 3600 + i * 1200), 1800);
            e.calendarName = "Work";
            e.office = i % 3 ? Office::chiefOfStaff() : Office::kpvOperations();
            // Neighbouring meetings share two of their three named people, and the guest appears
            // as a bare address instead of a name.
            e.participants = {personName(i), personName(i + 1), personName(i + 2), "guest@example.com"};
            e.location = "Room " + std::to_string(i);
            e.provenance = Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), now, Freshness::live());
            d.events.push_back(e);
        }
        // The week before, for the observed share.
        for (int i = 0; i < 60; ++i) {
            // This has to be a copy, not a reference: the push_back below may reallocate the
            // vector the element comes from.
            CalendarEvent e = d.events[i % 30];
            e.id = CalendarEventID("past-" + std::to_string(i));
            // i % 6 spreads the copies over the six days before today, ten a day, all from 09:00
            // to 10:00. i = 0 falls on 2 March and i = 5 on 25 February, inside a window reaching
            // back seven days.
            e.interval = DateInterval(start.adding(-86400.0 * (1 + i % 6) + 9 * 3600), 3600);
            d.events.push_back(e);
        }
        for (int i = 0; i < 200; ++i) {
            SlackMessage m;
            m.id = CommunicationID("msg-" + std::to_string(i));
            // 200 messages over 25 conversations make eight in each. Conversations 0 to 9 are
            // direct messages, so 80 of the 200 are direct.
            m.conversationID = "C" + std::to_string(i % 25);
            m.conversationName = "channel-" + std::to_string(i % 25);
            m.isDirectMessage = i % 25 < 10;
            m.authorName = personName(i % 40);
            m.text = std::string(150 + i % 60, 'w');
            // One message every ten minutes going back from now, newest first. The oldest, i =
            // 199, is 33 hours and 20 minutes old.
            m.sentAt = now.adding(-600.0 * (i + 1));
            m.office = Office::chiefOfStaff();
            d.slack.push_back(m);
        }
        for (int i = 0; i < 50; ++i) {
            Project p;
            p.id = ProjectID("project-" + std::to_string(i));
            p.name = "Project " + std::to_string(i);
            p.office = i % 2 ? Office::kpvOperations() : Office::cobbletonWorks();
            d.projects.push_back(p);
        }
        for (int i = 0; i < 2000; ++i) {
            NextAction a;
            a.id = TaskID("task-" + std::to_string(i));
            a.title = "Task " + std::to_string(i);
            // Each of the 50 projects gets 40 tasks.
            a.project = ProjectID("project-" + std::to_string(i % 50));
            a.office = Office::kpvOperations();
            // The remainders don't overlap: 200 tasks are due today at 17:00, 200 are overdue, 200
            // are flagged and 100 are blocked. The other 1,300 have none of these marks and are
            // there as bulk.
            if (i % 10 == 0) a.dueBy = start.adding(17 * 3600);       // due today
            // With i % 10 == 1, i % 30 can be only 1, 11 or 21, so these tasks are 2, 12 or 22
            // days late.
            if (i % 10 == 1) a.dueBy = start.adding(-86400.0 * (i % 30 + 1));  // overdue
            if (i % 10 == 2) a.isFlagged = true;
            if (i % 20 == 3) a.blockedBy = personName(i % 1000);
            a.tags = {"work"};
            a.estimatedMinutes = 30;
            a.createdAt = a.modifiedAt = now.adding(-86400 * 10);
            d.actions.push_back(a);
        }
        // Mails go back one a minute from now, so the 400 cover the last 6 hours and 39 minutes,
        // from 100 different senders.
        for (int i = 0; i < 400; ++i)
            d.mail.push_back({"me#" + std::to_string(i), personName(i % 100), "Subject " + std::to_string(i),
                              now.adding(-60.0 * i)});
        for (int i = 0; i < 2000; ++i) {
            BriefItem item;
            // Odd indexes name meetings and even ones name tasks: 13 gives meeting-3#13, the id of
            // one of today's meetings, and 12 gives task.task-12, a stored task's id behind a
            // prefix. Meeting ids from 31 up have no event today, but they share a series prefix
            // with one.
            item.id = BriefItemID(i % 2 ? "meeting-" + std::to_string(i % 10) + "#" + std::to_string(i)
                                        : "task.task-" + std::to_string(i));
            item.headline = "Corrected " + std::to_string(i);
            // The item exists only to produce its correction event, which is kept while the item
            // is dropped. Two in three corrections raise to important and the rest go to archive.
            // They lie an hour apart, so 2,000 reach back about 83 days, newest first.
            auto e = item.overriding(i % 3 ? InterruptionLevel::important : InterruptionLevel::archive,
                                     OrvelActor::user(), now.adding(-3600.0 * (i + 1)))
                         .event;
            d.corrections.push_back(e);
        }
        for (int i = 0; i < 1000; ++i) {
            std::optional<StatedStanding> standing;
            // One person in five, 200 in all, has a stated standing; the other 800 have none.
            if (i % 5 == 0)
                standing = StatedStanding{std::string("colleague"), Significance::substantial, now.adding(-86400)};
            d.people.emplace_back(PersonID("person-" + std::to_string(i)), PersonChannel::calendar,
                                  "key-" + std::to_string(i), personName(i), std::vector<PersonContact>{},
                                  std::vector<Office>{Office::chiefOfStaff()}, Sensitivity::internal, standing,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::vector<PersonID>{},
                                  now.adding(-86400 * 30), now.adding(-86400),
                                  Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), now,
                                             Freshness::live()));
        }
        return d;
    }();
    return day;
}

// ---- in-memory stores and fake sources ----------------------------------------

class MemoryTasks final : public TaskRepository {
public:
    // Returns the whole list by value whatever the flag says. That copy is the cost of a read
    // here, and the baseline pays it too.
    std::vector<Project> projects(bool) const override { return heavyDay().projects; }
    std::optional<Project> project(const ProjectID&) const override { return std::nullopt; }
    std::vector<NextAction> actions(bool) const override { return heavyDay().actions; }
    std::optional<NextAction> action(const TaskID&) const override { return std::nullopt; }
    // Saves are dropped, so a build can't alter what the next iteration reads.
    void save(const Project&) override {}
    void save(const NextAction&) override {}
    void save(const std::vector<Project>&, const std::vector<NextAction>&) override {}
    std::optional<NextAction> updateAction(const TaskID&, const std::function<void(NextAction&)>&) override {
        return std::nullopt;
    }
    void deleteAction(const TaskID&) override {}
};

class MemoryPeople final : public PersonRepository {
public:
    std::vector<Person> allPeople() const override { return heavyDay().people; }
    void save(const Person&) override {}
    // Runs the change over the full list and throws its result away, so the stored people stay as
    // they were.
    void update(const Change& change) override { (void)change(heavyDay().people); }
};

class MemoryJournal final : public JournalRepository {
public:
    void append(const OrvelEvent&) override {}
    // The filters are ignored because the list holds nothing but corrections. It is ordered newest
    // first, so taking the front gives the latest ones. The limit is capped at the list's size:
    // asking for 5,000 returns 2,000 instead of running past the end.
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>&, const std::optional<Office>&,
                                   std::optional<Instant>, std::int64_t limit) override {
        const auto& all = heavyDay().corrections;
        return {all.begin(), all.begin() + std::min<std::int64_t>(limit, static_cast<std::int64_t>(all.size()))};
    }
    std::vector<OrvelEvent> events(const OrvelReference&, std::int64_t) override { return {}; }
};

class MemoryRules final : public RuleRepository {
public:
    std::vector<Rule> rules(bool) const override { return {}; }
    std::optional<Rule> rule(const RuleID&) const override { return std::nullopt; }
    void save(const Rule&) override {}
    void retire(const RuleID&, Instant) override {}
};

class DayCalendar final : public BriefCalendarSource {
public:
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        std::vector<CalendarEvent> out;
        for (const auto& e : heavyDay().events)
            if (e.interval.start < to && e.interval.end() > from) out.push_back(e);
        return out;
    }
    // Health is stamped with the fixed now and carries no problem, as in the other fakes, so the
    // sources look freshly read in every iteration.
    SourceHealth health() override { return {"Calendar", Freshness::asOf(now), now, std::nullopt}; }
};

class DaySlack final : public BriefSlackSource {
public:
    // The window is ignored, so all 200 messages come back whatever range is asked for.
    std::vector<SlackMessage> waitingOnYou(Instant, Instant) override { return heavyDay().slack; }
    SourceHealth health() override { return {"Slack", Freshness::asOf(now), now, std::nullopt}; }
};

class DayMail final : public BriefEmailSource {
public:
    ConnectorID identifier() const override { return ConnectorID("imap.email"); }
    bool isConfigured() override { return true; }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override { return heavyDay().mail; }
    SourceHealth health() override { return {"Email", Freshness::asOf(now), now, std::nullopt}; }
};

class DayPhotos final : public BriefPhotoSource {
public:
    ConnectorID identifier() const override { return ConnectorID("apple.photos"); }
    // A constant summary, so the photos add hardly any reading time of their own.
    PhotoSource::DayInPictures day(Instant, const Calendar&) override { return {now, 12, {8, 9, 12}, 4}; }
    SourceHealth health() override { return {"Photos", Freshness::asOf(now), now, std::nullopt}; }
};

class DayContacts final : public BriefContactsSource {
public:
    SourceHealth health() override { return {"Contacts", Freshness::asOf(now), now, std::nullopt}; }
};

// Both brief benchmarks start from these same fake sources and differ in the task store passed in.
// Rules, people, journal and offices are not set here: the caller attaches them before the first
// build.
DailyBriefBuilder sourcesOnly(std::shared_ptr<TaskRepository> tasks) {
    return DailyBriefBuilder(std::make_shared<DayCalendar>(), std::make_shared<DaySlack>(),
                             std::make_shared<DayPhotos>(), std::make_shared<DayMail>(),
                             std::make_shared<DayContacts>(), std::move(tasks), utc);
}

// Gives one office a weight on top of the seeded directory. Both brief benchmarks attach the same
// result, so their figures differ only by the stores.
OfficeDirectory weighedOffices() {
    OfficeDirectory offices = OfficeDirectory::legacySeed();
    offices.weigh(Office::homeOffice(), Significance::defining);
    return offices;
}

void report(benchmark::State& state, const DailyBrief& brief) {
    state.counters["items"] = static_cast<double>(brief.items.size());
    int lifted = 0;
    // has_value() adds 0 or 1, so this counts the items that carry a reason for their level. A
    // count of zero would show that the corrections and standings had no effect on the brief.
    for (const auto& item : brief.items) lifted += item.levelReason.has_value();
    state.counters["lifted"] = lifted;
}

void HeavyDayBrief(benchmark::State& state) {
    (void)heavyDay();  // made before the timing, not in the first build
    auto builder = sourcesOnly(std::make_shared<MemoryTasks>());
    // attach is overloaded, so the pointer is converted to its repository type here to select the
    // overload for rules.
    builder.attach(std::shared_ptr<RuleRepository>(std::make_shared<MemoryRules>()));
    builder.attach(std::make_shared<MemoryPeople>(), std::make_shared<MemoryJournal>());
    builder.attach(weighedOffices());
    // Declared outside the loop so that the last brief is still there for report(). Assigning to
    // it also means that freeing the previous brief is part of the timed work.
    DailyBrief brief;
    for (auto _ : state) {
        brief = builder.build(now);
        benchmark::DoNotOptimize(brief);
    }
    report(state, brief);
}

// The same reads without anything built from them.
void HeavyDayReadsOnly(benchmark::State& state) {
    (void)heavyDay();
    DayCalendar calendar;
    DaySlack slack;
    DayMail mail;
    MemoryTasks tasks;
    MemoryPeople people;
    MemoryJournal journal;
    for (auto _ : state) {
        // Two calendar reads, as a brief needs the past week and today. The first finds 66 events,
        // the 60 past ones and the six meetings that began before 09:00; the second finds today's
        // 30.
        auto a = calendar.events(now.adding(-7 * 86400), now, now);
        auto b = calendar.events(utc.startOfDay(now), utc.startOfDay(now).adding(86400), now);
        auto c = slack.waitingOnYou(now, now);
        auto d = tasks.actions(false);
        auto e = tasks.projects(true);
        auto f = mail.messages(now, now);
        auto g = people.allPeople();
        // A limit of 2,000 is exactly the number of corrections, so the whole journal is copied.
        auto h = journal.events(std::nullopt, std::nullopt, std::nullopt, 2000);
        // The results aren't used otherwise, and without these calls the compiler would be free to
        // drop the copies being measured.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(h);
    }
}

// ---- over the SQLite Vault ----------------------------------------------------

struct ScratchVault {
    // The process id keeps two runs at the same time out of each other's directory.
    fs::path directory = fs::temp_directory_path() / ("orvel-brief-bench-" + std::to_string(::getpid()));
    std::shared_ptr<VaultStore> store;

    ScratchVault() {
        // Process ids are reused, so a directory left by a run that was killed is cleared first.
        // Otherwise the day's data would be added to old rows.
        fs::remove_all(directory);
        store = openVault(VaultLocation(directory), *SystemClock::shared()).store;
        const auto& day = heavyDay();
        store->tasks()->save(day.projects, day.actions);
        store->people()->upsert(day.people);
        store->journal()->appendContentsOf(day.corrections);
    }
    ~ScratchVault() {
        // The store is let go before its directory is removed, so that the database isn't still
        // held open from here while its files are deleted.
        store.reset();
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

void HeavyDayBriefOverTheVault(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static fills the vault on the first call only, outside the timed loop, and is destroyed at
    // exit.
    static ScratchVault vault;
    auto builder = sourcesOnly(vault.store->tasks());
    builder.attach(vault.store->rules());
    builder.attach(vault.store->people(), vault.store->journal());
    builder.attach(weighedOffices());
    DailyBrief brief;
    for (auto _ : state) {
        brief = builder.build(now);
        benchmark::DoNotOptimize(brief);
    }
    report(state, brief);
}

// Registers the in-memory build with its baseline, whose name is made from the same string. The
// vault build is registered without a baseline of its own.
const bool registered = [] {
    const std::string heavy = "heavy day's brief, in-memory stores";
    benchmark::RegisterBenchmark(heavy.c_str(), HeavyDayBrief)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(heavy, "the same reads alone").c_str(), HeavyDayReadsOnly)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("heavy day's brief, SQLite Vault", HeavyDayBriefOverTheVault)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace orvel::bench

// main has to be at global scope, yet it can still name registered, because members of an unnamed
// namespace are visible in the namespace around it within the same source file.
int main(int argc, char** argv) {
    (void)orvel::bench::registered;
    return orvel::bench::runWithBaselines(argc, argv);
}
