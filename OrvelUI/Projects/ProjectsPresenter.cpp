/*
 * Turns the projects model's state, the screen's own state and an optional company lens into
 * display values: texts, color tokens, chips and one flat list of rows. presentProjectsPage drives
 * the work: it picks a body, returns early unless there is a list to show, splits projects and
 * unfiled tasks into shown and held, then adds chips and rows through the card and task helpers.
 * One `now` is passed down through a whole page, so its counts, statuses and colors agree with
 * each other. The row comparison at the end takes two finished lists and finds the stretch that
 * differs.
 */
#include "OrvelUI/Projects/ProjectsPresenter.h"

#include <algorithm>
#include <map>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

using Entry = ProjectPortfolio::Entry;

// The order here is the order of the chips in the filter bar. Complete and abandoned are left out,
// so such projects are counted only under "All".
constexpr ProjectStatus chipStatuses[] = {ProjectStatus::active, ProjectStatus::blocked, ProjectStatus::stalled,
                                          ProjectStatus::deferred};

// `one` is the whole phrase, while `many` follows the number and so brings its own leading space:
// 1 gives "one project", 3 gives "3 projects".
std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return n == 1 ? one : std::to_string(n) + many;
}

}  // namespace

PaletteToken statusColor(ProjectStatus status) {
    switch (status) {
        case ProjectStatus::active: return PaletteToken::vital;
        case ProjectStatus::blocked: return PaletteToken::cool;
        case ProjectStatus::stalled: return PaletteToken::caution;
        case ProjectStatus::deferred: return PaletteToken::textSecondary;
        case ProjectStatus::complete:
        case ProjectStatus::abandoned: return PaletteToken::textTertiary;
    }
    // With no default label in the switch, a compiler can warn when a status is added. This return
    // covers a value outside the listed ones.
    return PaletteToken::textTertiary;
}

// The opening counts come from the two numbers and the per-office counts from the holdings.
// Nothing here checks one against the other, so the caller has to pass figures that agree.
std::string projectsHeldSentence(std::size_t heldProjects, const std::vector<Holding>& projectHoldings,
                                 std::size_t heldUnfiled, const std::vector<Holding>& unfiledHoldings) {
    std::vector<std::string> parts;
    if (heldProjects > 0) parts.push_back(plural(heldProjects, "one project", " projects"));
    if (heldUnfiled > 0) parts.push_back(plural(heldUnfiled, "one unfiled task", " unfiled tasks"));
    if (parts.empty()) return "Nothing from your other companies is being held back.";
    // One count per office, the name taken from its holdings.
    std::vector<std::pair<Office, std::pair<std::string, long>>> merged;
    // Offices are matched across both lists, and the first name met for an office is kept. Acme 1
    // among the projects with Acme 2 and Beta 1 among the tasks becomes "1 Beta and 3 Acme" after
    // the sort.
    for (const auto* list : {&projectHoldings, &unfiledHoldings})
        for (const auto& h : *list) {
            auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.first == h.office; });
            if (it == merged.end())
                merged.push_back({h.office, {h.name, h.count}});
            else
                it->second.second += h.count;
        }
    std::vector<std::string> phrases;
    for (const auto& [office, named] : merged) phrases.push_back(std::to_string(named.second) + " " + named.first);
    // Plain string order: "10 Acme" before "9 Beta".
    std::sort(phrases.begin(), phrases.end());
    return "Holding back " + text::conjunctionList(parts) + ": " + text::conjunctionList(phrases) + ".";
}

