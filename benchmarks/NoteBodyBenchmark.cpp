// A long note's body on the screen thread, whatever the shape of its lines.
//
// Title: every autosave derives the note's title from its body; for a 10 MB
// body that must stay under 1 ms. Baseline: a byte-for-byte search for the
// first line feed, the floor of reading the first line.
//
// Lines: opening a note (its body and formatting made into the editor's
// text) and parsing that text back must stay under 1 s at 10 MB whatever the
// shape of its lines, hold under 10 times the text in memory, and grow
// linearly: 10 MB of bare line feeds, 10 MB of 20-byte lines, and 1, 2 and
// 4 MB of line feeds to read the growth. Baseline: finding where each
// character begins, which every open does first.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "BaselineReporter.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Support/Text.h"

namespace {

using namespace orvel;

constexpr std::size_t megabyte = 1'000'000;

std::size_t heapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and mapped ones
}

// Pages the process touched for the first time: memory mapped afresh.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A 10 MB body of long lines: a title line, then 160-character lines.
const std::string& longBody() {
    static const std::string body = [] {
        std::string out = "Quarterly board pack, with the numbers Ada asked for on Thursday\n";
        const std::string line = std::string(
            "the board pack quarterly review send deck café plan hiring budget call with Ada notes agenda "
            "follow up vendor draft the board pack quarterly review send deck plan\n");
        while (out.size() < 10 * megabyte) out += line;
        return out;
    }();
    return body;
}

// A 10 MB body that is one line with no line feed at all.
const std::string& oneLineBody() {
    static const std::string body = [] {
        std::string out;
        while (out.size() < 10 * megabyte) out += "agenda café notes follow up ";
        return out;
    }();
    return body;
}

void titleOf(benchmark::State& state, const std::string& body) {
    for (auto _ : state) benchmark::DoNotOptimize(Note::derivedTitle(body, Note::titleLimit));
    state.counters["bytes"] = static_cast<double>(body.size());
}

void firstLineFeed(benchmark::State& state, const std::string& body) {
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(body.data(), '\n', body.size()));
}

// Bodies of lines of one length: `lineBytes` bytes and a line feed each, with
// every fourth line a bullet and every ninth numbered, and a mark every tenth.
struct ShapedNote {
    std::string body;
    NoteFormatting formatting;
};

ShapedNote linesOf(std::size_t bytes, std::size_t lineBytes) {
    ShapedNote note;
    note.body.reserve(bytes);
    const std::string words = "plan deck budget vendor agenda notes follow up";
    std::int64_t line = 0, characters = 0;
    while (note.body.size() + lineBytes + 1 <= bytes) {
        for (std::size_t k = 0; k < lineBytes; ++k) note.body += words[k % words.size()];
        if (lineBytes > 0) {
            if (line % 4 == 1) note.formatting.blocks.push_back({line, NoteFormatting::Kind::bullet});
            if (line % 9 == 2) note.formatting.blocks.push_back({line, NoteFormatting::Kind::numbered});
            if (line % 10 == 0)
                note.formatting.marks.push_back({characters, static_cast<std::int64_t>(lineBytes / 2),
                                                 NoteFormatting::Style::bold});
        }
        note.body += '\n';
        characters += static_cast<std::int64_t>(lineBytes) + 1;
        ++line;
    }
    return note;
}

void open(benchmark::State& state, std::size_t bytes, std::size_t lineBytes) {
    const auto note = linesOf(bytes, lineBytes);
    const std::optional<NoteFormatting> formatting = note.formatting;
    double held = 0;
    long faults = 0;
    for (auto _ : state) {
        const auto before = heapInUse();
        const auto faultsBefore = minorFaults();
        auto text = NoteRichText::attributed(note.body, formatting);
        faults += minorFaults() - faultsBefore;
        held = static_cast<double>(heapInUse() - before);
        benchmark::DoNotOptimize(text);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(note.body.size());
    state.counters["memory per byte"] = held / static_cast<double>(note.body.size());
}

// Parsing back, as the editor does when it starts keeping a note's parse.
void parse(benchmark::State& state, std::size_t bytes, std::size_t lineBytes) {
    const auto note = linesOf(bytes, lineBytes);
    const auto text = NoteRichText::attributed(note.body, note.formatting);
    double held = 0;
    long faults = 0;
    for (auto _ : state) {
        const auto before = heapInUse();
        const auto faultsBefore = minorFaults();
        NoteRichText::Parser parser(text);
        faults += minorFaults() - faultsBefore;
        held = static_cast<double>(heapInUse() - before);
        benchmark::DoNotOptimize(parser.parsed());
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(note.body.size());
    state.counters["memory per byte"] = held / static_cast<double>(note.body.size());
}

void characterStarts(benchmark::State& state, std::size_t bytes, std::size_t lineBytes) {
    const auto note = linesOf(bytes, lineBytes);
    for (auto _ : state) benchmark::DoNotOptimize(text::graphemeStarts(note.body));
}

}  // namespace

int main(int argc, char** argv) {
    using orvel::bench::baselineName;
    for (const auto& [name, body] : {std::pair<std::string, const std::string*>{"Note title 10 MB", &longBody()},
                                     {"Note title 10 MB one line", &oneLineBody()}}) {
        benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& s) { titleOf(s, *body); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(baselineName(name, "the first line feed").c_str(),
                                     [body](benchmark::State& s) { firstLineFeed(s, *body); })
            ->Unit(benchmark::kMicrosecond);
    }
    struct Shape {
        std::string name;
        std::size_t bytes, lineBytes;
    };
    for (const auto& shape : {Shape{"10 MB of line feeds", 10 * megabyte, 0}, Shape{"10 MB of 20-byte lines", 10 * megabyte, 19},
                              Shape{"1 MB of line feeds", megabyte, 0}, Shape{"2 MB of line feeds", 2 * megabyte, 0},
                              Shape{"4 MB of line feeds", 4 * megabyte, 0}}) {
        const auto [bytes, lineBytes] = std::pair(shape.bytes, shape.lineBytes);
        const auto openName = "Note open " + shape.name;
        benchmark::RegisterBenchmark(openName.c_str(), [=](benchmark::State& s) { open(s, bytes, lineBytes); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(baselineName(openName, "character starts").c_str(),
                                     [=](benchmark::State& s) { characterStarts(s, bytes, lineBytes); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("Note parse " + shape.name).c_str(),
                                     [=](benchmark::State& s) { parse(s, bytes, lineBytes); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return orvel::bench::runWithBaselines(argc, argv);
}
