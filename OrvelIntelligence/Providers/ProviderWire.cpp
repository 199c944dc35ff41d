#include "OrvelIntelligence/Providers/ProviderWire.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace orvel::wire {

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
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
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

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

std::string utf8Text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are invalid.
            std::uint32_t cp = c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = cp >= minimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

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

}  // namespace orvel::wire
