// One 8 MiB card parsed whole, in the shapes a large card takes: many short
// properties, addresses, damaged lines, one long value in another charset,
// a photo. Besides the time, each reports the most heap the parse held at
// once, as bytes for each byte of the card's text; the baseline is copying
// the text.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "BaselineReporter.h"
#include "OrvelConnectors/Contacts/VCardParser.h"

namespace {
std::atomic<std::size_t> heapNow{0}, heapPeak{0};
constexpr std::size_t heapHeader = alignof(std::max_align_t);
}  // namespace

// The heap held, counted through operator new.
void* operator new(std::size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + heapHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const auto now = heapNow += size;
    for (auto peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return block + heapHeader;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = static_cast<char*>(p) - heapHeader;
    heapNow -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace orvel;

constexpr std::size_t kSize = 8 << 20;

std::string repeated(const std::string& line) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
    while (text.size() < kSize) text += line;
    return text + "END:VCARD\r\n";
}

// One value folded at 75 columns, as clients write long values.
std::string folded(const std::string& head, char fill) {
    std::string text = "BEGIN:VCARD\r\nFN:Ann\r\n" + head + std::string(60, fill) + "\r\n";
    while (text.size() < kSize) text += " " + std::string(74, fill) + "\r\n";
    return text + "END:VCARD\r\n";
}

void parse(benchmark::State& state, const std::string& text) {
    std::size_t peak = 0;
    for (auto _ : state) {
        const auto before = heapNow.load();
        heapPeak = before;
        auto parsed = VCardParser::parse(text);
        peak = std::max(peak, heapPeak.load() - before);
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["heap/byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

void copying(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy);
    }
}

const bool registered = [] {
    using bench::baselineName;
    struct Shape {
        const char* name;
        std::string text;
    };
    static const Shape shapes[] = {
        {"8 MiB card of short properties", repeated("X:1\r\n")},
        {"8 MiB card of addresses", repeated("EMAIL;TYPE=work:someone@example.org\r\n")},
        {"8 MiB card of damaged lines", repeated("no colon\r\n")},
        {"8 MiB card with a Latin-1 note", folded("NOTE;CHARSET=ISO-8859-1:", '\xE9')},
        {"8 MiB card with a photo", folded("PHOTO;ENCODING=b;TYPE=JPEG:", '/')},
    };
    for (const auto& shape : shapes) {
        const std::string name = shape.name;
        benchmark::RegisterBenchmark(name.c_str(), [&shape](benchmark::State& s) { parse(s, shape.text); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, "copying the text").c_str(),
                                     [&shape](benchmark::State& s) { copying(s, shape.text); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    (void)registered;
    return orvel::bench::runWithBaselines(argc, argv);
}
