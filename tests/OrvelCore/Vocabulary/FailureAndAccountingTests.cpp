/*
 * Checks how failures and model call costs are stored as JSON and worded for the reader. The
 * failure tests start from one valid record, change or remove a single key, and check which kind
 * of decode error results. The accounting tests run tables of amounts and token counts through the
 * sentence and fraction methods, with zero and negative inputs among them. Optional fields are
 * left out of the JSON when unset, while required keys have no fallback.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/ModelCallAccounting.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// Runs the decoder and hands back the kind of error it threw. A decode that succeeds is recorded
// as a test failure on the spot, so the value returned after that only lets the caller carry on;
// it cannot turn a wrong success into a pass, even where dataCorrupted was expected.
DecodeErrorKind decodeErrorKind(const Json& json, auto decodeFn) {
    try {
        decodeFn(json);
    } catch (const DecodeError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decoded " << json.dump();
    return DecodeErrorKind::dataCorrupted;
}

// Sets just the eight required fields, which is why the encoded object is expected to have eight
// keys. A new required field must be added here and to that count.
OrvelFailure bareFailure() {
    return OrvelFailure{.id = FailureID("F1"),
                        .kind = FailureKind::connector,
                        .severity = FailureSeverity::degraded,
                        .summary = "The calendar could not be read.",
                        .occurredAt = at("2026-12-16T09:30:00Z"),
                        .actor = OrvelActor::connector(ConnectorID("apple.calendar")),
                        .attemptCount = 3,
                        .willRetry = true};
}

TEST(Failure, OptionalFieldsAreLeftOutAndReadBack) {
    auto bare = bareFailure();
    auto json = encode(bare);
    EXPECT_EQ(json.size(), 8u);
    for (const char* key : {"detail", "recoveryAction", "preservedInput", "subject"}) EXPECT_FALSE(json.contains(key));
    EXPECT_EQ(decode<OrvelFailure>(json), bare);

    auto full = bare;
    full.detail = "status 503";
    full.recoveryAction = "Try again in a minute.";
    full.preservedInput = "Lunch with Ana — Friday";
    full.subject = OrvelReference::person(PersonID("P1"), "Ana");
    EXPECT_EQ(decodeJson<OrvelFailure>(encodeJson(full)), full);

    // For an optional field an explicit null means the same as a missing key, and an unknown key
    // does not stop the decode.
    auto nulls = json;
    nulls["detail"] = nullptr;
    nulls["subject"] = nullptr;
    nulls["unknown"] = 1;
    EXPECT_EQ(decode<OrvelFailure>(nulls), bare);

    auto other = bare;
    other.willRetry = false;
    EXPECT_NE(other, bare);
}

TEST(Failure, RequiredKeysAndRawValuesAreStrict) {
    struct Case {
        const char* key;
        Json value;  // null: the key is removed
        DecodeErrorKind expected;
    };
    // Raw values match by exact case, so "Connector" is corrupt data. Numbers and booleans are not
    // converted either: the string "3" is no count and 1 is no boolean.
    const Case cases[] = {
        {"severity", "warning", DecodeErrorKind::dataCorrupted},
        {"kind", "Connector", DecodeErrorKind::dataCorrupted},
        {"attemptCount", nullptr, DecodeErrorKind::keyNotFound},
        {"actor", nullptr, DecodeErrorKind::keyNotFound},
        {"attemptCount", "3", DecodeErrorKind::typeMismatch},
        {"willRetry", 1, DecodeErrorKind::typeMismatch},
    };
    for (const auto& c : cases) {
        auto json = encode(bareFailure());
        if (c.value.is_null())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        EXPECT_EQ(decodeErrorKind(json, decode<OrvelFailure>), c.expected) << c.key << " " << c.value.dump();
    }
    // Null in the table stands for removal, so a key that is present but null needs its own check.
    // It reports valueNotFound, where a removed key reports keyNotFound.
    auto json = encode(bareFailure());
    json["summary"] = nullptr;
    EXPECT_EQ(decodeErrorKind(json, decode<OrvelFailure>), DecodeErrorKind::valueNotFound);
}

TEST(Failure, SeveritiesRankByDeclarationAndKindsNameTheirHeading) {
    EXPECT_LT(FailureSeverity::notice, FailureSeverity::degraded);
    EXPECT_LT(FailureSeverity::degraded, FailureSeverity::blocked);
    // Guards against ranking by raw value: "blocked" sorts before "notice" as text, although
    // blocked is the gravest of the three.
    EXPECT_LT(rawValue(FailureSeverity::blocked), rawValue(FailureSeverity::notice));  // strings sort the other way

    EXPECT_EQ(displayName(FailureKind::authority), "Authority refusal");
    EXPECT_EQ(displayName(FailureKind::localService), "Local service failure");
    for (auto kind : allCases<FailureKind>()) {
        // Authority is the one heading that ends in "refusal", so it is checked by name above and
        // skipped here.
        if (kind == FailureKind::authority) continue;
        EXPECT_TRUE(displayName(kind).ends_with(" failure")) << rawValue(kind);
    }
    EXPECT_EQ(allCases<FailureKind>().size(), 8u);
}

// The amount is in hundredths and is padded to two decimals, so 5 gives $0.05. An unknown cost
// hides the amount even when one is set, thousands are not grouped, and a minus sign comes after
// the dollar sign.
TEST(Accounting, CostSentence) {
    struct Case {
        std::int64_t cents;
        bool unknown;
        const char* text;
    };
    for (auto c : {Case{250, true, "Cost not known"}, Case{250, false, "$2.50"}, Case{1234, false, "$12.34"},
                   Case{123456789, false, "$1234567.89"}, Case{5, false, "$0.05"}, Case{0, false, "$0.00"},
                   Case{-150, false, "$-1.50"}}) {
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((ModelCallAccounting{.costMinorUnits = c.cents, .costIsUnknown = c.unknown}.costSentence()), c.text)
            << c.cents;
    }
}

TEST(Accounting, ContextWindowUseReadings) {
    struct Case {
        ContextWindowUse use;
        double ofBudget;
        std::optional<double> ofWindow;
        bool pressure;
        const char* summary;
    };
    // The initialisers give estimated tokens, budget, window and dropped items. Pressure starts at
    // nine tenths of the budget, so 900 of 1000 counts and 899 does not; a dropped item also sets
    // it, as with 100 of 1000. A zero or negative budget gives a fraction of 0, and such a window
    // gives no fraction, which avoids the division. Fractions are not capped: 3000 of 2000 is 1.5.
    const Case cases[] = {
        {{1200, 2500, 8192, 3}, 0.48, 1200.0 / 8192, true,
         "About 1200 of a 2500-token budget, inside a 8192-token window. 3 pieces of context were dropped to fit."},
        {{900, 1000, std::nullopt, 0}, 0.9, std::nullopt, true, "About 900 of a 1000-token budget."},
        {{899, 1000, std::nullopt, 0}, 0.899, std::nullopt, false, "About 899 of a 1000-token budget."},
        {{100, 1000, std::nullopt, 1}, 0.1, std::nullopt, true,
         "About 100 of a 1000-token budget. 1 piece of context was dropped to fit."},
        {{500, 0, 0, 0}, 0, std::nullopt, false, "About 500 of a 0-token budget, inside a 0-token window."},
        {{500, -10, -1, 2}, 0, std::nullopt, true,
         "About 500 of a -10-token budget, inside a -1-token window. 2 pieces of context were dropped to fit."},
        {{3000, 2000, 1000, 0}, 1.5, 3.0, true, "About 3000 of a 2000-token budget, inside a 1000-token window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_DOUBLE_EQ(c.use.fractionOfBudget(), c.ofBudget);
        EXPECT_EQ(c.use.fractionOfWindow(), c.ofWindow);
        EXPECT_EQ(c.use.isUnderPressure(), c.pressure);
        EXPECT_EQ(c.use.wasTrimmed(), c.use.itemsDroppedForBudget > 0);
        EXPECT_EQ(c.use.summary(), c.summary);
    }
}

TEST(Accounting, JsonLeavesOutWhatIsAbsent) {
    ModelCallAccounting bare{.costMinorUnits = 7, .costIsUnknown = false};
    EXPECT_EQ(encode(bare), parseJson(R"({"costMinorUnits": 7, "costIsUnknown": false})"));
    EXPECT_EQ(decode<ModelCallAccounting>(parseJson(R"({"costMinorUnits": 7, "costIsUnknown": false,
        "inputTokens": null, "window": null, "other": "x"})")), bare);

    // Zero output tokens must come back as a zero and not as an absent count, since the two are
    // different values of the optional field.
    ModelCallAccounting full{.costMinorUnits = 0,
                             .costIsUnknown = true,
                             .inputTokens = 1000,
                             .outputTokens = 0,
                             .window = ContextWindowUse{.estimatedTokens = 10, .tokenBudget = 20}};
    auto json = encode(full);
    EXPECT_FALSE(json["window"].contains("windowTokens"));
    EXPECT_EQ(decode<ModelCallAccounting>(json), full);

    // The struct lets this count be left unset in code, as above, but the decoder does not fall
    // back on that default and reports the missing key.
    json["window"].erase("itemsDroppedForBudget");
    EXPECT_EQ(decodeErrorKind(json, decode<ModelCallAccounting>), DecodeErrorKind::keyNotFound);
    EXPECT_EQ(decodeErrorKind(parseJson(R"({"costMinorUnits": 7})"), decode<ModelCallAccounting>),
              DecodeErrorKind::keyNotFound);
}

}  // namespace
}  // namespace orvel
