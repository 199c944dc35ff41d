/*
 * Checks how a policy engine turns a request into a decision, without asking it to carry anything
 * out. Small builders make a request and a policy from a few varying parts, an engine is built
 * over a list of policies, and the decision from evaluate is compared with the expected one, often
 * as a whole value including its wording. The tests follow the order in which the rules apply:
 * fixed refusals, then the choice of policy, then its value limit, then its tier weighed against
 * the request's confidence. The last test runs the built-in policies through the same path.
 */
#include <gtest/gtest.h>

#include "OrvelAuthority/PolicyEngine.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"

namespace orvel {
namespace {

using testing::at;

// The defaults are chosen so that a test names only what it varies: no data classes, the chief of
// staff's office and high confidence, which does not turn a delegated grant into a confirmation.
// The value at risk is left unset, and the value limit test fills it in afterwards.
AuthorityRequest request(std::string identifier, std::set<DataClass> classes = {},
                         Office office = Office::chiefOfStaff(), Confidence confidence = Confidence::high()) {
    AuthorityRequest r;
    r.action = {std::move(identifier), "Do the thing."};
    r.office = std::move(office);
    r.dataClasses = std::move(classes);
    r.requestedBy = OrvelActor::user();
    r.confidence = confidence;
    r.requestedAt = at("2026-12-16T09:30:00Z");
    return r;
}

// Every policy built here is named "Grant", which is why the expected reasons below quote that
// name. Fields not set here, such as the value limit and the enabled flag, keep the type's
// defaults, and tests change them on the returned object.
AuthorityPolicy policy(std::string id, std::string prefix, AuthorityTier tier,
                       ConfirmationChannel channel = ConfirmationChannel::inApp) {
    AuthorityPolicy p;
    p.id = AuthorityPolicyID(std::move(id));
    p.name = "Grant";
    p.actionPrefix = std::move(prefix);
    p.grantedTier = tier;
    p.confirmationChannel = channel;
    p.justification = "For tests.";
    return p;
}

// The default journal is created anew for each call, so engines never share one unless a test
// passes it in. A test passes its own when it needs to look at the journal afterwards.
PolicyEngine engineWith(std::vector<AuthorityPolicy> policies,
                        std::shared_ptr<JournalRepository> journal = std::make_shared<testing::InMemoryJournal>()) {
    return PolicyEngine(std::move(policies), std::move(journal));
}

const std::string impliedReason =
    "No policy grants this action, so Orvel may only observe. Grant authority in Settings & Permissions if this "
    "should be possible.";
// Compared whole with a decision, so tier, policy id and reason must all agree. It is built from
// impliedReason, which has to stay defined above it because namespace-scope objects in a file are
// initialized in order of definition.
const AuthorityDecision implied =
    AuthorityDecision::permitted(AuthorityTier::observe, AuthorityPolicyID("policy.implied.observe"), impliedReason);

// Three refusals are built into the engine: raw credentials, moving money and clinical data. They
// are tested against a policy whose "*" prefix grants full autonomy, so a denial here cannot come
// from a missing grant.
TEST(PolicyEngine, FixedRefusalsComeFirstAndInOrder) {
    const auto credential = AuthorityDecision::denied("Orvel does not handle raw credentials.",
                                                      "Use the system keyring or a password manager directly.");
    const auto finance =
        AuthorityDecision::denied("Orvel does not execute trades or transfers through ordinary authority.",
                                  "This requires a separately designed and approved financial workflow.");
    const auto clinical =
        AuthorityDecision::denied("Clinical data is out of scope for ordinary Orvel workflows.",
                                  "A compliant PHI workflow must be formally designed before this is possible.");
    // Even a grant of everything cannot lift them.
    PolicyEngine engine = engineWith({policy("policy.all", "*", AuthorityTier::delegatedAutonomy)});
    // The first two requests break more than one rule, which shows the order. A transfer carrying
    // credential and clinical data is refused for the credential, and a trade carrying clinical
    // data is refused as finance. The last two break one rule each, so each of those refusals is
    // also seen alone.
    struct Case {
        AuthorityRequest request;
        AuthorityDecision expected;
    } cases[] = {
        {request("finance.transfer", {DataClass::credential, DataClass::clinical}), credential},
        {request("finance.trade.buy", {DataClass::clinical}), finance},
        {request("finance.withdrawal"), finance},
        {request("note.read", {DataClass::clinical}), clinical},
    };
    for (const auto& c : cases) EXPECT_EQ(engine.evaluate(c.request), c.expected) << c.request.action.identifier;
    // The finance refusal does not cover everything that begins with "finance.": analysis gets
    // past it and the broad grant then applies.
    EXPECT_TRUE(engine.evaluate(request("finance.analyze")).isPermittedNow());
}

// The request carries financial data and an identifier no policy knows, yet the result is a
// permission to observe and not a denial.
TEST(PolicyEngine, EmptyListFallsToTheImpliedFloor) {
    auto journal = std::make_shared<testing::InMemoryJournal>();
    PolicyEngine engine = engineWith({}, journal);
    EXPECT_EQ(engine.evaluate(request("anything.at.all", {DataClass::financial})), implied);
    EXPECT_EQ(journal->appendCallCount(), 0);  // evaluating writes nothing

    // The floor is a policy object in its own right, so its wording and flags are pinned too. It
    // matches everything and cannot be revoked, and its id is the one that decisions and audits
    // show when no configured policy applies.
    const auto& floor = PolicyEngine::impliedObservePolicy();
    EXPECT_EQ(floor.id.rawValue, "policy.implied.observe");
    EXPECT_EQ(floor.name, "Implied observe-only");
    EXPECT_EQ(floor.actionPrefix, "*");
    EXPECT_EQ(floor.grantedTier, AuthorityTier::observe);
    EXPECT_FALSE(floor.isRevocable);
    EXPECT_TRUE(floor.isEnabled);
    EXPECT_EQ(floor.justification,
              "Orvel defaults to observe-only when no policy grants an action. This is the floor, not a configured "
              "permission.");
}

// The request "task.create.now" fits all four prefixes. The longest belongs to the disabled
// policy, which is passed over, so the choice falls to the two that share "task.create" and are
// equally specific.
TEST(PolicyEngine, MostSpecificEnabledMatchWinsAndTiesGoToTheEarlier) {
    auto broad = policy("policy.broad", "task.", AuthorityTier::prohibited);
    auto first = policy("policy.first", "task.create", AuthorityTier::observe);
    auto second = policy("policy.second", "task.create", AuthorityTier::confirmToAct);
    auto disabled = policy("policy.disabled", "task.create.now", AuthorityTier::delegatedAutonomy);
    disabled.isEnabled = false;

    PolicyEngine engine = engineWith({broad, first, second, disabled});
    EXPECT_EQ(engine.evaluate(request("task.create.now")).policy(), first.id);
    // Only the order of the tied policies changes, and the winner changes with it. Their tiers
    // differ, so the order of the list can decide whether an action needs approval.
    engine.replacePolicies({broad, second, first, disabled});
    EXPECT_EQ(engine.evaluate(request("task.create.now")).policy(), second.id);
    // Only the broad "task." prefix fits this identifier, so its prohibition applies here although
    // it lost to the longer prefixes above.
    EXPECT_EQ(engine.evaluate(request("task.delete")).asDenied()->reason, "\"Grant\" prohibits this action.");

    // Disabled ones are still listed, in order.
    auto listed = engine.activePolicies();
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1], second);
    EXPECT_EQ(listed[3], disabled);
}

