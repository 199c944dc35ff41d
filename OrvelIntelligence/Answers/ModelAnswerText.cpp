/*
 * Cuts an over-long model answer back to its last whole line, so a half line is never parsed.
 */
#include "OrvelIntelligence/Answers/ModelAnswerText.h"

namespace orvel {

std::string_view ModelAnswerText::bounded(std::string_view answer) {
    if (answer.size() <= maximumBytes) return answer;
    const auto lastBreak = answer.substr(0, maximumBytes).rfind('\n');
    if (lastBreak == std::string_view::npos) return {};
    return answer.substr(0, lastBreak);
}

}  // namespace orvel