// The derived status picks the sentence, so a card's text and its status chip agree as long as
// both are asked with the same `now`.
std::string statusSentence(const Entry& entry, Instant now) {
    switch (entry.derivedStatus(now)) {
        // Counted in place: a page of 300 cards would otherwise copy every task.
        case ProjectStatus::active: {
            const auto n = std::count_if(entry.actions.begin(), entry.actions.end(),
                                         [now](const NextAction& a) { return a.isAvailable(now); });
            return std::to_string(n) + " task" + (n == 1 ? "" : "s") + " you could do now.";
        }
        case ProjectStatus::blocked: {
            // The first unfinished waiting task, in the entry's own order, speaks for the whole
            // project. If it names no blocker, later tasks are not searched and the general
            // sentence is used.
            const auto first = std::find_if(entry.actions.begin(), entry.actions.end(),
                                            [](const NextAction& a) { return !a.isComplete() && a.isWaiting(); });
            if (first != entry.actions.end() && first->blockedBy)
                return *first->blockedBy + ". Not yours to move right now.";
            return "Waiting on someone else.";
        }
        case ProjectStatus::stalled:
            return "Nothing available to do, and nobody to wait for. Give it a next task or park it.";
        case ProjectStatus::deferred: return "Everything in it is deferred to a later date.";
        case ProjectStatus::complete: return "Finished.";
        case ProjectStatus::abandoned: return "Dropped.";
    }
    // Reached only with a value outside the enumerators.
    return {};
}

ProjectCardState presentProjectCard(const Entry& entry, const OfficeDirectory& offices, bool expanded, Instant now) {
    const auto status = entry.derivedStatus(now);
    const auto open = entry.openCount();
    ProjectCardState card{.id = entry.project.id,
                          .status = ChipState{displayName(status), statusColor(status), needsAttention(status)},
                          .name = entry.project.name,
                          .openText = std::to_string(open) + " open",
                          .officeName = offices.name(entry.project.office),
                          .sentence = statusSentence(entry, now)};
    // With nothing overdue the chip stays unset, so a card never reads "0 overdue".
    if (const auto overdue = std::count_if(entry.actions.begin(), entry.actions.end(),
                                           [now](const NextAction& a) { return a.isOverdue(now); });
        overdue > 0)
        card.overdue = ChipState{std::to_string(overdue) + " overdue", PaletteToken::alarm, false};
    if (entry.project.sensitivity == Sensitivity::restricted)
        card.onDevice = ChipState{"On device", PaletteToken::vital, false};
    // A project with no known activity gets no note. The limit is inclusive: 14 days stay silent,
    // 15 give "· nothing has moved in 15 days".
    if (const auto days = entry.project.daysSinceActivity(now); days && *days >= 15)
        card.staleness = "· nothing has moved in " + std::to_string(*days) + " days";
    if (open >= 1) card.expandTitle = expanded ? "Hide tasks" : "Show " + std::to_string(open) + " tasks";
    return card;
}

namespace {

// Date texts of one page, each worked out once: the locale's formatters are
// slow to build, and a long list repeats its dates.
class DateTexts {
public:
    // Only a reference to the calendar is kept, so it has to outlive this object.
    explicit DateTexts(const Calendar& calendar) : calendar_(calendar) {}
    const std::string& due(Instant t) { return lookup(dues_, t, [&] { return formatSkeleton(t, "MMMd", calendar_); }); }
    const std::string& day(Instant t) {
        return lookup(days_, t, [&] { return formatDate(t, DateStyle::medium, DateStyle::none, calendar_); });
    }

private:
    // The key is the exact instant, so two times on the same day are formatted separately.
    // References into a std::map stay valid as entries are added, which lets callers hold one text
    // while asking for another.
    template <class Make>
    const std::string& lookup(std::map<std::int64_t, std::string>& cache, Instant t, Make make) {
        // try_emplace leaves an existing entry alone, and `added` tells whether the text still has
        // to be made, all with a single search.
        auto [it, added] = cache.try_emplace(t.microseconds());
        if (added) it->second = make();
        return it->second;
    }
    const Calendar& calendar_;
    // Two maps, because the same instant has a different text as a due date than as a deferral
    // date.
    std::map<std::int64_t, std::string> dues_, days_;
};

TaskRowState taskRow(const NextAction& action, Instant now, DateTexts& dates) {
    const bool complete = action.isComplete();
    // The row holds its own copy of the action, so it does not depend on the portfolio staying
    // alive.
    TaskRowState row{.action = action,
                     .completionSymbol = complete ? "checkmark.circle.fill" : "circle",
                     .completionTone = complete ? PaletteToken::vital : PaletteToken::textTertiary,
                     .completionTip = complete ? "Reopen" : "Complete",
                     .titleTone = complete ? PaletteToken::textTertiary : PaletteToken::text,
                     .struck = complete,
                     .flagged = action.isFlagged};
    // A completed task shows no due date, so it cannot appear late either.
    if (action.dueBy && !complete) {
        row.due = dates.due(*action.dueBy);
        // Strictly earlier than `now`: a task due at this very instant is not yet in the alarm
        // color.
        row.dueTone = *action.dueBy < now ? PaletteToken::alarm : PaletteToken::textTertiary;
    }
    // There is room for one chip. On an open task the blocker wins over a deferral, and a deferral
    // that has already run out gives none.
    if (action.blockedBy && !complete)
        row.chip = ChipState{*action.blockedBy, PaletteToken::cool, false};
    else if (action.deferUntil && *action.deferUntil > now)
        row.chip = ChipState{"Deferred to " + dates.day(*action.deferUntil), PaletteToken::textSecondary, false};
    return row;
}

}  // namespace

