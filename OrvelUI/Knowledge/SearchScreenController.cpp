#include "OrvelUI/Knowledge/SearchScreenController.h"

#include "OrvelUI/Knowledge/SearchPresenter.h"

namespace orvel {

SearchScreenController::SearchScreenController(SearchModel& model, OrvelNavigator& navigator,
                                               std::shared_ptr<Scheduler> scheduler,
                                               std::shared_ptr<const Clock> clock)
    : model_(model), navigator_(navigator), scheduler_(std::move(scheduler)), clock_(std::move(clock)) {
    model_.screenOpened();
}

SearchScreenController::~SearchScreenController() {
    *alive_ = false;
    if (pending_) pending_->cancel();
    model_.screenClosed();
}

void SearchScreenController::appear(std::function<void()> focusField) {
    // The caret goes in at once: the read may take seconds over a long
    // note, and what the owner types meanwhile belongs in the field.
    if (focusField) focusField();
    // A search that ran before the read landed said the Vault had not been
    // read yet; once it has, what was typed is searched without waiting for
    // another key.
    model_.reload(clock_->now(), [this, alive = alive_] {
        if (!*alive || model_.state().phase != SearchPhase::unavailable || !model_.hasSnapshot()) return;
        model_.search(clock_->now());
    });
    restartPause();
}

void SearchScreenController::restartPause() {
    if (pending_) pending_->cancel();
    pending_ = scheduler_->after(pause, [this, alive = alive_] {
        if (!*alive) return;
        pending_.reset();
        model_.search(clock_->now());
    });
}

void SearchScreenController::typed(std::string query) {
    if (query == model_.state().query) return;
    model_.setQuery(std::move(query));
    restartPause();
}

void SearchScreenController::setIncludeSuperseded(bool include) {
    model_.setIncludeSuperseded(include);
    model_.reloadAndSearch(clock_->now());
}

void SearchScreenController::refresh() { model_.reloadAndSearch(clock_->now()); }

void SearchScreenController::clear(std::function<void()> focusField) {
    const bool changed = !model_.state().query.empty();
    model_.clear();
    if (changed) restartPause();
    if (focusField) focusField();
}

void SearchScreenController::choose(const SearchHit& hit) {
    if (auto destination = model_.destination(hit)) {
        setState({});
        navigator_.go(destination->first, std::move(destination->second));
    } else {
        setState({staleSelectionNote});
    }
}

}  // namespace orvel
