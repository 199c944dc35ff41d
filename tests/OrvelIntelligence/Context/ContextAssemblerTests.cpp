/*
 * Checks how a request, the constitution, the journal, typed memory and caller-supplied evidence
 * are put together into one staged context. Material is gathered into stages, held against the
 * office boundary and the sensitivity ceiling, ranked, and trimmed to the token budget, and
 * whatever is left out is recorded as an exclusion with its reason. The tests fill in-memory
 * stores, assemble, and compare exact texts, so a change in wording, order or punctuation shows up
 * here. Time comes from the request, never from the system clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OrvelCore/Support/Errors.h"
#include "OrvelIntelligence/Context/ContextAssembler.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryMemory.h"
#include "Support/RecordSamples.h"
#include "Support/TableEmbedding.h"

namespace orvel::testing {
namespace {

// Ages, the journal window and the printed date are all worked out from this instant, so moving it
// changes expected texts throughout the file.
const Instant now = at("2026-12-16T09:30:00Z");

// A missing stage and a stage with no items both give an empty list. Where the difference matters,
// the tests look at the section itself.
std::vector<std::string> texts(const AssembledContext& context, ContextStage stage) {
    std::vector<std::string> out;
    if (const auto* section = context.section(stage))
        for (const auto& item : section->items) out.push_back(item.text);
    return out;
}

// Keeps the order of the sections, so a comparison checks both which stages exist and how they are
// arranged.
std::vector<ContextStage> stages(const AssembledContext& context) {
    std::vector<ContextStage> out;
    for (const auto& section : context.sections) out.push_back(section.stage);
    return out;
}

// Keeps the reporting order, so the tests fix where each source stands in the list as well as
// whether it is there.
std::vector<std::string> healthNames(const AssembledContext& context) {
    std::vector<std::string> out;
    for (const auto& h : context.sourceHealth) out.push_back(h.sourceName);
    return out;
}

// "reason: label — detail" per exclusion, in order.
std::vector<std::string> excluded(const AssembledContext& context) {
    std::vector<std::string> out;
    for (const auto& e : context.exclusions)
        out.push_back(std::string(rawValue(e.reason)) + ": " + e.label + " — " + e.detail);
    return out;
}

// High confidence and a verification at the fixed instant are the defaults because neither adds a
// note to the text. A test that expects a bracketed note has to ask for it.
MemoryRecord record(std::string title, MemoryPayload payload, Confidence confidence = Confidence::high(),
                    std::optional<Instant> verified = now) {
    auto r = sampleMemory(std::move(title), std::move(payload));
    r.confidence = confidence;
    r.lastVerifiedAt = verified;
    return r;
}

// In the context this reads as "title: value", with a bracketed note only for lower confidence or
// an old or missing verification.
MemoryRecord fact(std::string title, std::string value, Confidence confidence = Confidence::high(),
                  std::optional<Instant> verified = now) {
    return record(std::move(title), MemoryPayload::fact({std::move(value), std::nullopt}), confidence, verified);
}

// The actor is always the user, which is why the expected journal lines end in "(by You)". With no
// office given, the event belongs to none.
OrvelEvent event(std::string summary, Instant when, OrvelEventKind kind = OrvelEventKind::userAction,
                 std::optional<Office> office = std::nullopt) {
    return OrvelEvent{.id = OrvelEventID(),
                      .kind = kind,
                      .summary = std::move(summary),
                      .occurredAt = when,
                      .actor = OrvelActor::user(),
                      .office = std::move(office)};
}

// Only the listing that the assembler reads is replaced. The rest still behaves like the in-memory
// journal.
class ThrowingJournal : public InMemoryJournal {
public:
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>&, const std::optional<Office>&,
                                   std::optional<Instant>, std::int64_t) override {
        throw OrvelError("The journal is locked.");
    }
};

// Only the listing throws. Single lookups find nothing and writes are ignored, so a test using
// this store sees the effect of the failed read alone.
class ThrowingMemory : public MemoryRepository {
public:
    std::optional<MemoryRecord> record(const MemoryRecordID&) override { return std::nullopt; }
    std::vector<MemoryRecord> records(std::optional<MemoryKind>, std::optional<Office>, bool) override {
        throw OrvelError("The memory store is locked.");
    }
    void save(const MemoryRecord&) override {}
    void supersede(const MemoryRecord&) override {}
};

// The test and the assembler share the same stores, so what a test saves after construction is
// seen by its next assembly.
class AssemblerTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryMemory> memory = std::make_shared<InMemoryMemory>();
    ContextAssembler assembler{Constitution::asShipped(), memory, journal};

    // The default budget is far larger than the sample material, so nothing is trimmed unless a
    // test lowers it. The clock time is overwritten so that the output does not depend on the
    // sample's own value.
    static ContextRequest request(std::string task = "What is next?", std::int64_t budget = 100'000) {
        auto r = sampleRequest(std::move(task), budget);
        r.now = now;
        return r;
    }
};

// Two tests expect this instruction word for word, in the same place just before the capability
// statement.
const std::string speaking =
    "How to speak: plain English, short sentences, lead with the useful thing. Say what you do not know. Challenge "
    "weak assumptions instead of flattering. No corporate jargon. Dry wit is fine when it fits. Expand when asked "
    "rather than front-loading everything.";

TEST_F(AssemblerTest, TheShippedConstitutionGivesTheNotYetStatedCore) {
    auto blank = Constitution::asShipped();
    // Lines holding only spaces, tabs or breaks count as not stated. Without that rule the core
    // would carry an empty directive instead of saying that none was given.
    blank.primeDirective = {" \n ", "\t"};
    ASSERT_FALSE(blank.isPersonalised());
    assembler.adopt(blank);
    const auto context = assembler.assemble(request(), {});

    // With nothing stated, one sentence stands in for the directive, pillars, order and virtues
    // together, and it tells the model not to infer them.
    EXPECT_EQ(texts(context, ContextStage::systemCore),
              (std::vector<std::string>{
                  "You are Orvel, a personal executive operating system acting as Chief of Staff.",
                  "The owner has not yet stated what his life is for — no prime directive, pillars, order or virtues. "
                  "Do not infer them, and say so if a question turns on them.",
                  speaking, CapabilityStatement::orvel({}).instruction(), "Office: Chief of Staff.",
                  "Authority for this task: A0 — Observe. Read, retrieve, classify, summarize, compare, and detect. "
                  "You may recommend. You may not act."}));
    // Core items are graded general, so even the lowest ceiling used in these tests does not
    // remove them. They have neither office nor reference because they come from no stored record.
    for (const auto& item : context.section(ContextStage::systemCore)->items) {
        EXPECT_EQ(item.sensitivity, Sensitivity::general);
        EXPECT_EQ(item.confidence, Confidence::high());
        EXPECT_FALSE(item.reference);
        EXPECT_FALSE(item.office);
        EXPECT_EQ(item.provenance, Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::live()));
        EXPECT_EQ(item.id.size(), 36u);
    }

    const auto& live = context.section(ContextStage::liveState)->items;
    ASSERT_EQ(live.size(), 2u);
    // The escape before "AM" is a narrow no-break space. An ordinary space looks the same on
    // screen but would fail the comparison.
    EXPECT_EQ(live[0].text, "Current date and time: Wednesday, December 16, 2026 at 9:30\u202FAM.");
    EXPECT_EQ(live[0].sensitivity, Sensitivity::general);
    EXPECT_EQ(live[1].text, "The request: What is next?");
    // The request text is graded higher than the date, so a general ceiling removes the request
    // and keeps the date.
    EXPECT_EQ(live[1].sensitivity, Sensitivity::internal);

    // No journal event, no decision log, and an attached memory store.
    EXPECT_EQ(stages(context), (std::vector{ContextStage::systemCore, ContextStage::liveState}));
    // The attached journal is not listed here because it gave no events. It appears in the list
    // once it has some to offer.
    ASSERT_EQ(context.sourceHealth.size(), 2u);
    EXPECT_EQ(context.sourceHealth[0].sourceName, "Open decisions and approvals");
    EXPECT_EQ(context.sourceHealth[0].freshness, Freshness::unavailable("No decision log exists yet."));
    EXPECT_EQ(context.sourceHealth[1].sourceName, "Typed memory");
    EXPECT_EQ(context.sourceHealth[1].freshness, Freshness::live());
    EXPECT_EQ(context.assembledAt, now);
    EXPECT_EQ(context.request, request());
    EXPECT_TRUE(context.exclusions.empty());
}

TEST_F(AssemblerTest, AStatedConstitutionOfficeAndTierAreTold) {
    auto stated = Constitution::asShipped();
    // The first text becomes the prime directive and the second the operating purpose. The
    // trailing space survives into the expected line, so stated text is quoted as it was written
    // and not trimmed.
    stated.primeDirective = {"Build things that last. ", "Run the companies well."};
    stated.pillars = {{"Family", "First call on time."}, {"Craft", "Do it properly."}};
    // The number in each entry is printed in front of its name, so the order reads "1. Health" and
    // then "2. Family".
    stated.universalOrder = {{1, "Health", "Sleep first."}, {2, "Family", "Then home."}};
    stated.virtues = {{"Patience"}, {"Candour"}};
    assembler.adopt(stated);
    // The directory supplies the display name. With it the office reads "KPV", while the exclusion
    // test below, which attaches none, sees "kpvOperations".
    assembler.attach(OfficeDirectory({Company{Office::kpvOperations(), "KPV", "", "", Sensitivity::internal, std::nullopt, false}}, {}, {}));
    // The attached statement takes the place of the default one, and the expected text is built
    // from the same list of names.
    assembler.attach(CapabilityStatement::orvel({"Calendar"}));

    auto r = request();
    r.office = Office::kpvOperations();
    // A higher tier changes only the authority line. Even at this tier the model is told that it
    // may not act.
    r.authorityTier = AuthorityTier::prepare;
    const auto core = texts(assembler.assemble(r, {}), ContextStage::systemCore);
    EXPECT_EQ(core, (std::vector<std::string>{
                        "You are Orvel, a personal executive operating system acting as Chief of Staff.",
                        "Prime Directive: Build things that last. ",
                        "Operating purpose: Run the companies well.",
                        "Pillars — Family: First call on time. Craft: Do it properly.",
                        "What matters most, in order — 1. Health: Sleep first. 2. Family: Then home.",
                        "Virtues: Patience, Candour", speaking, CapabilityStatement::orvel({"Calendar"}).instruction(),
                        "Office: KPV.",
                        "Authority for this task: A1 — Prepare. Draft or stage work without creating an external "
                        "commitment. You may recommend. You may not act."}));
}

TEST_F(AssemblerTest, RecentJournalEventsAreQuotedAndGradedRestricted) {
    journal->append(event("Saved note \u201CPlans\u201D", at("2026-12-15T16:00:00Z")));
    journal->append(event("Answered a question", at("2026-12-09T09:30:00Z"), OrvelEventKind::modelCall,
                          Office::kpvOperations()));
    // The window is seven days and includes its edge. The event above is exactly seven days old
    // and is kept, while this one is a second older and is left out.
    journal->append(event("Too old", at("2026-12-09T09:29:59Z")));
    const auto context = assembler.assemble(request(), {});

    EXPECT_EQ(texts(context, ContextStage::recentEvents),
              (std::vector<std::string>{"[Dec 15, 2026, 4:00\u202FPM] User action: Saved note \u201CPlans\u201D (by You)",
                                        "[Dec 9, 2026, 9:30\u202FAM] Model call: Answered a question (by You)"}));
    // One entry shows that the journal was read once for this assembly, with a limit of 40 events.
    EXPECT_EQ(journal->requestedLimits(), (std::vector<std::int64_t>{40}));
    const auto& items = context.section(ContextStage::recentEvents)->items;
    const auto stored = journal->all();
    // The reference carries the event's own id and summary, so a quoted line can be traced back to
    // its journal entry.
    EXPECT_EQ(items[0].reference,
              OrvelReference(OrvelReference::Kind::orvelEvent, stored[0].id.rawValue, "Saved note \u201CPlans\u201D"));
    EXPECT_FALSE(items[0].office);
    EXPECT_EQ(items[1].office, Office::kpvOperations());
    // Nothing in the event sets a sensitivity, so this is the grade the assembler gives. It keeps
    // journal lines out of any request with a lower ceiling.
    EXPECT_EQ(items[1].sensitivity, Sensitivity::restricted);
    // The item keeps the time of the event, not the time of assembly, as its capture time.
    EXPECT_EQ(items[1].provenance,
              Provenance(Provenance::Source::derived({}), at("2026-12-09T09:30:00Z"), Freshness::live()));
    EXPECT_EQ(healthNames(context),
              (std::vector<std::string>{"Open decisions and approvals", "Orvel journal", "Typed memory"}));

    // A journal that fails to read adds nothing and reports nothing.
    ContextAssembler failing{Constitution::asShipped(), nullptr, std::make_shared<ThrowingJournal>()};
    const auto without = failing.assemble(request(), {});
    EXPECT_FALSE(without.section(ContextStage::recentEvents));
    EXPECT_EQ(healthNames(without), (std::vector<std::string>{"Open decisions and approvals", "Typed memory"}));
    // A missing store is reported as unavailable under the same name, so the list of sources does
    // not shrink when memory is absent.
    EXPECT_EQ(without.sourceHealth.back().freshness, Freshness::unavailable("No memory store is attached."));
}

TEST_F(AssemblerTest, MemoryTexts) {
    struct Case {
        MemoryRecord record;
        std::string text;
    };
    // An age is mentioned only beyond 30 days: 16 November to 16 December is exactly 30 and stays
    // silent, while a day earlier gives "31 days ago". From 1 November at 09:00 it is 45 days and
    // half an hour, told as 45. High confidence is not mentioned, and lower confidence comes
    // before the age. Decisions print their own statement instead of the record's title, and the
    // alternatives are left out when there are none.
    const std::vector<Case> cases{
        {fact("Board seat", "Accepted", Confidence::medium(), at("2026-11-01T09:00:00Z")),
         "Board seat: Accepted [medium confidence, last verified 45 days ago]"},
        {fact("Car", "Blue", Confidence::high(), at("2026-11-16T09:30:00Z")), "Car: Blue"},  // 30 days
        {fact("Van", "Red", Confidence::high(), at("2026-11-15T09:30:00Z")), "Van: Red [last verified 31 days ago]"},
        {fact("Bank", "Northern", Confidence(Confidence::Band::low, 0.2), std::nullopt),
         "Bank: Northern [low confidence, never verified]"},
        {fact("Gym", "Tuesdays", Confidence::unknown()), "Gym: Tuesdays [unknown confidence]"},
        {record("Hire", MemoryPayload::decision({"Hire Ada", "Best fit", {}, OrvelActor::user(), now, std::nullopt})),
         "Decision — Hire Ada. Why: Best fit."},
        {record("Office", MemoryPayload::decision(
                              {"Move to Leeds", "Cheaper", {"Stay", "Go remote"}, OrvelActor::user(), now, std::nullopt})),
         "Decision — Move to Leeds. Why: Cheaper. Alternatives considered: Stay; Go remote."},
        {record("Offsite", MemoryPayload::event({"Team offsite in Bath", at("2026-12-01T12:00:00Z"), {}})),
         "Team offsite in Bath (Dec 1, 2026)"},
    };
    for (const auto& c : cases) memory->save(c.record);
    memory->save(record("Grandad", MemoryPayload::narrative({"He built the boat.", std::nullopt, {}})));

    auto r = request();
    r.allowNarrative = true;
    const auto context = assembler.assemble(r, {});
    // Ranking decides the order of facts, so each text is looked up anywhere in the stage instead
    // of at a fixed position.
    const auto facts = texts(context, ContextStage::relevantFacts);
    for (const auto& c : cases)
        EXPECT_NE(std::find(facts.begin(), facts.end(), c.text), facts.end()) << c.text;
    // The story goes to its own stage and is not mixed with the facts, and it appears only because
    // the request allows narrative.
    EXPECT_EQ(texts(context, ContextStage::narrative), (std::vector<std::string>{"Grandad: He built the boat."}));

    // Whichever fact ranked first is traced back through its reference to the stored record, and
    // its office, provenance, sensitivity and confidence must be those of the record.
    const auto& first = context.section(ContextStage::relevantFacts)->items.front();
    const auto stored = memory->records(std::nullopt, std::nullopt, false);
    const auto source = std::find_if(stored.begin(), stored.end(), [&](const MemoryRecord& m) {
        return first.reference == OrvelReference::memory(m.id, m.title);
    });
    // The iterator must be known to point at a record before the checks below read through it.
    ASSERT_NE(source, stored.end());
    EXPECT_EQ(first.office, source->owningOffice);
    EXPECT_EQ(first.provenance, source->provenance);
    EXPECT_EQ(first.sensitivity, source->sensitivity);
    EXPECT_EQ(first.confidence, source->confidence);
}

TEST_F(AssemblerTest, NarrativeMemoryIsLeftOutUnlessAllowedOrExcludedByItsOffice) {
    const auto mine = record("Grandad", MemoryPayload::narrative({"He built the boat.", std::nullopt, {}}));
    auto theirs = record("Founding", MemoryPayload::narrative({"Started in a shed.", std::nullopt, {}}));
    theirs.owningOffice = Office::cobbletonWorks();
    auto shared = fact("Auditor", "Grant & Co");
    // Shared executive records can be read from Home Office, so this fact is kept although it is
    // filed under another office.
    shared.owningOffice = Office::sharedExecutiveRecords();
    // Without a title, an item is named by its text.
    auto untitled = fact("", "Kept in the works safe");
    untitled.owningOffice = Office::cobbletonWorks();
    for (const auto& m : {mine, theirs, shared, untitled}) memory->save(m);

    auto r = request();
    r.office = Office::homeOffice();
    // The copy keeps the id of the first record, and the reference check further down relies on
    // that.
    auto homeMine = mine;
    homeMine.owningOffice = Office::homeOffice();
    memory->save(homeMine);  // replaces the chief of staff's copy
    const auto context = assembler.assemble(r, {});

    // The office is judged before relevance: "Founding" is narrative too, but it is reported for
    // its office because Home Office may not retrieve it at all. "Grandad" passes that check and
    // is left out only as narrative. The untitled record starts with a colon because its text is
    // still built as "title: value" with an empty title.
    EXPECT_EQ(excluded(context),
              (std::vector<std::string>{
                  "notRelevant: Grandad — Narrative memory is not included unless the task needs it.",
                  "officeBoundary: : Kept in the works safe — Filed under cobbletonWorks. This request is scoped to "
                  "Home Office, which may not retrieve it.",
                  "officeBoundary: Founding — Filed under cobbletonWorks. This request is scoped to Home Office, which "
                  "may not retrieve it."}));
    EXPECT_EQ(context.exclusions[0].reference, OrvelReference::memory(mine.id, "Grandad"));
    EXPECT_EQ(texts(context, ContextStage::relevantFacts), (std::vector<std::string>{"Auditor: Grant & Co"}));
    EXPECT_FALSE(context.section(ContextStage::narrative));

    // A failed memory read adds nothing, and the store still counts as live.
    ContextAssembler failing{Constitution::asShipped(), std::make_shared<ThrowingMemory>(), nullptr};
    const auto without = failing.assemble(request(), {});
    EXPECT_FALSE(without.section(ContextStage::relevantFacts));
    // Health tells whether a store is attached, not whether the last read worked, so a caller
    // cannot detect this failure from the list of sources.
    EXPECT_EQ(without.sourceHealth.back().freshness, Freshness::live());
}

TEST_F(AssemblerTest, OfficeAndCeilingExclusions) {
    journal->append(event("Quarterly call", at("2026-12-16T08:00:00Z"), OrvelEventKind::system, Office::kivara()));
    journal->append(event("Saved a note", at("2026-12-16T08:30:00Z")));
    // Ten characters longer than a label may be when it falls back on the item's text, so the
    // expected label is the first 60.
    const std::string longText(70, 'x');
    const std::vector<ContextItem> evidence{sampleItem("E1", "Salary review", Sensitivity::confidential),
                                            sampleItem("E2", longText, Sensitivity::restricted),
                                            sampleItem("E3", "Plain", Sensitivity::general, Office::kivara())};
    auto r = request();
    r.maxSensitivityPermitted = Sensitivity::general;
    r.office = Office::kpvOperations();
    const auto context = assembler.assemble(r, evidence);

    // The office is checked before the ceiling, and an item is reported once. The quarterly call
    // fails both, being restricted and filed elsewhere, but gives only the office as its reason.
    // The exclusions follow the stages: live state, journal, then evidence.
    EXPECT_EQ(excluded(context),
              (std::vector<std::string>{
                  "sensitivityCeiling: The request: What is next? — Internal exceeds what on device may receive "
                  "(General).",
                  "sensitivityCeiling: Saved a note — Restricted exceeds what on device may receive (General).",
                  "officeBoundary: Quarterly call — Filed under Kivara. This request is scoped to kpvOperations, "
                  "which may not retrieve it.",
                  "sensitivityCeiling: Salary review — Confidential exceeds what on device may receive (General).",
                  "sensitivityCeiling: " + longText.substr(0, 60) +
                      " — Restricted exceeds what on device may receive (General).",
                  "officeBoundary: Plain — Filed under Kivara. This request is scoped to kpvOperations, which may not "
                  "retrieve it."}));
    EXPECT_FALSE(context.section(ContextStage::recentEvents));
    EXPECT_FALSE(context.section(ContextStage::sourceEvidence));
    // Only the date remains. The request text is internal and exceeds the general ceiling, so it
    // is excluded like any other item.
    EXPECT_EQ(texts(context, ContextStage::liveState).size(), 1u);
    // The second exclusion is the saved note, whose label also travels in its reference.
    EXPECT_FALSE(context.exclusions[1].reference->label->empty());

    // The example of a confidential item kept from an internal on-device call.
    r.maxSensitivityPermitted = Sensitivity::internal;
    r.office = Office::chiefOfStaff();
    const auto capped = assembler.assemble(r, {evidence[0]});
    // The restricted journal events are still excluded under this ceiling, so the evidence item is
    // the last entry and not the only one.
    EXPECT_EQ(capped.exclusions.back().detail, "Confidential exceeds what on device may receive (Internal).");
}

TEST_F(AssemblerTest, EvidenceIsKeptUnchangedInItsOwnSection) {
    // The double space and the middle dot would change if the text were normalised. Comparing the
    // whole item shows that nothing in it was touched.
    auto item = sampleItem("S1", "S1  Message · Ada in #ops", Sensitivity::internal);
    const auto context = assembler.assemble(request(), {item});
    ASSERT_TRUE(context.section(ContextStage::sourceEvidence));
    EXPECT_EQ(context.section(ContextStage::sourceEvidence)->items, (std::vector<ContextItem>{item}));
    EXPECT_FALSE(context.section(ContextStage::openLoops));
    // Without evidence there is no section at all, not an empty one.
    EXPECT_FALSE(assembler.assemble(request(), {}).section(ContextStage::sourceEvidence));
}

// Items of 10 tokens each (40 characters).
ContextItem tenTokens(std::string id) { return sampleItem(id, id + std::string(40 - id.size(), '.')); }

TEST_F(AssemblerTest, TrimmingEmptiesStagesInOrderAndNeverTouchesTheCore) {
    journal->append(event(std::string(36, 'j'), at("2026-12-16T08:00:00Z")));
    // "Fact: " is 6 characters and the value 34, which makes 40 characters or 10 tokens. The story
    // below reaches the same size with 7 and 33. Both are verified at the fixed instant, so no
    // note is added to the length.
    memory->save(fact("Fact", std::string(34, 'f')));
    auto r = request();
    r.allowNarrative = true;
    memory->save(record("Story", MemoryPayload::narrative({std::string(33, 'n'), std::nullopt, {}})));
    // This first assembly has ample room. It is used to measure the core and the total, so the
    // budgets below follow the wording instead of being written out as numbers.
    const auto full = assembler.assemble(r, {tenTokens("E1"), tenTokens("E2")});
    const auto core = full.section(ContextStage::systemCore)->estimatedTokens();
    const auto total = full.estimatedTokens();

    // A budget at the estimate keeps everything.
    r.tokenBudget = total;
    // The budget is inclusive: an estimate equal to it trims nothing.
    EXPECT_TRUE(assembler.assemble(r, {tenTokens("E1"), tenTokens("E2")}).exclusions.empty());

    // One item too many: the last evidence item goes, and nothing else.
    r.tokenBudget = total - 1;
    auto trimmed = assembler.assemble(r, {tenTokens("E1"), tenTokens("E2")});
    // Being one token over costs a whole item. Dropping E2 frees 10 tokens, which is enough, so
    // trimming stops there. It starts from the end of the stage, and E1 stays.
    EXPECT_EQ(excluded(trimmed), (std::vector<std::string>{"tokenBudget: " + tenTokens("E2").text +
                                                           " — Trimmed from Source evidence to fit a " +
                                                           std::to_string(total - 1) + "-token budget."}));

    // Room for the core alone: every other stage is emptied, in trim order,
    // and the live state last.
    r.tokenBudget = core;
    trimmed = assembler.assemble(r, {tenTokens("E1"), tenTokens("E2")});
    std::vector<std::string> order;
    // The detail is cut before the budget figure, which leaves only the stage name to compare.
    for (const auto& e : trimmed.exclusions) order.push_back(e.detail.substr(0, e.detail.find(" to fit")));
    EXPECT_EQ(order, (std::vector<std::string>{"Trimmed from Source evidence", "Trimmed from Source evidence",
                                               "Trimmed from Narrative context", "Trimmed from Recent events",
                                               "Trimmed from Relevant facts", "Trimmed from Live state",
                                               "Trimmed from Live state"}));
    // Labels come from the record's title and the event's summary, not from the longer text that
    // was placed in the context.
    EXPECT_EQ(trimmed.exclusions[2].label, "Story");
    EXPECT_EQ(trimmed.exclusions[3].label, std::string(36, 'j'));
    EXPECT_EQ(stages(trimmed), (std::vector{ContextStage::systemCore}));

    // Not even that: the core stays whole, over the budget.
    r.tokenBudget = 10;
    trimmed = assembler.assemble(r, {});
    EXPECT_EQ(trimmed.section(ContextStage::systemCore)->estimatedTokens(), core);
    // The budget is therefore no hard limit: a caller that sets it below the size of the core gets
    // a context larger than it asked for.
    EXPECT_GT(trimmed.estimatedTokens(), 10);
}

TEST_F(AssemblerTest, FactsRankByLikenessThenConfidenceThenRecency) {
    // Builds a vector of length one whose cosine with {1, 0} is the given number. For 0.56 the
    // second part is the root of 1 - 0.3136, about 0.83. This lets each fact's likeness to the
    // request be set exactly.
    const auto angle = [](double cosine) { return std::vector<double>{cosine, std::sqrt(1 - cosine * cosine)}; };
    // The keys must match the embedded text, which joins title and value with a full stop, unlike
    // the colon used in the context. "board" is the task of the request below.
    assembler.attach(std::make_shared<SemanticIndex>(std::make_shared<TableEmbedding>(std::map<std::string, std::vector<double>>{
        {"board", {1, 0}},
        {"Close. a", angle(0.56)},
        {"Nearly. b", angle(0.54)},
        {"Older. c", angle(0.45)},
        {"Newer. d", angle(0.42)},
        {"Surer. e", angle(0.41)},
        {"Unscored. f", angle(0.10)}})));
    // Low confidence but the closest match, so its first place shows that likeness outranks
    // confidence.
    auto close = fact("Close", "a", Confidence::low());
    auto nearly = fact("Nearly", "b", Confidence::high());
    // This record and the next have equal confidence, so only their capture times can separate
    // them.
    auto older = fact("Older", "c", Confidence(Confidence::Band::medium, 0.9));
    auto newer = fact("Newer", "d", Confidence(Confidence::Band::medium, 0.9));
    auto surer = fact("Surer", "e", Confidence::high());
    auto unscored = fact("Unscored", "f", Confidence::high());
    older.provenance.capturedAt = at("2026-12-01T00:00:00Z");
    newer.provenance.capturedAt = at("2026-12-10T00:00:00Z");
    // The oldest capture time here goes to the surer fact, so its place ahead of the other two can
    // only come from confidence.
    surer.provenance.capturedAt = at("2026-11-01T00:00:00Z");
    // The records are saved in an order unlike the expected one, so a store's own order cannot
    // pass for a ranking.
    for (const auto& m : {unscored, older, newer, surer, nearly, close}) memory->save(m);

    const auto facts = texts(assembler.assemble(request("board"), {}), ContextStage::relevantFacts);
    // Small differences in likeness do not decide: 0.45, 0.42 and 0.41 rank as equals, so
    // confidence puts "Surer" first and the later capture time puts "Newer" before "Older",
    // against their raw scores. Larger gaps do decide: 0.56 leads despite low confidence, and 0.10
    // comes last despite high confidence.
    EXPECT_EQ(facts, (std::vector<std::string>{"Close: a [low confidence]", "Nearly: b", "Surer: e",
                                               "Newer: d [medium confidence]", "Older: c [medium confidence]",
                                               "Unscored: f"}));
}

}  // namespace
}  // namespace orvel::testing