// For a single row the date cache starts empty and ends with the call. A page shares one cache
// through taskRow instead.
TaskRowState presentTaskRow(const NextAction& action, Instant now, const Calendar& calendar) {
    DateTexts dates(calendar);
    return taskRow(action, now, dates);
}

TaskMenu presentTaskMenu(const NextAction& action, const ProjectPortfolio& portfolio) {
    using K = TaskMenuEntry::Kind;
    TaskMenu menu;
    menu.entries.push_back({K::flag, action.isFlagged ? "Unflag" : "Flag"});
    menu.entries.push_back({K::dueToday, "Due today"});
    // Offered only when there is a date to clear, so the entries after it have no fixed index.
    // Find them by kind.
    if (action.dueBy) menu.entries.push_back({K::clearDue, "Clear due date"});
    menu.entries.push_back({K::divider, ""});
    menu.entries.push_back({K::fileUnder, "File under"});
    menu.entries.push_back({K::divider, ""});
    // The last value marks the entry as destructive.
    menu.entries.push_back({K::remove, "Delete", std::nullopt, true});
    menu.fileUnderTitle = "File under";
    // An entry without a project id means the inbox. It comes first, then the projects in
    // portfolio order, with no filter and without leaving out the one the task is already in.
    menu.fileUnder.push_back({K::fileUnder, "Nothing — inbox", std::nullopt});
    for (const auto& entry : portfolio.entries) menu.fileUnder.push_back({K::fileUnder, entry.project.name, entry.project.id});
    return menu;
}

ProjectsPageState presentProjectsPage(const ProjectsModel& model, const ProjectsScreenState& screen,
                                      const std::optional<CompanyLens>& lens, Instant now, const Calendar& calendar) {
    return presentProjectsPage(model.state(), screen, lens, now, calendar);
}

