/*
 * Builds what a model may read for one request as sections, one per stage. Assembly gathers the
 * core, live state, journal, memory and the caller's evidence, then drops items by office and
 * sensitivity, then trims what is left to the token budget. Items dropped on the way become
 * exclusions that carry a reason and travel with the result. The collaborators are copied out
 * under the lock, and the shared pointers in a copy keep a store alive while it is read unlocked,
 * even if another thread replaces it.
 */
#include "OrvelIntelligence/Context/ContextAssembler.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "OrvelCore/Context/OfficeVisibility.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

constexpr int journalDays = 7;
constexpr std::int64_t journalLimit = 40;
// The bound is inclusive: a memory verified 31 days ago is marked with its age, one verified 30
// days ago is not.
constexpr int staleAfterDays = 31;
constexpr std::size_t labelCharacters = 60;
// The stages in the order they give up items; one is emptied before the next is touched. The
// system core is absent from the list, and that absence is what keeps it from being trimmed.
constexpr ContextStage trimOrder[] = {ContextStage::sourceEvidence, ContextStage::narrative,
                                      ContextStage::recentEvents,   ContextStage::relevantFacts,
                                      ContextStage::openLoops,      ContextStage::liveState};

Provenance ownerProvenance(Instant now) { return Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::live()); }

// The item has no office, so the boundary filter lets it pass whatever the request's office. Its
// sensitivity is still held against the ceiling. With no reference either, an exclusion made from
// it is labelled with the start of its text.
ContextItem ownerItem(std::string text, Instant now, Sensitivity sensitivity = Sensitivity::general) {
    return ContextItem(newUUIDString(), std::move(text), std::nullopt, std::nullopt, ownerProvenance(now), sensitivity,
                       Confidence::high());
}

// The separator goes between values only: "a" and "b" with ", " give "a, b", one value stands
// alone, and an empty list gives an empty string.
template <class T, class F>
std::string joined(const std::vector<T>& values, const std::string& separator, F&& write) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += separator;
        out += write(values[i]);
    }
    return out;
}

// Parts of the constitution that are blank or empty add no item, so the model never meets a
// heading with nothing after it. The speaking rules, capabilities, office and authority are added
// whatever the constitution holds.
std::vector<ContextItem> systemCore(const ContextRequest& request, const Constitution& constitution,
                                    const CapabilityStatement& capabilities, const OfficeDirectory& offices) {
    const auto now = request.now;
    std::vector<ContextItem> items;
    items.push_back(ownerItem("You are Orvel, a personal executive operating system acting as Chief of Staff.", now));
    const auto& directive = constitution.primeDirective;
    if (!text::isBlank(directive.statement)) items.push_back(ownerItem("Prime Directive: " + directive.statement, now));
    if (!text::isBlank(directive.operatingPurpose))
        items.push_back(ownerItem("Operating purpose: " + directive.operatingPurpose, now));
    if (!constitution.pillars.empty())
        items.push_back(ownerItem("Pillars — " + joined(constitution.pillars, " ",
                                                        [](const Pillar& p) { return p.name + ": " + p.meaning; }),
                                  now));
    if (!constitution.universalOrder.empty())
        items.push_back(ownerItem("What matters most, in order — " +
                                      joined(constitution.universalOrder, " ",
                                             [](const OrderClause& c) {
                                                 // The number is the clause's own order, not its
                                                 // place in the list, and nothing is sorted here.
                                                 // Order 2, title "Family" and detail "Home by six"
                                                 // read "2. Family: Home by six".
                                                 return std::to_string(c.order) + ". " + c.title + ": " + c.detail;
                                             }),
                                  now));
    if (!constitution.virtues.empty())
        items.push_back(
            ownerItem("Virtues: " + joined(constitution.virtues, ", ", [](const Virtue& v) { return v.name; }), now));
    // The parts skipped above leave no trace in the text, so the gap is stated outright; otherwise
    // the model could fill it with a guess.
    if (!constitution.isPersonalised())
        items.push_back(ownerItem(
            "The owner has not yet stated what his life is for — no prime directive, pillars, order or virtues. Do "
            "not infer them, and say so if a question turns on them.",
            now));
    items.push_back(ownerItem(
        "How to speak: plain English, short sentences, lead with the useful thing. Say what you do not know. "
        "Challenge weak assumptions instead of flattering. No corporate jargon. Dry wit is fine when it fits. Expand "
        "when asked rather than front-loading everything.",
        now));
    items.push_back(ownerItem(capabilities.instruction(), now));
    items.push_back(ownerItem("Office: " + offices.name(request.office) + ".", now));
    const auto tier = request.authorityTier;
    items.push_back(ownerItem("Authority for this task: " + code(tier) + " — " + displayName(tier) + ". " +
                                  summary(tier) + " You may recommend. You may not act.",
                              now));
    return items;
}

