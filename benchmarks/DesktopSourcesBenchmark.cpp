// Reading the owner's calendar and address book from folders, each against
// reading the same files' bytes: the difference is parsing, expanding
// repeats and stamping each event with its calendar's classification.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BaselineReporter.h"
#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardParser.h"
#include "OrvelConnectors/Support/LocalFiles.h"
#include "OrvelHost/Settings/FileSettingsStore.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

// Both counts are repeated as text in the benchmark names registered below, so a change here needs
// one there too.
constexpr int kEvents = 1'000;
constexpr int kCards = 1'000;

// A folder of its own under the temporary directory, removed at exit.
struct Scratch {
    fs::path root;
    Scratch() {
        // mkdtemp replaces the X's in the buffer it is given, hence a std::string of our own and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "orvel-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        // A removal that fails is reported in ec and ignored; the throwing overload could end the
        // program from inside a destructor.
        fs::remove_all(root, ec);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// Two calendars of one event a file, as desktop tools sync them: every
// fourth event repeats weekly in New York's zone, the rest happen once in
// 2027, some with attendees.
fs::path calendarFolder() {
    static const fs::path root = [] {
        const auto root = scratch().root / "calendars";
        for (int i = 0; i < kEvents; ++i) {
            // Odd indexes go to work and even ones to home, 500 files each. Multiples of four are
            // even, so all 250 weekly series land in home.
            const auto folder = root / (i % 2 ? "work" : "home");
            fs::create_directories(folder);
            // Days run from 1 to 28 before the month advances, so no date is invalid. i = 100
            // gives day 17, month 4 and, with the hour below, 20270417T080000. After 336 events
            // the months start over.
            const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
            char start[32];
            std::snprintf(start, sizeof start, "2027%02d%02dT%02d0000", month, day, 8 + i % 10);
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a benchmark can read it.
            std::ofstream(folder / ("event-" + std::to_string(i) + ".ics"))
                << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:event-" << i
                << "\r\nDTSTART;TZID=America/New_York:" << start << "\r\nDURATION:PT45M\r\n"
                << (i % 4 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "") << "SUMMARY:Meeting " << i
                << "\r\nATTENDEE;CN=Ada Lovelace:mailto:ada@example.com\r\nATTENDEE;CN=Grace Hopper:mailto:grace@"
                   "example.com\r\nLOCATION:Room "
                << i % 7 << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        }
        return root;
    }();
    return root;
}

const std::string& cardsText() {
    static const std::string text = [] {
        std::string out;
        // The cards exercise more than plain lines: a grouped property (item1.EMAIL), an escaped
        // comma, and a note folded over two lines. Unfolding drops the line break and one space,
        // leaving one space between spring and term.
        for (int i = 0; i < kCards; ++i)
            out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nN:Person;" + std::to_string(i) +
                   ";;;\r\nitem1.EMAIL;TYPE=work:p" + std::to_string(i) + "@work.example\r\nEMAIL;TYPE=home:p" +
                   std::to_string(i) + "@home.example\r\nTEL;TYPE=cell:+1 555 0100\r\nNOTE:Met at the offsite\\, " +
                   "spring\r\n  term\r\nEND:VCARD\r\n";
        return out;
    }();
    return text;
}

const Instant weekStart = *Instant::parseISO8601("2027-03-01T00:00:00Z");
const Instant weekEnd = *Instant::parseISO8601("2027-03-08T00:00:00Z");

void calendarWeek(benchmark::State& state) {
    const auto folder = calendarFolder();
    auto store = std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
        .folders = [folder] { return std::vector<fs::path>{folder}; },
        .chooseFolders = {},
        .local = [] { return Calendar("America/New_York"); },
    });
    // The settings file sits in the scratch directory, so the owner's own settings are neither
    // read nor changed.
    auto settings = std::make_shared<FileSettingsStore>(scratch().root / "settings.json");
    CalendarSource source(store, CalendarClassificationStore(settings));
    std::size_t events = 0;
    for (auto _ : state) {
        // The third argument is a fixed instant too, not the clock, so each iteration asks for
        // exactly the same read.
        auto read = source.events(weekStart, weekEnd, weekStart);
        events = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["events"] = static_cast<double>(events);
}

void readingTheFiles(benchmark::State& state) {
    const auto folder = calendarFolder();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // The two subfolders are named directly, so they must match the names calendarFolder()
        // writes.
        for (const auto& sub : {folder / "home", folder / "work"})
            for (const auto& file : localfiles::list(sub, {".ics"}).files)
                bytes += localfiles::read(file, 1 << 20).bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
}

void cards(benchmark::State& state) {
    const auto& text = cardsText();
    for (auto _ : state) {
        auto parsed = VCardParser::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    // Iterations times text size gives the total bytes parsed, from which the library reports a
    // rate per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void splittingLines(benchmark::State& state) {
    const auto& text = cardsText();
    for (auto _ : state) {
        std::size_t lines = 0;
        // The comparison adds 0 or 1. Each card has ten line feeds, counting the folded note as
        // two, so the total is 10,000. It is about the least work that still looks at every byte.
        for (char c : text) lines += c == '\n';
        benchmark::DoNotOptimize(lines);
    }
}

// Runs before main. Each baseline takes its name from the string of the benchmark it belongs to,
// which ties the pair together.
const bool registered = [] {
    using bench::baselineName;
    const std::string week = "calendar week from 1,000 event files";
    benchmark::RegisterBenchmark(week.c_str(), calendarWeek)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(week, "reading the files").c_str(), readingTheFiles)
        ->Unit(benchmark::kMillisecond);
    const std::string book = "1,000 vCards parsed";
    benchmark::RegisterBenchmark(book.c_str(), cards)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(baselineName(book, "counting its lines").c_str(), splittingLines)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    (void)registered;
    return orvel::bench::runWithBaselines(argc, argv);
}
