/*
 * Pins down when a human confirmation counts for an action and how its refusals read. The first
 * two tests vary the channel, the evidence carried, the confirming actor and the time of the
 * request, one against a confirmation that would otherwise pass. The third fixes the JSON form,
 * and the last covers the wording and equality of AuthorityError. The tests share only the
 * confirmation helper and the alias C, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "OrvelAuthority/AuthorityError.h"
#include "OrvelAuthority/HumanConfirmation.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using C = ConfirmationChannel;

// Builds a confirmation by the user at a fixed 09:31, so a test states only what differs. Readback
// and transcript confidence are absent unless given.
HumanConfirmation confirmation(C channel, std::optional<std::string> readback = std::nullopt,
                               std::optional<Confidence> transcript = std::nullopt) {
    return HumanConfirmation{channel, at("2026-12-16T09:31:00Z"), OrvelActor::user(), std::move(readback),
                             transcript};
}

TEST(HumanConfirmation, SatisfiesOnlyItsOwnChannelWithWhatThatChannelNeeds) {
    // A spoken confirmation needs both a readback that is not empty and a high transcript
    // confidence. Two spaces count as a readback, since only emptiness is refused. The device row
    // carries an empty readback and low confidence and still passes, because that channel ignores
    // both.
    struct Case {
        const char* label;
        HumanConfirmation confirmation;
        C required;
        bool satisfies;
    } cases[] = {
        {"in app", confirmation(C::inApp), C::inApp, true},
        {"device for in app", confirmation(C::trustedDevice), C::inApp, false},
        {"in app for device", confirmation(C::inApp), C::trustedDevice, false},
        {"device whatever it carries", confirmation(C::trustedDevice, "", Confidence::low()), C::trustedDevice, true},
        {"spoken", confirmation(C::spokenWithReadback, "Add the task?", Confidence::high()), C::spokenWithReadback, true},
        {"spoken, readback of spaces", confirmation(C::spokenWithReadback, "  ", Confidence::high()),
         C::spokenWithReadback, true},
        {"spoken, medium transcript", confirmation(C::spokenWithReadback, "Add?", Confidence::medium()),
         C::spokenWithReadback, false},
        {"spoken, no transcript", confirmation(C::spokenWithReadback, "Add?"), C::spokenWithReadback, false},
        {"spoken, empty readback", confirmation(C::spokenWithReadback, "", Confidence::high()), C::spokenWithReadback,
         false},
        {"spoken, no readback", confirmation(C::spokenWithReadback, std::nullopt, Confidence::high()),
         C::spokenWithReadback, false},
        {"spoken for in app", confirmation(C::spokenWithReadback, "Add?", Confidence::high()), C::inApp, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.confirmation.satisfies(c.required), c.satisfies) << c.label;
}

TEST(HumanConfirmation, CountsOnlyFromTheOwnerAndNotBeforeTheRequest) {
    // Channel and time stay valid here, so the actor alone causes the refusal.
    auto byModel = confirmation(C::inApp);
    byModel.confirmedBy = OrvelActor::model(ModelProviderID("anthropic.claude"));
    EXPECT_FALSE(byModel.satisfies(C::inApp));
    auto byDelegate = confirmation(C::inApp);
    byDelegate.confirmedBy = OrvelActor::delegate("Sam");
    EXPECT_FALSE(byDelegate.satisfies(C::inApp));

    const auto owner = confirmation(C::inApp);  // confirmed at 09:31
    // The second argument is the time of the request. A confirmation at that very instant counts,
    // but one made a microsecond before it does not.
    EXPECT_TRUE(owner.satisfies(C::inApp, at("2026-12-16T09:31:00Z")));
    EXPECT_TRUE(owner.satisfies(C::inApp, at("2026-12-16T09:30:00Z")));
    EXPECT_FALSE(owner.satisfies(C::inApp, at("2026-12-16T09:31:00.000001Z")));
}

TEST(HumanConfirmation, JsonLeavesOutAbsentOptionals) {
    auto bare = confirmation(C::inApp);
    auto json = encode(bare);
    // Absent readback and transcript must leave no key at all, not a null. The comparison is
    // between parsed values, so the line break in the literal does not matter, while the six
    // decimals of the time do.
    EXPECT_EQ(json, Json::parse(R"({"channel": "inApp", "confirmedAt": "2026-12-16T09:31:00.000000Z",
                                    "confirmedBy": {"user": {}}})"));
    EXPECT_EQ(decode<HumanConfirmation>(json), bare);
    auto spoken = confirmation(C::spokenWithReadback, "Add?", Confidence(Confidence::Band::high, 0.9));
    EXPECT_EQ(decode<HumanConfirmation>(encode(spoken)), spoken);
}

TEST(AuthorityError, SummaryNamesTheChannelButNeverTheEscalation) {
    const std::string reason = "\"Add a task Orvel proposed\" requires your approval for this action.";
    // The summary is the reason, a space and a sentence naming the channel.
    EXPECT_EQ(AuthorityError::confirmationRequired(C::inApp, reason).summary(),
              reason + " Requires in-app approval.");
    EXPECT_EQ(AuthorityError::confirmationInsufficient(C::spokenWithReadback, "Say it.").summary(),
              "Say it. Requires spoken confirmation with readback.");
    EXPECT_EQ(AuthorityError::confirmationInsufficient(C::trustedDevice, "Tap it.").summary(),
              "Tap it. Requires approval on a trusted device.");
    // The second text stays out of the summary, yet it takes part in equality, as the checks below
    // show.
    EXPECT_EQ(AuthorityError::denied("No.", "Ask again.").summary(), "No.");
    EXPECT_EQ(AuthorityError::confidenceTooLow("Unsure.").summary(), "Unsure.");

    EXPECT_EQ(AuthorityError::denied("No.", "Ask again."), AuthorityError::denied("No.", "Ask again."));
    EXPECT_FALSE(AuthorityError::denied("No.") == AuthorityError::denied("No.", "Ask again."));
    // Same channel and same text, so only the kind of error tells these two apart.
    EXPECT_FALSE(AuthorityError::confirmationRequired(C::inApp, "x") ==
                 AuthorityError::confirmationInsufficient(C::inApp, "x"));
}

}  // namespace
}  // namespace orvel
