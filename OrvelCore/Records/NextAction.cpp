/*
 * Decides whether an action is waiting, ranks actions for a work list, and maps them to and from
 * JSON. isWaiting() and workOrder() read only the action's own fields, so a change to any of those
 * can alter its state or its place in a sorted list.
 */
#include "OrvelCore/Records/NextAction.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

bool isWaitingTag(const std::string& tag) {
    // The whole tag is compared with case ignored: "Waiting" matches, "waiting room" does not.
    return text::folded(tag, {.caseInsensitive = true, .diacriticInsensitive = false}) == "waiting";
}

// A blockedBy that is present but empty still counts as waiting.
bool NextAction::isWaiting() const { return blockedBy.has_value() || std::any_of(tags.begin(), tags.end(), isWaitingTag); }

// A strict order fit for sorting: each step decides only when the two differ, and full ties give
// false. An open action due Friday comes before an open one without a date, and both come before a
// completed one.
bool NextAction::workOrder(const NextAction& a, const NextAction& b) {
    if (a.isComplete() != b.isComplete()) return !a.isComplete();
    if (a.dueBy.has_value() != b.dueBy.has_value()) return a.dueBy.has_value();
    // The line above has settled the case where just one has a date, so testing `a` covers both.
    if (a.dueBy && *a.dueBy != *b.dueBy) return *a.dueBy < *b.dueBy;
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return text::localizedCaseInsensitiveCompare(a.title, b.title) < 0;
}

Json Codec<NextAction>::encode(const NextAction& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["title"] = v.title;
    putOptional(j, "notes", v.notes);
    putOptional(j, "project", v.project);
    j["office"] = orvel::encode(v.office);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    putOptional(j, "completedAt", v.completedAt);
    putOptional(j, "dueBy", v.dueBy);
    putOptional(j, "deferUntil", v.deferUntil);
    j["isFlagged"] = v.isFlagged;
    j["tags"] = orvel::encode(v.tags);
    putOptional(j, "estimatedMinutes", v.estimatedMinutes);
    putOptional(j, "blockedBy", v.blockedBy);
    j["sortOrder"] = v.sortOrder;
    j["createdAt"] = orvel::encode(v.createdAt);
    j["modifiedAt"] = orvel::encode(v.modifiedAt);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

NextAction Codec<NextAction>::decode(const Decoder& d) {
    // The initializers must stay in the order NextAction declares its fields.
    return NextAction{
        .id = d.required<TaskID>("id"),
        .title = d.required<std::string>("title"),
        .notes = d.optional<std::string>("notes"),
        .project = d.optional<ProjectID>("project"),
        .office = d.required<Office>("office"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .completedAt = d.optional<Instant>("completedAt"),
        .dueBy = d.optional<Instant>("dueBy"),
        .deferUntil = d.optional<Instant>("deferUntil"),
        .isFlagged = d.required<bool>("isFlagged"),
        .tags = d.required<std::vector<std::string>>("tags"),
        .estimatedMinutes = d.optional<std::int64_t>("estimatedMinutes"),
        .blockedBy = d.optional<std::string>("blockedBy"),
        .sortOrder = d.required<std::int64_t>("sortOrder"),
        .createdAt = d.required<Instant>("createdAt"),
        .modifiedAt = d.required<Instant>("modifiedAt"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
