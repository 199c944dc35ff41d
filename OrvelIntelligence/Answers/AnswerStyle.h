#pragma once

namespace orvel {

// How an answer will be taken in: read on a screen, or heard.
enum class AnswerStyle { written, spoken };

}  // namespace orvel
