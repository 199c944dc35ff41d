/*
 * Scores memory records against a text by embedding both and taking the cosine, caching record
 * vectors by id. A call to similarities copies cached entries under the lock, embeds the missing
 * records without it, then takes the lock again to store the new ones. Entries are immutable and
 * shared, so a call can go on using one that forget has meanwhile dropped from the cache.
 */
#include "OrvelIntelligence/Context/SemanticIndex.h"

#include <cmath>

#include "OrvelCore/Support/Text.h"

namespace orvel {

SemanticIndex::SemanticIndex(std::string_view language) : embedding_(SentenceEmbedding::builtIn(language)) {}

SemanticIndex::SemanticIndex(std::shared_ptr<const SentenceEmbedding> embedding) : embedding_(std::move(embedding)) {}

SemanticIndex::EntryPtr SemanticIndex::entryOf(std::vector<double> vector) {
    double squares = 0;
    for (double x : vector) squares += x * x;
    auto entry = std::make_shared<Entry>();
    // The norm is taken before the vector is moved into the entry, and saves cosine from summing
    // the squares on each comparison.
    entry->norm = std::sqrt(squares);
    entry->vector = std::move(vector);
    return entry;
}

double SemanticIndex::cosine(const Entry& a, const Entry& b) {
    const auto n = a.vector.size();
    if (n != b.vector.size() || a.norm == 0 || b.norm == 0) return 0;
    // Four running sums keep the additions independent of one another.
    const double* x = a.vector.data();
    const double* y = b.vector.data();
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    // Takes the items left over when the length is not a multiple of four: with 10, the loop above
    // covers 8 and this one 2.
    for (; i < n; ++i) s0 += x[i] * y[i];
    const double result = ((s0 + s1) + (s2 + s3)) / (a.norm * b.norm);
    // A NaN compares false with everything, so the test for negatives alone would let it through.
    if (std::isnan(result) || result < 0) return 0;
    return result;
}

SemanticIndex::Similarities SemanticIndex::similarities(std::string_view text, const std::vector<MemoryRecord>& among) {
    if (!embedding_) return {};
    const auto trimmedText = text::trimmed(text);
    if (trimmedText.empty()) return {};
    auto textVector = embedding_->vector(trimmedText);
    if (!textVector || textVector->empty()) return {};
    // The query's entry is used for this call only and never enters the cache.
    const auto query = entryOf(std::move(*textVector));

    // The cached vectors, looked up under the lock; the rest are embedded
    // outside it.
    std::vector<EntryPtr> entries(among.size());
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < among.size(); ++i) {
            const auto found = vectors_.find(among[i].id);
            if (found != vectors_.end()) entries[i] = found->second;
        }
    }

    // Records are taken in order, as if each were cached the moment it was
    // embedded: a later record with an id embedded earlier in this call uses
    // that vector.
    std::unordered_map<MemoryRecordID, EntryPtr> fresh;
    for (std::size_t i = 0; i < among.size(); ++i) {
        if (entries[i]) continue;
        const auto& record = among[i];
        if (const auto done = fresh.find(record.id); done != fresh.end()) {
            entries[i] = done->second;
            continue;
        }
        const auto recordText = text::trimmed(record.searchableText());
        if (recordText.empty()) continue;
        auto vector = embedding_->vector(recordText);
        // A record without a vector is not cached, so a later call tries it again.
        if (!vector || vector->empty()) continue;
        entries[i] = entryOf(std::move(*vector));
        fresh.emplace(record.id, entries[i]);
    }
    if (!fresh.empty()) {
        std::lock_guard lock(mutex_);
        // A vector cached meanwhile by another call is kept, never replaced.
        for (auto& [id, entry] : fresh) vectors_.emplace(id, std::move(entry));
    }

    Similarities scores;
    scores.reserve(among.size());
    // Walks the input rather than the cache, so only the records asked about are scored, and those
    // left without an entry are skipped.
    for (std::size_t i = 0; i < among.size(); ++i)
        if (entries[i]) scores.insert_or_assign(among[i].id, cosine(*query, *entries[i]));
    return scores;
}

// The cache is keyed by id alone, so a record whose text has changed must be forgotten before its
// new text can count; the next similarities call that includes it then embeds it afresh.
void SemanticIndex::forget(const MemoryRecordID& id) {
    std::lock_guard lock(mutex_);
    vectors_.erase(id);
}

void SemanticIndex::forgetAll() {
    std::lock_guard lock(mutex_);
    vectors_.clear();
}

std::size_t SemanticIndex::cachedCount() const {
    std::lock_guard lock(mutex_);
    return vectors_.size();
}

}  // namespace orvel
