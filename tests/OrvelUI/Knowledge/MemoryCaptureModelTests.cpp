/*
 * Drives the memory capture form from typed or transcribed text to a stored record, its journal
 * event or a failure. Setters change the form state, attach supplies the store and the policy
 * engine, and save only queues a job, which runs when the test calls runAll on the executor.
 * Results are then read from three places: the model's state, the in-memory store and the events
 * handed to the callback. attach has to come before save, because a form without a store is
 * blocked. The last test gives a state straight to the sheet presenter.
 */
#include <gtest/gtest.h>

#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"
#include "OrvelUI/Knowledge/MemorySheetPresenter.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryMemory.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// A memory store whose writes fail.
class BrokenMemory final : public MemoryRepository {
public:
    // Reads answer with nothing instead of throwing, so a write is the one operation that can fail
    // here.
    std::optional<MemoryRecord> record(const MemoryRecordID&) override { return std::nullopt; }
    std::vector<MemoryRecord> records(std::optional<MemoryKind>, std::optional<Office>, bool) override { return {}; }
    // Both write paths throw the same message, so the test holds whichever of them the model
    // calls. The message has to reach the detail of the failure shown to the user.
    void save(const MemoryRecord&) override { throw OrvelError("The disk is full."); }
    void supersede(const MemoryRecord&) override { throw OrvelError("The disk is full."); }
};

AuthorityPolicy memoryPolicy(ConfirmationChannel channel, AuthorityTier tier) {
    // The policy is picked by position, so the expectation below guards the index: if the defaults
    // are reordered, it reports that another policy was picked.
    auto policy = AuthorityPolicy::orvelDefaults()[2];
    EXPECT_EQ(policy.actionPrefix, "memory.write");
    policy.confirmationChannel = channel;
    policy.grantedTier = tier;
    return policy;
}

struct CaptureFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<InMemoryJournal> engineJournal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryMemory> memory = std::make_shared<InMemoryMemory>();
    std::vector<OrvelEvent> recorded;
    // Declared last because it is built from the executor and clock above, and its callback writes
    // to recorded. Members are destroyed in reverse order, so the model goes before the things it
    // uses. The policy engine writes to engineJournal, which keeps its entries out of recorded.
    MemoryCaptureModel model{executor, clock, [this](const OrvelEvent& e) { recorded.push_back(e); }};

    std::shared_ptr<PolicyEngine> engine(std::vector<AuthorityPolicy> policies = AuthorityPolicy::orvelDefaults()) {
        return std::make_shared<PolicyEngine>(std::move(policies), engineJournal);
    }
    void fill(MemoryKind kind, std::string title, std::string body) {
        model.setKind(kind);
        model.setTitle(std::move(title));
        model.setBody(std::move(body));
    }
    // Needs a store that is empty beforehand, since it expects exactly one record afterwards. If
    // the save was refused, at(0) throws instead of reading past the end. Tests that save more
    // than once swap in a new store first.
    MemoryRecord saveOne() {
        model.save();
        executor->runAll();
        auto all = memory->records(std::nullopt, std::nullopt, true);
        EXPECT_EQ(all.size(), 1u);
        return all.at(0);
    }
};

TEST_F(CaptureFixture, BlockedReasonsInOrder) {
    EXPECT_EQ(model.state().blockedReason(), "The Vault is not open, so nothing can be saved.");
    fill(MemoryKind::fact, "Title", "Body");
    // A complete form gives the same reason as an empty one, so the missing store is reported
    // ahead of anything about the fields.
    EXPECT_EQ(model.state().blockedReason(), "The Vault is not open, so nothing can be saved.");
    model.attach(memory, engine());
    struct Case {
        std::string title, body;
        bool uncertain, confirmed;
        std::optional<std::string> reason;
    };
    const std::string unsure =
        "Orvel was not sure it heard some of this. Read it, correct anything wrong, then confirm.";
    // One reason is given at a time, in the order title, content, confirmation: with both fields
    // empty only the title is asked for. Whitespace counts as empty, newlines included.
    // Confirmation matters only for an uncertain transcript, so the last case passes without it.
    for (const auto& c : std::vector<Case>{{"", "", false, false, "Give it a title."},
                                           {" \n ", "Body", false, false, "Give it a title."},
                                           {"Title", "\n  \n", false, false, "Add the content."},
                                           {"Title", "Body", true, false, unsure},
                                           {"Title", "Body", true, true, std::nullopt},
                                           {"Title", "Body", false, false, std::nullopt}}) {
        // Loading a transcript also writes the title and body, so it has to come before the
        // setters or it would overwrite the case's own values.
        model.loadFromTranscript("x", c.uncertain);
        model.setTitle(c.title);
        model.setBody(c.body);
        model.setTranscriptConfirmed(c.confirmed);
        EXPECT_EQ(model.state().blockedReason(), c.reason) << c.title << "|" << c.body;
        EXPECT_EQ(model.state().canSave(), !c.reason);
    }
}

