/*
 * Checks the step from a decision to permission to act: the engine takes an action, its request
 * and perhaps a human confirmation, and either returns a sanctioned action or throws an error.
 * Either way an action that changes the owner's records leaves an entry in the journal, and most
 * tests read that entry back beside the result. The fixture gives each test its own journal and an
 * engine with the built-in policies, whose confidence, data class and office rules steer the
 * cases. Later tests cover revoked grants, borrowed requests, a failing journal and a journal that
 * calls back into the engine.
 */
#include <gtest/gtest.h>

#include "OrvelAuthority/CreateTaskAction.h"
#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelAuthority/SupersedeMemoryAction.h"
#include "OrvelAuthority/WriteMemoryAction.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"

namespace orvel {
namespace {

using testing::at;
using C = ConfirmationChannel;

// The request is made a minute before the moment of sanctioning, which leaves room for a
// confirmation that comes after the request and for one that comes too early.
const Instant requested = at("2026-12-16T09:30:00Z");
const Instant now = at("2026-12-16T09:31:00Z");

// Fills in every field so that tests state only a title and a payload. The high confidence and
// empty data classes matter most, because they pass into the action's request and so into the
// engine's decision.
MemoryRecord memory(std::string title, MemoryPayload payload) {
    return MemoryRecord{
        .id = MemoryRecordID(),
        .title = std::move(title),
        .payload = std::move(payload),
        .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), requested, Freshness::live()),
        .createdAt = requested,
        .updatedAt = requested,
        .lastVerifiedAt = std::nullopt,
        .confidence = Confidence::high(),
        .sensitivity = Sensitivity::internal,
        .owningOffice = Office::chiefOfStaff(),
        .dataClasses = {},
        .relatedObjects = {},
        .retention = RetentionPolicy::permanent,
        .externalModelPolicy = ExternalModelPolicy::deidentifiedOnly,
        .supersedes = std::nullopt,
        .supersededBy = std::nullopt,
    };
}

// Confidence and data classes are the two levers the tests use: low confidence makes a write need
// confirmation, and the credential class makes it refused outright.
MemoryRecord fact(Confidence confidence, std::set<DataClass> classes = {}) {
    auto record = memory("Renewal date", MemoryPayload::fact({"March 3", std::nullopt}));
    record.confidence = confidence;
    record.dataClasses = std::move(classes);
    return record;
}

// The office differs from the chief of staff used for memories, so a test can tell that the
// journal entry took its office from the action at hand.
NextAction task(std::string title = "Call the bank") {
    NextAction t;
    t.title = std::move(title);
    t.office = Office::kivara();
    return t;
}

// With its defaults this satisfies a built-in policy that wants in-app approval: the right
// channel, given by the user, after the request. Tests spoil one part at a time.
HumanConfirmation owner(C channel = C::inApp, Instant when = now) {
    return HumanConfirmation{channel, when, OrvelActor::user(), std::nullopt, std::nullopt};
}

// An action that changes nothing of the owner's, as reading does.
class LookAction final : public OrvelAction {
public:
    explicit LookAction(std::string identifier) : identifier_(std::move(identifier)) {}
    OrvelActionDescriptor descriptor() const override { return {identifier_, "Look at the calendar."}; }
    // This answer separates the action from the writes. Permission to observe or prepare is enough
    // for it, where a write with the same permission is refused.
    bool changesOwnerRecords() const override { return false; }
    AuthorityRequest authorityRequest(const OrvelActor& by, Instant at) const {
        AuthorityRequest r;
        r.action = descriptor();
        r.office = Office::chiefOfStaff();
        r.requestedBy = by;
        r.confidence = Confidence::high();
        r.requestedAt = at;
        return r;
    }

private:
    std::string identifier_;
};

// The journal is declared before the engine because members are initialized in order of
// declaration and the engine is handed the journal. The test keeps its own shared pointer so that
// it can read the entries.
class Sanction : public ::testing::Test {
protected:
    std::shared_ptr<testing::InMemoryJournal> journal = std::make_shared<testing::InMemoryJournal>();
    PolicyEngine engine{AuthorityPolicy::orvelDefaults(), journal};

    // Uses the action's own request, made at the earlier instant, and sanctions at the later one.
    // A refusal leaves here as an exception and fails the test.
    template <class A>
    Sanctioned<A> sanction(const A& action, std::optional<HumanConfirmation> confirmation = std::nullopt) {
        return engine.sanction(action, action.authorityRequest(OrvelActor::user(), requested), confirmation, now);
    }

