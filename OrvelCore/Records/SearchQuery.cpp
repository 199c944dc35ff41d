#include "OrvelCore/Records/SearchQuery.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

SearchQuery::SearchQuery(std::string_view text) : raw(text) {
    for (const auto& word : text::words(text)) {
        if (!phrase.empty()) phrase += ' ';
        phrase += word;
    }
    tokens = text::splitKeeping(phrase, text::isLetterOrNumber);
}

bool SearchQuery::isUsable() const { return text::graphemeCount(phrase) >= minimumLength && !tokens.empty(); }

}  // namespace orvel
