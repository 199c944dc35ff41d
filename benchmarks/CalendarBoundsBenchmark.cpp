// Calendar reads that must stay quick whatever the files hold: a week from a
// folder of 100 calendars as clients write them, and a week of a small file
// of 100 events repeating every minute since 1970 (cut at the read's bound
// and said to be). Each against reading the same files' bytes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BaselineReporter.h"
#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "OrvelConnectors/Support/LocalFiles.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

// A uniquely named directory under the system's temporary folder that lives as long as the object.
// mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and not a
// literal.
struct Scratch {
    fs::path root;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "orvel-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, since
        // an exception leaving a destructor would end the program.
        fs::remove_all(root, ec);
    }
};

// The directory is made on the first call and removed when statics are destroyed at exit, so files
// written by one benchmark stay there for the next.
Scratch& scratch() {
    static Scratch s;
    return s;
}

// 100 calendars of 40 events each: weekly and daily series in a named zone
// with a moved and a cancelled instance, all-day events, one-off meetings.
fs::path hundredCalendars() {
    // The static's initialiser writes the files once. The measured read and its baseline then work
    // on the same folder, and neither is timed while writing it.
    static const fs::path root = [] {
        const auto root = scratch().root / "hundred";
        for (int c = 0; c < 100; ++c) {
            const auto folder = root / ("calendar-" + std::to_string(c));
            fs::create_directories(folder);
            std::ofstream out(folder / "calendar.ics");
            out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nX-WR-CALNAME:Calendar " << c << "\r\n";
            for (int e = 0; e < 40; ++e) {
                const std::string uid = "c" + std::to_string(c) + "e" + std::to_string(e);
                char start[32];
                // The month, day and hour cycle with e: e = 13 gives month 2, day 14, hour 11, so
                // 20260214T110000. Days stop at 28, which keeps the date valid in any month.
                std::snprintf(start, sizeof start, "2026%02d%02dT%02d0000", 1 + e % 12, 1 + e % 28, 8 + e % 10);
                out << "BEGIN:VEVENT\r\nUID:" << uid << "\r\nDTSTAMP:20260101T000000Z\r\n";
                if (e % 5 == 0) {
                    // DTEND is exclusive for all-day events, so e = 5 runs from 20270315 to
                    // 20270316 and covers one day. These days fall between 10 and 27 March,
                    // outside the week that is read, so they are parsed without adding to it.
                    out << "DTSTART;VALUE=DATE:202703" << (10 + e % 18) << "\r\nDTEND;VALUE=DATE:202703"
                        << (11 + e % 18) << "\r\n";
                } else {
                    out << "DTSTART;TZID=Europe/Berlin:" << start << "\r\nDURATION:PT45M\r\n";
                    if (e % 5 == 1) out << "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n";
                    // The latest of these series starts in December 2026 and 2,000 days last over
                    // five years, so each still has an instance on every day of the week read.
                    if (e % 5 == 2) out << "RRULE:FREQ=DAILY;COUNT=2000\r\n";
                }
                out << "SUMMARY:Meeting " << e << "\r\nLOCATION:Room " << e % 7
                    << "\r\nATTENDEE;CN=Ada Lovelace:mailto:ada@example.com\r\nEND:VEVENT\r\n";
                if (e % 5 == 1) {
                    char moved[16];
                    std::snprintf(moved, sizeof moved, "T%02d0000", 8 + e % 10);
                    // 3 March 2027 is a Wednesday, so this names an instance the MO,WE rule does
                    // produce. RECURRENCE-ID must carry the series' own start hour to match it,
                    // which is why moved repeats the 8 + e % 10 used for start. The instance goes
                    // to Thursday noon, still inside the week.
                    out << "BEGIN:VEVENT\r\nUID:" << uid << "\r\nRECURRENCE-ID;TZID=Europe/Berlin:20270303" << moved
                        << "\r\nDTSTART;TZID=Europe/Berlin:20270304T120000\r\nDURATION:PT45M\r\n"
                        << "SUMMARY:Moved\r\nEND:VEVENT\r\n";
                }
            }
            out << "END:VCALENDAR\r\n";
        }
        return root;
    }();
    return root;
}

const std::string& everyMinute() {
    // The rules have neither COUNT nor UNTIL. From 1970 to the week read lie about 30 million
    // minutes per event, and the week itself holds 10,080 of them, or 1,008,000 over the 100
    // events.
    static const std::string text = [] {
        std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (int i = 0; i < 100; ++i)
            out += "BEGIN:VEVENT\r\nUID:m" + std::to_string(i) +
                   "\r\nDTSTART:19700101T000000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=MINUTELY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\n";
        return out + "END:VCALENDAR\r\n";
    }();
    return text;
}

// Monday to Monday in UTC. Fixed dates keep the event counts the same whatever day the benchmark
// runs.
const Instant weekStart = *Instant::parseISO8601("2027-03-01T00:00:00Z");
const Instant weekEnd = *Instant::parseISO8601("2027-03-08T00:00:00Z");

double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the highest value the process has reached and
    // doesn't fall again, so benchmarks run earlier in the same process count towards it.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void folderWeek(benchmark::State& state) {
    const auto folder = hundredCalendars();
    ICalendarFolderStore store(ICalendarFolderStore::Options{
        .folders = [folder] { return std::vector<fs::path>{folder}; },
        .chooseFolders = {},
        .local = [] { return Calendar("Europe/Berlin"); },
    });
    // The titles are looked up once before the loop, so the iterations are charged for events()
    // alone.
    const auto titles = store.calendarTitles();
    std::size_t events = 0, problems = 0;
    for (auto _ : state) {
        auto fetch = store.events(weekStart, weekEnd, titles);
        events = fetch.events.size();
        problems = fetch.problems.size();
        benchmark::DoNotOptimize(fetch);
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["problems"] = static_cast<double>(problems);
}

void readingTheFolder(benchmark::State& state) {
    const auto folder = hundredCalendars();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // The root holds just subfolders, one per calendar, so the listing goes down one level
        // before it finds the .ics files.
        for (const auto& sub : localfiles::list(folder, {".ics"}).folders)
            for (const auto& file : localfiles::list(sub, {".ics"}).files)
                bytes += localfiles::read(file, 1 << 20).bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
}

void everyMinuteWeek(benchmark::State& state) {
    const auto& text = everyMinute();
    std::size_t events = 0;
    for (auto _ : state) {
        auto read = ICalendarReader::read(text, weekStart, weekEnd, Calendar("UTC"));
        events = read.events.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["peak MB"] = peakMegabytes();
}

void copyingTheText(benchmark::State& state) {
    const auto& text = everyMinute();
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy);
    }
}

// The initialiser runs before main and registers both pairs. Each baseline's name is built from
// the measured benchmark's own string, so change the two together.
const bool registered = [] {
    using bench::baselineName;
    const std::string folder = "calendar week from 100 calendars";
    benchmark::RegisterBenchmark(folder.c_str(), folderWeek)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(folder, "reading the files").c_str(), readingTheFolder)
        ->Unit(benchmark::kMillisecond);
    const std::string minute = "week of 100 every-minute rules";
    benchmark::RegisterBenchmark(minute.c_str(), everyMinuteWeek)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(minute, "copying the text").c_str(), copyingTheText)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    (void)registered;
    return orvel::bench::runWithBaselines(argc, argv);
}