// The limit is inclusive: with a limit of 500, a value of 500 passes and 501 is refused. A missing
// or negative value does not count as over the limit.
TEST(PolicyEngine, ValueLimitComesBeforeTheTier) {
    auto capped = policy("policy.capped", "pay.", AuthorityTier::delegatedAutonomy);
    capped.maxValueMinorUnits = 500;
    // A prohibited tier with a limit of 0 shows which check runs first. A value of 1 gets the
    // limit's refusal, while 0 passes the limit and is then denied by the tier with different
    // wording, so it does not equal overLimit.
    auto prohibited = policy("policy.no", "gift.", AuthorityTier::prohibited);
    prohibited.maxValueMinorUnits = 0;
    PolicyEngine engine = engineWith({capped, prohibited});
    const auto overLimit = AuthorityDecision::denied("Value at risk exceeds the limit on \"Grant\".",
                                                     "Raise the limit in Settings & Permissions, or approve this "
                                                     "manually.");
    struct Case {
        const char* identifier;
        std::optional<std::int64_t> value;
        bool deniedForValue;
    } cases[] = {
        {"pay.rent", 500, false}, {"pay.rent", 501, true}, {"pay.rent", std::nullopt, false},
        {"pay.rent", -3, false},  {"gift.card", 1, true},  {"gift.card", 0, false},
    };
    for (const auto& c : cases) {
        auto r = request(c.identifier);
        r.valueAtRiskMinorUnits = c.value;
        auto decision = engine.evaluate(r);
        // Only equality with the limit's own refusal is checked, so false means "not refused for
        // its value" and not "permitted". The -1 merely stands for a missing value in the failure
        // message.
        EXPECT_EQ(decision == overLimit, c.deniedForValue) << c.identifier << " " << c.value.value_or(-1);
    }
}

