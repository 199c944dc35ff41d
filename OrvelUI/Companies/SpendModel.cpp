/*
 * Publishes today's spend figures in two steps and the month's report with them. A refresh copies
 * the figures into the state on the calling thread, then hands the journal reading to the executor
 * and publishes again when its outcome arrives. Two guards, a generation number and a liveness
 * token, decide whether a late outcome may still touch the model. The scheduler's ticker drives
 * refreshes between start and stop, and the journal has to be attached before a refresh can
 * produce a report.
 */
#include "OrvelUI/Companies/SpendModel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "OrvelIntelligence/ModelRouter/ModelRouter.h"
#include "OrvelIntelligence/ModelRouter/SpendHistory.h"

namespace orvel {

namespace {

std::optional<double> spendShare(std::int64_t used, const std::optional<std::int64_t>& limit) {
    if (!limit || *limit < 1) return std::nullopt;
    return std::min(static_cast<double>(used) / static_cast<double>(*limit), 1.0);
}

// Rethrowing is how the type behind an exception_ptr is recovered. Something thrown that is not a
// std::exception carries no text, so it gets the fixed sentence.
std::string spendErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The journal could not be read.";
    }
}

}  // namespace

std::optional<double> SpendModelState::capUsed() const { return spendShare(spentTodayMinorUnits, dailyCapMinorUnits); }

std::optional<double> SpendModelState::unpricedUsed() const {
    return spendShare(unpricedCallsToday, unpricedCallLimit);
}

bool SpendModelState::isNearCap() const {
    // Spending 400 of a 500 cap gives exactly 0.8 and counts as near. At 399 the answer falls
    // through to the unpriced calls, as it does when there is no cap at all.
    if (const auto cap = capUsed(); cap && *cap >= 0.8) return true;
    const auto unpriced = unpricedUsed();
    return unpriced && *unpriced >= 0.8;
}

const std::string& SpendModel::provenanceBase() {
    static const std::string base =
        "Counted by the router as each call returns, and restored from the journal when Orvel launched.";
    return base;
}

std::string SpendModelState::capProvenance(const Calendar& calendar) const {
    if (!capReadAt) return SpendModel::provenanceBase();
    return SpendModel::provenanceBase() + " Read at " + formatShortTime(*capReadAt, calendar) + ".";
}

std::vector<SpendCall> SpendModelState::trimmedCalls() const {
    std::vector<SpendCall> trimmed;
    // The reading is checked as well as the report, so both must agree before a call is listed.
    if (reading != SpendReading::read || !report) return trimmed;
    for (const auto& call : report->recentCalls)
        if (call.accounting.window && call.accounting.window->itemsDroppedForBudget > 0) trimmed.push_back(call);
    return trimmed;
}

SpendModel::SpendModel(ReadFigures figures, std::shared_ptr<Executor> executor, std::shared_ptr<Scheduler> scheduler,
                       std::shared_ptr<const Clock> clock)
    : figures_(std::move(figures)),
      executor_(std::move(executor)),
      scheduler_(std::move(scheduler)),
      clock_(std::move(clock)) {}

SpendModel::~SpendModel() {
    *alive_ = false;
    if (ticker_) ticker_->cancel();
}

SpendModel::ReadFigures SpendModel::figuresOf(const ModelRouter& router) {
    // The handle is captured by value, so the returned function does not depend on the caller's
    // reference staying valid.
    return [router] {
        return SpendFigures{router.spentToday(), router.dailySpendLimit(), router.unpricedCallsToday(),
                            router.unpricedCallLimit()};
    };
}

void SpendModel::attach(std::shared_ptr<JournalRepository> journal) { journal_ = std::move(journal); }

void SpendModel::setOffices(OfficeDirectory offices) {
    // A report already built keeps the names it was made with; the next refresh passes the new
    // directory on.
    mutate([&](SpendModelState& s) { s.offices = std::move(offices); });
}

void SpendModel::start() {
    if (ticker_) return;
    std::weak_ptr<bool> alive = alive_;
    ticker_ = scheduler_->every(pulse, [this, alive] {
        if (alive.lock()) refresh();
    });
    mutate([](SpendModelState& s) { s.polling = true; });
    refresh();
}

void SpendModel::stop() {
    if (!ticker_) return;
    // The member is emptied before the cancel, so a later start() sees no ticker and can create a
    // new one.
    std::exchange(ticker_, nullptr)->cancel();
    mutate([](SpendModelState& s) { s.polling = false; });
}

void SpendModel::refresh(Instant now) {
    const auto figures = figures_ ? figures_() : SpendFigures{};
    // Taken even when no journal is attached, so a reading still running from an earlier refresh
    // is outdated and cannot overwrite the waiting state set below.
    const auto generation = ++generation_;
    auto journal = journal_;
    mutate([&](SpendModelState& s) {
        s.spentTodayMinorUnits = figures.spentTodayMinorUnits;
        s.dailyCapMinorUnits = figures.dailyCapMinorUnits;
        s.unpricedCallsToday = figures.unpricedCallsToday;
        s.unpricedCallLimit = figures.unpricedCallLimit;
        s.capReadAt = now;
        // Without a journal the reading settles here and is counted at once. With one, the
        // previous report stays in the state until the new outcome replaces it.
        if (!journal) {
            s.reading = SpendReading::waitingForVault;
            s.report.reset();
            s.unreadableReason.clear();
            ++s.readings;
        }
    });
    if (!journal) return;

    // The worker gets its own copies of the directory, calendar and journal pointer, so it never
    // reads this object's state from another thread.
    const auto offices = state().offices;
    const auto calendar = Calendar::current();
    std::weak_ptr<bool> alive = alive_;
    runForResult<SpendReport>(
        *executor_,
        [journal, offices, now, calendar] {
            return SpendHistory::report(SpendHistory::modelCalls(*journal, now, calendar), offices, now, calendar);
        },
        [this, alive, generation](Outcome<SpendReport> outcome) {
            if (!alive.lock() || generation != generation_) return;  // a newer reading is under way
            mutate([&](SpendModelState& s) {
                if (outcome.succeeded()) {
                    s.reading = SpendReading::read;
                    s.report = std::move(outcome.value);
                    s.unreadableReason.clear();
                } else {
                    s.reading = SpendReading::unreadable;
                    s.report.reset();
                    s.unreadableReason = spendErrorText(outcome.error);
                }
                ++s.readings;
            });
        });
}

}  // namespace orvel