ProjectsPageState presentProjectsPage(const ProjectsState& s, const ProjectsScreenState& screen,
                                      const std::optional<CompanyLens>& lens, Instant now, const Calendar& calendar) {
    // The portfolio pointer is dereferenced before any readiness check, so it must be set even
    // while the Vault is not open.
    const auto& portfolio = *s.portfolio;
    ProjectsPageState page;
    // The fields from here to the footer are filled before the early returns, so they are present
    // whatever the body turns out to be.
    page.title = "Projects & Tasks";
    page.headline = ProjectsModel::headline(s, now);
    page.isLoading = s.isLoading;
    // A failure does not end the page: if the portfolio still has content, the list is shown along
    // with the failure texts.
    if (s.failure) {
        page.failureSummary = s.failure->summary;
        page.failureRecovery = s.failure->recoveryAction;
    }
    if (!s.draftTitle.empty()) page.quickAddHint = "↩ to add — it lands in the inbox";
    page.footer =
        "Orvel owns this. Everything here lives in your Vault, and every change is written to the audit trail. "
        "OmniFocus brought the data across once and is not consulted again — import from it any time in "
        "Settings › OmniFocus.";

    // Checked before the portfolio is, since an empty portfolio says nothing until the store is
    // ready.
    if (!s.isReady) {
        page.body = ProjectsPageState::Body::notReady;
        page.bodyLines = {"Orvel has not opened the Vault yet, so it cannot say what is here.",
                          "This is an unread list, not an empty one. If it stays this way, check Settings › Vault."};
        return page;
    }
    if (portfolio.isEmpty()) {
        // An empty portfolio counts as truly empty only after a read has succeeded in saying so.
        // Otherwise the page admits that it does not know.
        if (s.hasRead) {
            page.body = ProjectsPageState::Body::empty;
            page.bodyLines = {"No projects or tasks yet.",
                              "Settings › OmniFocus brings across what you already have. Or type above."};
        } else {
            page.body = ProjectsPageState::Body::unread;
            page.bodyLines = {"Orvel could not read your projects, so it cannot say whether there are any."};
        }
        return page;
    }
    page.body = ProjectsPageState::Body::list;

    // The two splits.
    const auto visible = ProjectsModel::visible(s, now);
    // Pointers into the portfolio, good for this call only, as the rows copy what they need.
    // Unfiled tasks do not pass through the model's visible(), which picks projects.
    std::vector<const NextAction*> unfiled;
    unfiled.reserve(portfolio.unfiled.size());
    for (const auto& a : portfolio.unfiled) unfiled.push_back(&a);
    Lensed<const Entry*> projects;
    Lensed<const NextAction*> tasks;
    if (lens) {
        auto never = [](const auto*) { return false; };
        projects = lens->apply(visible, s.offices, [](const Entry* e) -> const Office& { return e->project.office; },
                               never);
        tasks = lens->apply(unfiled, s.offices, [](const NextAction* a) -> const Office& { return a->office; }, never);
    } else {
        // Without a lens everything is shown. The held lists are read further down only when there
        // is a lens.
        projects.shown = visible;
        tasks.shown = unfiled;
    }

    // Filter bar.
    std::map<ProjectStatus, std::size_t> counts;
    // Held projects are not counted. With three active and one complete project shown, "All" reads
    // 4 and the only other chip is active with 3.
    for (const auto* e : projects.shown) ++counts[e->derivedStatus(now)];
    page.statusChips.push_back(
        {std::nullopt, "All", projects.shown.size(), PaletteToken::textSecondary, !s.statusFilter.has_value()});
    for (auto status : chipStatuses)
        if (counts[status] > 0)
            page.statusChips.push_back(
                {status, displayName(status), counts[status], statusColor(status), s.statusFilter == status});
    page.showsFinished = s.showsCompleted;
    // Under a lens the office row is left out. Without one, "Every office" appears only if at
    // least one office is occupied.
    if (!lens) {
        const auto occupied = portfolio.occupiedOffices();
        if (!occupied.empty()) {
            page.officeChips.push_back({std::nullopt, "Every office", !s.officeFilter.has_value()});
            for (const auto& office : occupied)
                page.officeChips.push_back({office, s.offices.name(office), s.officeFilter == office});
        }
    }
    if (lens) {
        // Projects and loose tasks are added together: 2 projects and 3 tasks make 5. The tasks
        // inside a held project are not counted.
        const auto held = projects.held.size() + tasks.held.size();
        page.heldNote = presentHeldBackNote(
            projectsHeldSentence(projects.held.size(), projects.holdings, tasks.held.size(), tasks.holdings),
            std::nullopt, held, screen.isShowingHeld);
    }

    DateTexts dates(calendar);
    // All task rows of the page go through here and share `dates`, so a repeated instant is
    // formatted once.
    auto taskRow = [&](const NextAction& action, bool nested) {
        ProjectsRow row{.kind = ProjectsRow::Kind::task, .id = action.id.rawValue};
        // The namespace is needed because this lambda has the same name as the function and hides
        // it.
        row.task = orvel::taskRow(action, now, dates);
        row.nested = nested;
        // An unset `revealed` equals no id, so no row is ringed then.
        row.ringed = screen.revealed == action.id.rawValue;
        return row;
    };
    auto projectRows = [&](const Entry& entry) {
        const bool expanded = screen.expanded.contains(entry.project.id.rawValue);
        ProjectsRow card{.kind = ProjectsRow::Kind::project, .id = entry.project.id.rawValue};
        card.project = presentProjectCard(entry, s.offices, expanded, now);
        card.ringed = screen.revealed == entry.project.id.rawValue;
        // The card goes in before its tasks, since the list is flat and position alone ties a
        // nested row to its card.
        page.rows.push_back(std::move(card));
        if (!expanded) return;
        // Two passes keep open tasks above completed ones, each group in the entry's order.
        for (const auto& action : entry.actions)
            if (!action.isComplete()) page.rows.push_back(taskRow(action, true));
        if (s.showsCompleted)
            for (const auto& action : entry.actions)
                if (action.isComplete()) page.rows.push_back(taskRow(action, true));
    };

    // Inbox.
    if (!tasks.shown.empty()) {
        page.rows.push_back({.kind = ProjectsRow::Kind::inboxHeader,
                             .title = "Inbox",
                             .subtitle = std::to_string(tasks.shown.size()) + " not filed under a project yet."});
        for (const auto* a : tasks.shown) page.rows.push_back(taskRow(*a, false));
    }
    // Project list.
    if (projects.shown.empty()) {
        std::string message = "Nothing matches those filters.";
        // The two messages tell apart why the list is empty: the filters let projects through but
        // the lens holds them all, or the filters left nothing.
        if (lens && !visible.empty()) message = "No projects belong to " + lens->name + ".";
        page.rows.push_back({.kind = ProjectsRow::Kind::message, .title = message});
    }
    for (const auto* e : projects.shown) projectRows(*e);
    // What the lens holds back, on request.
    if (lens && screen.isShowingHeld) {
        page.rows.push_back({.kind = ProjectsRow::Kind::heldHeading, .heading = presentHeldBackHeading(lens->name)});
        for (const auto* a : tasks.held) page.rows.push_back(taskRow(*a, false));
        for (const auto* e : projects.held) projectRows(*e);
    }
    return page;
}

