#include "OrvelConnectors/Slack/SlackText.h"

#include <algorithm>
#include <vector>

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

using Characters = std::vector<std::string>;

std::string joined(Characters::const_iterator from, Characters::const_iterator to) {
    std::string out;
    for (; from != to; ++from) out += *from;
    return out;
}

// The pieces between the "|" characters, empty pieces dropped.
std::vector<std::string> pieces(Characters::const_iterator from, Characters::const_iterator to) {
    std::vector<std::string> out;
    std::string piece;
    for (; from != to; ++from) {
        if (*from == "|") {
            if (!piece.empty()) out.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += *from;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::string withoutHashes(const std::string& s) {
    std::string out;
    for (const auto& c : text::graphemes(s))
        if (c != "#") out += c;
    return out;
}

std::string element(Characters::const_iterator from, Characters::const_iterator to, const SlackUserNames& names) {
    if (from == to) return {};
    const auto& first = *from;
    if (first == "@") {
        const auto parts = pieces(from + 1, to);
        const std::string id = parts.empty() ? std::string() : parts.front();
        const auto it = names.find(id);
        return "@" + (it == names.end() ? id : it->second);
    }
    if (first == "#") {
        const auto parts = pieces(from, to);
        return "#" + withoutHashes(parts.empty() ? joined(from, to) : parts.back());
    }
    if (first == "!") {
        const auto parts = pieces(from + 1, to);
        if (parts.empty()) return {};
        const auto& label = parts.back();
        return label.starts_with("@") ? label : "@" + label;
    }
    const auto parts = pieces(from, to);
    return parts.empty() ? joined(from, to) : parts.back();
}

}  // namespace

std::string cleanedText(std::string_view raw, const SlackUserNames& userNames) {
    const auto characters = text::graphemes(raw);
    const auto end = characters.end();
    std::string out;
    auto at = characters.cbegin();
    while (true) {
        const auto open = std::find(at, characters.cend(), std::string("<"));
        if (open == end) break;
        const auto close = std::find(open + 1, characters.cend(), std::string(">"));
        if (close == end) break;
        out += joined(at, open);
        out += element(open + 1, close, userNames);
        at = close + 1;
    }
    out += joined(at, characters.cend());
    return text::trimmed(out);
}

}  // namespace orvel
