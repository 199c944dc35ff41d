#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/DataClass.h"
#include "OrvelCore/Vocabulary/HandlingPolicy.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The four kinds of typed memory.
enum class MemoryKind { fact, decision, event, narrative };

template <>
struct EnumTraits<MemoryKind> {
    static constexpr std::string_view name = "MemoryKind";
    static constexpr std::array cases{std::pair{MemoryKind::fact, std::string_view{"fact"}},
                                      std::pair{MemoryKind::decision, std::string_view{"decision"}},
                                      std::pair{MemoryKind::event, std::string_view{"event"}},
                                      std::pair{MemoryKind::narrative, std::string_view{"narrative"}}};
};

// "Fact", "Decision", "Event", "Narrative".
std::string displayName(MemoryKind kind);

struct FactPayload {
    std::string value;
    std::optional<OrvelReference> subject;
    friend bool operator==(const FactPayload&, const FactPayload&) = default;
};

struct DecisionPayload {
    std::string decision;
    std::string rationale;
    std::vector<std::string> alternativesConsidered;
    OrvelActor owner;
    Instant decidedAt;
    std::optional<std::string> reviewTrigger;
    friend bool operator==(const DecisionPayload&, const DecisionPayload&) = default;
};

struct EventPayload {
    std::string summary;
    Instant occurredAt;
    std::vector<OrvelReference> participants;
    friend bool operator==(const EventPayload&, const EventPayload&) = default;
};

struct NarrativePayload {
    std::string body;
    std::optional<std::string> form;
    std::vector<OrvelReference> people;
    friend bool operator==(const NarrativePayload&, const NarrativePayload&) = default;
};

// The typed content of a memory record: one case per kind.
class MemoryPayload {
public:
    static MemoryPayload fact(FactPayload p) { return MemoryPayload(std::move(p)); }
    static MemoryPayload decision(DecisionPayload p) { return MemoryPayload(std::move(p)); }
    static MemoryPayload event(EventPayload p) { return MemoryPayload(std::move(p)); }
    static MemoryPayload narrative(NarrativePayload p) { return MemoryPayload(std::move(p)); }

    MemoryKind kind() const { return static_cast<MemoryKind>(value_.index()); }
    // The payload of the matching case; null for every other case.
    const FactPayload* asFact() const { return std::get_if<FactPayload>(&value_); }
    const DecisionPayload* asDecision() const { return std::get_if<DecisionPayload>(&value_); }
    const EventPayload* asEvent() const { return std::get_if<EventPayload>(&value_); }
    const NarrativePayload* asNarrative() const { return std::get_if<NarrativePayload>(&value_); }

    friend bool operator==(const MemoryPayload&, const MemoryPayload&) = default;

private:
    using Value = std::variant<FactPayload, DecisionPayload, EventPayload, NarrativePayload>;
    explicit MemoryPayload(Value v) : value_(std::move(v)) {}
    Value value_;
};

// One typed memory with its governance. Records are never edited in place: a
// correction is a new record whose `supersedes` names the old one, and the
// old one's `supersededBy` names the correction.
struct MemoryRecord {
    MemoryRecordID id;
    std::string title;
    MemoryPayload payload;
    Provenance provenance;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> lastVerifiedAt;
    Confidence confidence;
    Sensitivity sensitivity;
    Office owningOffice;
    std::set<DataClass> dataClasses;
    std::vector<OrvelReference> relatedObjects;
    RetentionPolicy retention;
    ExternalModelPolicy externalModelPolicy;
    std::optional<MemoryRecordID> supersedes;
    std::optional<MemoryRecordID> supersededBy;

    MemoryKind kind() const { return payload.kind(); }
    // Current until a correction supersedes it; `supersedes` plays no part.
    bool isCurrent() const { return !supersededBy.has_value(); }
    // What literal and semantic search read: the title, ". " and the
    // payload's text (a decision's rationale after another ". ").
    std::string searchableText() const;
    // The same text written over `out`, reusing its storage.
    void writeSearchableText(std::string& out) const;
    // Whole days from the last verification to `asOf` in the current
    // calendar, truncated; negative when `asOf` is earlier; absent when never
    // verified.
    std::optional<int> daysSinceVerified(Instant asOf) const;

    friend bool operator==(const MemoryRecord&, const MemoryRecord&) = default;
};

template <>
struct Codec<FactPayload> {
    static Json encode(const FactPayload& value);
    static FactPayload decode(const Decoder& decoder);
};
template <>
struct Codec<DecisionPayload> {
    static Json encode(const DecisionPayload& value);
    static DecisionPayload decode(const Decoder& decoder);
};
template <>
struct Codec<EventPayload> {
    static Json encode(const EventPayload& value);
    static EventPayload decode(const Decoder& decoder);
};
template <>
struct Codec<NarrativePayload> {
    static Json encode(const NarrativePayload& value);
    static NarrativePayload decode(const Decoder& decoder);
};
// {"fact": {"_0": {...}}} and so on.
template <>
struct Codec<MemoryPayload> {
    static Json encode(const MemoryPayload& value);
    static MemoryPayload decode(const Decoder& decoder);
};
template <>
struct Codec<MemoryRecord> {
    static Json encode(const MemoryRecord& value);
    static MemoryRecord decode(const Decoder& decoder);
};

}  // namespace orvel