// The request's own words are graded internal while the date is general, so a ceiling below
// internal removes the task text from the context and records that as an exclusion.
std::vector<ContextItem> liveState(const ContextRequest& request) {
    const auto when = formatDate(request.now, DateStyle::full, DateStyle::shortStyle, Calendar::current());
    return {ownerItem("Current date and time: " + when + ".", request.now),
            ownerItem("The request: " + request.task, request.now, Sensitivity::internal)};
}

// Journal lines quote record titles (a restricted note's, a memory's), so they
// are graded restricted, as the Vault search grades journal hits.
std::vector<ContextItem> recentEvents(const ContextRequest& request, JournalRepository* journal) {
    // A null journal gives the same empty result as one that fails to read or has no events.
    if (!journal) return {};
    std::optional<Instant> since;
    try {
        since = Calendar::current().addingDays(-journalDays, request.now);
    } catch (...) {
        since.reset();  // the days cannot be counted: the newest events, however old
    }
    std::vector<OrvelEvent> events;
    try {
        events = journal->events(std::nullopt, std::nullopt, since, journalLimit);
    } catch (...) {
        // Context is a help to the answer: a part that cannot be read is
        // left out and the answer is made from the rest.
        return {};
    }
    std::vector<ContextItem> items;
    items.reserve(events.size());
    for (const auto& event : events) {
        auto text = "[" + formatDate(event.occurredAt, DateStyle::medium, DateStyle::shortStyle, Calendar::current()) +
                    "] " + displayName(event.kind) + ": " + event.summary + " (by " + event.actor.displayName() + ")";
        // The event's office goes with the item so that the boundary filter can judge it, and its
        // summary becomes the reference label, which is the name an exclusion shows.
        items.emplace_back(newUUIDString(), std::move(text),
                           OrvelReference(OrvelReference::Kind::orvelEvent, event.id.rawValue, event.summary),
                           event.office,
                           Provenance(Provenance::Source::derived({}), event.occurredAt, Freshness::live()),
                           Sensitivity::restricted, Confidence::high());
    }
    return items;
}

// Writes a record as one line chosen by its payload, then adds doubts in brackets so the model can
// weigh it. A fact titled "Passport" with the value "expires in May", low confidence and no
// verification reads "Passport: expires in May [low confidence, never verified]". A record of high
// confidence that was verified recently gets no brackets.
std::string memoryText(const MemoryRecord& record, Instant now) {
    std::string text;
    const auto& payload = record.payload;
    if (const auto* fact = payload.asFact()) {
        text = record.title + ": " + fact->value;
    } else if (const auto* decision = payload.asDecision()) {
        text = "Decision — " + decision->decision + ". Why: " + decision->rationale + ".";
        if (!decision->alternativesConsidered.empty())
            text += " Alternatives considered: " +
                    joined(decision->alternativesConsidered, "; ", [](const std::string& s) { return s; }) + ".";
    } else if (const auto* event = payload.asEvent()) {
        text = event->summary + " (" +
               formatDate(event->occurredAt, DateStyle::medium, DateStyle::none, Calendar::current()) + ")";
    } else if (const auto* narrative = payload.asNarrative()) {
        text = record.title + ": " + narrative->body;
    }

    std::vector<std::string> qualifiers;
    switch (record.confidence.band) {
        case Confidence::Band::unknown: qualifiers.emplace_back("unknown confidence"); break;
        case Confidence::Band::low: qualifiers.emplace_back("low confidence"); break;
        case Confidence::Band::medium: qualifiers.emplace_back("medium confidence"); break;
        case Confidence::Band::high: break;
    }
    if (!record.lastVerifiedAt) {
        // A missing date and an old one are told apart here. When a date exists but no day count
        // can be had, nothing is added.
        qualifiers.emplace_back("never verified");
    } else if (const auto days = record.daysSinceVerified(now); days && *days >= staleAfterDays) {
        qualifiers.push_back("last verified " + std::to_string(*days) + " days ago");
    }
    if (!qualifiers.empty()) text += " [" + joined(qualifiers, ", ", [](const std::string& s) { return s; }) + "]";
    return text;
}

