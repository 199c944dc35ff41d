/*
 * Pins down how SemanticIndex scores memory records against a text and when it reuses a stored
 * vector. Most tests use an embedding backed by a small table of hand-picked vectors, so cosines
 * can be worked out on paper and embedding calls counted per text. The text is embedded first, and
 * only if that gives a vector are the records looked up by id or embedded in turn. Stored vectors
 * stay until they are forgotten, even if the record's text changes. The last test lets several
 * threads use one index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "OrvelIntelligence/Context/SemanticIndex.h"
#include "Support/RecordSamples.h"
#include "Support/TableEmbedding.h"

namespace orvel::testing {
namespace {

// The id is set by hand because the cache goes by id. Tests can then give two records the same id,
// or change a record's text under an unchanged one.
MemoryRecord fact(const std::string& id, const std::string& title, const std::string& value) {
    auto record = sampleFact(title, value);
    record.id = MemoryRecordID(id);
    return record;
}

// Record texts read "<title>. <value>".
class SemanticIndexTest : public ::testing::Test {
protected:
    // The fixture keeps its own pointer to the embedding it hands to the index, so tests can read
    // the call counts afterwards. Texts not listed here, such as "No. Vector", stand for ones that
    // cannot be embedded.
    std::shared_ptr<TableEmbedding> embedding = std::make_shared<TableEmbedding>(std::map<std::string, std::vector<double>>{
        {"board", {1, 0, 0}},
        {"Seat. Board", {2, 0, 0}},         // same direction, longer
        {"Pay. Salary", {1, 1, 0}},         // 45 degrees
        {"Away. Holiday", {-1, 0, 0}},      // opposite
        {"Wide. Vector", {1, 0, 0, 0}},     // another length
        {"Zero. Vector", {0, 0, 0}},        // no norm
        {"Hollow. Record", {}},             // an empty vector
    });
    // Members are initialised in the order they are declared, so the embedding has to stay above
    // the index that takes it.
    SemanticIndex index{embedding};
};

TEST(SemanticIndexAvailability, WithoutAnEmbeddingNothingIsScored) {
    // A null embedding is a legal state: the index reports itself unavailable and returns an empty
    // map instead of failing.
    SemanticIndex none{std::shared_ptr<const SentenceEmbedding>{}};
    EXPECT_FALSE(none.isAvailable());
    EXPECT_TRUE(none.similarities("board", {fact("M1", "Seat", "Board")}).empty());

    EXPECT_TRUE(SemanticIndex("en").isAvailable());
    EXPECT_TRUE(SemanticIndex("pt-BR").isAvailable());
    // A region suffix as in pt-BR is accepted, but an empty tag, a full language name and a
    // dangling hyphen are not.
    EXPECT_FALSE(SemanticIndex("").isAvailable());
    EXPECT_FALSE(SemanticIndex("english").isAvailable());
    EXPECT_FALSE(SemanticIndex("en-").isAvailable());
}

TEST_F(SemanticIndexTest, CosineRules) {
    // Worked by hand with board = (1,0,0): "same" is 2 / (1 * 2) = 1, "half" is 1 / (1 * sqrt 2),
    // about 0.707, and "opposite" is -1, raised to 0.
    const auto scores = index.similarities("  board\n", {fact("same", "Seat", "Board"), fact("half", "Pay", "Salary"),
                                                          fact("opposite", "Away", "Holiday"),
                                                          fact("wide", "Wide", "Vector"), fact("zero", "Zero", "Vector")});
    EXPECT_DOUBLE_EQ(scores.at(MemoryRecordID("same")), 1.0);  // the norms are divided out
    EXPECT_NEAR(scores.at(MemoryRecordID("half")), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(scores.at(MemoryRecordID("opposite")), 0.0);  // never negative
    // Records that cannot be compared still get an entry of 0, unlike records without a vector,
    // which are missing from the map.
    EXPECT_EQ(scores.at(MemoryRecordID("wide")), 0.0);      // lengths differ
    EXPECT_EQ(scores.at(MemoryRecordID("zero")), 0.0);
    EXPECT_EQ(embedding->calls("board"), 1);  // the text was trimmed before embedding
}

TEST_F(SemanticIndexTest, NothingIsEmbeddedForABlankOrUnembeddableText) {
    const std::vector<MemoryRecord> records{fact("M1", "Seat", "Board")};
    EXPECT_TRUE(index.similarities(" \n\t ", records).empty());
    EXPECT_TRUE(index.similarities("unknown words", records).empty());
    // If the text has no vector the records are not touched, so a blank query costs no embedding
    // calls and leaves the cache empty.
    EXPECT_EQ(embedding->calls("Seat. Board"), 0);
    EXPECT_EQ(index.cachedCount(), 0u);
    EXPECT_TRUE(index.similarities("board", {}).empty());
}

TEST_F(SemanticIndexTest, ARecordWithoutAVectorIsLeftOutAndTriedAgain) {
    const std::vector<MemoryRecord> records{fact("hollow", "Hollow", "Record"), fact("missing", "No", "Vector"),
                                            fact("M1", "Seat", "Board")};
    auto scores = index.similarities("board", records);
    EXPECT_EQ(scores.size(), 1u);
    EXPECT_TRUE(scores.contains(MemoryRecordID("M1")));
    // An empty vector counts as no vector: neither "hollow" nor "missing" is scored or cached.
    EXPECT_EQ(index.cachedCount(), 1u);

    index.similarities("board", records);
    // A failed attempt is not remembered, so both records are tried on each of the two calls,
    // while M1 is served from the cache the second time.
    EXPECT_EQ(embedding->calls("Hollow. Record"), 2);
    EXPECT_EQ(embedding->calls("No. Vector"), 2);
    EXPECT_EQ(embedding->calls("Seat. Board"), 1);
}

TEST_F(SemanticIndexTest, ARecordIsEmbeddedOnceUntilForgotten) {
    auto seat = fact("M1", "Seat", "Board");
    index.similarities("board", {seat});
    index.similarities("board", {seat});
    EXPECT_EQ(embedding->calls("Seat. Board"), 1);

    // The cached vector stands for the record whatever its text is now.
    auto changed = seat;
    changed.title = "Pay";
    changed.payload = MemoryPayload::fact({"Salary", std::nullopt});
    // Still 1.0 from the vector of "Seat. Board", though the record now reads "Pay. Salary", which
    // would give about 0.707. Whoever changes a record's text must call forget for its id, or old
    // scores live on.
    EXPECT_DOUBLE_EQ(index.similarities("board", {changed}).at(MemoryRecordID("M1")), 1.0);

    // Forgetting an id that was never cached does nothing and leaves the other entries alone.
    index.forget(MemoryRecordID("never scored"));
    EXPECT_EQ(index.cachedCount(), 1u);
    index.forget(MemoryRecordID("M1"));
    EXPECT_NEAR(index.similarities("board", {changed}).at(MemoryRecordID("M1")), 1 / std::sqrt(2.0), 1e-12);

    index.similarities("board", {seat, fact("M2", "Pay", "Salary")});
    index.forgetAll();
    EXPECT_EQ(index.cachedCount(), 0u);
    // The call count only grows, so the test compares it before and after.
    const int before = embedding->totalCalls();
    index.similarities("board", {seat, fact("M2", "Pay", "Salary")});
    EXPECT_EQ(embedding->totalCalls() - before, 3);  // the text and both records
}

TEST_F(SemanticIndexTest, ALaterRecordWithTheSameIdReplacesTheEntryWithTheFirstVector) {
    // Both copies read the vector cached for the first one.
    const auto scores = index.similarities("board", {fact("M1", "Pay", "Salary"), fact("M1", "Seat", "Board")});
    EXPECT_EQ(scores.size(), 1u);
    EXPECT_NEAR(scores.at(MemoryRecordID("M1")), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(embedding->calls("Seat. Board"), 0);
}

TEST(SemanticIndexSharing, CallsAtOnceShareOneCache) {
    // The assembler and the search may score the same records at the same time.
    SemanticIndex index("en");
    std::vector<MemoryRecord> records;
    for (int i = 0; i < 200; ++i) records.push_back(fact("M" + std::to_string(i), "Board seat", "Offer " + std::to_string(i)));
    std::vector<SemanticIndex::Similarities> results(4);
    {
        // The jthreads join when this block ends, so all results are written before they are
        // checked.
        std::vector<std::jthread> callers;
        for (std::size_t t = 0; t < results.size(); ++t)
            callers.emplace_back([&, t] {
                // Each thread writes only its own slot of a vector that was sized beforehand, so
                // the index is the only thing they contend for.
                results[t] = index.similarities("board seat offer", records);
                if (t == 0) index.forget(MemoryRecordID("M0"));
            });
    }
    // M0 may be forgotten after the last caller stored it, or stored again after that, so 199 and
    // 200 are both right.
    EXPECT_GE(index.cachedCount(), 199u);
    // Forgetting M0 in the middle only costs another embedding. The same text gives the same
    // vector, so all four results must match exactly.
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
    EXPECT_EQ(results[0].size(), 200u);
}

}  // namespace
}  // namespace orvel::testing