    // Returns the error so that tests can examine it. Passing a request replaces the action's own,
    // which is how a mismatch is set up. If nothing is thrown, the test is marked as failed, and
    // the error returned only gives the caller a value to go on with.
    template <class A>
    AuthorityError refusal(const A& action, std::optional<HumanConfirmation> confirmation = std::nullopt,
                           std::optional<AuthorityRequest> request = std::nullopt) {
        try {
            engine.sanction(action, request.value_or(action.authorityRequest(OrvelActor::user(), requested)),
                            confirmation, now);
        } catch (const AuthorityError& e) {
            return e;
        }
        ADD_FAILURE() << "expected a refusal";
        return AuthorityError::confidenceTooLow("none");
    }

    // Must be called while the journal holds a single entry, so before any second sanction or
    // refusal in the same test. An empty journal yields a blank event, since a failed expectation
    // does not stop the test and front() needs an element.
    OrvelEvent onlyEntry() {
        auto all = journal->all();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? OrvelEvent{} : all.front();
    }
};

// Policies match on the identifier and refusals and confirmations show the summary, so both are
// pinned for each kind of payload. No engine is involved.
TEST(Actions, DescriptorsAndRequests) {
    struct Case {
        MemoryPayload payload;
        const char* identifier;
        const char* summary;
    } kinds[] = {
        {MemoryPayload::fact({"x", std::nullopt}), "memory.write.fact", "Save fact \"Renewal date\" to the Vault."},
        {MemoryPayload::decision({"d", "r", {}, OrvelActor::user(), requested, std::nullopt}), "memory.write.decision",
         "Save decision \"Renewal date\" to the Vault."},
        {MemoryPayload::event({"e", requested, {}}), "memory.write.event", "Save event \"Renewal date\" to the Vault."},
        {MemoryPayload::narrative({"n", std::nullopt, {}}), "memory.write.narrative",
         "Save narrative \"Renewal date\" to the Vault."},
    };
    for (const auto& k : kinds) {
        const WriteMemoryAction write(memory("Renewal date", k.payload));
        EXPECT_EQ(write.descriptor(), (OrvelActionDescriptor{k.identifier, k.summary}));
    }

    // The values differ from the helpers' defaults, so a request that ignored the record and used
    // fixed values would be caught.
    auto record = fact(Confidence::low(), {DataClass::financial});
    record.owningOffice = Office::homeOffice();
    const auto r = WriteMemoryAction(record).authorityRequest(OrvelActor::system(), requested);
    EXPECT_EQ(r.office, Office::homeOffice());
    EXPECT_EQ(r.dataClasses, std::set{DataClass::financial});
    EXPECT_EQ(r.confidence, Confidence::low());
    EXPECT_EQ(r.destination, ActionDestination::local());
    EXPECT_EQ(r.requestedBy, OrvelActor::system());
    EXPECT_EQ(r.requestedAt, requested);
    // Covers both optional fields at once: the expectation fails if either one is set.
    EXPECT_FALSE(r.valueAtRiskMinorUnits || r.timeWindow);

    const SupersedeMemoryAction supersede(MemoryRecordID("M-1"), record);
    // The identifier begins with "memory.write" like the plain writes, and the built-in policy for
    // writing to memory covers it as well.
    EXPECT_EQ(supersede.descriptor(), (OrvelActionDescriptor{"memory.write.supersede",
                                                             "Supersede \"Renewal date\" with a corrected version."}));
    EXPECT_EQ(supersede.authorityRequest(OrvelActor::system(), requested).dataClasses, r.dataClasses);

    const CreateTaskAction create(task(), ProposalID("P-1"));
    EXPECT_EQ(create.descriptor(), (OrvelActionDescriptor{"task.create", "Add the task \"Call the bank\"."}));
    const auto t = create.authorityRequest(OrvelActor::user(), requested);
    EXPECT_EQ(t.office, Office::kivara());
    EXPECT_EQ(t.dataClasses, std::set{DataClass::projectManagement});
    // A task request states high confidence and the project management class, although the helper
    // sets neither on the task.
    EXPECT_EQ(t.confidence, Confidence::high());
}

