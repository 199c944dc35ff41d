#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace orvel {

// Slack user id -> the name shown for that user.
using SlackUserNames = std::unordered_map<std::string, std::string>;

// The readable form of a Slack message text: user mentions become "@" and
// the user's name (or id), channel links "#name", special mentions "@here"
// or their label, links their shown text (or the address). Markup is not
// nested: an element ends at the first ">" after its "<". HTML escapes and
// text outside elements stay as they are; the result is trimmed of white
// space and line breaks at both ends. Characters are whole user-perceived
// characters, so a "<" carrying a combining mark opens nothing.
std::string cleanedText(std::string_view text, const SlackUserNames& userNames);

}  // namespace orvel
