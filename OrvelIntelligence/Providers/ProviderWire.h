#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "OrvelCore/Net/HttpHeaders.h"

namespace orvel {

// Small readers shared by the providers' wire formats. Model servers are
// outside Orvel: every value is checked for its type before use, and a
// value of the wrong type makes the whole object unreadable.
namespace wire {

struct Unreadable {
    std::string what;
};

// The member, when present and not null; Unreadable when it has another type.
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key);

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

// Cents for a token count at a price per million, rounded up; saturates.
std::int64_t centsFor(std::int64_t tokens, std::int64_t centsPerMillion);

// The body as UTF-8 text, invalid bytes replaced.
std::string utf8Text(std::string_view bytes);

// A retry-after header usable as a pause: a whole number of seconds up to an
// hour, nothing otherwise.
std::optional<std::int64_t> retryAfterSeconds(const HttpHeaders& headers);

// How much of an error answer is read.
inline constexpr std::size_t maxErrorBody = 64 * 1024;

// The total time of a model answer read whole: twice its silence limit. A
// server sends nothing of such an answer until the model has finished it,
// so the silence limit is spent on the model's work; the other half covers
// connecting and reading the body.
inline std::chrono::milliseconds wholeAnswerTimeout(std::chrono::milliseconds idleTimeout) { return 2 * idleTimeout; }

// Seconds since a start, for a call's latency.
double secondsSince(std::chrono::steady_clock::time_point start);

// "Network request failed: " and the transport's own account.
std::string networkFailure(const std::string& description);

// A server that streams JSON text may split a UTF-16 surrogate pair between
// two frames, and each half alone is an escape the JSON parser refuses.
// `markLoneSurrogates` rewrites every unpaired \uD800-\uDFFF escape in a
// frame into a mark the parser takes; a SurrogateJoiner turns the marks in
// the frames' texts back into text, in order.
std::string markLoneSurrogates(std::string_view json);

class SurrogateJoiner {
public:
    // One frame's text, marks resolved: a high half at its very end waits
    // for the next text, which completes the pair when it starts with the
    // low half; every other lone half becomes U+FFFD.
    std::string join(std::string_view marked);
    // At the end of the answer: U+FFFD for a half still waiting, else "".
    std::string finish();
    // Text read on its own (a message): every lone half becomes U+FFFD.
    static std::string unmarked(std::string_view marked);

private:
    std::optional<std::uint32_t> pendingHigh_;
};

}  // namespace wire

}  // namespace orvel
