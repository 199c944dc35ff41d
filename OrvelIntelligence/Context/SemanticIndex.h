#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelIntelligence/Context/SentenceEmbedding.h"

namespace orvel {

// Tells how close a text (a question, a search) is to each memory record, by
// the cosine of their embedding vectors. Each record's vector is kept in
// memory under its id, so a record is embedded once, not on every question;
// nothing is written to disk. With the built-in embedding the score measures
// shared wording (words and word stems), not meaning.
//
// Thread-safe: the cache is guarded by the index's own lock, which is never
// held while the embedding runs. Shared by the context assembler and the
// search, which hold it by shared pointer.
class SemanticIndex {
public:
    // Keyed like the Vault search's meaning scores.
    using Similarities = std::unordered_map<MemoryRecordID, double>;

    // The built-in embedding for the language, when there is one.
    explicit SemanticIndex(std::string_view language);
    // The given embedding; none makes the index unavailable.
    explicit SemanticIndex(std::shared_ptr<const SentenceEmbedding> embedding);

    bool isAvailable() const { return embedding_ != nullptr; }

    // The score of each record against the text: the cosine of the two
    // vectors, 0 when their lengths differ, a norm is 0, or the cosine is
    // negative or not a number. A record whose text gives no vector has no
    // entry; a later record with the same id replaces an earlier one's entry.
    // Empty when the index is unavailable or the text, trimmed, gives no
    // vector; no record is embedded then. A record's cached vector is used
    // whatever its text is now.
    Similarities similarities(std::string_view text, const std::vector<MemoryRecord>& among);

    // Drops a record's cached vector; nothing happens when none is cached.
    void forget(const MemoryRecordID& id);
    void forgetAll();
    // How many records have a cached vector.
    std::size_t cachedCount() const;

private:
    // A cached vector with its Euclidean norm, computed once.
    struct Entry {
        std::vector<double> vector;
        double norm = 0;
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    static EntryPtr entryOf(std::vector<double> vector);
    static double cosine(const Entry& a, const Entry& b);

    std::shared_ptr<const SentenceEmbedding> embedding_;
    mutable std::mutex mutex_;
    std::unordered_map<MemoryRecordID, EntryPtr> vectors_;
};

}  // namespace orvel
