/*
 * Builds one fully populated memory record and one note from fixed values, so tests can save them
 * and compare what comes back field by field. Everything hangs on one fixed instant, with later
 * stamps offset from it, so the times are the same on every run. A fact sample is a memory sample
 * with its payload filled in.
 */
#include "Support/RecordSamples.h"

#include "Support/FixedClock.h"

namespace orvel::testing {

MemoryRecord sampleMemory(std::string title, MemoryPayload payload) {
    // The three stamps below differ (t, t + 60, t + 120), so a store that mixes up two of them
    // fails an equality check.
    const auto t = at("2026-12-16T09:30:00Z");
    return MemoryRecord{
        .id = MemoryRecordID(),
        .title = std::move(title),
        .payload = std::move(payload),
        .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::asOf(t)),
        .createdAt = t,
        .updatedAt = t + 60,
        .lastVerifiedAt = t + 120,
        .confidence = Confidence(Confidence::Band::medium, 0.5),
        .sensitivity = Sensitivity::internal,
        .owningOffice = Office::chiefOfStaff(),
        .dataClasses = {DataClass::calendar, DataClass::financial},
        .relatedObjects = {OrvelReference::person(PersonID("P-1"), std::string("Ada"))},
        .retention = RetentionPolicy::permanent,
        .externalModelPolicy = ExternalModelPolicy::deidentifiedOnly,
        .supersedes = std::nullopt,
        .supersededBy = std::nullopt,
    };
}

MemoryRecord sampleFact(std::string title, std::string value) {
    return sampleMemory(std::move(title), MemoryPayload::fact({std::move(value), std::nullopt}));
}

// The event E-1 and memory M-1 are only identifiers here; no such records are created. The
// arguments are positional, and the office and the start time each appear more than once, so keep
// their order.
Note sampleNote(std::string title, std::string body) {
    const auto t = at("2026-12-16T09:30:00Z");
    return Note(NoteID(), std::move(title), std::move(body),
                NoteFormatting{{{0, 1, NoteFormatting::Style::bold}}, {{0, NoteFormatting::Kind::heading}}},
                Office::chiefOfStaff(), MeetingLink{CalendarEventID("E-1"), "Board", t, Office::chiefOfStaff()},
                Sensitivity::confidential, t, t + 60, MemoryRecordID("M-1"), std::nullopt,
                Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live()));
}

}  // namespace orvel::testing