// Coarse bands let confidence and age decide between facts of similar likeness: 0.42 and 0.50 both
// give 2, while 0.56 gives 3 and goes ahead of them. A value that is not a number fails each
// comparison and gives 0.
int relevanceBand(double similarity) {
    if (similarity >= 0.55) return 3;
    if (similarity >= 0.40) return 2;
    if (similarity >= 0.25) return 1;
    return 0;
}

// The exclusions here are only narratives held back because the request did not allow them; office
// and sensitivity are judged later, over all the sections.
struct MemoryStage {
    std::vector<ContextItem> facts;
    std::vector<ContextItem> narrative;
    std::vector<ContextExclusion> exclusions;
};

MemoryStage typedMemory(const ContextRequest& request, MemoryRepository& memory, SemanticIndex* semantics) {
    std::vector<MemoryRecord> records;
    try {
        records = memory.records(std::nullopt, std::nullopt, false);
    } catch (...) {
        return {};  // as with the journal: the answer is made from the rest
    }
    SemanticIndex::Similarities similarities;
    // Without an index the map stays empty, so each fact falls in band 0 and the order rests on
    // confidence and capture time.
    if (semantics) similarities = semantics->similarities(request.task, records);

    MemoryStage stage;
    struct Ranked {
        ContextItem item;
        int relevance;
        Confidence::Band confidence;
        Instant capturedAt;
    };
    std::vector<Ranked> facts;
    for (const auto& record : records) {
        const bool visible = OfficeVisibility::requestIn(request.office, record.owningOffice);
        const OrvelReference reference = OrvelReference::memory(record.id, record.title);
        const bool isNarrative = record.kind() == MemoryKind::narrative;
        // A narrative the office may not see is let through on purpose: the boundary filter drops
        // it later and records the office as the reason, where this branch would call it not
        // relevant.
        if (isNarrative && !request.allowNarrative && visible) {
            stage.exclusions.push_back(ContextExclusion{
                .id = newUUIDString(),
                .label = record.title,
                .reason = ContextExclusionReason::notRelevant,
                .detail = "Narrative memory is not included unless the task needs it.",
                .reference = reference});
            continue;
        }
        ContextItem item(newUUIDString(), memoryText(record, request.now), reference, record.owningOffice,
                         record.provenance, record.sensitivity, record.confidence);
        if (isNarrative) {
            // Narratives are not ranked; they keep the order they were read in, and trimming takes
            // the last read first.
            stage.narrative.push_back(std::move(item));
            continue;
        }
        // A record the index gave no score for counts as unlike the task, not as an error.
        double similarity = 0;
        if (const auto found = similarities.find(record.id); found != similarities.end()) similarity = found->second;
        facts.push_back(
            Ranked{std::move(item), relevanceBand(similarity), record.confidence.band, record.provenance.capturedAt});
    }
    // Best first: the likelier band, then the surer confidence, then the
    // newer capture. A stable sort on a key, so equal facts keep the order
    // they were read in.
    std::stable_sort(facts.begin(), facts.end(), [](const Ranked& a, const Ranked& b) {
        // Comparing with > puts the largest key first, and being strict it is false for equal
        // keys, as the sort requires. The order matters beyond display: trimming removes facts
        // from the back, so the lowest ranked go first.
        return std::tie(a.relevance, a.confidence, a.capturedAt) > std::tie(b.relevance, b.confidence, b.capturedAt);
    });
    for (auto& fact : facts) stage.facts.push_back(std::move(fact.item));
    return stage;
}