// Observe and prepare are permitted even at low confidence. Delegated autonomy holds only for the
// high band, and otherwise drops to a confirmation at the confirmToAct tier, still on the policy's
// own channel. The band decides and not the number beside it: high with 0.2 goes through, medium
// with 0.99 does not.
TEST(PolicyEngine, GrantedTierDecides) {
    using T = AuthorityTier;
    const AuthorityPolicyID id("policy.x");
    const auto device = ConfirmationChannel::trustedDevice;
    // Ends at the open bracket because the table appends the band's name and the rest of the
    // sentence for each case.
    const std::string notConfident =
        "\"Grant\" allows this without approval, but Orvel is not confident enough in its reading of the request (";
    struct Case {
        T granted;
        Confidence confidence;
        AuthorityDecision expected;
    } cases[] = {
        {T::observe, Confidence::low(), AuthorityDecision::permitted(T::observe, id, "\"Grant\" allows Orvel to observe here.")},
        {T::prepare, Confidence::low(), AuthorityDecision::permitted(T::prepare, id, "\"Grant\" allows Orvel to prepare here.")},
        {T::confirmToAct, Confidence::high(),
         AuthorityDecision::requiresConfirmation(T::confirmToAct, id, device,
                                                 "\"Grant\" requires your approval for this action.")},
        {T::delegatedAutonomy, Confidence(Confidence::Band::high, 0.2),
         AuthorityDecision::permitted(T::delegatedAutonomy, id,
                                      "\"Grant\" delegates this to Orvel without case-by-case approval.")},
        {T::delegatedAutonomy, Confidence(Confidence::Band::medium, 0.99),
         AuthorityDecision::requiresConfirmation(T::confirmToAct, id, device,
                                                 notConfident + "medium confidence). Confirm before it proceeds.")},
        {T::delegatedAutonomy, Confidence::low(),
         AuthorityDecision::requiresConfirmation(T::confirmToAct, id, device,
                                                 notConfident + "low confidence). Confirm before it proceeds.")},
        {T::delegatedAutonomy, Confidence::unknown(),
         AuthorityDecision::requiresConfirmation(T::confirmToAct, id, device,
                                                 notConfident + "unknown confidence). Confirm before it proceeds.")},
        {T::prohibited, Confidence::high(),
         AuthorityDecision::denied("\"Grant\" prohibits this action.",
                                   "This requires a separately designed and approved workflow.")},
    };
    for (const auto& c : cases) {
        // A new engine per case, since the cases reuse one id and prefix and differ only in the
        // granted tier.
        PolicyEngine engine = engineWith({policy("policy.x", "act.", c.granted, device)});
        EXPECT_EQ(engine.evaluate(request("act.now", {}, Office::chiefOfStaff(), c.confidence)), c.expected)
            << code(c.granted) << " " << rawValue(c.confidence.band);
    }
}

