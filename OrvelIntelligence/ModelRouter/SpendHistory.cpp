/*
 * Turns the journal's model-call events into spending totals. A caller fetches events with one of
 * the two queries and hands them to report, which filters them again, adds each accounted call to
 * its month, day, provider and office totals, then sorts the groups and the call list. No state is
 * kept between calls.
 */
#include "OrvelIntelligence/ModelRouter/SpendHistory.h"

#include <algorithm>
#include <map>

namespace orvel {

namespace {

// A call of unknown cost adds no money, so any costMinorUnits it carries is ignored.
void add(SpendTotal& total, const ModelCallAccounting& accounting) {
    if (accounting.costIsUnknown) {
        ++total.unpricedCalls;
    } else {
        ++total.pricedCalls;
        total.minorUnits += accounting.costMinorUnits;
    }
}

// Groups in order of first appearance, then sorted stably by spend and calls.
class Groups {
public:
    void add(const std::string& label, const ModelCallAccounting& accounting) {
        // The size is read before the insert, so a new label maps to the slot about to be
        // appended: labels A, B, A give slots 0, 1 and 0 again.
        auto [it, inserted] = index_.try_emplace(label, groups_.size());
        if (inserted) groups_.push_back(SpendGroup{label, {}});
        // Qualified because the member add hides the free function.
        orvel::add(groups_[it->second].total, accounting);
    }
    // Callable only on an rvalue, because sorting and moving the groups out leaves the slots in
    // index_ stale. A group with 500 cents from one call precedes one with 0 cents from nine
    // calls.
    std::vector<SpendGroup> sorted() && {
        std::stable_sort(groups_.begin(), groups_.end(), [](const SpendGroup& a, const SpendGroup& b) {
            if (a.total.minorUnits != b.total.minorUnits) return a.total.minorUnits > b.total.minorUnits;
            return a.total.calls() > b.total.calls();
        });
        return std::move(groups_);
    }

private:
    std::map<std::string, std::size_t> index_;
    std::vector<SpendGroup> groups_;
};

}  // namespace

Instant SpendHistory::monthStart(Instant now, const Calendar& calendar) { return calendar.startOfMonth(now); }

std::vector<OrvelEvent> SpendHistory::modelCalls(JournalRepository& journal, Instant now, const Calendar& calendar) {
    return journal.events(std::set{OrvelEventKind::modelCall}, std::nullopt, monthStart(now, calendar), windowSize);
}

std::vector<OrvelEvent> SpendHistory::modelCallsToday(JournalRepository& journal, Instant now,
                                                      const Calendar& calendar) {
    return journal.events(std::set{OrvelEventKind::modelCall}, std::nullopt, calendar.startOfDay(now),
                          JournalRepository::unlimited);
}

SpendReport SpendHistory::report(const std::vector<OrvelEvent>& events, const OfficeDirectory& directory, Instant now,
                                 const Calendar& calendar) {
    const auto month = monthStart(now, calendar);
    const auto dayStart = calendar.startOfDay(now);
    SpendReport report(now, month);
    // Judged on the list as passed in, before any event is skipped. Exactly 2000 events also set
    // it, since a full window cannot show whether more existed.
    report.mayBeIncomplete = static_cast<std::int64_t>(events.size()) >= windowSize;
    Groups providers, offices;
    for (const auto& event : events) {
        if (event.kind != OrvelEventKind::modelCall || event.occurredAt < month) continue;
        // Counted apart from callsRead, since without accounting nothing tells whether the call
        // had a price.
        if (!event.audit || !event.audit->accounting) {
            ++report.callsWithoutAccounting;
            continue;
        }
        const auto& accounting = *event.audit->accounting;
        ++report.callsRead;
        add(report.thisMonth, accounting);
        if (event.occurredAt >= dayStart) add(report.today, accounting);
        const auto provider = event.audit->toolOrModel.value_or("Unnamed model");
        providers.add(provider, accounting);
        offices.add(event.office ? directory.name(*event.office) : "No office", accounting);
        report.recentCalls.push_back(SpendCall{.id = event.id.rawValue,
                                               .occurredAt = event.occurredAt,
                                               .provider = provider,
                                               .destination = event.audit->destination,
                                               .office = event.office,
                                               .summary = event.summary,
                                               .accounting = accounting});
    }
    report.byProvider = std::move(providers).sorted();
    report.byOffice = std::move(offices).sorted();
    std::stable_sort(report.recentCalls.begin(), report.recentCalls.end(),
                     [](const SpendCall& a, const SpendCall& b) { return a.occurredAt > b.occurredAt; });
    return report;
}

SpendTotal SpendHistory::today(const std::vector<OrvelEvent>& events, Instant now, const Calendar& calendar) {
    // Builds the whole report and keeps one total, so events from earlier days may be passed in
    // without changing the result.
    return report(events, OfficeDirectory::builtInsOnly(), now, calendar).today;
}

}  // namespace orvel
