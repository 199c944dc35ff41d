/*
 * Holds the small shared value types to their exact stored and displayed forms. The usual pattern
 * is a round trip through encode and decode, a comparison with literal JSON, and then near misses
 * that must be refused. Where a type has an order, the tests also fix what it rests on:
 * declaration order for the closed lists, the identifier for offices and the band for confidence.
 * Failures are read through the local decodeFailure helper, which turns them into text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_set>

#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"
#include "OrvelCore/Vocabulary/DataClass.h"
#include "OrvelCore/Vocabulary/HandlingPolicy.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// Gives the description of the decode error, or the word "decoded" when nothing was thrown. A test
// can thus demand an exact message, or compare with that word to demand just some failure.
// Exceptions of other types pass through and fail the test.
std::string decodeFailure(const char* json, auto decodeFn) {
    try {
        decodeFn(parseJson(json));
    } catch (const DecodeError& e) {
        return e.description();
    }
    return "decoded";
}

TEST(TypedID, FreshIdentifiersAndBareStringForm) {
    // A default-built identifier is a fresh one, unlike its neighbour, and not an empty string.
    PersonID a, b;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rawValue.size(), 36u);
    EXPECT_EQ(encode(PersonID("abc")), Json("abc"));
    EXPECT_EQ(decode<PersonID>(Json("abc")), PersonID("abc"));
    EXPECT_THROW(decode<PersonID>(Json(5)), DecodeError);
    EXPECT_NE(PersonID("Abc"), PersonID("abc"));
    // Checked at compile time: an identifier of one kind cannot silently be passed where another
    // is expected.
    static_assert(!std::is_convertible_v<PersonID, ProjectID>);
}

TEST(OrvelReference, LabelIsOptionalAndKindsAreExact) {
    auto ref = OrvelReference::person(PersonID("x"));
    EXPECT_EQ(encode(ref), parseJson(R"({"kind":"person","id":"x"})"));
    // A null label reads the same as no label, and unknown keys are ignored, as the next line
    // shows.
    EXPECT_EQ(decode<OrvelReference>(parseJson(R"({"kind":"person","id":"x","label":null})")), ref);
    EXPECT_EQ(decode<OrvelReference>(parseJson(R"({"kind":"project","id":"p","more":1})")).kind,
              OrvelReference::Kind::project);
    EXPECT_NE(decodeFailure(R"({"kind":"Person","id":"x"})", decode<OrvelReference>), "decoded");
    EXPECT_NE(decodeFailure(R"({"kind":"person"})", decode<OrvelReference>), "decoded");

    // The rule's sentence becomes the label.
    auto rule = OrvelReference::rule(RuleCitation{RuleID{"r1"}, "Never before 9."});
    EXPECT_EQ(rule, OrvelReference(OrvelReference::Kind::rule, "r1", "Never before 9."));
    // An empty sentence still gives a label that is present but empty; it is not turned into a
    // missing one.
    EXPECT_EQ(OrvelReference::rule(RuleCitation{RuleID{"r2"}, ""}).label, std::optional<std::string>(""));

    // The label takes part in equality, so the same person with and without one makes two entries.
    // Code that looks a reference up in a set has to use the same label.
    std::unordered_set<OrvelReference> set{ref, OrvelReference::person(PersonID("x"), "Ada")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(OrvelActor, DisplayNamesAndTaggedForm) {
    EXPECT_EQ(OrvelActor::user().displayName(), "You");
    EXPECT_EQ(OrvelActor::system().displayName(), "Orvel");
    // An identifier without a known name is shown as it is, its own spaces included, hence the two
    // spaces after the dot.
    EXPECT_EQ(OrvelActor::connector(ConnectorID(" Mail ")).displayName(), "Connector \u00B7  Mail ");
    // A reader this build has is named as the owner knows it; its stored identifier stays.
    for (const auto& [id, shown] : std::vector<std::pair<std::string, std::string>>{
             {"apple.calendar", "your calendar folders"}, {"apple.contacts", "your contacts folders"},
             {"apple.photos", "your photo folders"}, {"imap.email", "your mailbox"}, {"slack", "Slack"},
             {"omnifocus", "the OmniFocus database"}}) {
        EXPECT_EQ(OrvelActor::connector(ConnectorID(id)).displayName(), "Connector \u00B7 " + shown) << id;
        // The friendly name is for display alone and must not leak into stored data.
        EXPECT_EQ(encode(OrvelActor::connector(ConnectorID(id)))["connector"]["_0"], id);
    }
    EXPECT_EQ(OrvelActor::delegate("").displayName(), "Delegate \u00B7 ");
    // Equal identifier text does not make two actors equal when their kinds differ.
    EXPECT_NE(OrvelActor::model(ModelProviderID("a")), OrvelActor::connector(ConnectorID("a")));

    for (const auto& actor : {OrvelActor::user(), OrvelActor::system(), OrvelActor::model(ModelProviderID("m")),
                              OrvelActor::connector(ConnectorID("c")), OrvelActor::delegate("Sam")})
        EXPECT_EQ(decode<OrvelActor>(encode(actor)), actor);
    // An actor without a payload is still written as a key, with an empty object under it.
    EXPECT_EQ(encode(OrvelActor::user()), parseJson(R"({"user":{}})"));
    EXPECT_EQ(decode<OrvelActor>(parseJson(R"({"model":{"_0":"m"},"zzz":1})")), OrvelActor::model(ModelProviderID("m")));

    // These have two, zero and zero recognised keys, and all give the same message.
    for (const char* bad : {R"({"user":{},"system":{}})", "{}", R"({"robot":{}})"})
        EXPECT_EQ(decodeFailure(bad, decode<OrvelActor>), "Invalid number of keys found, expected one.") << bad;
    // One recognised key each, so the count passes and the failure comes from the payload: the
    // "_0" entry is missing, or the value is not an object.
    for (const char* bad : {R"({"model":{}})", R"({"delegate":{}})", R"({"user":null})", R"({"user":"x"})"})
        EXPECT_NE(decodeFailure(bad, decode<OrvelActor>), "decoded") << bad;
}

TEST(Office, BuiltInsNamesAndOrder) {
    // An office is its identifier: one built from text equals the ready-made one.
    EXPECT_EQ(Office("homeOffice"), Office::homeOffice());
    EXPECT_TRUE(Office::homeOffice().isBuiltIn());
    EXPECT_EQ(Office::homeOffice().fallbackName(), "Home Office");
    EXPECT_FALSE(Office("HomeOffice").isBuiltIn());
    EXPECT_EQ(Office("HomeOffice").fallbackName(), "HomeOffice");
    // Having a ready-made constructor does not make an office built in. Such an office has no
    // readable fallback name and shows its raw identifier, as two lines below.
    EXPECT_FALSE(Office::kpvOperations().isBuiltIn());
    EXPECT_FALSE(Office::cobbletonWorks().isBuiltIn());
    EXPECT_EQ(Office::cobbletonWorks().fallbackName(), "cobbletonWorks");
    EXPECT_EQ(Office("").fallbackName(), "");
    EXPECT_EQ(Office::builtIn(), (std::vector<Office>{Office::chiefOfStaff(), Office::homeOffice(), Office::kivara(),
                                                      Office::sharedExecutiveRecords()}));

    std::vector<Office> offices{Office::sharedExecutiveRecords(), Office::kpvOperations(), Office::chiefOfStaff(),
                                Office::cobbletonWorks(), Office("Zeta")};
    // Sorting goes by identifier text and is case-sensitive, so "Zeta" comes before the lower-case
    // ones; the order of builtIn() plays no part.
    std::sort(offices.begin(), offices.end());
    EXPECT_EQ(offices, (std::vector<Office>{Office("Zeta"), Office::chiefOfStaff(), Office::cobbletonWorks(),
                                            Office::kpvOperations(), Office::sharedExecutiveRecords()}));
    EXPECT_EQ(encode(Office::chiefOfStaff()), Json("chiefOfStaff"));
    EXPECT_THROW(decode<Office>(Json(1)), DecodeError);
}

TEST(ClosedVocabularies, RawValuesAreExact) {
    EXPECT_EQ(fromRawValue<Sensitivity>("restricted"), Sensitivity::restricted);
    EXPECT_FALSE(fromRawValue<Sensitivity>("Restricted"));
    EXPECT_FALSE(fromRawValue<Sensitivity>(" restricted"));
    // The stored value is singular although the displayed name is plural, so the two must not be
    // swapped.
    EXPECT_FALSE(fromRawValue<DataClass>("credentials"));
    EXPECT_EQ(displayName(DataClass::credential), "Credentials");
    // The set sorts its members, so the array does not depend on the order they were inserted in.
    EXPECT_EQ(encode(std::set<DataClass>{DataClass::financial, DataClass::calendar}),
              parseJson(R"(["calendar","financial"])"));
    // Tiers are looked up by codes such as A3, not by words.
    EXPECT_FALSE(fromRawValue<AuthorityTier>("observe"));
    EXPECT_EQ(decode<AuthorityTier>(Json("A3")), AuthorityTier::delegatedAutonomy);
    EXPECT_THROW(decode<AuthorityTier>(Json("A4")), DecodeError);
    EXPECT_FALSE(fromRawValue<ConfirmationChannel>("InApp"));
    EXPECT_EQ(displayName(ExternalModelPolicy::denied), "Local only");
    EXPECT_EQ(displayName(RetentionPolicy::compressible), "Compress over time");
}

TEST(ClosedVocabularies, OrdersFollowDeclaration) {
    // std::max picks the stricter level because later declarations compare greater. Moving an
    // enumerator would change such results without a compile error.
    EXPECT_EQ(std::max(Sensitivity::internal, Sensitivity::confidential), Sensitivity::confidential);
    EXPECT_LT(Sensitivity::general, Sensitivity::internal);
    // Two levels share one message, so it cannot be used to tell them apart.
    EXPECT_EQ(egressConsequence(Sensitivity::confidential), egressConsequence(Sensitivity::general));
    EXPECT_EQ(egressConsequence(Sensitivity::restricted), "Stays on this device. No cloud model will ever see it.");
    EXPECT_GT(AuthorityTier::prohibited, AuthorityTier::delegatedAutonomy);
    // A prohibited tier still answers yes: the function tells whether the action reaches outside,
    // not whether it may be taken.
    EXPECT_TRUE(producesExternalEffect(AuthorityTier::prohibited));
    EXPECT_TRUE(producesExternalEffect(AuthorityTier::confirmToAct));
    EXPECT_FALSE(producesExternalEffect(AuthorityTier::prepare));
    EXPECT_EQ(code(AuthorityTier::prohibited), "AX");
}

TEST(Confidence, ClampsOnBuildKeepsOnDecodeComparesByBand) {
    struct Case { std::optional<double> in, out; };
    // The constructor limits the score to 0 through 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
    // NaN, which no comparison could limit, becomes no score.
    for (auto c : {Case{1.7, 1.0}, Case{-0.2, 0.0}, Case{0.0, 0.0}, Case{0.4, 0.4}, Case{std::nullopt, std::nullopt},
                   Case{std::nan(""), std::nullopt}})
        EXPECT_EQ(Confidence(Confidence::Band::medium, c.in).score, c.out);
    // Decoding keeps the 1.7, so readers of stored data cannot assume that a score lies within 0
    // to 1.
    EXPECT_EQ(decode<Confidence>(parseJson(R"({"band":"high","score":1.7})")).score, 1.7);
    EXPECT_EQ(encode(Confidence::low()), parseJson(R"({"band":"low"})"));
    EXPECT_THROW(decode<Confidence>(parseJson(R"({"band":"certain"})")), DecodeError);
    // The band outranks the score: high without a score beats medium at 0.99, and high at 0.1
    // still permits action.
    EXPECT_GT(Confidence::high(), Confidence(Confidence::Band::medium, 0.99));
    EXPECT_TRUE(Confidence(Confidence::Band::high, 0.1).permitsConsequentialAction());
    EXPECT_FALSE(Confidence::unknown().permitsConsequentialAction());
    auto a = Confidence(Confidence::Band::low, 0.2), b = Confidence(Confidence::Band::low, 0.3);
    EXPECT_NE(a, b);
    // Neither is less, yet they are unequal, since equality looks at the score and order does not.
    // An ordered set would keep just one of the two.
    EXPECT_FALSE(a < b || b < a);
}

TEST(Provenance, TaggedFormsRoundTrip) {
    auto t = at("2026-12-16T09:00:00Z");
    // The list mixes sources with different kinds of freshness, and includes a model both with and
    // without a context bundle and a derivation from nothing. Later checks refer to entries by
    // index, so their order matters.
    std::vector<Provenance> values{
        Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live(), "msg-1"),
        Provenance(Provenance::Source::model(ModelProviderID("m")), t, Freshness::asOf(t)),
        Provenance(Provenance::Source::model(ModelProviderID("m"), ContextBundleID("b")), t, Freshness::stale(t)),
        Provenance(Provenance::Source::derived({}), t, Freshness::unavailable("offline")),
        Provenance(Provenance::Source::connector(ConnectorID("c")), t, Freshness::sample()),
        Provenance::sample(t)};
    for (const auto& p : values) EXPECT_EQ(decode<Provenance>(encode(p)), p);
    // A missing bundle leaves no key, whereas an empty list of origins is written out as an empty
    // array.
    EXPECT_EQ(encode(values[1].source), parseJson(R"({"model":{"_0":"m"}})"));
    EXPECT_EQ(encode(values[3].source), parseJson(R"({"derived":{"from":[]}})"));

    EXPECT_TRUE(Provenance::sample(t).isSample());
    EXPECT_FALSE(Provenance::sample(t).freshness.isTrustworthyAsCurrent());
    // This entry has sample freshness but a connector as its source, and isSample goes by the
    // source.
    EXPECT_FALSE(values[4].isSample());
    // Ten years before the other instants, yet it counts as current: the kind of freshness
    // decides, and age is not looked at.
    EXPECT_TRUE(Freshness::asOf(at("2016-12-16T09:00:00Z")).isTrustworthyAsCurrent());
    EXPECT_FALSE(Freshness::stale(t).isTrustworthyAsCurrent());

    for (const char* bad : {R"({"live":{},"sample":{}})", "{}"})
        EXPECT_EQ(decodeFailure(bad, decode<Freshness>), "Invalid number of keys found, expected one.");
    // Valid except for the absent freshness, which has no default.
    auto noFreshness = R"({"source":{"sample":{}},"capturedAt":"2026-12-16T09:00:00.000000Z"})";
    EXPECT_NE(decodeFailure(noFreshness, decode<Provenance>), "decoded");
}

}  // namespace
}  // namespace orvel