// A delegated write needs no confirmation, but one that is supplied is still kept on the result,
// named in the summary and recorded in the audit.
TEST_F(Sanction, DelegatedWriteIsJournaledWithItsAudit) {
    const WriteMemoryAction write(fact(Confidence::high()));
    auto sanctioned = sanction(write, owner());
    EXPECT_EQ(sanctioned.decision().tier(), AuthorityTier::delegatedAutonomy);
    EXPECT_EQ(sanctioned.sanctionedAt(), now);
    EXPECT_EQ(sanctioned.confirmation(), owner());

    auto entry = onlyEntry();
    EXPECT_EQ(entry.kind, OrvelEventKind::authority);
    EXPECT_EQ(entry.summary, "Sanctioned, confirmed by a human: Save fact \"Renewal date\" to the Vault.");
    EXPECT_EQ(entry.occurredAt, now);
    EXPECT_EQ(entry.actor, OrvelActor::user());
    EXPECT_EQ(entry.office, Office::chiefOfStaff());
    EXPECT_FALSE(entry.subject || entry.failure);
    AuditDetails expected;
    expected.action = "memory.write.fact";
    expected.destination = "Local (inside Orvel)";
    expected.policy = AuthorityPolicyID("policy.memory.write");
    expected.authorityTier = AuthorityTier::delegatedAutonomy;
    expected.confirmedVia = C::inApp;
    expected.result = "sanctioned";
    EXPECT_EQ(entry.audit, expected);

    // The caller's own entry about writing the record.
    AuditDetails applied = expected;
    // The details given out for a later entry reuse the action, policy, tier and channel from the
    // sanction. Destination and result come from the caller, so passing no destination leaves that
    // field empty.
    applied.destination.reset();
    applied.result = "written";
    EXPECT_EQ(sanctioned.auditDetails(std::nullopt, std::nullopt, "written"), applied);
}

// The same write as in the test before, without the confirmation. The summary then drops its
// mention of a human and no channel is recorded, even when the caller fills in all the other
// details.
TEST_F(Sanction, WithoutConfirmationTheSummaryAndAuditSaySo) {
    auto sanctioned = sanction(WriteMemoryAction(fact(Confidence::high())));
    auto entry = onlyEntry();
    EXPECT_EQ(entry.summary, "Sanctioned: Save fact \"Renewal date\" to the Vault.");
    EXPECT_EQ(entry.audit->confirmedVia, std::nullopt);
    EXPECT_EQ(sanctioned.auditDetails("tool", "dest", "ok", "undo").confirmedVia, std::nullopt);
    EXPECT_EQ(sanctioned.auditDetails("tool", "dest", "ok", "undo").rollback, "undo");
}

// Low confidence turns the delegated grant into a request for approval, so the audit shows the
// confirmToAct tier and not the tier the policy grants. The same write is first sanctioned with a
// confirmation and then refused without one.
TEST_F(Sanction, UnsureWriteNeedsTheOwnersConfirmation) {
    const WriteMemoryAction write(fact(Confidence::low()));
    auto sanctioned = sanction(write, owner());
    EXPECT_EQ(sanctioned.decision().kind(), AuthorityDecision::Case::requiresConfirmation);
    EXPECT_EQ(onlyEntry().audit->authorityTier, AuthorityTier::confirmToAct);
    EXPECT_EQ(onlyEntry().summary, "Sanctioned, confirmed by a human: Save fact \"Renewal date\" to the Vault.");

    auto error = refusal(write);
    EXPECT_EQ(error.kind(), AuthorityError::Case::confirmationRequired);
    EXPECT_EQ(error.channel(), C::inApp);
    EXPECT_TRUE(error.reason().starts_with("\"Write to memory\" allows this without approval"));
    // The journal now holds two entries, so the refusal is read from the end. Unlike a fixed
    // refusal, it names the policy and tier, because a policy was found and only the approval was
    // lacking.
    auto refused = journal->all().back();
    EXPECT_EQ(refused.summary, "Refused: Save fact \"Renewal date\" to the Vault. \u2014 confirmation required");
    EXPECT_EQ(refused.audit->policy, AuthorityPolicyID("policy.memory.write"));
    EXPECT_EQ(refused.audit->authorityTier, AuthorityTier::confirmToAct);
    EXPECT_EQ(refused.audit->confirmedVia, std::nullopt);
    EXPECT_EQ(refused.audit->result, "refused");
}