// A reference label that is missing or empty falls back to the first 60 characters of the item's
// text.
std::string exclusionLabel(const ContextItem& item) {
    if (item.reference && item.reference->label && !item.reference->label->empty()) return *item.reference->label;
    return text::prefix(item.text, labelCharacters);
}

// Reads the item's text and reference, so it has to be called before the item is moved elsewhere.
ContextExclusion excluded(const ContextItem& item, ContextExclusionReason reason, std::string detail) {
    return ContextExclusion{.id = newUUIDString(),
                            .label = exclusionLabel(item),
                            .reason = reason,
                            .detail = std::move(detail),
                            .reference = item.reference};
}

// Applies to all the sections, the system core and the caller's evidence included. Kept items stay
// in their order, which the ranking of facts relies on.
void filterByBoundaryAndCeiling(std::vector<ContextSection>& sections, const ContextRequest& request,
                                const OfficeDirectory& offices, std::vector<ContextExclusion>& exclusions) {
    for (auto& section : sections) {
        std::vector<ContextItem> kept;
        for (auto& item : section.items) {
            // The office is tested first, so an item that fails both tests is recorded once, under
            // the boundary. An item without an office skips this test.
            if (item.office && !OfficeVisibility::requestIn(request.office, *item.office)) {
                exclusions.push_back(excluded(item, ContextExclusionReason::officeBoundary,
                                              "Filed under " + offices.name(*item.office) +
                                                  ". This request is scoped to " + offices.name(request.office) +
                                                  ", which may not retrieve it."));
            } else if (item.sensitivity > request.maxSensitivityPermitted) {
                exclusions.push_back(excluded(
                    item, ContextExclusionReason::sensitivityCeiling,
                    displayName(item.sensitivity) + " exceeds what " +
                        text::lowercased(request.targetResidency.displayName()) + " may receive (" +
                        displayName(request.maxSensitivityPermitted) + ")."));
            } else {
                kept.push_back(std::move(item));
            }
        }
        section.items = std::move(kept);
    }
    // Emptied sections go, so a later step cannot assume that a given stage is present.
    std::erase_if(sections, [](const ContextSection& s) { return s.items.empty(); });
}

// Removes items from the back of a section until the total fits. With a budget of 1000 and a total
// of 1300, evidence items of 150 and 100 both go, leaving 1050; then a last narrative item of 80
// goes, leaving 970, and trimming stops. If the system core alone is over the budget, all the
// other sections are emptied and the result is still over.
void trimToBudget(std::vector<ContextSection>& sections, std::int64_t budget,
                  std::vector<ContextExclusion>& exclusions) {
    std::int64_t total = 0;
    for (const auto& section : sections) total += section.estimatedTokens();
    if (budget >= total) return;
    for (const auto stage : trimOrder) {
        if (total <= budget) break;
        // Finds only the first section of a stage, which is enough because assembly adds at most
        // one for each.
        const auto section = std::find_if(sections.begin(), sections.end(),
                                          [stage](const ContextSection& s) { return s.stage == stage; });
        if (section == sections.end()) continue;
        while (!section->items.empty() && total > budget) {
            // Moved out before the pop, because the exclusion below still needs the item's text
            // and reference.
            const auto item = std::move(section->items.back());
            section->items.pop_back();
            // The running total holds only while a section's estimate equals the sum of its items'
            // estimates.
            total -= item.estimatedTokens;
            exclusions.push_back(excluded(item, ContextExclusionReason::tokenBudget,
                                          "Trimmed from " + displayName(stage) + " to fit a " +
                                              std::to_string(budget) + "-token budget."));
        }
    }
    std::erase_if(sections, [](const ContextSection& s) { return s.items.empty(); });
}

}  // namespace

// Usable at once: until something is attached there is no index, the capability statement is built
// from an empty list and only the built-in offices are known. Memory and journal may be null.
ContextAssembler::ContextAssembler(Constitution constitution, std::shared_ptr<MemoryRepository> memory,
                                   std::shared_ptr<JournalRepository> journal)
    : state_{.semantics = nullptr,
             .capabilities = CapabilityStatement::orvel({}),
             .offices = OfficeDirectory::builtInsOnly(),
             .constitution = std::move(constitution),
             .memory = std::move(memory),
             .journal = std::move(journal)} {}

