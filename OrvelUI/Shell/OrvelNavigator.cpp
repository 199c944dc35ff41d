/*
 * Keeps the shown section together with a back and a forward history, much as a browser does. A
 * visit to another section records the one left behind and drops the forward history, while
 * stepping back or forward moves sections between the two stacks. Each change runs inside one
 * mutate call, so section, stacks and focus are updated together. Settings panes are also mapped
 * to their raw words and back here.
 */
#include "OrvelUI/Shell/OrvelNavigator.h"

namespace orvel {

const std::vector<SettingsPane>& allSettingsPanes() {
    static const std::vector<SettingsPane> all{SettingsPane::rules, SettingsPane::calendars, SettingsPane::slack,
                                               SettingsPane::email, SettingsPane::notifications, SettingsPane::voice};
    return all;
}

std::string_view rawValue(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::rules: return "rules";
        case SettingsPane::calendars: return "calendars";
        case SettingsPane::slack: return "slack";
        case SettingsPane::email: return "email";
        case SettingsPane::notifications: return "notifications";
        case SettingsPane::voice: return "voice";
    }
    return "";
}

// Searches allSettingsPanes, so a pane left out of that list would not be found by its raw word.
// The match is exact, including case.
std::optional<SettingsPane> settingsPaneFromRaw(std::string_view raw) {
    for (auto pane : allSettingsPanes())
        if (rawValue(pane) == raw) return pane;
    return std::nullopt;
}

std::optional<OrvelSection> NavigatorState::backTarget() const {
    if (backStack.empty()) return std::nullopt;
    return backStack.back();
}

std::optional<OrvelSection> NavigatorState::forwardTarget() const {
    if (forwardStack.empty()) return std::nullopt;
    return forwardStack.back();
}

OrvelNavigator::OrvelNavigator(OrvelSection start) : Observable(NavigatorState{.section = start}) {}

void OrvelNavigator::go(OrvelSection target, std::optional<OrvelFocus> focusing) {
    mutate([&](NavigatorState& s) {
        // Set before the same-section check, so going to the section already shown still replaces
        // the focus, or clears it when none is given, and leaves the history alone.
        s.focus = std::move(focusing);
        if (target == s.section) return;
        s.backStack.push_back(s.section);
        // Drops the oldest entry, so the most recent sections are the ones kept.
        if (s.backStack.size() > limit) s.backStack.erase(s.backStack.begin());
        s.forwardStack.clear();
        s.section = target;
    });
}

void OrvelNavigator::clearFocus() {
    mutate([](NavigatorState& s) { s.focus.reset(); });
}

// Moves one entry from `from` to the section, the section onto `to`, and
// clears the focus; nothing happens when `from` is empty. No limit applies.
void OrvelNavigator::step(std::vector<OrvelSection> NavigatorState::*from,
                          std::vector<OrvelSection> NavigatorState::*to) {
    mutate([&](NavigatorState& s) {
        auto& source = s.*from;
        if (source.empty()) return;
        const auto target = source.back();
        source.pop_back();
        s.focus.reset();
        (s.*to).push_back(s.section);
        s.section = target;
    });
}

// With A and B on the back stack and C shown, this shows B, leaves A behind and puts C on the
// forward stack.
void OrvelNavigator::goBack() { step(&NavigatorState::backStack, &NavigatorState::forwardStack); }

void OrvelNavigator::goForward() { step(&NavigatorState::forwardStack, &NavigatorState::backStack); }

}  // namespace orvel
