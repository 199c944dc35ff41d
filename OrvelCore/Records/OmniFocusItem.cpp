/*
 * Picks two lists out of imported OmniFocus items, the open tasks for today and the active
 * projects that stand still, and turns an item into JSON and back. Both lists are built from one
 * flat vector in which projects and tasks are mixed: isProject tells them apart, and a task points
 * to its project through projectID. The input stays untouched and the results hold copies. The
 * moment to judge by is passed in, so a caller should use the same one for everything shown
 * together.
 */
#include "OrvelCore/Records/OmniFocusItem.h"

#include <algorithm>
#include <set>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

std::string displayName(OmniFocusItem::DayReason reason) {
    switch (reason) {
        case OmniFocusItem::DayReason::overdue: return "Overdue";
        case OmniFocusItem::DayReason::dueToday: return "Due today";
        case OmniFocusItem::DayReason::flagged: return "Flagged";
        case OmniFocusItem::DayReason::inbox: return "Unfiled";
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // here when a new reason is added.
    return {};
}

// An absent status compares unequal to "active", so a project without one is not active.
bool OmniFocusItem::isActiveProject() const { return isProject && projectStatus == "active" && !completed; }

bool OmniFocusItem::isWaiting() const { return std::any_of(tags.begin(), tags.end(), isWaitingTag); }

std::vector<OmniFocusItem::ForToday> OmniFocusItem::forToday(const std::vector<OmniFocusItem>& items, Instant now,
                                                             const Calendar& calendar) {
    // A fixed day of seconds, also across a clock change.
    const Instant endOfToday = calendar.startOfDay(now) + 86400;
    std::vector<ForToday> out;
    for (const auto& item : items) {
        // completed is an optional date and only its presence is tested, so a completion dated
        // after now also drops the task. A deferral that ends exactly at now no longer holds the
        // task back.
        if (item.completed || item.isProject || item.isDeferred(now)) continue;
        std::optional<DayReason> reason;
        // The first match wins, so the tests must stay in this order. At 15:00 a flagged task due
        // at 14:00 is overdue, one due at 18:00 is dueToday, and one due next week falls through
        // to flagged. A task due exactly at now is dueToday.
        if (item.due && *item.due < now)
            reason = DayReason::overdue;
        else if (item.due && *item.due < endOfToday)
            reason = DayReason::dueToday;
        else if (item.isFlagged)
            reason = DayReason::flagged;
        else if (item.isInInbox)
            reason = DayReason::inbox;
        if (reason) out.push_back(ForToday{item, *reason});
    }
    // Reasons compare by their declaration order in the enum, so moving an enumerator there
    // reorders this list.
    std::stable_sort(out.begin(), out.end(), [](const ForToday& a, const ForToday& b) {
        if (a.reason != b.reason) return a.reason < b.reason;
        const auto& x = a.item;
        const auto& y = b.item;
        // Matters only among flagged and inbox tasks, since an overdue or dueToday entry has a due
        // date by construction.
        if (x.due.has_value() != y.due.has_value()) return x.due.has_value();
        if (x.due) return *x.due < *y.due;
        return text::canonicalLess(x.name, y.name);
    });
    return out;
}

std::vector<OmniFocusItem> OmniFocusItem::stalled(const std::vector<OmniFocusItem>& items, Instant now) {
    std::vector<OmniFocusItem> candidates;
    for (const auto& item : items)
        if (item.isActiveProject()) candidates.push_back(item);
    if (candidates.empty()) return {};

    std::set<std::string> moving;  // projects with a waiting or an available task
    for (const auto& task : items) {
        // A completed task does not keep its project moving, and a task without a projectID can
        // speak for no project.
        if (task.isProject || task.completed || !task.projectID) continue;
        // Waiting counts even while the task is deferred. A project whose one open task is
        // deferred until tomorrow is stalled; with a waiting tag on that task it is not.
        if (task.isWaiting() || !task.isDeferred(now)) moving.insert(task.projectID->rawValue);
    }
    // What remains has no entry in the set, which includes projects without a single task. An
    // identifier of a project that is not a candidate matches nothing here and does no harm.
    std::erase_if(candidates, [&](const OmniFocusItem& p) { return moving.contains(p.id.rawValue); });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OmniFocusItem& a, const OmniFocusItem& b) { return text::canonicalLess(a.name, b.name); });
    return candidates;
}

// Both moments are first moved to the start of their days, so dates are counted and not spans of
// 24 hours: due Monday 23:00 and asked Tuesday 01:00 gives 1. Due and asked on the same day gives
// 0, as does a day before the due day.
std::int64_t OmniFocusItem::ForToday::daysLate(Instant at, const Calendar& calendar) const {
    if (reason != DayReason::overdue || !item.due) return 0;
    auto days = calendar.wholeDays(calendar.startOfDay(*item.due), calendar.startOfDay(at));
    return days >= 1 ? days : 0;
}

// The calls are written orvel::encode because the plain name would find this member and hide the
// functions of the namespace. The keys must match those in decode.
Json Codec<OmniFocusItem>::encode(const OmniFocusItem& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["name"] = v.name;
    putOptional(j, "note", v.note);
    putOptional(j, "projectName", v.projectName);
    putOptional(j, "projectID", v.projectID);
    putOptional(j, "folderName", v.folderName);
    j["tags"] = orvel::encode(v.tags);
    putOptional(j, "due", v.due);
    putOptional(j, "deferUntil", v.deferUntil);
    putOptional(j, "completed", v.completed);
    j["isFlagged"] = v.isFlagged;
    j["isInInbox"] = v.isInInbox;
    j["isProject"] = v.isProject;
    putOptional(j, "projectStatus", v.projectStatus);
    putOptional(j, "estimatedMinutes", v.estimatedMinutes);
    putOptional(j, "modified", v.modified);
    j["office"] = orvel::encode(v.office);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

// Fields written unconditionally by encode are read as required, those written with putOptional as
// optional; change both sides together. The initialisers must follow the declaration order of the
// struct, or this does not compile.
OmniFocusItem Codec<OmniFocusItem>::decode(const Decoder& d) {
    return OmniFocusItem{
        .id = d.required<TaskID>("id"),
        .name = d.required<std::string>("name"),
        .note = d.optional<std::string>("note"),
        .projectName = d.optional<std::string>("projectName"),
        .projectID = d.optional<TaskID>("projectID"),
        .folderName = d.optional<std::string>("folderName"),
        .tags = d.required<std::vector<std::string>>("tags"),
        .due = d.optional<Instant>("due"),
        .deferUntil = d.optional<Instant>("deferUntil"),
        .completed = d.optional<Instant>("completed"),
        .isFlagged = d.required<bool>("isFlagged"),
        .isInInbox = d.required<bool>("isInInbox"),
        .isProject = d.required<bool>("isProject"),
        .projectStatus = d.optional<std::string>("projectStatus"),
        .estimatedMinutes = d.optional<std::int64_t>("estimatedMinutes"),
        .modified = d.optional<Instant>("modified"),
        .office = d.required<Office>("office"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
