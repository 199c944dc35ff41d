/*
 * Tests pin down three authority records: the policy that grants a tier to a family of actions,
 * the request a policy is matched against, and the decision with its tier and reason. Two local
 * helpers build a policy and a request with plain values, so a case states just what it varies.
 * From there the tests go through matching, specificity scoring, derived values and the JSON
 * forms, where unset optionals are left out. The last test holds the built-in policies to an
 * ordered table and to the rule that no prefix begins with another.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Authority/AuthorityDecision.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Authority/AuthorityRequest.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/DecodeFailure.h"

namespace orvel {
namespace {

using testing::at;

// An omitted office is the chief of staff, and omitted classes leave the request with none, which
// a policy restricted to certain classes refuses. Several rows below rely on these defaults.
AuthorityRequest request(std::string identifier, std::set<DataClass> classes = {},
                         Office office = Office::chiefOfStaff()) {
    return AuthorityRequest{
        .action = {std::move(identifier), "Do the thing."},
        .office = std::move(office),
        .dataClasses = std::move(classes),
        .destination = ActionDestination::local(),
        .valueAtRiskMinorUnits = std::nullopt,
        .timeWindow = std::nullopt,
        .requestedBy = OrvelActor::user(),
        .confidence = Confidence::high(),
        .requestedAt = at("2026-12-16T09:30:00Z"),
    };
}

// Empty sets leave the policy unrestricted by office or data class. The tier, confirmation
// channel, enabled flag and value limit are not set here, so the tests also see the defaults of
// the type; the JSON test expects A0 and inApp for that reason.
AuthorityPolicy policy(std::string prefix, std::set<Office> offices = {}, std::set<DataClass> classes = {}) {
    AuthorityPolicy p;
    p.id = AuthorityPolicyID("policy.test");
    p.name = "Test";
    p.actionPrefix = std::move(prefix);
    p.offices = std::move(offices);
    p.dataClasses = std::move(classes);
    p.justification = "For tests.";
    return p;
}

using testing::decodeFailure;

// A match needs an enabled policy, an identifier that starts with the prefix, an office in the
// policy's set and at least one data class in common; an empty set on the policy lifts its
// condition. The prefix is compared as plain text, so memory.write also covers memory.writeup,
// while a star or an empty prefix accepts an identifier it shares no text with.
TEST(AuthorityPolicy, MatchesByPrefixOfficeAndDataClass) {
    auto disabled = policy("memory.write");
    disabled.isEnabled = false;
    const auto homeFinance = policy("finance.analyze", {Office::homeOffice()}, {DataClass::financial});
    struct Case {
        const char* label;
        AuthorityPolicy policy;
        AuthorityRequest request;
        bool matches;
    } cases[] = {
        {"prefix", policy("memory.write"), request("memory.write.fact"), true},
        {"prefix ignores dots", policy("memory.write"), request("memory.writeup"), true},
        {"prefix is case-sensitive", policy("memory.write"), request("Memory.write.fact"), false},
        {"longer than the identifier", policy("memory.write.fact.x"), request("memory.write.fact"), false},
        {"star", policy("*"), request("anything"), true},
        {"empty prefix", policy(""), request("anything"), true},
        {"disabled", disabled, request("memory.write.fact"), false},
        {"office and class", homeFinance, request("finance.analyze", {DataClass::financial}, Office::homeOffice()), true},
        {"office not covered", homeFinance, request("finance.analyze", {DataClass::financial}), false},
        {"no shared class", homeFinance,
         request("finance.analyze", {DataClass::calendar}, Office::homeOffice()), false},
        {"request without classes", homeFinance, request("finance.analyze", {}, Office::homeOffice()), false},
        {"one shared class suffices", homeFinance,
         request("finance.analyze", {DataClass::calendar, DataClass::financial}, Office::homeOffice()), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.policy.matches(c.request), c.matches) << c.label;
}

// The score is the prefix length, plus 10 if offices are restricted, plus 10 if data classes are
// restricted; a star counts as length 0. How many entries a set has does not matter:
// finance.analyze has 15 characters, so two offices and one class give 15 + 10 + 10 = 35.
TEST(AuthorityPolicy, SpecificityCountsCharactersOfficesAndClasses) {
    EXPECT_EQ(policy("*").specificity(), 0);
    EXPECT_EQ(policy("").specificity(), 0);
    EXPECT_EQ(policy("read.").specificity(), 5);
    EXPECT_EQ(policy("email.send", {}, {DataClass::communication}).specificity(), 20);
    EXPECT_EQ(policy("finance.analyze", {Office::homeOffice(), Office::kpvOperations()}, {DataClass::financial})
                  .specificity(),
              35);
    EXPECT_EQ(policy("*", {Office::kivara()}).specificity(), 10);
    EXPECT_EQ(policy("caf\u00e9.").specificity(), 5);    // characters, not bytes
    EXPECT_EQ(policy("cafe\u0301.").specificity(), 5);   // a combined character counts once
}

TEST(AuthorityPolicy, JsonFormAndRequiredKeys) {
    auto p = policy("finance.analyze", {Office::kpvOperations(), Office::homeOffice()}, {DataClass::financial});
    p.maxValueMinorUnits = 500;
    auto json = encode(p);
    EXPECT_EQ(json["id"], "policy.test");
    EXPECT_EQ(json["grantedTier"], "A0");
    EXPECT_EQ(json["confirmationChannel"], "inApp");
    EXPECT_EQ(json["dataClasses"], Json::array({"financial"}));
    EXPECT_EQ(decode<AuthorityPolicy>(json), p);

    json.erase("maxValueMinorUnits");
    EXPECT_EQ(decode<AuthorityPolicy>(json).maxValueMinorUnits, std::nullopt);
    EXPECT_FALSE(encode(decode<AuthorityPolicy>(json)).contains("maxValueMinorUnits"));

    // The flag has a default in the type, yet decoding does not fall back on it: a stored policy
    // without the key is refused, not silently taken as enabled.
    json.erase("isEnabled");
    EXPECT_EQ(decodeFailure([&] { decode<AuthorityPolicy>(json); }).kind(), DecodeErrorKind::keyNotFound);
}

TEST(AuthorityRequest, JsonRoundTripWithAndWithoutOptionals) {
    auto r = request("task.create", {DataClass::projectManagement, DataClass::calendar});
    auto bare = encode(r);
    EXPECT_FALSE(bare.contains("valueAtRiskMinorUnits"));
    EXPECT_FALSE(bare.contains("timeWindow"));
    EXPECT_EQ(bare["destination"], Json::parse(R"({"local": {}})"));
    EXPECT_EQ(decode<AuthorityRequest>(bare), r);

    r.valueAtRiskMinorUnits = 12'500;
    r.timeWindow = DateInterval(at("2026-12-16T10:00:00Z"), 1800);
    r.destination = ActionDestination::external("mail");
    auto full = encode(r);
    EXPECT_EQ(full["timeWindow"], Json::parse(R"({"start": "2026-12-16T10:00:00.000000Z", "duration": 1800})"));
    EXPECT_EQ(decode<AuthorityRequest>(full), r);
    EXPECT_NE(decode<AuthorityRequest>(bare), r);

    bare.erase("confidence");
    EXPECT_EQ(decodeFailure([&] { decode<AuthorityRequest>(bare); }).kind(), DecodeErrorKind::keyNotFound);
}

// Each destination encodes as an object with one key that names the case, and the payload sits in
// a nested object: external labels its value service, person and publicChannel use _0, and local
// holds an empty object.
TEST(ActionDestination, DisplayNamesAndJson) {
    struct Case {
        ActionDestination destination;
        const char* display;
        const char* json;
    } cases[] = {
        {ActionDestination::local(), "Local (inside Orvel)", R"({"local": {}})"},
        {ActionDestination::external("Mail"), "External \u00B7 Mail", R"({"external": {"service": "Mail"}})"},
        {ActionDestination::person("Ada"), "Person \u00B7 Ada", R"({"person": {"_0": "Ada"}})"},
        {ActionDestination::person(""), "Person \u00B7 ", R"({"person": {"_0": ""}})"},
        {ActionDestination::publicChannel("#news"), "Public \u00B7 #news", R"({"publicChannel": {"_0": "#news"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.destination.displayName(), c.display);
        EXPECT_EQ(encode(c.destination), Json::parse(c.json)) << c.display;
        EXPECT_EQ(decode<ActionDestination>(Json::parse(c.json)), c.destination) << c.display;
    }
    // No key and two keys are refused with the same message, so a destination is not read as
    // whichever case happens to come first.
    for (const char* bad : {R"({})", R"({"local": {}, "person": {"_0": "x"}})"}) {
        auto e = decodeFailure([&] { decode<ActionDestination>(Json::parse(bad)); });
        EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
}

// Of the three forms, just the permitted one answers yes to isPermittedNow; a decision awaiting
// confirmation carries a tier and a policy but does not permit the action yet. A denial has
// neither, so both accessors return an empty optional for it.
TEST(AuthorityDecision, DerivedValuesAndJson) {
    const AuthorityPolicyID id("policy.task.create");
    auto permitted = AuthorityDecision::permitted(AuthorityTier::prepare, id, "ok");
    auto confirm = AuthorityDecision::requiresConfirmation(AuthorityTier::confirmToAct, id,
                                                           ConfirmationChannel::trustedDevice, "ask");
    auto denied = AuthorityDecision::denied("no");

    EXPECT_TRUE(permitted.isPermittedNow());
    EXPECT_FALSE(confirm.isPermittedNow());
    EXPECT_EQ(confirm.tier(), AuthorityTier::confirmToAct);
    EXPECT_EQ(confirm.policy(), id);
    EXPECT_EQ(confirm.reason(), "ask");
    EXPECT_FALSE(denied.isPermittedNow());
    EXPECT_EQ(denied.tier(), std::nullopt);
    EXPECT_EQ(denied.policy(), std::nullopt);
    EXPECT_EQ(denied.reason(), "no");

    EXPECT_EQ(encode(permitted),
              Json::parse(R"({"permitted": {"tier": "A1", "policy": "policy.task.create", "reason": "ok"}})"));
    EXPECT_EQ(encode(confirm), Json::parse(R"({"requiresConfirmation": {"tier": "A2", "policy": "policy.task.create",
                                                 "channel": "trustedDevice", "reason": "ask"}})"));
    EXPECT_EQ(encode(denied), Json::parse(R"({"denied": {"reason": "no"}})"));
    auto escalated = AuthorityDecision::denied("no", "ask the owner");
    for (const auto& d : {permitted, confirm, denied, escalated}) EXPECT_EQ(decode<AuthorityDecision>(encode(d)), d);
}

// The table is compared by position, so reordering the built-in policies fails here even if their
// content is unchanged. In the specificity column, publish. has 8 characters and a restricted data
// class, giving 18, while delete. has 7 and no restriction.
TEST(BuiltInPolicies, TheTenGrantsInOrder) {
    struct Row {
        const char* id;
        const char* name;
        const char* prefix;
        AuthorityTier tier;
        bool revocable;
        int specificity;
    } rows[] = {
        {"policy.read.all", "Read and summarize", "read.", AuthorityTier::observe, false, 5},
        {"policy.draft.all", "Draft and stage", "draft.", AuthorityTier::prepare, true, 6},
        {"policy.memory.write", "Write to memory", "memory.write", AuthorityTier::delegatedAutonomy, true, 12},
        {"policy.task.create", "Add a task Orvel proposed", "task.create", AuthorityTier::confirmToAct, true, 11},
        {"policy.project.status", "Update internal project status", "project.status",
         AuthorityTier::delegatedAutonomy, true, 14},
        {"policy.email.send", "Send email", "email.send", AuthorityTier::confirmToAct, true, 20},
        {"policy.calendar.write", "Create or change calendar events", "calendar.write", AuthorityTier::confirmToAct,
         true, 24},
        {"policy.publish", "Publish public content", "publish.", AuthorityTier::confirmToAct, true, 18},
        {"policy.delete", "Delete records", "delete.", AuthorityTier::confirmToAct, true, 7},
        {"policy.finance.analyze", "Analyze finances", "finance.analyze", AuthorityTier::observe, true, 35},
    };
    const auto& defaults = AuthorityPolicy::orvelDefaults();
    ASSERT_EQ(defaults.size(), std::size(rows));
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const auto& p = defaults[i];
        EXPECT_EQ(p.id.rawValue, rows[i].id);
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_EQ(p.actionPrefix, rows[i].prefix);
        EXPECT_EQ(p.grantedTier, rows[i].tier) << rows[i].id;
        EXPECT_EQ(p.isRevocable, rows[i].revocable) << rows[i].id;
        EXPECT_EQ(p.specificity(), rows[i].specificity) << rows[i].id;
        EXPECT_EQ(p.confirmationChannel, ConfirmationChannel::inApp);
        EXPECT_EQ(p.maxValueMinorUnits, std::nullopt);
        EXPECT_TRUE(p.isEnabled);
        EXPECT_FALSE(p.justification.empty());
        // Two prefixes can both match one identifier only if one begins with the other. Comparing
        // each ordered pair rules that out, so at most one built-in policy applies to an action,
        // and their list order cannot change which one it is.
        for (const auto& other : defaults) {
            // Skipped by address, not by value: a prefix starts with itself, but a second policy
            // with an equal prefix must still fail.
            if (&other == &p) continue;
            EXPECT_FALSE(other.actionPrefix.starts_with(p.actionPrefix)) << rows[i].id;
        }
    }
    EXPECT_EQ(defaults[5].dataClasses, std::set{DataClass::communication});
    EXPECT_EQ(defaults[6].dataClasses, std::set{DataClass::calendar});
    EXPECT_EQ(defaults[7].dataClasses, std::set{DataClass::publicContent});
    EXPECT_EQ(defaults[9].dataClasses, std::set{DataClass::financial});
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(defaults[9].offices, (std::set{Office::homeOffice(), Office::kpvOperations()}));
    EXPECT_EQ(defaults[1].justification,
              "Orvel may prepare work \u2014 drafts, proposed plans, agendas \u2014 without creating a commitment. "
              "Nothing leaves Orvel at this tier.");
    EXPECT_EQ(defaults[4].justification, "Brief \u00A713 names routine internal status updates as an A3 example.");
}

}  // namespace
}  // namespace orvel
