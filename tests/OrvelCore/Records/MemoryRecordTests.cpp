/*
 * Covers memory records: the text they offer to search, whether they are current, how long ago
 * they were verified, and their JSON form. The shared repository contract is also run against
 * InMemoryMemory. Most tests take a sample record, change one or two fields and look at the single
 * answer that should move. The JSON tests work from an encoded record and edit copies of it, so
 * that one key is at fault at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Support/Json.h"
#include "Support/InMemoryMemory.h"
#include "Support/MemoryRepositoryContract.h"

namespace orvel::testing {
using MemoryStores = ::testing::Types<InMemoryMemory>;
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, MemoryRepositoryContract, MemoryStores);
}  // namespace orvel::testing

namespace orvel {
namespace {

using testing::at;
using testing::sampleFact;
using testing::sampleMemory;


DecisionPayload vendorDecision() {
    return {"Use vendor A", "cheaper", {"Vendor B", "Build it"}, OrvelActor::user(), at("2026-12-01T10:00:00Z"),
            std::nullopt};
}

TEST(MemoryRecord, SearchableTextPerKind) {
    struct Case {
        std::string title;
        MemoryPayload payload;
        std::string expected;
    };
    // The text is the title followed by the payload's main text, joined with ". ". Separators stay
    // even when a part is empty, which gives ". x" and "Story. ". The decision's alternatives, the
    // fact's subject and the narrative's form are left out.
    const std::vector<Case> cases{
        {"Vendor", MemoryPayload::decision(vendorDecision()), "Vendor. Use vendor A. cheaper"},
        {"", MemoryPayload::fact({"x", OrvelReference::person(PersonID("P"), std::string("Ada"))}), ". x"},
        {"Offsite", MemoryPayload::event({"We met", at("2026-12-01T10:00:00Z"), {}}), "Offsite. We met"},
        {"Story", MemoryPayload::narrative({"", std::string("letter"), {}}), "Story. "},
    };
    for (const auto& c : cases) {
        auto record = sampleMemory(c.title, c.payload);
        EXPECT_EQ(record.searchableText(), c.expected);
        EXPECT_EQ(record.kind(), c.payload.kind());
    }
}

TEST(MemoryRecord, CurrencyFollowsSupersededByAlone) {
    auto record = sampleFact("Fact");
    // Pointing at an older record does not affect currency; only being replaced by a newer one
    // does.
    record.supersedes = MemoryRecordID("OLD");
    EXPECT_TRUE(record.isCurrent());
    record.supersededBy = MemoryRecordID("NEW");
    EXPECT_FALSE(record.isCurrent());
}

TEST(MemoryRecord, DaysSinceVerifiedTruncatesWholeDays) {
    auto record = sampleFact("Fact");
    const auto verified = at("2026-12-16T09:30:00Z");
    record.lastVerifiedAt = verified;
    // 36 hours is 1.5 days and gives 1. Two hours before the check gives 0 rather than -1, because
    // the division truncates towards zero, while three full days before gives -3.
    EXPECT_EQ(record.daysSinceVerified(verified + 36 * 3600), 1);
    EXPECT_EQ(record.daysSinceVerified(verified - 2 * 3600), 0);
    EXPECT_EQ(record.daysSinceVerified(verified - 3 * 86400), -3);
    record.lastVerifiedAt.reset();
    EXPECT_FALSE(record.daysSinceVerified(verified));
}

TEST(MemoryRecord, PayloadJson) {
    auto narrative = MemoryPayload::narrative({"Once upon", std::nullopt, {OrvelReference::person(PersonID("P-1"))}});
    auto json = encode(narrative);
    // A payload is an object with one key naming its kind, whose "_0" member holds the content. An
    // absent optional such as form is omitted there.
    EXPECT_EQ(json.size(), 1u);
    EXPECT_FALSE(json["narrative"]["_0"].contains("form"));
    EXPECT_EQ(json["narrative"]["_0"]["body"], "Once upon");
    EXPECT_EQ(decode<MemoryPayload>(json), narrative);

    auto decision = MemoryPayload::decision(vendorDecision());
    EXPECT_EQ(decode<MemoryPayload>(encode(decision)), decision);

    const std::string fact = R"({"_0": {"value": "x"}})";
    // Only known kinds are counted, so the extra "note" key does not break the rule of exactly
    // one.
    EXPECT_EQ(decodeJson<MemoryPayload>(R"({"fact": )" + fact + R"(, "note": 1})"), MemoryPayload::fact({"x", std::nullopt}));
    for (const std::string& bad : {R"({"fact": )" + fact + R"(, "event": )" + fact + "}", std::string("{}")}) {
        // Caught by hand because the kind and the description are checked as well as the type. Two
        // kinds and no kind must report the same error. If decoding succeeds, control reaches
        // ADD_FAILURE.
        try {
            decodeJson<MemoryPayload>(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), DecodeErrorKind::typeMismatch);
            EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(decodeJson<MemoryPayload>(R"({"fact": {}})"), DecodeError);              // "_0" is required
    EXPECT_THROW(decodeJson<MemoryPayload>(R"({"fact": {"_0": {"subject": null}}})"), DecodeError);
}

TEST(MemoryRecord, RecordJson) {
    auto record = sampleMemory("Vendor", MemoryPayload::decision(vendorDecision()));
    record.supersedes = MemoryRecordID("OLD");
    EXPECT_EQ(decode<MemoryRecord>(encode(record)), record);

    record.lastVerifiedAt.reset();
    record.supersedes.reset();
    // Taken after the optional fields were cleared, so it holds required keys only and serves as
    // the base for the edits below.
    auto json = encode(record);
    for (const char* key : {"lastVerifiedAt", "supersedes", "supersededBy"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["owningOffice"], encode(Office::chiefOfStaff()));
    EXPECT_EQ(decode<MemoryRecord>(json), record);

    // Optional keys read null as absent; required ones fail; unknown raw values fail.
    auto nulls = json;
    // An explicit null and an unknown key must both leave the decoded record equal to the
    // original.
    nulls["supersededBy"] = nullptr;
    nulls["unknown"] = 1;
    EXPECT_EQ(decode<MemoryRecord>(nulls), record);
    for (const char* key : {"title", "confidence", "dataClasses", "retention"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<MemoryRecord>(missing), DecodeError) << key;
    }
    auto unknown = json;
    // The value has the right JSON type but names no known retention, which must fail rather than
    // fall back to a default.
    unknown["retention"] = "forever";
    EXPECT_THROW(decode<MemoryRecord>(unknown), DecodeError);

    // A score JSON cannot hold is left out rather than written as null.
    record.confidence.score = std::numeric_limits<double>::quiet_NaN();
    // Using auto copies the member out. A reference here would dangle once the temporary returned
    // by encode is gone.
    auto confidence = encode(record)["confidence"];
    EXPECT_FALSE(confidence.contains("score"));
}

}  // namespace
}  // namespace orvel
