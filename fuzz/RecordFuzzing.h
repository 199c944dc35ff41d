#pragma once

// What every stored-record fuzz target checks. The bytes are read as JSON
// text and decoded as the record; bad input must end in a DecodeError.
// Anything else thrown escapes and libFuzzer reports it as a crash, as do
// sanitizer reports, hangs and runaway memory. A value that does decode must
// write out and read back to an equal value, or the store would change what
// it keeps on the next save.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Json.h"

namespace orvel::fuzzing {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

// The JSON value of the input, or nothing when it is not JSON.
inline std::optional<Json> parsed(std::string_view text) {
    try {
        return parseJson(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// Decodes the record from the input and checks that it survives a round trip.
// Returns the decoded record so a target can go on to use it.
template <class T>
std::optional<T> roundTrip(const std::uint8_t* data, std::size_t size) {
    auto json = parsed(bytes(data, size));
    if (!json) return std::nullopt;
    std::optional<T> value;
    try {
        value.emplace(decode<T>(*json));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    std::string written;
    try {
        written = encodeJson(*value);
    } catch (const EncodeError& error) {
        fault("A decoded record could not be encoded again:", error.what());
    }
    std::optional<T> again;
    try {
        again.emplace(decodeJson<T>(written));
    } catch (const DecodeError& error) {
        fault("A record's own JSON did not decode:", written + "\n" + error.description() + " at " + error.pathString());
    }
    if constexpr (std::equality_comparable<T>) {
        if (!(*again == *value)) fault("A record changed over a round trip:", written);
    }
    if (encodeJson(*again) != written) fault("A record's JSON changed over a round trip:", written);
    return value;
}

// A target that only checks the round trip.
template <class T>
void roundTripOnly(const std::uint8_t* data, std::size_t size) {
    (void)roundTrip<T>(data, size);
}

}  // namespace orvel::fuzzing