// Trims the rows both lists share at the start and at the end; what remains is one replaced block.
// From A B C D to A X D, prefix is 1, removed 2 (B, C) and inserted 1 (X). `since` is left for the
// caller to set.
ProjectRowsChange projectRowsChange(const std::vector<ProjectsRow>& before, const std::vector<ProjectsRow>& after) {
    // Identity, not equality: a row with a new text is still the same row. Headers and messages
    // have no id and match by kind alone.
    auto same = [](const ProjectsRow& a, const ProjectsRow& b) { return a.kind == b.kind && a.id == b.id; };
    ProjectRowsChange out;
    const std::size_t oldN = before.size(), newN = after.size();
    std::size_t prefix = 0;
    while (prefix < oldN && prefix < newN && same(before[prefix], after[prefix])) ++prefix;
    std::size_t suffix = 0;
    // The bounds stop the suffix from reusing rows already in the prefix. From A A to A, the
    // prefix takes the one new row, the suffix stays 0 and removed is 1. Without them A would
    // count twice and the unsigned `inserted` would wrap.
    while (suffix < oldN - prefix && suffix < newN - prefix && same(before[oldN - 1 - suffix], after[newN - 1 - suffix]))
        ++suffix;
    out.prefix = prefix;
    out.removed = oldN - prefix - suffix;
    out.inserted = newN - prefix - suffix;
    // Prefix first, then suffix, keeps `changed` ascending. Rows of the middle block are new and
    // are not listed.
    for (std::size_t i = 0; i < prefix; ++i)
        if (!(before[i] == after[i])) out.changed.push_back(i);
    for (std::size_t i = newN - suffix; i < newN; ++i)
        if (!(before[i - newN + oldN] == after[i])) out.changed.push_back(i);
    return out;
}

}  // namespace orvel
