/*
 * Drives a navigator through scripted moves and reads its state back after each one: the current
 * section, the back and forward stacks, and the focus that travels with a move. The last two tests
 * cover the lookup tables that turn sections, groups and settings panes into strings and back.
 * Each test builds what it needs, so none depends on another.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Shell/OrvelNavigator.h"

namespace orvel::testing {
namespace {

using S = OrvelSection;

TEST(Navigator, HistoryFollowsTheWorkedExample) {
    OrvelNavigator nav(S::chiefOfStaff);
    nav.go(S::notes);
    nav.go(S::search);
    EXPECT_EQ(nav.state().backStack, (std::vector{S::chiefOfStaff, S::notes}));
    nav.goBack();
    EXPECT_EQ(nav.state().forwardStack, (std::vector{S::search}));
    nav.goBack();
    EXPECT_EQ(nav.section(), S::chiefOfStaff);
    EXPECT_TRUE(nav.state().backStack.empty());
    // Both stacks grow at the end. Going back left search first and then notes, so notes is last
    // and is the next forward target.
    EXPECT_EQ(nav.state().forwardStack, (std::vector{S::search, S::notes}));
    EXPECT_EQ(nav.forwardTarget(), S::notes);
    nav.go(S::people);
    EXPECT_EQ(nav.state().backStack, (std::vector{S::chiefOfStaff}));
    EXPECT_FALSE(nav.canGoForward());
    EXPECT_FALSE(nav.forwardTarget());
}

TEST(Navigator, BackStackKeepsTheNewestFifty) {
    OrvelNavigator nav(S::search);
    const std::vector<S> cycle{S::notes, S::people, S::projects};
    // Neighbouring entries differ, so each of the 51 calls is a real move and pushes the section
    // it leaves. That is search plus cycle[0] to cycle[49 % 3]; the limit drops search, notes
    // becomes the front, and the back target is cycle[1], people.
    for (int i = 0; i < 51; ++i) nav.go(cycle[i % 3]);
    EXPECT_EQ(nav.state().backStack.size(), 50u);
    EXPECT_EQ(nav.state().backStack.front(), S::notes);  // the first section, search, is gone
    EXPECT_EQ(nav.backTarget(), cycle[49 % 3]);
}

TEST(Navigator, GoingNowhereKeepsHistoryAndSetsTheFocus) {
    OrvelNavigator nav(S::chiefOfStaff);
    nav.goBack();  // fresh: nothing changes
    EXPECT_EQ(nav.state(), NavigatorState{});

    nav.go(S::notes);
    nav.goBack();
    const auto focus = OrvelFocus::settingsPane(SettingsPane::rules);
    nav.go(S::chiefOfStaff, focus);  // already showing: focus replaced, forward kept
    EXPECT_EQ(nav.focus(), focus);
    EXPECT_TRUE(nav.canGoForward());
    // Leaving out the focus counts as asking for none, so it clears the old one.
    nav.go(S::chiefOfStaff);
    EXPECT_FALSE(nav.focus());

    nav.go(S::chiefOfStaff, focus);
    nav.goForward();
    EXPECT_EQ(nav.section(), S::notes);
    EXPECT_FALSE(nav.focus());
    EXPECT_EQ(nav.state().backStack.size(), 1u);
    // The focus is not stored with the history: coming back to notes shows none. The stacks then
    // hold chiefOfStaff behind and settings ahead, which makes two.
    nav.go(S::settings, OrvelFocus::journalEvent(OrvelEvent{}));
    nav.goBack();
    EXPECT_FALSE(nav.focus());
    EXPECT_EQ(nav.state().backStack.size() + nav.state().forwardStack.size(), 2u);
}

TEST(Navigator, NotifiesOnlyOnChange) {
    OrvelNavigator nav(S::notes);
    int calls = 0;
    auto subscription = nav.subscribe([&](const NavigatorState&) { ++calls; });
    // Nothing is behind, notes is already showing and no focus is set, so these three calls leave
    // the state equal and must stay silent.
    nav.goBack();
    nav.go(S::notes);
    nav.clearFocus();
    EXPECT_EQ(calls, 0);
    nav.go(S::people);
    EXPECT_EQ(calls, 1);
    subscription.reset();
    nav.goBack();
    EXPECT_EQ(calls, 1);
}

TEST(Sections, RawValuesTitlesAndGroups) {
    EXPECT_EQ(allSections().size(), 14u);
    EXPECT_EQ(sectionFromRaw("weeklyReview"), S::weeklyReview);
    // Matching is exact: a capital letter, a prefix or an empty string finds nothing.
    for (auto raw : {"Search", "weekly", ""}) EXPECT_FALSE(sectionFromRaw(raw)) << raw;
    for (auto s : allSections()) EXPECT_EQ(sectionFromRaw(rawValue(s)), s);

    EXPECT_EQ(title(S::settings), "Settings & Permissions");
    EXPECT_EQ(shortTitle(S::settings), "Settings");
    EXPECT_EQ(title(S::projects), "Projects & Tasks");
    EXPECT_EQ(shortTitle(S::projects), "Projects");
    EXPECT_EQ(title(S::kivara), "Kivara");
    EXPECT_EQ(systemImage(S::search), "magnifyingglass");

    std::vector<std::string> groupTitles;
    for (auto g : allGroups()) groupTitles.push_back(title(g));
    EXPECT_EQ(groupTitles, (std::vector<std::string>{"Find", "Today", "Companies", "Memory", "Governance"}));
    EXPECT_EQ(sections(SectionGroup::governance), (std::vector{S::constitution, S::settings}));
    EXPECT_EQ(sections(SectionGroup::companies), (std::vector{S::projects, S::companies, S::office}));
    EXPECT_EQ(sections(SectionGroup::memory), (std::vector{S::knowledge, S::notes, S::people, S::kivara}));
}

TEST(SettingsPanes, OnlyTheExactRawValues) {
    EXPECT_EQ(settingsPaneFromRaw("notifications"), SettingsPane::notifications);
    EXPECT_EQ(settingsPaneFromRaw("voice"), SettingsPane::voice);
    for (auto raw : {"calendar", "Rules", "vault"}) EXPECT_FALSE(settingsPaneFromRaw(raw)) << raw;
    EXPECT_EQ(allSettingsPanes().size(), 6u);
}

}  // namespace
}  // namespace orvel::testing
