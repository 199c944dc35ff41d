#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Turns a text into a vector whose cosine with another text's vector says how
// alike the two are. Implementations are immutable and thread-safe: `vector`
// may be called from any thread at the same time.
class SentenceEmbedding {
public:
    virtual ~SentenceEmbedding() = default;

    // The text's vector; nothing (or an empty vector) when the text gives
    // none.
    virtual std::optional<std::vector<double>> vector(std::string_view text) const = 0;

    // The built-in embedding for a language, or nothing when there is none:
    // the hashed-wording embedding for any language tag of two or three ASCII
    // letters, optionally followed by "-" or "_" and a region ("en",
    // "en-GB", "fr_CA").
    static std::shared_ptr<const SentenceEmbedding> builtIn(std::string_view language);
};

}  // namespace orvel