// The credential refusal comes before any policy is chosen, so the audit has neither policy nor
// tier. Action and destination are known from the request and the destination is still recorded.
TEST_F(Sanction, DeniedRequestIsJournaledWithoutPolicy) {
    auto error = refusal(WriteMemoryAction(fact(Confidence::high(), {DataClass::credential})));
    EXPECT_EQ(error, AuthorityError::denied("Orvel does not handle raw credentials.",
                                            "Use the system keyring or a password manager directly."));
    auto entry = onlyEntry();
    EXPECT_EQ(entry.summary,
              "Refused: Save fact \"Renewal date\" to the Vault. \u2014 Orvel does not handle raw credentials.");
    EXPECT_EQ(entry.audit->policy, std::nullopt);
    EXPECT_EQ(entry.audit->authorityTier, std::nullopt);
    EXPECT_EQ(entry.audit->destination, "Local (inside Orvel)");
}

TEST_F(Sanction, ConfirmationMustBeTheOwnersOnTheRightChannelAfterTheRequest) {
    const CreateTaskAction create(task());
    auto sanctioned = sanction(create, owner());
    EXPECT_EQ(sanctioned.decision().policy(), AuthorityPolicyID("policy.task.create"));
    EXPECT_EQ(onlyEntry().audit->authorityTier, AuthorityTier::confirmToAct);
    EXPECT_EQ(onlyEntry().office, Office::kivara());

    auto byModel = owner();
    byModel.confirmedBy = OrvelActor::model(ModelProviderID("anthropic.claude"));
    // Each confirmation is wrong in one respect only: the channel, the person confirming, or the
    // time. The error is the same for all three and names the channel that is required, so the
    // label tells which case failed.
    struct Case {
        const char* label;
        HumanConfirmation confirmation;
    } insufficient[] = {
        {"trusted device", owner(C::trustedDevice)},
        {"a model", byModel},
        {"before the request", owner(C::inApp, requested - 1)},
    };
    for (const auto& c : insufficient) {
        auto error = refusal(create, c.confirmation);
        EXPECT_EQ(error, AuthorityError::confirmationInsufficient(
                             C::inApp, "\"Add a task Orvel proposed\" requires your approval for this action."))
            << c.label;
        EXPECT_EQ(journal->all().back().summary,
                  "Refused: Add the task \"Call the bank\". \u2014 confirmation insufficient")
            << c.label;
    }
    // One sanction and three refusals, each leaving one entry.
    EXPECT_EQ(journal->all().size(), 4u);
}

// The three identifiers reach the implied floor, an observe grant and a prepare grant in turn. All
// are sanctioned for an action that changes nothing, and none is written to the journal.
TEST_F(Sanction, ObservingActionsReturnAtOnce) {
    for (const char* identifier : {"project.archive", "read.calendar", "draft.reply"}) {
        LookAction look(identifier);
        auto sanctioned = sanction(look, owner());
        EXPECT_EQ(sanctioned.action().descriptor().identifier, identifier);
        EXPECT_TRUE(sanctioned.decision().isPermittedNow()) << identifier;
    }
    EXPECT_TRUE(journal->all().empty());
}

TEST_F(Sanction, WritesAreRefusedWhereOrvelMayOnlyObserveOrPrepare) {
    // The owner revoked "Write to memory": the write falls to the implied floor.
    auto policies = AuthorityPolicy::orvelDefaults();
    // Positions in the list of built-in policies are used here: index 2 is the memory policy and
    // index 3 below the task policy. Reordering the defaults would make this test switch off or
    // alter other policies.
    policies[2].isEnabled = false;
    engine.replacePolicies(policies);
    const WriteMemoryAction write(fact(Confidence::high()));
    const std::string floorReason =
        "No policy grants this action, so Orvel may only observe. Grant authority in Settings & Permissions if this "
        "should be possible.";
    // The engine's decision here is a permission to observe, which is not enough for a write. The
    // sanction becomes a denial that carries the decision's reason, and even the owner's
    // confirmation does not raise the tier.
    EXPECT_EQ(refusal(write, owner()), AuthorityError::denied(floorReason));
    auto entry = onlyEntry();
    EXPECT_EQ(entry.summary, "Refused: Save fact \"Renewal date\" to the Vault. \u2014 " + floorReason);
    // Policy and tier are recorded, unlike in a fixed refusal, because the implied floor did
    // decide.
    EXPECT_EQ(entry.audit->policy, AuthorityPolicyID("policy.implied.observe"));
    EXPECT_EQ(entry.audit->authorityTier, AuthorityTier::observe);

    // A policy that only lets Orvel prepare tasks does not let it add one.
    AuthorityPolicy prepare = policies[3];
    prepare.grantedTier = AuthorityTier::prepare;
    // The changed policy is the whole list now, so the outcome cannot come from another grant.
    engine.replacePolicies({prepare});
    EXPECT_EQ(refusal(CreateTaskAction(task())),
              AuthorityError::denied("\"Add a task Orvel proposed\" allows Orvel to prepare here."));
    EXPECT_EQ(journal->all().size(), 2u);
}