TEST_F(CaptureFixture, SensitivityFollowsTheOfficeUntilChosen) {
    model.setOffice(Office::kivara());
    EXPECT_EQ(model.state().sensitivity, Sensitivity::restricted);
    model.setOffice(Office::homeOffice());
    EXPECT_EQ(model.state().sensitivity, Sensitivity::internal);
    model.setSensitivity(Sensitivity::internal);  // the value on show still counts as chosen
    model.setOffice(Office::kivara());
    EXPECT_EQ(model.state().sensitivity, Sensitivity::internal);
    // Sensitivity is internal before and after the reset, so the next check alone proves little.
    // Moving to Kivara again and getting restricted shows that reset also forgot the manual
    // choice.
    model.reset();
    EXPECT_EQ(model.state().sensitivity, Sensitivity::internal);
    model.setOffice(Office::kivara());
    EXPECT_EQ(model.state().sensitivity, Sensitivity::restricted);
}

TEST(SuggestedTitle, CutsAtTheFirstSentenceAndNineWords) {
    // The title ends at the first full stop or question mark, which is dropped. Eleven words are
    // cut to nine plus an ellipsis, while exactly nine come back unchanged, double space included.
    // A leading stop makes the first sentence empty, and the text after it is not used instead.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  Call the bank today. Then lunch.  ", "Call the bank today"},
        {"Is it done? Yes", "Is it done"},
        {"one two three four five six seven eight nine ten eleven", "one two three four five six seven eight nine\u2026"},
        {"one  two three four five six seven eight nine", "one  two three four five six seven eight nine"},
        {". Leading stop", ""},
        {" \n ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MemoryCaptureModel::suggestedTitle(in), out) << in;
}

TEST_F(CaptureFixture, ATranscriptIsCheckedBeforeItIsSavedAndKeepsItsProvenance) {
    model.attach(memory, engine());
    model.setKind(MemoryKind::event);
    model.setRationale("kept");
    // The kind and rationale set beforehand survive the load. The body keeps the transcript as
    // heard, outer spaces included, while the title is its trimmed first sentence.
    model.loadFromTranscript("  We agreed to move the launch. More later ", true);
    const auto& s = model.state();
    EXPECT_EQ(s.title, "We agreed to move the launch");
    EXPECT_EQ(s.body, "  We agreed to move the launch. More later ");
    EXPECT_EQ(s.confidence, Confidence::Band::low);
    EXPECT_EQ(s.kind, MemoryKind::event);
    EXPECT_EQ(s.rationale, "kept");
    EXPECT_FALSE(s.canSave());
    // A blocked form makes save do nothing: no job is queued, so there is nothing for the executor
    // to run later.
    model.save();
    EXPECT_EQ(executor->pending(), 0u);
    model.setTranscriptConfirmed(true);
    const auto record = saveOne();
    EXPECT_EQ(record.provenance.originalSignalReference, "voice transcript");
    // Confirming the transcript lifts the block but does not count as verification: the record has
    // no verified time and its confidence stays low.
    EXPECT_FALSE(record.lastVerifiedAt);
    EXPECT_EQ(record.confidence.band, Confidence::Band::low);

    model.loadFromTranscript("Sure thing", false);
    EXPECT_EQ(model.state().confidence, Confidence::Band::medium);
    EXPECT_FALSE(model.state().needsTranscriptConfirmation);
}

TEST_F(CaptureFixture, TheRecordFollowsKindOfficeAndSensitivity) {
    model.attach(memory, engine());
    struct Case {
        MemoryKind kind;
        Office office;
        std::set<DataClass> classes;
        RetentionPolicy retention;
        ExternalModelPolicy external;
    };
    // Kivara sets restricted sensitivity by itself, and its narrative must come out denied to
    // external models and kept permanently. The fact and the decision are compressible and may go
    // out in deidentified form.
    for (const auto& c : std::vector<Case>{
             {MemoryKind::narrative, Office::kivara(), {DataClass::familyNarrative}, RetentionPolicy::permanent,
              ExternalModelPolicy::denied},
             {MemoryKind::fact, Office::homeOffice(), {DataClass::financial}, RetentionPolicy::compressible,
              ExternalModelPolicy::deidentifiedOnly},
             {MemoryKind::decision, Office::chiefOfStaff(), {DataClass::projectManagement},
              RetentionPolicy::compressible, ExternalModelPolicy::deidentifiedOnly}}) {
        // saveOne expects a single record, so each round gets an empty store. The model would go
        // on writing to the earlier one, hence the new attach.
        memory = std::make_shared<InMemoryMemory>();
        model.attach(memory, engine());
        // Clears what the last round chose before the new fields go in. The attached store
        // survives it, as the save below works without another attach.
        model.reset();
        model.setOffice(c.office);
        // The padding must be gone from the saved title, from the decision text and from its
        // rationale.
        fill(c.kind, "  Title  ", " Body ");
        model.setRationale("  Because.  ");
        const auto r = saveOne();
        EXPECT_EQ(r.title, "Title");
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(r.dataClasses, c.classes);
        EXPECT_EQ(r.retention, c.retention);
        EXPECT_EQ(r.externalModelPolicy, c.external);
        EXPECT_EQ(r.owningOffice, c.office);
        // Typed text is stamped as verified at the clock's time and has no signal reference, the
        // opposite of a record made from an uncertain transcript.
        EXPECT_EQ(r.lastVerifiedAt, clock->now());
        EXPECT_FALSE(r.provenance.originalSignalReference);
        if (auto* d = r.payload.asDecision()) {
            EXPECT_EQ(d->decision, "Body");
            EXPECT_EQ(d->rationale, "Because.");
        }
        EXPECT_EQ(model.state().outcome, MemoryCaptureOutcome::saved("Title", c.kind));
        EXPECT_FALSE(model.state().isSaving);
    }
}

TEST_F(CaptureFixture, ASaveIsJournaledWithItsSanction) {
    model.attach(memory, engine());
    fill(MemoryKind::decision, "Hire Ana", "Yes");
    model.save();
    // The flag is set inside save itself, before the queued job runs. That is what lets the second
    // call below be refused, leaving one job and one event.
    EXPECT_TRUE(model.state().isSaving);
    EXPECT_FALSE(model.state().canSave());
    model.save();  // refused while one runs
    EXPECT_EQ(executor->pending(), 1u);
    executor->runAll();
    ASSERT_EQ(recorded.size(), 1u);
    const auto& e = recorded[0];
    EXPECT_EQ(e.kind, OrvelEventKind::userAction);
    EXPECT_EQ(e.summary, "Saved decision \"Hire Ana\" to memory.");
    // No office was set in this test, so this is the one the form starts with.
    EXPECT_EQ(e.office, Office::chiefOfStaff());
    ASSERT_TRUE(e.subject);
    EXPECT_EQ(e.subject->kind, OrvelReference::Kind::memoryRecord);
    EXPECT_EQ(e.subject->label, "Hire Ana");
    ASSERT_TRUE(e.audit);
    // The action is "memory.write" followed by the kind, which is how it falls under the policy
    // whose prefix is "memory.write". The tier and policy id below record what allowed the save.
    EXPECT_EQ(e.audit->action, "memory.write.decision");
    EXPECT_EQ(e.audit->result, "written");
    EXPECT_EQ(e.audit->authorityTier, AuthorityTier::delegatedAutonomy);
    EXPECT_EQ(e.audit->policy, AuthorityPolicyID("policy.memory.write"));
    EXPECT_EQ(e.audit->confirmedVia, ConfirmationChannel::inApp);
    EXPECT_EQ(model.state().title, "Hire Ana");  // a save never clears the form
}

TEST_F(CaptureFixture, ARefusalOrAFailedWriteKeepsTheFormAndIsJournaledInTheRecordsOffice) {
    struct Case {
        const char* name;
        std::shared_ptr<PolicyEngine> engine;
        std::shared_ptr<MemoryRepository> store;
        std::string summary;
        std::string detailContains;
        std::string recovery;
    };
    // The two cases fail at different stages. A save is confirmed in the app, as the audit in the
    // test above shows, so a policy that demands a trusted device refuses it before any write. In
    // the second the default policies allow the save and the store then throws.
    const std::vector<Case> cases{
        {"needs a trusted device",
         engine({memoryPolicy(ConfirmationChannel::trustedDevice, AuthorityTier::confirmToAct)}), memory,
         "Orvel declined to save that.", "Requires approval on a trusted device.",
         "Check Settings \u203A Authority for the policy that applies."},
        {"the disk is full", engine(), std::make_shared<BrokenMemory>(), "Orvel could not write to the Vault.",
         "The disk is full.", "Your text is still here. Check the Vault in Settings."},
    };
    for (const auto& c : cases) {
        // Events and form state from the earlier case are dropped, so the single event expected
        // below can only come from this one.
        recorded.clear();
        model.attach(c.store, c.engine);
        model.reset();
        model.setOffice(Office::kivara());
        fill(MemoryKind::narrative, "Grandmother's recipe", "Secret");
        model.save();
        executor->runAll();
        const auto& s = model.state();
        // This has to stop the test when it fails, because the next line dereferences the failure.
        ASSERT_EQ(s.outcome.kind, MemoryCaptureOutcome::Case::failed) << c.name;
        const auto& f = *s.outcome.failure;
        EXPECT_EQ(f.summary, c.summary) << c.name;
        EXPECT_NE(f.detail.value_or("").find(c.detailContains), std::string::npos) << c.name << ": " << *f.detail;
        EXPECT_EQ(f.recoveryAction, c.recovery) << c.name;
        // The preserved input is the title. The body is not in the failure, but it stays in the
        // form, as checked below.
        EXPECT_EQ(f.preservedInput, "Grandmother's recipe") << c.name;
        EXPECT_EQ(f.kind, FailureKind::action);
        EXPECT_EQ(f.severity, FailureSeverity::blocked);
        ASSERT_EQ(recorded.size(), 1u) << c.name;
        EXPECT_EQ(recorded[0].kind, OrvelEventKind::failure);
        EXPECT_EQ(recorded[0].office, Office::kivara()) << c.name;  // kept inside the office boundary
        EXPECT_EQ(s.title, "Grandmother's recipe");
        EXPECT_EQ(s.body, "Secret");
        EXPECT_TRUE(s.canSave()) << c.name;  // the owner may try again at once
        EXPECT_TRUE(presentMemorySheet(s, OfficeDirectory::builtInsOnly()).failure) << c.name;
    }
    // This store served the refused case, so its being empty shows that the refusal came before
    // the write.
    EXPECT_TRUE(memory->records(std::nullopt, std::nullopt, true).empty());
}

TEST(MemorySheet, FieldsFollowTheKindAndTheOfficeOnShowIsAlwaysOffered) {
    MemoryCaptureState s;
    s.kind = MemoryKind::decision;
    s.office = Office("company.gone");
    s.sensitivity = Sensitivity::restricted;
    auto sheet = presentMemorySheet(s, OfficeDirectory::builtInsOnly());
    EXPECT_EQ(sheet.bodyField.label, "What was decided");
    ASSERT_TRUE(sheet.rationaleField);
    EXPECT_EQ(sheet.rationaleField->label, "Why");
    // This office is not among the built-in ones, yet it is appended as the last choice and
    // selected, so the form can still show the value it holds.
    EXPECT_EQ(sheet.officeChoices.back(), Office("company.gone"));
    EXPECT_TRUE(sheet.offices.back().selected);
    EXPECT_EQ(sheet.sensitivityNote,
              "Restricted records never leave this device. Only on-device models will ever see this.");
    // A state built directly has no store behind it, so the presenter passes on the same reason
    // the model gives and disables saving.
    EXPECT_EQ(sheet.blockedReason, "The Vault is not open, so nothing can be saved.");
    EXPECT_FALSE(sheet.saveEnabled);

    s.kind = MemoryKind::fact;
    s.sensitivity = Sensitivity::confidential;
    sheet = presentMemorySheet(s, OfficeDirectory::builtInsOnly());
    EXPECT_EQ(sheet.bodyField.label, "Content");
    // The rationale field belongs to decisions, so it disappears when the kind changes to fact,
    // and the body label changes with it.
    EXPECT_FALSE(sheet.rationaleField);
    EXPECT_EQ(sheet.kindExplanation, "Stable knowledge. Versioned when it changes, with the old value kept.");
    EXPECT_EQ(sheet.sensitivityNote, "May be sent to a permitted external model with identifying detail removed.");
}

}  // namespace
}  // namespace orvel::testing
