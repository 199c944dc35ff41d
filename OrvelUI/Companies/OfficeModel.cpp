/*
 * Reads the job store through the executor and publishes each result as a whole new state.
 * Starting, a pulse of the ticker and attaching a store while polling all lead to refresh, which
 * numbers each reading so that only the latest may land. A held ticker_ is what marks the model as
 * polling.
 */
#include "OrvelUI/Companies/OfficeModel.h"

#include <exception>
#include <utility>

namespace orvel {

namespace {

// The pointer must hold an exception, since rethrowing a null one is undefined; refresh calls this
// only for a failed outcome.
std::string officeErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The job board failed without saying why.";
    }
}

}  // namespace

const std::vector<AgentJob>& OfficeModelState::activeJobs() const {
    // A lasting empty vector, so that a reference can be returned when nothing was read.
    static const std::vector<AgentJob> none;
    return reading == OfficeBoardReading::read ? jobs : none;
}

std::string OfficeModelState::provenance(const Calendar& calendar) const {
    switch (reading) {
        case OfficeBoardReading::unreadable:
            return "The job board did not answer.";
        case OfficeBoardReading::notWired:
            return "No job board is attached, so Orvel cannot say what is running.";
        case OfficeBoardReading::read:
            break;
    }
    std::string sentence = "Read from the live job board";
    if (readAt) sentence += " as of " + formatDate(*readAt, DateStyle::none, DateStyle::medium, calendar);
    sentence += " — ";
    sentence += jobs.size() == 1 ? std::string("1 job") : std::to_string(jobs.size()) + " jobs";
    return sentence + ".";
}

OfficeModel::OfficeModel(std::shared_ptr<Executor> executor, std::shared_ptr<Scheduler> scheduler,
                         std::shared_ptr<const Clock> clock)
    : executor_(std::move(executor)), scheduler_(std::move(scheduler)), clock_(std::move(clock)) {}

OfficeModel::~OfficeModel() {
    *alive_ = false;
    // Callbacks hold only a weak pointer to alive_, so one that runs after destruction finds it
    // expired and touches no member.
    if (ticker_) ticker_->cancel();
}

void OfficeModel::attach(std::shared_ptr<JobRepository> jobs) {
    jobs_ = std::move(jobs);
    // A page already showing reads the board now, not at its next pulse:
    // until then it would say no board is attached.
    if (ticker_) refresh();
}

void OfficeModel::refresh(Instant now) {
    // Raised before the store is checked, so a reading still under way is also dropped when the
    // store has been taken away.
    const auto generation = ++generation_;
    if (!jobs_) {
        mutate([](OfficeModelState& s) {
            s.reading = OfficeBoardReading::notWired;
            s.jobs.clear();
            s.unreadableReason.clear();
        });
        return;
    }
    // The task keeps its own hold on the store, which attach may replace meanwhile, and does not
    // use the model.
    auto store = jobs_;
    std::weak_ptr<bool> alive = alive_;
    runForResult<std::vector<AgentJob>>(
        *executor_, [store] { return store->jobs(); },
        [this, alive, generation, now](Outcome<std::vector<AgentJob>> outcome) {
            // The life check comes first because generation_ is a member. If reading 5 begins
            // before 4 lands, 4 is dropped.
            if (!alive.lock() || generation != generation_) return;  // a newer reading is under way
            // Built afresh rather than copied: a board of thousands of jobs
            // arrives every two seconds.
            OfficeModelState next;
            // Taken when the reading lands, so a stop made in the meantime is not undone.
            next.polling = state().polling;
            next.readAt = now;
            if (outcome.succeeded()) {
                next.reading = OfficeBoardReading::read;
                next.jobs = std::move(*outcome.value);
            } else {
                next.reading = OfficeBoardReading::unreadable;
                next.unreadableReason = officeErrorText(outcome.error);
            }
            setState(std::move(next));
        });
}

void OfficeModel::start() {
    if (ticker_) return;
    std::weak_ptr<bool> alive = alive_;
    ticker_ = scheduler_->every(pulse, [this, alive] {
        if (alive.lock()) refresh();
    });
    mutate([](OfficeModelState& s) { s.polling = true; });
    refresh();
}

void OfficeModel::stop() {
    if (!ticker_) return;
    // Clears ticker_ before cancelling, so start can make a new one. A reading already under way
    // still lands.
    std::exchange(ticker_, nullptr)->cancel();
    mutate([](OfficeModelState& s) { s.polling = false; });
}

}  // namespace orvel
