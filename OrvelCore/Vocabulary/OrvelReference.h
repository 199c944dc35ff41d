/*
 * Declares the common pointer by which events and failures name the record they concern. A
 * reference is a plain value with equality, ordering, hashing and a JSON form, so it can be
 * stored, sorted or used as a key. It does not check that the record exists. The label takes part
 * in equality, ordering and hashing, so code that asks whether two references mean the same record
 * has to compare kind and id itself.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A forward declaration is enough because rule() takes the citation by reference; users of this
// header need not include the citation's own.
struct RuleCitation;

// A loose pointer to any record: its kind, its identifier's string and an
// optional label for display.
struct OrvelReference {
    // The order matters: it is the first sort key of a reference, and the hash uses the numeric
    // value. Kinds without a factory below, such as task or goal, are set through the constructor.
    enum class Kind {
        memoryRecord,
        person,
        organization,
        project,
        task,
        goal,
        calendarEvent,
        communication,
        agentJob,
        delegation,
        briefItem,
        orvelEvent,
        rule
    };

    Kind kind = Kind::memoryRecord;
    std::string id;
    // Two references to person "p1", one labelled "Ann" and one without a label, are unequal and
    // count as two keys in a set.
    std::optional<std::string> label;

    // Needs to be spelled out because the constructor below suppresses the implicit one, and
    // decode starts from an empty reference.
    OrvelReference() = default;
    OrvelReference(Kind kind, std::string id, std::optional<std::string> label = std::nullopt)
        : kind(kind), id(std::move(id)), label(std::move(label)) {}

    static OrvelReference memory(const MemoryRecordID& id, std::optional<std::string> label = std::nullopt);
    static OrvelReference person(const PersonID& id, std::optional<std::string> label = std::nullopt);
    static OrvelReference project(const ProjectID& id, std::optional<std::string> label = std::nullopt);
    static OrvelReference job(const AgentJobID& id, std::optional<std::string> label = std::nullopt);
    static OrvelReference delegation(const DelegationID& id, std::optional<std::string> label = std::nullopt);
    // Kind rule, the rule's identifier, and the statement as the label.
    static OrvelReference rule(const RuleCitation& citation);

    friend bool operator==(const OrvelReference&, const OrvelReference&) = default;
    // Compares kind, then id, then label, in member order. Person "b" sorts before project "a"
    // because person is declared earlier, and a missing label sorts before a present one.
    friend auto operator<=>(const OrvelReference&, const OrvelReference&) = default;
};

template <>
struct EnumTraits<OrvelReference::Kind> {
    using K = OrvelReference::Kind;
    static constexpr std::string_view name = "Kind";
    // Pairs each of the thirteen kinds with its text. A kind added to the enum needs a pair here
    // too, as nothing in this header ties the two lists together.
    static constexpr std::array cases{
        std::pair{K::memoryRecord, std::string_view{"memoryRecord"}},
        std::pair{K::person, std::string_view{"person"}},
        std::pair{K::organization, std::string_view{"organization"}},
        std::pair{K::project, std::string_view{"project"}},
        std::pair{K::task, std::string_view{"task"}},
        std::pair{K::goal, std::string_view{"goal"}},
        std::pair{K::calendarEvent, std::string_view{"calendarEvent"}},
        std::pair{K::communication, std::string_view{"communication"}},
        std::pair{K::agentJob, std::string_view{"agentJob"}},
        std::pair{K::delegation, std::string_view{"delegation"}},
        std::pair{K::briefItem, std::string_view{"briefItem"}},
        std::pair{K::orvelEvent, std::string_view{"orvelEvent"}},
        std::pair{K::rule, std::string_view{"rule"}}};
};

template <>
struct Codec<OrvelReference> {
    static Json encode(const OrvelReference& ref);
    static OrvelReference decode(const Decoder& decoder);
};

}  // namespace orvel

// Lets references serve as keys in unordered containers; it has to keep covering no more than
// operator== compares, or equal references could land in different buckets.
template <>
struct std::hash<orvel::OrvelReference> {
    std::size_t operator()(const orvel::OrvelReference& r) const noexcept;
};
