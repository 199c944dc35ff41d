/*
 * A brief is built on an executor's worker, and its completion merges the result into the observed
 * state. loadIfNeeded and reload both go through startBuild, which copies the closure and the
 * offices, so setOffices and attachTasks affect only builds started later. The methods that change
 * the brief, hasLoaded or the offices raise briefChanges_ before they mutate, so the count is
 * already new when the state changes.
 */
#include "OrvelUI/Today/BriefModel.h"

#include <algorithm>

namespace orvel {

BriefModel::BriefModel(DailyBrief initial, Build build, std::shared_ptr<Executor> executor)
    : Observable(BriefModelState{.brief = std::move(initial)}), build_(std::move(build)), executor_(std::move(executor)) {}

void BriefModel::setOffices(OfficeDirectory offices) {
    if (offices == state().offices) return;
    ++briefChanges_;
    mutateInPlace([&](BriefModelState& s) { s.offices = std::move(offices); });
}

void BriefModel::attachTasks(std::shared_ptr<TaskRepository> tasks,
                             const std::function<Build(std::shared_ptr<TaskRepository>)>& make) {
    build_ = make(std::move(tasks));
    if (!state().hasLoaded) return;
    ++briefChanges_;
    mutateInPlace([](BriefModelState& s) { s.hasLoaded = false; });
}

void BriefModel::loadIfNeeded(Done done) {
    if (state().hasLoaded || state().isLoading) {
        if (done) done();
        return;
    }
    startBuild(std::move(done));
}

void BriefModel::reload(Done done) { startBuild(std::move(done)); }

void BriefModel::startBuild(Done done) {
    // With builds 1 and 2 running, the completion of 1 finds generation_ at 2: it leaves the state
    // alone but still calls its own done.
    const auto generation = ++generation_;
    // Made on the state itself: a copy would copy the whole brief.
    if (!state().isLoading) mutateInPlace([](BriefModelState& s) { s.isLoading = true; });
    struct Result {
        std::optional<DailyBrief> brief;
    };
    auto result = std::make_shared<Result>();
    // The work closure holds copies and never `this`, so it may outlast the model.
    executor_->run(
        [build = build_, offices = state().offices, result] {
            try {
                result->brief = build(offices);
            } catch (...) {
                // The closure cannot fail; should it throw all the same, the
                // brief on show stays.
            }
        },
        [this, alive = alive_, generation, result, done = std::move(done)] {
            // Checked before any member is touched; once the model is gone, done is not called
            // either.
            if (!*alive) return;
            if (generation == generation_) {
                // Counted even when the build threw, because hasLoaded is set all the same.
                ++briefChanges_;
                mutateInPlace([&](BriefModelState& s) {
                    if (result->brief) s.brief = std::move(*result->brief);
                    s.isLoading = false;
                    s.hasLoaded = true;
                });
            }
            if (done) done();
        });
}

void BriefModel::replace(const BriefItem& item) {
    const auto& items = state().brief.items;
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const BriefItem& existing) { return existing.id.rawValue == item.id.rawValue; });
    if (at == items.end() || *at == item) return;
    const auto index = static_cast<std::size_t>(at - items.begin());
    ++briefChanges_;
    mutateInPlace([&](BriefModelState& s) { s.brief.items[index] = item; });
}

}  // namespace orvel
