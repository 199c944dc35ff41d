/*
 * Masks secrets in a copy of the server's text in three steps: exact secrets, then bearer tokens,
 * then values after known header names. Each scan resumes behind the marker it wrote, so the
 * search always moves forward.
 */
#include "OrvelCore/Net/ServerText.h"

#include <algorithm>
#include <cctype>

namespace orvel {

namespace {

constexpr std::string_view redacted = "[redacted]";

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only the text is lowered, so a word holding a capital letter would never match; callers pass
// lower case.
std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from) {
    if (word.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; same && k < word.size(); ++k) same = lower(text[i + k]) == word[k];
        if (same) return i;
    }
    return std::string_view::npos;
}

void replaceAll(std::string& text, std::string_view secret) {
    // Searching on from behind the marker keeps a secret that is itself part of "[redacted]" from
    // being replaced forever.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + redacted.size()))
        text.replace(at, secret.size(), redacted);
}

bool isQuoteOrSpace(char c) { return c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\\'; }

// Replaces the value after each `name` that is followed by ":" or "=".
void redactValuesAfter(std::string& text, std::string_view name) {
    std::size_t from = 0;
    while ((from = findIgnoringCase(text, name, from)) != std::string::npos) {
        std::size_t i = from + name.size();
        while (i < text.size() && isQuoteOrSpace(text[i])) ++i;
        // A name in plain prose, as in "authorization failed", has no separator after it and is
        // left alone.
        if (i >= text.size() || (text[i] != ':' && text[i] != '=')) {
            from += name.size();
            continue;
        }
        ++i;
        while (i < text.size() && isQuoteOrSpace(text[i])) ++i;
        // In {"x-api-key": "abc"} the value starts at the a and stops before the closing quote, so
        // the JSON keeps its shape.
        std::size_t end = i;
        while (end < text.size() && std::string_view("\"'\\\r\n,}&").find(text[end]) == std::string_view::npos) ++end;
        while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
        if (end > i && text.compare(i, end - i, redacted) != 0) text.replace(i, end - i, redacted);
        from = i + (end > i ? redacted.size() : 0);
    }
}

// Replaces the token after each "Bearer ".
void redactBearerTokens(std::string& text) {
    std::size_t from = 0;
    while ((from = findIgnoringCase(text, "bearer ", from)) != std::string::npos) {
        std::size_t i = from + 7;
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               std::string_view("\"'\\,;}&").find(text[end]) == std::string_view::npos)
            ++end;
        if (end > i && text.compare(i, end - i, redacted) != 0) text.replace(i, end - i, redacted);
        from = i + (end > i ? redacted.size() : 0);
    }
}

}  // namespace

std::string withoutSecrets(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out(text);
    // Exact secrets go first: a secret holding a comma would be cut short by the bearer step and
    // then no longer match whole. An empty one is skipped because find matches it at every
    // position and the loop would not end.
    for (const auto& secret : secrets)
        if (!secret.empty()) replaceAll(out, secret);
    redactBearerTokens(out);
    for (std::string_view name : {"authorization", "xi-api-key", "x-api-key"}) redactValuesAfter(out, name);
    return out;
}

}  // namespace orvel
