/*
 * Puts error texts and sentences together without doubled or missing full stops. joined relies on
 * finished, which strips blanks and weak punctuation from the end and asks endsASentence whether a
 * stop is still needed.
 */
#include "OrvelUI/Support/Sentences.h"

namespace orvel::sentences {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The text before any closing quotation marks and brackets at its end.
std::string_view beforeClosers(std::string_view text) {
    // Closers may be nested, so they come off one at a time: `(see "this.")` loses `)`, then `"`,
    // and ends in a stop. The curly marks take three bytes each in UTF-8. Only the test uses the
    // shortened view; the text keeps its closers.
    for (;;) {
        if (!text.empty() && (text.back() == ')' || text.back() == '"' || text.back() == '\'' || text.back() == ']'))
            text.remove_suffix(1);
        else if (endsWith(text, "\u201D") || endsWith(text, "\u2019"))
            text.remove_suffix(3);
        else
            return text;
    }
}

bool endsASentence(std::string_view text) {
    const auto inner = beforeClosers(text);
    return endsWith(inner, ".") || endsWith(inner, "!") || endsWith(inner, "?") || endsWith(inner, "\u2026");
}

}  // namespace

std::string finished(std::string_view text) {
    text = withoutTrailingBlanks(text);
    if (text.empty() || endsASentence(text)) return std::string(text);
    // Blanks are dropped after each mark, so "failed ; :" becomes "failed" and then "failed.".
    // Text made only of such marks ends up empty and gets no stop.
    while (!text.empty() && (text.back() == ':' || text.back() == ';' || text.back() == ','))
        text = withoutTrailingBlanks(text.substr(0, text.size() - 1));
    if (text.empty()) return {};
    if (endsASentence(text)) return std::string(text);  // "… system.:"
    return std::string(text) + ".";
}

std::string joined(std::string_view first, std::string_view next) {
    auto out = finished(first);
    if (next.empty()) return out;
    if (out.empty()) return std::string(next);
    out += ' ';
    out += next;
    return out;
}

}  // namespace orvel::sentences
