/*
 * Shared helpers for reading provider replies: strict JSON field access, token and price
 * arithmetic, UTF-8 repair, and handling of surrogate halves. The field readers treat missing and
 * null alike and throw Unreadable on a wrong type. For surrogates, `markLoneSurrogates` rewrites
 * raw JSON before parsing, and SurrogateJoiner then turns the marks in the parsed strings back
 * into characters. Strings from marked JSON must pass through the joiner or `unmarked`, or the
 * marks would show in the text.
 */
#include "OrvelIntelligence/Providers/ProviderWire.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

namespace orvel::wire {

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // The parser stores non-negative integers as unsigned, so this branch comes first; a value
    // above the signed maximum would otherwise turn negative. A fraction such as 12.0 is not an
    // integer and throws.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw Unreadable{"a count is out of range"};
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    throw Unreadable{std::string(key) + " is not an integer"};
}

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw Unreadable{std::string(key) + " is not text"};
    return it->get<std::string>();
}

// The pointer refers into `object` and is valid only while that JSON value lives unchanged.
const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw Unreadable{std::string(key) + " is not an object"};
    return &*it;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw Unreadable{std::string(key) + " is not a list"};
    return &*it;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Addition overflows only when both operands have the same sign, so the sign of `b` alone
    // tells which limit was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Rounds up to a whole cent. 1,500,000 tokens at 300 give 300 for the whole million plus 150 for