void ContextAssembler::attach(std::shared_ptr<SemanticIndex> semantics) {
    std::lock_guard lock(mutex_);
    state_.semantics = std::move(semantics);
}

void ContextAssembler::attach(CapabilityStatement capabilities) {
    std::lock_guard lock(mutex_);
    state_.capabilities = std::move(capabilities);
}

void ContextAssembler::attach(OfficeDirectory offices) {
    std::lock_guard lock(mutex_);
    state_.offices = std::move(offices);
}

// Both stores change under one lock, so no single copy of the collaborators pairs a new memory
// with an old journal. A null pointer detaches that store.
void ContextAssembler::attach(std::shared_ptr<MemoryRepository> memory, std::shared_ptr<JournalRepository> journal) {
    std::lock_guard lock(mutex_);
    state_.memory = std::move(memory);
    state_.journal = std::move(journal);
}

// An assembly already running keeps the constitution it copied at its start; the next one uses
// this.
void ContextAssembler::adopt(Constitution constitution) {
    std::lock_guard lock(mutex_);
    state_.constitution = std::move(constitution);
}

// Returns a copy, not a reference, since a reference would be read after the lock is released.
ContextAssembler::Collaborators ContextAssembler::current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

AssembledContext ContextAssembler::assemble(const ContextRequest& request,
                                            const std::vector<ContextItem>& evidence) const {
    // The whole system core is written from this one copy, so its constitution, capabilities and
    // office names belong to the same moment.
    const auto atStart = current();
    std::vector<ContextSection> sections;
    sections.push_back({ContextStage::systemCore,
                        systemCore(request, atStart.constitution, atStart.capabilities, atStart.offices)});
    sections.push_back({ContextStage::liveState, liveState(request)});

    std::vector<SourceHealth> health;
    health.push_back({.sourceName = "Open decisions and approvals",
                      .freshness = Freshness::unavailable("No decision log exists yet.")});

    // The temporary copy lives until the end of this statement, so the raw pointer stays valid for
    // the whole call. Taking the pointer in a statement of its own would lose that hold on the
    // journal.
    auto events = recentEvents(request, current().journal.get());
    if (!events.empty()) {
        sections.push_back({ContextStage::recentEvents, std::move(events)});
        health.push_back({.sourceName = "Orvel journal", .freshness = Freshness::live()});
    }

    std::vector<ContextExclusion> exclusions;
    // Kept in a named variable because the memory and the index are used through a plain reference
    // and pointer below, and this copy is what keeps them alive.
    const auto forMemory = current();
    if (forMemory.memory) {
        auto memory = typedMemory(request, *forMemory.memory, forMemory.semantics.get());
        if (!memory.facts.empty()) sections.push_back({ContextStage::relevantFacts, std::move(memory.facts)});
        if (!memory.narrative.empty()) sections.push_back({ContextStage::narrative, std::move(memory.narrative)});
        // Assigning loses nothing, as no exclusion has been recorded before this point; the filter
        // and the trim add theirs after it.
        exclusions = std::move(memory.exclusions);
        health.push_back({.sourceName = "Typed memory", .freshness = Freshness::live()});
    } else {
        health.push_back(
            {.sourceName = "Typed memory", .freshness = Freshness::unavailable("No memory store is attached.")});
    }

    // Evidence passes the same filter as the rest and is the first stage trimmed, from its last
    // item back, so a caller should put what matters most first.
    if (!evidence.empty()) sections.push_back({ContextStage::sourceEvidence, evidence});

    // Filtering comes before trimming. The other way round, items that may not be read would count
    // towards the budget and push out items that may.
    filterByBoundaryAndCeiling(sections, request, current().offices, exclusions);
    trimToBudget(sections, request.tokenBudget, exclusions);

    return AssembledContext(ContextBundleID(newUUIDString()), request, std::move(sections), std::move(exclusions),
                            std::move(health), request.now);
}

}  // namespace orvel
