#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTarget.h"
#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/HttpLineReader.h"
#include "RecordFuzzing.h"

// The streamed-answer line splitter, fed the same bytes whole and in pieces.
// The first byte sets the line cap; each later byte both belongs to the body
// and, through its low bits, says where the pieces break. However the bytes
// are cut, the lines must come out the same, none may hold CR or LF or pass
// the cap, and a line too long must fail the same way.

namespace {

using namespace orvel;

struct Outcome {
    std::vector<std::string> lines;
    bool tooLong = false;
};

Outcome split(std::string_view body, std::size_t cap, const std::vector<std::size_t>& cuts) {
    Outcome outcome;
    HttpLineReader reader(cap);
    auto drain = [&] {
        try {
            while (auto line = reader.next()) outcome.lines.push_back(*line);
        } catch (const HttpError& error) {
            if (error.kind() != HttpErrorKind::lineTooLong) throw;
            outcome.tooLong = true;
        }
    };
    std::size_t start = 0;
    for (const auto cut : cuts) {
        reader.feed(body.substr(start, cut - start));
        start = cut;
        drain();
        if (outcome.tooLong) return outcome;
    }
    reader.feed(body.substr(start));
    reader.finish();
    drain();
    return outcome;
}

void fuzzLines(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::size_t cap = data[0] % 64;
    const auto body = fuzzing::bytes(data + 1, size - 1);

    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if ((static_cast<unsigned char>(body[i]) & 3) == 0) cuts.push_back(i);
    }
    const auto whole = split(body, cap, {});
    const auto pieces = split(body, cap, cuts);
    if (whole.lines != pieces.lines || whole.tooLong != pieces.tooLong) {
        fuzzing::fault("Cutting the body into pieces changed its lines:", std::string(body));
    }
    for (const auto& line : whole.lines) {
        if (line.find_first_of("\r\n") != std::string::npos) fuzzing::fault("A line kept its ending:", line);
        if (line.size() > cap) fuzzing::fault("A line passed the cap:", line);
    }
}

const fuzzing::FuzzTarget lines("HttpLineReaderFuzzer", fuzzLines);

}  // namespace