TEST(PolicyEngine, BuiltInPoliciesDecide) {
    PolicyEngine engine = engineWith(AuthorityPolicy::orvelDefaults());
    using D = DataClass;
    using T = AuthorityTier;
    // Some rows are pairs that differ in one respect, showing that a prefix match alone is not
    // enough. Sending email without the communication class, or analysing finances from the chief
    // of staff's office, falls to the implied floor. So does "publish" without a further part,
    // while "publish.post" reaches its policy.
    struct Case {
        AuthorityRequest request;
        AuthorityDecision::Case kind;
        std::optional<T> tier;
        const char* policy;
    } cases[] = {
        {request("memory.write.fact"), AuthorityDecision::Case::permitted, T::delegatedAutonomy, "policy.memory.write"},
        {request("memory.write.fact", {}, Office::chiefOfStaff(), Confidence::medium()),
         AuthorityDecision::Case::requiresConfirmation, T::confirmToAct, "policy.memory.write"},
        {request("memory.write.supersede"), AuthorityDecision::Case::permitted, T::delegatedAutonomy,
         "policy.memory.write"},
        {request("task.create", {D::projectManagement}), AuthorityDecision::Case::requiresConfirmation,
         T::confirmToAct, "policy.task.create"},
        {request("email.send", {D::communication}), AuthorityDecision::Case::requiresConfirmation, T::confirmToAct,
         "policy.email.send"},
        {request("email.send"), AuthorityDecision::Case::permitted, T::observe, "policy.implied.observe"},
        {request("finance.analyze", {D::financial}, Office::homeOffice()), AuthorityDecision::Case::permitted,
         T::observe, "policy.finance.analyze"},
        {request("finance.analyze", {D::financial}), AuthorityDecision::Case::permitted, T::observe,
         "policy.implied.observe"},
        {request("delete.note"), AuthorityDecision::Case::requiresConfirmation, T::confirmToAct, "policy.delete"},
        {request("read.calendar"), AuthorityDecision::Case::permitted, T::observe, "policy.read.all"},
        {request("draft.reply"), AuthorityDecision::Case::permitted, T::prepare, "policy.draft.all"},
        {request("project.archive"), AuthorityDecision::Case::permitted, T::observe, "policy.implied.observe"},
        {request("project.status.update", {}, Office::kivara(), Confidence::low()),
         AuthorityDecision::Case::requiresConfirmation, T::confirmToAct, "policy.project.status"},
        {request("calendar.write.event", {D::calendar}), AuthorityDecision::Case::requiresConfirmation,
         T::confirmToAct, "policy.calendar.write"},
        {request("publish.post", {D::publicContent}), AuthorityDecision::Case::requiresConfirmation,
         T::confirmToAct, "policy.publish"},
        {request("publish", {D::publicContent}), AuthorityDecision::Case::permitted, T::observe,
         "policy.implied.observe"},
    };
    for (const auto& c : cases) {
        auto d = engine.evaluate(c.request);
        const auto& id = c.request.action.identifier;
        EXPECT_EQ(d.kind(), c.kind) << id;
        EXPECT_EQ(d.tier(), c.tier) << id;
        EXPECT_EQ(d.policy(), AuthorityPolicyID(c.policy)) << id;
        // A permitted decision has no channel to check, so this applies only to rows that ask for
        // confirmation.
        if (auto r = d.asRequiresConfirmation()) {
            EXPECT_EQ(r->channel, ConfirmationChannel::inApp) << id;
        }
    }
    // The reason quotes the policy's display name, not its id, so renaming a built-in policy
    // changes text that the tests compare.
    EXPECT_EQ(engine.evaluate(request("task.create", {D::projectManagement})).reason(),
              "\"Add a task Orvel proposed\" requires your approval for this action.");
}

}  // namespace
}  // namespace orvel
