#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelIntelligence/Context/SentenceEmbedding.h"

namespace orvel {

// Orvel's own embedding: it measures shared wording, not meaning. A text's
// words are folded (case and accents ignored) and split at anything that is
// not a letter or a number; each word, and each three-character run of the
// word marked at both ends ("<bo", "boa", ..., "rd>"), is hashed into one of
// `dimensions` slots with a hashed sign, and the vector is scaled to length 1.
// Whole words weigh 1, character runs 0.5, so texts that share words score
// highest and texts that share word stems ("meeting", "meetings") still score.
// For English, a short list of function words is left out, unless the text
// holds nothing else. Deterministic: the same text always gives the same
// vector, on every machine.
class HashedTextEmbedding final : public SentenceEmbedding {
public:
    static constexpr std::size_t dimensions = 512;

    // `language` is a language tag; only its primary subtag matters.
    explicit HashedTextEmbedding(std::string_view language);

    // Nothing for a text without a letter or a number.
    std::optional<std::vector<double>> vector(std::string_view text) const override;

    // The folded words the vector is made of, in order (function words
    // included).
    static std::vector<std::string> words(std::string_view text);

private:
    bool dropsFunctionWords_ = false;
};

}  // namespace orvel