TEST_F(Sanction, RequestMustBeTheActionsOwn) {
    const CreateTaskAction create(task());
    const WriteMemoryAction write(fact(Confidence::high()));
    // Differs from the genuine request in its office alone, so one changed field is enough to be
    // refused.
    auto other = create.authorityRequest(OrvelActor::user(), requested);
    other.office = Office::chiefOfStaff();
    struct Case {
        const char* label;
        AuthorityRequest request;
    } cases[] = {
        // The write's request would be permitted outright.
        {"another action's request", write.authorityRequest(OrvelActor::user(), requested)},
        {"another office", other},
    };
    for (const auto& c : cases) {
        // A valid confirmation is supplied, which rules out missing approval as the cause.
        // Otherwise a request for something harmless could carry a different action through.
        auto error = refusal(create, owner(), c.request);
        EXPECT_EQ(error.kind(), AuthorityError::Case::denied) << c.label;
        auto entry = journal->all().back();
        EXPECT_TRUE(entry.summary.starts_with("Refused: Add the task \"Call the bank\". \u2014 ")) << c.label;
        // The entry names the action that was to be carried out and not the one in the request. No
        // policy appears, since the mismatch is refused without one.
        EXPECT_EQ(entry.audit->action, "task.create") << c.label;
        EXPECT_EQ(entry.audit->policy, std::nullopt) << c.label;
    }
    EXPECT_EQ(journal->all().size(), 2u);
}

// Covers both outcomes: a sanction still succeeds and a refusal still reports its own reason, not
// the journal's failure.
TEST_F(Sanction, JournalFailuresNeverChangeTheOutcome) {
    journal->failAppendAt(1);
    auto sanctioned = sanction(WriteMemoryAction(fact(Confidence::high())));
    EXPECT_EQ(sanctioned.decision().tier(), AuthorityTier::delegatedAutonomy);
    // Set again before the second attempt, as each setting is used for one failure. The counts
    // below confirm that both appends were tried and neither stored.
    journal->failAppendAt(1);
    EXPECT_EQ(refusal(CreateTaskAction(task())).kind(), AuthorityError::Case::confirmationRequired);
    EXPECT_EQ(journal->appendCallCount(), 2);
    EXPECT_TRUE(journal->all().empty());
}

// The engine calls its journal without holding its own lock, so a journal
// may call back into the engine.
class ReentrantJournal final : public testing::InMemoryJournal {
public:
    // Set after the engine is built, because the engine needs the journal first. It must be set
    // before the first append, which uses it unchecked.
    PolicyEngine* engine = nullptr;
    void append(const OrvelEvent& event) override {
        // Both reads and replaces the policies, putting back the same list, so the callback leaves
        // later decisions as they were.
        engine->replacePolicies(engine->activePolicies());
        InMemoryJournal::append(event);
    }
};

// Goes through both routes that write an entry, one sanction and one refusal for want of
// confirmation. Two stored entries show that the callback returned each time and the append went
// on.
TEST(SanctionLocking, JournalMayCallBackIntoTheEngine) {
    auto journal = std::make_shared<ReentrantJournal>();
    PolicyEngine engine(AuthorityPolicy::orvelDefaults(), journal);
    journal->engine = &engine;
    const CreateTaskAction create(task());
    engine.sanction(create, create.authorityRequest(OrvelActor::user(), requested), owner(), now);
    EXPECT_THROW(engine.sanction(create, create.authorityRequest(OrvelActor::user(), requested), std::nullopt, now),
                 AuthorityError);
    EXPECT_EQ(journal->all().size(), 2u);
}

}  // namespace
}  // namespace orvel
