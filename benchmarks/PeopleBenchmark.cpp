// The people list narrowing as the owner types, over 5,000 people; the
// section opening over the year's 11,000 people and a key that keeps most
// of them (what the screen thread does: the list presented and handed to
// the list's item model; the page presented, its duplicate suggestions
// with namesakes among them); and one indexing pass over 60 days of
// calendar, 5,000 mails and 1,000 cards.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/People/PeoplePresenter.h"
#include "OrvelUI/People/Views/PeopleList.h"

namespace orvel {
namespace {

// A fixed instant instead of the clock, so ages and windows come out the same on every run.
const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
// In seconds, the unit in which spans are added to an Instant throughout these fixtures.
constexpr double day = 86400;

const std::vector<std::string> firstNames{"Ana", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal", "Ida", "José",
                                          "Kai", "Lea", "Mo", "Nia", "Otto", "Pia", "Quin", "Ray", "Sue", "Téo"};
const std::vector<std::string> lastNames{"Lima", "Berg", "Dunn", "Ray", "Álvarez", "Okafor", "Nakamura",
                                         "Schmidt", "Moreau", "Silva", "Kowalski", "Haddad", "Ng", "Fischer",
                                         "Rossi", "Larsen", "Costa", "Novak", "Byrne", "Weiss"};

// Gives each i from 0 up its own name: the first name changes at every step, the last name every
// 20, and from 400 on a number tells the repeats apart. For i = 425 that is firstNames[5],
// lastNames[1] and 425 / 400 = 1, so "Fay Berg 1". Both lists must keep at least 20 entries, since
// the remainders index them directly.
std::string nameOf(int i) {
    return firstNames[static_cast<std::size_t>(i % 20)] + " " + lastNames[static_cast<std::size_t>((i / 20) % 20)] +
           (i >= 400 ? " " + std::to_string(i / 400) : std::string());
}

std::string addressOf(int i) { return "person" + std::to_string(i) + "@example.org"; }

// Depends on i alone, so every fixture that asks for the same i gets the same person. Every
// seventh has a stated standing and every fifth a stated affiliation; i = 35 has both, i = 36
// neither.
Person personAt(int i) {
    // Spreads the sightings over 90 days: i = 89 was seen 89 days before now, and i = 90 starts
    // again at now.
    const Instant seen = now - (i % 90) * day;
    return Person(PersonID("p" + std::to_string(i)), PersonChannel::email, addressOf(i), nameOf(i),
                  {PersonContact{"email.m" + std::to_string(i), PersonChannel::email,
                                 PersonContact::Direction::fromThem, "Subject " + std::to_string(i), seen,
                                 Office::chiefOfStaff(), Sensitivity::restricted}},
                  {Office::chiefOfStaff()}, Sensitivity::restricted,
                  i % 7 == 0 ? StatedStanding::make(std::nullopt, Significance::substantial, seen) : std::nullopt,
                  i % 5 == 0 ? StatedAffiliation::make({Office::kivara()}, seen) : std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, {}, seen, seen,
                  Provenance(Provenance::Source::derived({}), seen, Freshness::asOf(seen)));
}

PeopleState fiveThousand() {
    std::vector<Person> records;
    for (int i = 0; i < 5000; ++i) records.push_back(personAt(i));
    PeopleState state;
    state.isConnected = true;
    // Built the way a load builds it, but without the possible-duplicate
    // pairs, which a load finds off the screen thread and the keystrokes
    // never touch.
    state.directory = PeopleModel::build(std::move(records), {}, std::vector<NextAction>{}, {}, false).directory;
    return state;
}

// The year's directory: 11,000 people, a tenth of them weighed, every fifth
// placed, and 40 pairs of namesakes (the same name at two addresses) that
// the duplicate suggestions tell apart.
PeopleState elevenThousand() {
    std::vector<Person> records;
    for (int i = 0; i < 11'000; ++i) records.push_back(personAt(i));
    // The originals are i = 0, 250 and so on up to 39 * 250 = 9750, all below 11,000, so each twin
    // has its namesake in the list, which ends at 11,040 records.
    for (int i = 0; i < 40; ++i) {
        auto twin = personAt(i * 250);
        // Name, contacts, offices and dates come from the original; the ID and the address are
        // new, which makes it a second person and not a repeat of the first. The standing and
        // affiliation are left out even where the original has them.
        records.push_back(Person(PersonID("twin" + std::to_string(i)), PersonChannel::email,
                                 "twin" + std::to_string(i) + "@example.net", twin.name, twin.contacts, twin.offices,
                                 twin.sensitivity, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, {}, twin.firstSeenAt, twin.lastSeenAt, twin.provenance));
    }
    PeopleState state;
    state.isConnected = true;
    // The last argument keeps its default here, while fiveThousand passes false to leave the
    // possible duplicates out.
    state.directory = PeopleModel::build(std::move(records), {}, std::vector<NextAction>{}, {}).directory;
    // Indexes the standings directly, so the directory must hold at least 18 of them.
    state.selected = state.directory->standings[17].id();
    return state;
}

// Built once, on the first call, and then shared. The library may call a benchmark function
// several times while it settles the iteration count, and this spares it a new directory each
// time.
const PeopleState& year() {
    static const PeopleState state = elevenThousand();
    return state;
}

// The section opening: the whole list presented, kept, and set into the
// item model, as the view does; the list before is dropped (everyone, then
// a key that keeps most, in turn).
void OpenTheList(benchmark::State& bench) {
    // Set before year(), because the first caller's locale is the one the shared directory is
    // built under.
    text::setCurrentLocale("en_US");
    // A copy, since the loop writes the search into it and the shared state must stay as built.
    auto state = year();
    views::PeopleListModel model;
    std::optional<PeopleListState> shown;
    std::size_t k = 0;
    for (auto _ : bench) {
        // k alternates the two searches, beginning with "a" at k = 0, so no pass repeats the
        // search of the pass before it.
        state.search = k++ % 2 ? "" : "a";
        // The new list is complete before it replaces the old one, so freeing the old list counts
        // in the measured time.
        shown = presentPeopleList(state, std::nullopt, state.offices, false);
        model.setList(*shown);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// The page around the list as each change of the model draws it again:
// the headline, the counts and the duplicate suggestions.
void PresentThePage(benchmark::State& bench) {
    text::setCurrentLocale("en_US");
    // A reference is enough here, because nothing in the loop changes the state.
    const auto& state = year();
    for (auto _ : bench) {
        auto page = presentPeoplePage(state, false);
        benchmark::DoNotOptimize(page);
    }
}

// Typed without capitals or accents, as for "José Álvarez", the name of i = 89. The fifth entry
// differs from the fourth only by its closing space.
const std::vector<std::string> keystrokes{"j", "jo", "jos", "jose", "jose ", "jose a", "jose al", "jose alv"};

void FilterAndPresent(benchmark::State& bench) {
    text::setCurrentLocale("en_US");
    auto state = fiveThousand();
    std::size_t k = 0;
    for (auto _ : bench) {
        // After the eighth entry the typing starts again at "j", so the figure is a mean over
        // short and long queries.
        state.search = keystrokes[k++ % keystrokes.size()];
        auto page = presentPeoplePage(state, false);
        auto list = presentPeopleList(state, std::nullopt, state.offices, false);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(list);
    }
}

// The floor: a byte search of the query, lower-cased by hand, in every name.
void ByteScan(benchmark::State& bench) {
    const auto state = fiveThousand();
    std::vector<std::string> names;
    // Names are copied and lower-cased ahead of the timed loop, which leaves only the search
    // itself in the figure.
    for (const auto& s : state.directory->summaries) {
        auto lower = s.displayName;
        // Taking unsigned char matters: std::tolower is undefined for negative values other than
        // EOF, and the bytes of accented letters can be negative as plain char.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(lower);
    }
    std::size_t k = 0;
    for (auto _ : bench) {
        const auto& query = keystrokes[k++ % keystrokes.size()];
        std::size_t found = 0;
        // Compares bytes and folds no accents, so "jos" finds "josé" but "jose" does not.
        for (const auto& n : names) found += n.find(query) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

// Keeps people in the order they first arrive, with place_ giving each ID its index in people_.
// One mutex guards both, so they change together.
class MemoryPeople final : public PersonRepository {
public:
    std::vector<Person> allPeople() const override {
        std::lock_guard lock(mutex_);
        return people_;
    }
    void save(const Person& person) override {
        std::lock_guard lock(mutex_);
        put(person);
    }
    // Reading, changing and storing happen under one lock, so no other save can fall in between.
    // The change must not call back into this repository, as the mutex is not recursive. People it
    // does not return stay as they were.
    void update(const Change& change) override {
        std::lock_guard lock(mutex_);
        for (const auto& person : change(people_)) put(person);
    }

private:
    // The caller must already hold mutex_. A known ID is overwritten in place, so its index stays
    // valid.
    void put(const Person& person) {
        auto found = place_.find(person.id);
        if (found != place_.end()) {
            people_[found->second] = person;
        } else {
            // The size is taken before the push, when it equals the new person's index: with three
            // stored, the next goes to 3.
            place_.emplace(person.id, people_.size());
            people_.push_back(person);
        }
    }

    mutable std::mutex mutex_;
    std::vector<Person> people_;
    std::unordered_map<PersonID, std::size_t> place_;
};

// Holds 74 days of 8 meetings, 592 in all, made once. Reading returns them all whatever window is
// asked for.
struct Calendar60 final : PeopleCalendarReader {
    std::vector<CalendarEvent> all;
    Calendar60() {
        for (int d = -60; d < 14; ++d)
            for (int m = 0; m < 8; ++m) {
                CalendarEvent e;
                e.id = CalendarEventID("e" + std::to_string(d) + "-" + std::to_string(m));
                e.title = "Meeting " + std::to_string(m);
                // now is noon UTC, so m = 0 starts at 20:00 and m = 7 at 03:00 the next day;
                // meetings from d = 0 on lie after now.
                e.interval = DateInterval(now + d * day + (8 + m) * 3600.0, 1800);
                for (int p = 0; p < 3; ++p) {
                    // Counts the seats in one run from 0 to 1,775. Wrapped at 600, each person
                    // attends two or three meetings.
                    const int who = ((d + 60) * 8 + m) * 3 + p;
                    e.participants.push_back(nameOf(who % 600) + " <" + addressOf(who % 600) + ">");
                }
                e.office = Office::homeOffice();
                all.push_back(std::move(e));
            }
    }
    CapabilityAvailability availability() const override { return CapabilityAvailability::available(); }
    SourceHealth health() override { return {}; }
    std::vector<CalendarEvent> events(Instant, Instant, Instant) override { return all; }
};

// The senders are people 300 to 1,099, each with six or seven mails. Those from 300 to 599 also
// sit in the meetings, so the two sources overlap.
struct Mail5000 final : PeopleMailReader {
    std::vector<EmailSource::Waiting> all;
    Mail5000() {
        for (int i = 0; i < 5000; ++i)
            all.push_back({"me#" + std::to_string(i), nameOf(i % 800 + 300) + " <" + addressOf(i % 800 + 300) + ">",
                                "Subject " + std::to_string(i), now - (i % 30) * day});
    }
    bool isConfigured() const override { return true; }
    std::optional<EmailAccount> account() const override { return EmailAccount{"imap.example.org", 993, "me@example.org"}; }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override { return all; }
};

struct Cards1000 final : PeopleContactsReader {
    std::vector<ContactCard> all;
    Cards1000() {
        for (int i = 0; i < 1000; ++i) all.emplace_back(std::vector<std::string>{addressOf(i), "home" + addressOf(i)});
    }
    CapabilityAvailability availability() const override { return CapabilityAvailability::available(); }
    SourceHealth health() override { return {}; }
    ContactsSource::Reading cards(Instant) override { return {1000, all}; }
};

void IndexingPass(benchmark::State& bench) {
    text::setCurrentLocale("en_US");
    Calendar::setCurrent(Calendar("UTC", "en_US"));
    const PeopleIndexer::Sources sources{std::make_shared<Calendar60>(), nullptr, std::make_shared<Mail5000>(),
                                         std::make_shared<Cards1000>()};
    for (auto _ : bench) {
        // Every pass starts from an empty store, or later passes would update people instead of
        // adding them. Creating the store is kept out of the time.
        bench.PauseTiming();
        auto people = std::make_shared<MemoryPeople>();
        bench.ResumeTiming();
        auto pass = PeopleIndexer(sources, people).refresh(now);
        benchmark::DoNotOptimize(pass);
    }
}

// The floor: the same sources turned into sightings, nothing matched,
// folded or stored.
void SightingsOnly(benchmark::State& bench) {
    Calendar60 calendar;
    Mail5000 mail;
    for (auto _ : bench) {
        // Reads the vectors directly, so no copy of the events or mails is timed.
        auto a = PeopleIndexer::sightingsFromMeetings(calendar.all);
        auto b = PeopleIndexer::sightingsFromEmail(mail.all);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}

// Each baseline's name is made from the same string as the entry it belongs to, so rename the two
// together.
void registerAll() {
    using bench::baselineName;
    const std::string filter = "People 5,000 filter and present a keystroke";
    benchmark::RegisterBenchmark(filter.c_str(), FilterAndPresent)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(filter, "byte scan of the names").c_str(), ByteScan)
        ->Unit(benchmark::kMillisecond);
    const std::string open = "People 11,000 open the list (everyone, then a key keeping most)";
    benchmark::RegisterBenchmark(open.c_str(), OpenTheList)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(open, "byte scan of the names").c_str(), ByteScan)
        ->Unit(benchmark::kMillisecond);
    const std::string page = "People 11,000 the page drawn again (40 namesake pairs)";
    benchmark::RegisterBenchmark(page.c_str(), PresentThePage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(page, "byte scan of the names").c_str(), ByteScan)
        ->Unit(benchmark::kMillisecond);
    const std::string pass = "People indexing pass (60 days, 5,000 mails, 1,000 cards)";
    // A fixed count of three, where the library would otherwise choose one by running time.
    benchmark::RegisterBenchmark(pass.c_str(), IndexingPass)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(baselineName(pass, "sightings only").c_str(), SightingsOnly)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before the run, which can only time what is already registered.
    orvel::registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