// the rest, 450 in all; a single token at 300 gives 1.
std::int64_t centsFor(std::int64_t tokens, std::int64_t centsPerMillion) {
    if (tokens <= 0 || centsPerMillion <= 0) return 0;
    // Whole millions and the rest apart, so the product never overflows for
    // a real price; a count past any sense saturates.
    std::int64_t whole = 0;
    if (__builtin_mul_overflow(tokens / 1'000'000, centsPerMillion, &whole)) return std::numeric_limits<std::int64_t>::max();
    std::int64_t rest = 0;
    if (__builtin_mul_overflow(tokens % 1'000'000, centsPerMillion, &rest)) return std::numeric_limits<std::int64_t>::max();
    return saturatingAdd(whole, (rest + 999'999) / 1'000'000);
}

// Copies valid sequences and replaces each byte that starts none with U+FFFD, so the result is
// always valid UTF-8.
std::string utf8Text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
        // impossible lead.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are invalid.
            std::uint32_t cp = c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes
            // to 0, below 0x80, and is refused as overlong.
            const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = cp >= minimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so a good character after a broken sequence survives: E2
            // 82 41 gives two U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

// Accepts only whole seconds from 0 to 3600: "120" gives 120, while a date, "1.5" or "7200" gives
// nothing.
std::optional<std::int64_t> retryAfterSeconds(const HttpHeaders& headers) {
    auto value = headers.value("retry-after");
    if (!value || value->empty() || value->size() > 6) return std::nullopt;
    std::int64_t seconds = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), seconds);
    if (error != std::errc() || end != value->data() + value->size() || seconds < 0 || seconds > 3600) return std::nullopt;
    return seconds;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string networkFailure(const std::string& description) { return "Network request failed: " + description; }

namespace {

// The mark: U+FDD0 (a noncharacter) followed by U+E000 plus the half's
// offset from U+D800. A U+FDD0 of the text itself is doubled.
constexpr std::string_view markLead = "\xEF\xB7\x90";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
    // All four characters must be hex digits; "12G4" stops early and is refused.
    if (error != std::errc() || end != text.data() + at + 4) return std::nullopt;
    return value;
}

bool isHigh(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The half marked at `at`, if a mark starts there.
std::optional<std::uint32_t> markAt(std::string_view text, std::size_t at) {
    // A mark is six bytes: three for the lead and three for the private-use character that carries
    // the half.
    if (text.substr(at, 3) != markLead || at + 6 > text.size()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(text[at + 3]), b1 = static_cast<unsigned char>(text[at + 4]),
               b2 = static_cast<unsigned char>(text[at + 5]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return std::nullopt;
    const std::uint32_t cp = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    if (cp < 0xE000 || cp > 0xE7FF) return std::nullopt;
    // Undoes the offset: U+E03D gives back the half D83D.
    return 0xD800 + (cp - 0xE000);
}

// Resolves the marks of `marked` into `out`; a high half at the very end is
// handed back when `keepTrailingHigh`, else replaced.
std::optional<std::uint32_t> resolveMarks(std::string_view marked, std::size_t from, bool keepTrailingHigh,
                                          std::string& out) {
    std::size_t i = from;
    while (i < marked.size()) {
        const auto lead = marked.find(markLead, i);
        if (lead == std::string_view::npos) {
            out.append(marked.substr(i));
            break;
        }
        out.append(marked.substr(i, lead - i));
        i = lead;
        // Tested before `markAt`, which would see no mark here and let both copies through as two
        // characters.
        if (marked.substr(i + 3, 3) == markLead) {  // a doubled mark is the character itself
            out.append(markLead);
            i += 6;
            continue;
        }
        const auto half = markAt(marked, i);
        // A lead without a valid half after it is ordinary text and is passed on as it stands.
        if (!half) {
            out.append(markLead);
            i += 3;
            continue;
        }
        i += 6;
        if (isHigh(*half)) {
            if (auto low = markAt(marked, i); low && isLow(*low)) {
                // Standard pair arithmetic: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
                // U+1F600.
                appendUtf8(out, 0x10000 + ((*half - 0xD800) << 10) + (*low - 0xDC00));
                i += 6;
                continue;
            }
            // Only a high half at the very end can still find its partner in a later piece. One
            // followed by other text is replaced at once, and that text is read on the next round.
            if (i == marked.size() && keepTrailingHigh) return half;
        }
        out.append(replacement);
    }
    return std::nullopt;
}

}  // namespace

std::string markLoneSurrogates(std::string_view json) {
    if (json.find("\\u") == std::string_view::npos && json.find(markLead) == std::string_view::npos)
        return std::string(json);
    std::string out;
    out.reserve(json.size() + 16);
    bool inString = false;
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            inString = !inString;
        } else if (inString && c == '\\') {
            if (i + 1 < json.size() && json[i + 1] == 'u') {
                if (auto unit = hex4(json, i + 2); unit && (isHigh(*unit) || isLow(*unit) || *unit == 0xFDD0)) {
                    if (isHigh(*unit) && json.substr(i + 6, 2) == "\\u") {
                        if (auto low = hex4(json, i + 8); low && isLow(*low)) {  // a whole pair
                            out.append(json.substr(i, 12));
                            i += 12;
                            continue;
                        }
                    }
                    out += "\\uFDD0\\u";
                    if (*unit == 0xFDD0) {
                        out += "FDD0";
                    } else {
                        char hex[5];
                        std::snprintf(hex, sizeof hex, "%04X", 0xE000 + (*unit - 0xD800));
                        out += hex;
                    }
                    i += 6;
                    continue;
                }
            }
            out += c;
            if (i + 1 < json.size()) out += json[i + 1];
            i += 2;
            continue;
        } else if (inString && json.substr(i, 3) == markLead) {
            out += "\\uFDD0\\uFDD0";
            i += 3;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string SurrogateJoiner::join(std::string_view marked) {
    std::string out;
    std::size_t from = 0;
    if (pendingHigh_) {
        if (auto low = markAt(marked, 0); low && isLow(*low)) {
            appendUtf8(out, 0x10000 + ((*pendingHigh_ - 0xD800) << 10) + (*low - 0xDC00));
            from = 6;
        } else {
            out.append(replacement);
        }
        pendingHigh_.reset();
    }
    pendingHigh_ = resolveMarks(marked, from, true, out);
    return out;
}

// Clears the held half, so a second call returns nothing.
std::string SurrogateJoiner::finish() {
    if (!pendingHigh_) return {};
    pendingHigh_.reset();
    return std::string(replacement);
}

// For strings that are complete in themselves: no later piece can follow, so a trailing high half
// is replaced, not held.
std::string SurrogateJoiner::unmarked(std::string_view marked) {
    std::string out;
    resolveMarks(marked, 0, false, out);
    return out;
}

}  // namespace orvel::wire
