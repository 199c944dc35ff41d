/*
 * Converts between the bytes of a WAVE file and an AudioBuffer of interleaved float samples. The
 * parser walks the chunks in file order, remembers the format fields and returns as soon as it
 * meets the data chunk, so the format has to come first. Reading a file loads it whole and hands
 * the bytes to the same parser. Encoding goes the other way and writes 16-bit PCM, whichever
 * encoding the samples came from.
 */
#include "OrvelVoice/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvel::wav {

namespace {

// The caller must know that four bytes exist from `at`. The step through unsigned char keeps a
// byte such as 0xFF from sign-extending over the higher bytes.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

AudioBuffer parse(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        throw std::runtime_error("not a WAVE file");
    std::uint16_t encoding = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint64_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Streaming writers leave the data size unset; take what is there.
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() - body));
        // A format chunk under 16 bytes is passed over like an unknown one, because the last field
        // read ends at byte 16.
        if (id == "fmt " && available >= 16) {
            encoding = le16(bytes, body);
            channels = le16(bytes, body + 2);
            rate = le32(bytes, body + 4);
            bits = le16(bytes, body + 14);
        } else if (id == "data") {
            // Zero here means that no usable format chunk came earlier. It also keeps the modulo
            // by `channels` below from dividing by zero.
            if (channels == 0 || rate == 0) throw std::runtime_error("WAVE data before its format");
            AudioBuffer audio{AudioFormat{static_cast<double>(rate), channels}, {}};
            if (encoding == 1 && bits == 16) {
                audio.samples.resize(available / 2);
                // Dividing by 32768 maps -32768 to -1.0, 16384 to 0.5 and 32767 to just under 1.0.
                for (std::size_t i = 0; i < audio.samples.size(); ++i)
                    audio.samples[i] = static_cast<float>(static_cast<std::int16_t>(le16(bytes, body + 2 * i))) / 32768.0f;
            } else if (encoding == 3 && bits == 32) {
                audio.samples.resize(available / 4);
                // The body may start at an address not aligned for float, so the bytes are copied
                // rather than read through a float pointer.
                std::memcpy(audio.samples.data(), bytes.data() + body, audio.samples.size() * 4);
            } else {
                throw std::runtime_error("WAVE encoding not supported");
            }
            // Drops a partial last frame: 5 samples in 2 channels become 4.
            audio.samples.resize(audio.samples.size() - audio.samples.size() % channels);
            return audio;
        }
        // Chunks are padded to an even length that the size field leaves out: a body at 20 with
        // size 5 puts the next chunk at 26.
        at = body + static_cast<std::size_t>(size) + (size & 1);
        if (size > bytes.size()) break;
    }
    throw std::runtime_error("WAVE file without data");
}

AudioBuffer read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse(bytes.str());
}

std::string encode(const AudioBuffer& audio) {
    const auto channels = static_cast<std::uint16_t>(audio.format.channelCount);
    const auto rate = static_cast<std::uint32_t>(audio.format.sampleRate);
    const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * 2);
    std::string out = "RIFF";
    // Counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the data
    // header, then the samples.
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * 2);
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, dataSize);
    for (float s : audio.samples) {
        // Without the clamp, a sample beyond full scale could overflow the 16-bit cast and wrap to
        // the opposite sign.
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(clamped * 32767.0f))));
    }
    return out;
}

}  // namespace orvel::wav
