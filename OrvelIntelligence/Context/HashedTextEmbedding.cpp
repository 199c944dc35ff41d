/*
 * Turns text into fixed-length vectors of hashed features, and decides which language tags get
 * this embedding. A text is split by words, thinned of function words for English, and fed word by
 * word to addWord, which adds signed weights to slots chosen by FeatureHash; vector then scales
 * the sum to length 1. The tags, hash constants and weights all shape the result, so vectors made
 * before and after a change to one of them cannot be compared.
 */
#include "OrvelIntelligence/Context/HashedTextEmbedding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

constexpr double wordWeight = 1.0;
constexpr double runWeight = 0.5;

// Words that carry little of what a text is about.
constexpr std::array<std::string_view, 48> englishFunctionWords{
    "a",    "an",   "and",  "are",   "as",    "at",   "be",   "by",    "can",  "did",  "do",   "does",
    "for",  "from", "had",  "has",   "have",  "how",  "i",    "if",    "in",   "is",   "it",   "its",
    "me",   "my",   "of",   "on",    "or",    "our",  "so",   "that",  "the",  "their", "them", "then",
    "there", "this", "to",  "was",   "we",    "were", "what", "when",  "which", "who",  "will", "with"};

bool isFunctionWord(std::string_view word) {
    return std::find(englishFunctionWords.begin(), englishFunctionWords.end(), word) != englishFunctionWords.end();
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Knows lower-case letters only, so the caller lowers each character first.
bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// FNV-1a over a tag byte and the bytes given, then an avalanche, so the slot
// and the sign come from well-mixed bits.
class FeatureHash {
public:
    // The tag is mixed in first so that a whole word and a character run with the same bytes still
    // hash differently.
    explicit FeatureHash(char tag) { mix(static_cast<unsigned char>(tag)); }
    void mix(unsigned char byte) {
        h_ ^= byte;
        h_ *= 0x100000001b3ULL;
    }
    std::uint64_t value() const {
        auto h = h_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

void add(std::vector<double>& v, const FeatureHash& feature, double weight) {
    const auto h = feature.value();
    // With 512 slots the low nine bits pick the slot and the top bit picks the sign, so the two do
    // not depend on each other.
    v[h % HashedTextEmbedding::dimensions] += (h >> 63) != 0 ? -weight : weight;
}

void addWord(std::vector<double>& v, const std::string& word) {
    FeatureHash whole('w');
    for (char c : word) whole.mix(static_cast<unsigned char>(c));
    add(v, whole, wordWeight);

    // The marks give even a one-letter word a run: "x" becomes "<x>", while "cat" gives "<ca",
    // "cat" and "at>".
    std::u32string marked = U"<";
    marked += text::toUtf32(word);
    marked += U">";
    for (std::size_t i = 0; i + 3 <= marked.size(); ++i) {
        // Each code point goes in as four bytes, lowest first, by shifting, so the machine's byte
        // order does not affect the hash.
        FeatureHash run('r');
        for (std::size_t k = i; k < i + 3; ++k)
            for (int shift = 0; shift < 32; shift += 8) run.mix(static_cast<unsigned char>(marked[k] >> shift));
        add(v, run, runWeight);
    }
}

}  // namespace

std::shared_ptr<const SentenceEmbedding> SentenceEmbedding::builtIn(std::string_view language) {
    const auto primaryEnd = language.find_first_of("-_");
    const auto primary = language.substr(0, primaryEnd);
    const bool letters = std::all_of(primary.begin(), primary.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (primary.size() < 2 || primary.size() > 3 || !letters) return nullptr;
    // Refuses a separator with nothing after it, as in "en-"; what follows a separator is
    // otherwise not checked.
    if (primaryEnd != std::string_view::npos && primaryEnd + 1 >= language.size()) return nullptr;
    return std::make_shared<HashedTextEmbedding>(language);
}

HashedTextEmbedding::HashedTextEmbedding(std::string_view language) {
    const auto primary = text::lowercased(language.substr(0, language.find_first_of("-_")));
    dropsFunctionWords_ = primary == "en";
}

std::vector<std::string> HashedTextEmbedding::words(std::string_view text) {
    std::vector<std::string> out;
    if (isAscii(text)) {
        std::string word;
        for (char c : text) {
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (isAsciiLetterOrDigit(lower)) {
                word += lower;
            } else if (!word.empty()) {
                out.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is built.
                word.clear();
            }
        }
        if (!word.empty()) out.push_back(std::move(word));
        return out;
    }
    return text::splitKeeping(text::folded(text), text::isLetterOrNumber);
}

std::optional<std::vector<double>> HashedTextEmbedding::vector(std::string_view text) const {
    const auto all = words(text);
    if (all.empty()) return std::nullopt;

    // Points into `all`, which must stay unchanged until the words have been added.
    std::vector<const std::string*> kept;
    for (const auto& w : all)
        if (!dropsFunctionWords_ || !isFunctionWord(w)) kept.push_back(&w);
    // "what is this" holds only function words, so all three are kept rather than giving no
    // vector.
    if (kept.empty())
        for (const auto& w : all) kept.push_back(&w);

    std::vector<double> v(dimensions, 0.0);
    for (const auto* w : kept) addWord(v, *w);

    double squares = 0;
    for (double x : v) squares += x * x;
    // Features that cancel out exactly leave nothing to compare.
    if (squares == 0) return std::nullopt;
    const double norm = std::sqrt(squares);
    for (double& x : v) x /= norm;
    return v;
}

}  // namespace orvel
