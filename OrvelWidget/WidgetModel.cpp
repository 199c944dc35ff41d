/*
 * Keeps a widget's state current from two timers: one reads a new entry when the present one falls
 * due, the other redraws the same entry each minute. Both paths end in presentWidget, and the
 * constructor puts up a placeholder before either runs.
 */
#include "OrvelWidget/WidgetModel.h"

namespace orvel {

WidgetModel::WidgetModel(OrvelProvider provider, WidgetFamily family, std::shared_ptr<const Clock> clock,
                         std::shared_ptr<Scheduler> scheduler, Calendar calendar)
    : provider_(std::move(provider)),
      family_(family),
      clock_(std::move(clock)),
      scheduler_(std::move(scheduler)),
      calendar_(std::move(calendar)) {
    const auto now = clock_->now();
    WidgetModelState initial;
    initial.entry = OrvelProvider::placeholder(now);
    initial.isPlaceholder = true;
    initial.reloadAt = now;
    initial.view = presentWidget(initial.entry, family_, now, calendar_);
    setState(std::move(initial));
}

WidgetModel::~WidgetModel() { stop(); }

void WidgetModel::start() {
    reload();
    // Made once, so a second start() reloads but adds no second minute timer.
    if (!minuteTimer_) minuteTimer_ = scheduler_->every(60, [this] { redraw(); });
}

void WidgetModel::stop() {
    if (reloadTimer_) std::exchange(reloadTimer_, nullptr)->cancel();
    if (minuteTimer_) std::exchange(minuteTimer_, nullptr)->cancel();
}

void WidgetModel::snapshotChanged() { reload(); }

void WidgetModel::reload() {
    const auto now = clock_->now();
    auto timeline = provider_.timeline(now);
    mutate([&](WidgetModelState& s) {
        s.entry = timeline.entry;
        s.isPlaceholder = false;
        s.reloadAt = timeline.reloadAt;
        s.view = presentWidget(s.entry, family_, now, calendar_);
    });
    // A reload can come early through snapshotChanged(), so the pending one is dropped first and a
    // single reload stays scheduled. A reload time already past becomes a delay of 0.
    if (reloadTimer_) reloadTimer_->cancel();
    reloadTimer_ = scheduler_->after(std::max(0.0, timeline.reloadAt - now), [this] { reload(); });
}

void WidgetModel::redraw() {
    const auto now = clock_->now();
    mutate([&](WidgetModelState& s) { s.view = presentWidget(s.entry, family_, now, calendar_); });
}

}  // namespace orvel
