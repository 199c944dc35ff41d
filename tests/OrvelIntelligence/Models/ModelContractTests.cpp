/*
 * Pins down the values that pass between the router, the providers and stored JSON: errors, output
 * contracts, usage, responses, budgets and capabilities. The error tests fix the wording shown to
 * a user and the rule for which failures count as transient. The JSON tests encode and decode each
 * shape, and check that malformed input is rejected and not filled in with guesses. Strings and
 * key names are compared exactly, so changing one means changing the matching expectation here.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelIntelligence/Models/CallBudget.h"
#include "OrvelIntelligence/Models/ModelCapabilities.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/ModelResponse.h"
#include "OrvelIntelligence/Models/OutputContract.h"
#include "Support/DecodeFailure.h"

namespace orvel {
namespace {

TEST(ModelError, SummariesAndRecoveries) {
    // Pairs an error with its summary, saying what went wrong, and its recovery text, saying what
    // to do next.
    struct Case {
        ModelError error;
        std::string summary;
        std::string recovery;
    };
    // Argument order matters where two values share a type: the sensitivity found comes before the
    // ceiling, and the estimated tokens before the model's window. A provider that is unavailable
    // supplies its own recovery text, while the other kinds use fixed wording. The detail "HTTP
    // 500" stays out of the summary, which points to the audit trail instead. Interrupted streams
    // are tried with 0, 1 and 2 characters because just 1 takes the singular.
    const std::vector<Case> cases{
        {ModelError::sensitivityCeilingExceeded(Sensitivity::restricted, Sensitivity::confidential, "P"),
         "Refused: this context contains restricted material, and P may only receive confidential.",
         "Use an on-device model, or lower the sensitivity of the records involved."},
        {ModelError::noProviderAvailable("No providers are registered."),
         "No model is available. No providers are registered.",
         "Configure a model provider in Settings & Permissions."},
        {ModelError::providerUnavailable("Claude", "No key.", "Add a key."), "Claude is unavailable. No key.",
         "Add a key."},
        {ModelError::contextTooLarge(1200, 1000), "The assembled context is about 1200 tokens; the model accepts 1000.",
         "Narrow the request, or lower the token budget so Orvel trims more aggressively."},
        {ModelError::notImplemented("X"), "X is declared but not implemented.", "Choose a different provider."},
        {ModelError::failed("X", "HTTP 500"), "X could not complete the request.",
         "Try again. If it keeps failing, check the audit trail for detail."},
        {ModelError::streamInterrupted("X", 1, "cut"),
         "X stopped partway through the answer, after 1 character. What arrived is kept, and it is not the whole "
         "thought.",
         "Ask again for the whole answer. Read what arrived as notes, not as a conclusion."},
        {ModelError::streamInterrupted("X", 0, "cut"),
         "X stopped partway through the answer, after 0 characters. What arrived is kept, and it is not the whole "
         "thought.",
         "Ask again for the whole answer. Read what arrived as notes, not as a conclusion."},
        {ModelError::streamInterrupted("X", 2, "cut"),
         "X stopped partway through the answer, after 2 characters. What arrived is kept, and it is not the whole "
         "thought.",
         "Ask again for the whole answer. Read what arrived as notes, not as a conclusion."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.summary(), c.summary);
        // The summary doubles as the exception's what(), so code that catches a plain
        // std::exception sees the same sentence.
        EXPECT_EQ(std::string(c.error.what()), c.summary);
        EXPECT_EQ(c.error.recoveryAction(), c.recovery);
    }
    EXPECT_EQ(ModelError::failed("X", "a"), ModelError::failed("X", "a"));
    // Both errors give the same summary, so equality has to compare the underlying detail as well.
    EXPECT_NE(ModelError::failed("X", "a"), ModelError::failed("X", "b"));
}

TEST(ModelError, TransientOnlyForUnavailableAndNetworkishFailures) {
    // For a failed call the detail text decides, matched without regard to case: timeouts,
    // network, connection and offline wording, and the statuses 429, 502 and 503. HTTP 500 and an
    // empty detail are not transient. The kind of error comes first, though: an interrupted stream
    // mentioning a "network timeout" is not transient, and neither is a missing provider with
    // "network down".
    const std::vector<std::pair<ModelError, bool>> cases{
        {ModelError::providerUnavailable("P", "r", "s"), true},
        {ModelError::failed("P", "The request TIMED OUT."), true},
        {ModelError::failed("P", "Request Timeout"), true},
        {ModelError::failed("P", "Network request failed: unreachable"), true},
        {ModelError::failed("P", "connection reset"), true},
        {ModelError::failed("P", "You are Offline"), true},
        {ModelError::failed("P", "HTTP 429"), true},
        {ModelError::failed("P", "HTTP 502"), true},
        {ModelError::failed("P", "status 503"), true},
        {ModelError::failed("P", "HTTP 500"), false},
        {ModelError::failed("P", ""), false},
        {ModelError::streamInterrupted("P", 3, "network timeout"), false},
        {ModelError::noProviderAvailable("network down"), false},
        {ModelError::contextTooLarge(5, 4), false},
    };
    // Streams the underlying detail into the failure message, so a failing row can be told from
    // the others in the table.
    for (const auto& [error, transient] : cases) EXPECT_EQ(error.isTransient(), transient) << error.underlying();
}

TEST(ModelContract, OutputContractTextAndJson) {
    // Prose needs no instruction, so the text is empty; a JSON contract places its schema
    // description in the sentence.
    EXPECT_EQ(OutputContract::prose().instruction(), "");
    EXPECT_EQ(OutputContract::json("{a: int}").instruction(), "Respond with JSON matching: {a: int}");
    // The chosen case is the single key of the object, and prose still gets an empty object as its
    // value.
    EXPECT_EQ(encode(OutputContract::prose()), Json::parse(R"({"prose":{}})"));
    EXPECT_EQ(decode<OutputContract>(encode(OutputContract::json("S"))), OutputContract::json("S"));
    // Exactly one case key is accepted. Two keys would leave the choice ambiguous and none would
    // leave it open, so both fail to decode.
    testing::decodeFailure([] { decodeJson<OutputContract>(R"({"prose":{},"json":{"schemaDescription":"S"}})"); });
    testing::decodeFailure([] { decodeJson<OutputContract>(R"({})"); });
}

TEST(ModelContract, UsageAndResponseJson) {
    // A missing unknown-cost flag reads as false and missing token counts stay absent, not zero.
    // The estimated cost has no such default: leaving it out is a decode failure, so a call cannot
    // silently pass as free.
    auto usage = decodeJson<Usage>(R"({"latency": 1.5, "estimatedCostMinorUnits": 12})");
    EXPECT_FALSE(usage.costIsUnknown);
    EXPECT_EQ(usage.inputTokens, std::nullopt);
    EXPECT_EQ(usage.estimatedCostMinorUnits, 12);
    testing::decodeFailure([] { decodeJson<Usage>(R"({"latency": 1.5})"); });

    // Every optional usage field is filled and the flag is set to true, so a field lost in the
    // round trip would break the equality check below.
    ModelResponse response{.text = "Hi",
                           .usage = Usage{.inputTokens = 10, .outputTokens = 2, .latency = 0.25,
                                          .estimatedCostMinorUnits = 3, .costIsUnknown = true},
                           .finishReason = FinishReason::truncated,
                           .providerID = ModelProviderID("anthropic.claude"),
                           .contextBundle = ContextBundleID("B1")};
    auto json = encode(response);
    // Identifiers are written as bare strings, not as nested objects.
    EXPECT_EQ(json["providerID"], "anthropic.claude");
    EXPECT_EQ(json["finishReason"], "truncated");
    EXPECT_EQ(decode<ModelResponse>(json), response);
    // Spoils the JSON that has just decoded correctly, so the failure can come from nothing but
    // the finish reason. An unknown value is refused, and so is a missing one: neither falls back
    // to a default.
    json["finishReason"] = "stopped";
    testing::decodeFailure([&] { decode<ModelResponse>(json); });
    json.erase("finishReason");
    testing::decodeFailure([&] { decode<ModelResponse>(json); });

    CallBudget budget{.maxOutputTokens = 500, .timeout = 60, .maxRetries = 1};
    EXPECT_EQ(decode<CallBudget>(encode(budget)), budget);
    EXPECT_EQ(encode(ModelCapabilities{8192}), Json::parse(R"({"contextWindowTokens":8192})"));
}

}  // namespace
}  // namespace orvel
