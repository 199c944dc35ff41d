/*
 * Checks the step that turns shell state into what the screens show: wording, symbols, colour
 * tokens, and which buttons are offered. Most tests fill in a state by hand, pass it to a present
 * function and compare the returned value, which is a snapshot and has to be asked for again after
 * the state changes. The settings frame differs: it is a model that follows the focus held by a
 * navigator and takes the focuses meant for it. Expected dates and times are computed with an
 * explicit calendar, so they do not depend on the machine's time zone or language.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelUI/Shell/MarkGeometry.h"
#include "OrvelUI/Shell/MenuBarPresenter.h"
#include "OrvelUI/Shell/RootPresenter.h"
#include "OrvelUI/Shell/SettingsFrame.h"
#include "OrvelUI/Shell/VaultNoticePresenter.h"
#include "OrvelUI/Shell/VaultPanePresenter.h"
#include "OrvelUI/Shell/VoiceBarPresenter.h"
#include "OrvelUI/Shell/FilePicking.h"
#include "OrvelUI/Shell/HeldBackNote.h"
#include "OrvelUI/Shell/RefreshCoordinator.h"

namespace orvel::testing {
namespace {

using S = OrvelSection;

TEST(VaultNotice, EverySectionThatReadsTheVaultSaysItDidNotOpenAndWhereToLook) {
    const auto failed = VaultState::failed(VaultError::directoryUnavailable("/home/ada/Vault", "Permission denied"));
    const auto open = VaultState::open(VaultSummary{"Vault", "/home/ada/Vault", 1, "v1", Instant{}});
    // Goes over the full section list, so a section added later must also give the notice unless
    // it is exempted here.
    for (const auto section : allSections()) {
        SCOPED_TRACE(std::string(rawValue(section)));
        EXPECT_FALSE(presentVaultNotice(VaultState::opening(), section));
        EXPECT_FALSE(presentVaultNotice(open, section));
        const auto notice = presentVaultNotice(failed, section);
        // Settings says it in its Vault pane, with the reason.
        if (section == S::settings) {
            EXPECT_FALSE(notice);
            continue;
        }
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->title, "The Vault did not open");
        EXPECT_EQ(notice->sentence,
                  "Nothing here could be read from it, and nothing you do is being kept. Settings \u203A Vault says "
                  "why and what to do.");
        EXPECT_EQ(notice->symbol, "exclamationmark.triangle.fill");
        EXPECT_EQ(notice->tone, PaletteToken::alarm);
    }
    // The same title as the Vault pane's.
    ServicesState services;
    services.vaultState = failed;
    EXPECT_EQ(presentVaultPane(services, Calendar("UTC", "en_US")).status.text, vaultDidNotOpenTitle);
}

TEST(HeldBackNote, SymbolToggleAndCrossedLineFollowCountAndFlag) {
    struct Case {
        std::size_t held;
        bool showing;
        std::optional<std::string> crossed;
        const char* symbol;
        std::optional<std::string> toggle;
    };
    // The symbol follows the count, not the flag: with three items held and already showing it is
    // still eye.slash. The flag only picks the wording of the toggle, and with nothing held there
    // is no toggle at all.
    const Case cases[] = {
        {0, false, std::nullopt, "eye", std::nullopt},
        {0, true, std::nullopt, "eye", std::nullopt},  // no button whatever the flag holds
        {1, false, std::nullopt, "eye.slash", "Show them"},
        {3, true, std::string("1 critical item from Beta is shown anyway."), "eye.slash", "Hide them again"},
    };
    for (const auto& c : cases) {
        auto note = presentHeldBackNote("Held back: 3 items from Beta.", c.crossed, c.held, c.showing);
        EXPECT_EQ(note.symbol, c.symbol) << c.held;
        EXPECT_EQ(note.toggleTitle, c.toggle) << c.held << c.showing;
        EXPECT_EQ(note.crossedSentence, c.crossed);
        EXPECT_EQ(note.sentence, "Held back: 3 items from Beta.");
    }
    auto heading = presentHeldBackHeading("Acme <b>Labs</b>");
    EXPECT_EQ(heading.rule, "From your other companies");
    // The company name goes into the caption character for character, angle brackets included.
    EXPECT_EQ(heading.caption, "Held back while you are inside Acme <b>Labs</b>. Nothing here is filed differently.");
}

TEST(RootPresenter, TitlesSelectionAndToolbarHelp) {
    OrvelNavigator nav(S::chiefOfStaff);
    auto root = presentRoot(nav.state(), {});
    EXPECT_EQ(root.windowTitle, "Chief of Staff");
    EXPECT_EQ(root.headerSubtitle, "Chief of Staff · v0.3");
    EXPECT_FALSE(root.back.enabled);
    EXPECT_FALSE(root.forward.enabled);
    // With nothing to go to, the help is the bare word; a target adds its name and the shortcut.
    EXPECT_EQ(root.back.help, "Back");
    EXPECT_EQ(root.forward.help, "Forward");
    EXPECT_EQ(root.groups.back().title, "Governance");
    EXPECT_EQ(root.groups.front().rows.front().shortcut, "Ctrl+F");

    nav.go(S::notes);
    root = presentRoot(nav.state(), {});
    EXPECT_TRUE(root.back.enabled);
    EXPECT_EQ(root.back.help, "Back to Chief of Staff (Ctrl+[)");
    nav.goBack();
    root = presentRoot(nav.state(), {});
    EXPECT_EQ(root.forward.help, "Forward to Notes (Ctrl+])");

    nav.go(S::settings);
    root = presentRoot(nav.state(), {});
    // The same section appears under two names: the window uses the full title and the sidebar row
    // the short one.
    EXPECT_EQ(root.windowTitle, "Settings & Permissions");
    // Refers into root, so it is valid only until root is assigned again.
    const auto& governance = root.groups.back().rows;
    EXPECT_EQ(governance[0].title, "Constitution");
    EXPECT_EQ(governance[1].title, "Settings");
    EXPECT_TRUE(governance[1].selected);
}

TEST(RootPresenter, InsideACompanyTheBandAndTitlesNameIt) {
    OrvelNavigator nav(S::people);
    CompanyModeState mode;
    // Entered at 14:05 UTC, which the en_US calendar shows as 2:05 PM with a narrow no-break space
    // before PM.
    mode.lens = CompanyLens{Office::cobbletonWorks(), "Cobbleton Works", "Chair",
                            *Instant::parseISO8601("2026-12-16T14:05:00Z")};
    const auto root = presentRoot(nav.state(), mode, Calendar("UTC", "en_US"));
    ASSERT_TRUE(root.band);
    EXPECT_EQ(root.band->chip, "Inside");
    EXPECT_EQ(root.band->name, "Cobbleton Works");
    EXPECT_EQ(root.band->role, "Chair");
    EXPECT_EQ(root.band->since, "since 2:05\u202FPM");
    EXPECT_EQ(root.band->leaveHelp, "Leave Cobbleton Works and show all of Orvel again. (Ctrl+Shift+L)");
    EXPECT_EQ(root.band->explanation,
              "Orvel is Cobbleton Works's chief of staff until you leave. Your other companies' work is held back, "
              "counted on every screen it affects, and one click away. Never held back: anything critical, "
              "cross-company conflicts, and Orvel's own, personal and family offices.");
    mode.lens->role = "";
    // An empty role becomes no role, so the band has nothing to show for it. The mode is presented
    // afresh here; root still holds the values from before the change.
    EXPECT_FALSE(presentRoot(nav.state(), mode).band->role);
    EXPECT_EQ(root.headerSubtitle, "Inside Cobbleton Works");
    EXPECT_EQ(root.headerSubtitleTone, PaletteToken::gold);
    EXPECT_EQ(root.windowTitle, "Cobbleton Works · People");
}

TEST(RootPresenter, KivaraShowsItsOwnPlaceholderAndSettingsNone) {
    const auto kivara = placeholderFor(S::kivara);
    ASSERT_TRUE(kivara);
    EXPECT_EQ(kivara->title, "Kivara");
    EXPECT_EQ(kivara->chip, "Not built yet");
    EXPECT_EQ(kivara->arrivingIn, "After the memory surface exists. This one is worth doing slowly.");
    EXPECT_FALSE(placeholderFor(S::settings));
    for (auto s : allSections())
        if (s != S::settings) {
            EXPECT_EQ(placeholderFor(s)->title, title(s));
        }
}

TEST(Theme, StatusColours) {
    EXPECT_EQ(theme::colorFor(Sensitivity::restricted), PaletteToken::vital);
    EXPECT_EQ(theme::colorFor(Sensitivity::confidential), PaletteToken::caution);
    EXPECT_EQ(theme::colorFor(FailureSeverity::blocked), PaletteToken::alarm);
    EXPECT_EQ(theme::colorFor(AuthorityTier::delegatedAutonomy), PaletteToken::sample);
    EXPECT_EQ(theme::colorFor(JobState::canceled), PaletteToken::textTertiary);
    EXPECT_EQ(theme::colorFor(InterruptionLevel::important), PaletteToken::caution);
    // colorFor picks a token for a status and color turns a token into channel values, where red,
    // green and blue run to 255 and the last value, the opacity, to 1.
    EXPECT_EQ(theme::color(PaletteToken::surface), (Rgba{14, 25, 18, 1}));
    EXPECT_EQ(theme::color(PaletteToken::hairline), (Rgba{255, 255, 255, 0.07}));
}

TEST(Mark, GeometryAtSideOneHundred) {
    // A side of 100 lets the expected lengths be read as percentages of the side. The tie is 0.8
    // of the pier width, 11.8 × 0.8 = 9.44, and the keystone's first two corners at 33 and 67 lie
    // equally far from the middle at 50.
    const auto m = MarkGeometry::forSide(100);
    EXPECT_DOUBLE_EQ(m.pierWidth, 11.8);
    EXPECT_DOUBLE_EQ(m.tieWidth, 9.44);
    EXPECT_DOUBLE_EQ(m.keystone[0].x, 33);
    EXPECT_DOUBLE_EQ(m.keystone[1].x, 67);
    EXPECT_DOUBLE_EQ(m.keystone[0].y, 3);
    EXPECT_DOUBLE_EQ(m.piers[0].from.x + m.piers[1].from.x, 100);  // symmetric
    EXPECT_DOUBLE_EQ(m.piers[0].to.x + m.piers[1].to.x, 100);
}

TEST(SettingsFrame, FollowsPaneAndJournalFocusesOnly) {
    OrvelNavigator nav(S::settings);
    // The frame keeps working on this navigator, so the navigator has to outlive it.
    SettingsFrameModel frame(nav);
    EXPECT_EQ(frame.state().pane, SettingsFramePane::vault);

    // Settings is already showing, so this move only replaces the focus. followFocus then takes
    // it: the pane changes and the navigator's focus is cleared, so it cannot be applied twice.
    nav.go(S::settings, OrvelFocus::settingsPane(SettingsPane::notifications));
    frame.followFocus();
    EXPECT_EQ(frame.state().pane, SettingsFramePane::notifications);
    EXPECT_FALSE(nav.focus());

    OrvelEvent first;
    first.summary = "first";
    nav.go(S::settings, OrvelFocus::journalEvent(first));
    frame.followFocus();
    EXPECT_EQ(frame.state().pane, SettingsFramePane::audit);
    EXPECT_EQ(frame.state().pinnedEvent, first);
    // The audit pane is already open, so this checks that a new event replaces the pinned one even
    // when the pane does not change.
    OrvelEvent second;
    second.summary = "second";
    nav.go(S::settings, OrvelFocus::journalEvent(second));
    frame.followFocus();
    EXPECT_EQ(frame.state().pinnedEvent, second);

    nav.go(S::settings, OrvelFocus::project(ProjectID("p1")));
    frame.followFocus();
    EXPECT_TRUE(nav.focus());  // another screen's focus stays pending

    EXPECT_EQ(allSettingsFramePanes().size(), 15u);
    EXPECT_EQ(title(SettingsFramePane::audit), "Audit trail");
    EXPECT_FALSE(settingsFramePaneFromRaw("Vault"));
    // Each pane that a focus can name must also exist in the longer list of frame panes under the
    // same raw value, or a focus on it would have nowhere to go.
    for (auto pane : allSettingsPanes()) EXPECT_TRUE(settingsFramePaneFromRaw(rawValue(pane)));
}

TEST(SettingsFrame, AuthorityPaneListsPoliciesTiersAndProhibitions) {
    // Tiers and prohibitions do not come from the policies passed in, so they are listed even when
    // there are none.
    const auto empty = presentAuthorityPane({});
    EXPECT_TRUE(empty.policies.empty());
    EXPECT_EQ(empty.tiers.size(), 5u);
    EXPECT_EQ(empty.prohibitions.size(), 3u);

    const auto pane = presentAuthorityPane(AuthorityPolicy::orvelDefaults());
    ASSERT_EQ(pane.policies.size(), AuthorityPolicy::orvelDefaults().size());
    int builtIn = 0;
    // Rows are matched to policies by position, so the pane has to keep their order. A tier is
    // drawn filled from confirmToAct upward, and the has_value result adds 1 to the count for each
    // policy with a built-in mark.
    for (std::size_t i = 0; i < pane.policies.size(); ++i) {
        const auto& policy = AuthorityPolicy::orvelDefaults()[i];
        EXPECT_EQ(pane.policies[i].tier.filled, policy.grantedTier >= AuthorityTier::confirmToAct);
        builtIn += pane.policies[i].builtIn.has_value();
    }
    EXPECT_EQ(builtIn, 1);
    EXPECT_EQ(pane.tiers[4].code.text, "AX");
    EXPECT_EQ(pane.tiers[4].displayName, "Prohibited / Special Control");
}

TEST(VaultPane, OpeningOpenAndFailed) {
    // A default state is an opening Vault, before any summary exists; that is why there are no
    // facts yet.
    ServicesState services;
    auto pane = presentVaultPane(services, Calendar("UTC", "en_US"));
    EXPECT_EQ(pane.block, VaultPaneState::Block::opening);
    EXPECT_EQ(pane.status.text, "Opening…");
    EXPECT_TRUE(pane.facts.empty());
    EXPECT_FALSE(pane.syncLines.empty());  // the other sections are already there

    services.vaultState = VaultState::open(
        {"Orvel Vault", "/home/o/.local/share/orvel", 1, "v0.3", *Instant::parseISO8601("2026-12-16T09:30:00Z")});
    // A value this large shows that the entry count is written as bare digits, without the
    // thousands separators en_US would use.
    services.eventCount = 1'000'000;
    pane = presentVaultPane(services, Calendar("UTC", "en_US"));
    EXPECT_EQ(pane.status.text, "Open and recording");
    ASSERT_EQ(pane.facts.size(), 5u);
    EXPECT_EQ(pane.facts[3].value, "Dec 16, 2026, 9:30\u202fAM");
    EXPECT_EQ(pane.facts[4], (LabeledValue{"Journal entries", "1000000"}));
    EXPECT_EQ(pane.location, "/home/o/.local/share/orvel");

    // The event count is still a million here. A failed Vault must hide it with the other facts,
    // so the pane goes by the vault state and not by leftover numbers.
    services.vaultState = VaultState::failed(VaultError::formatTooNew(7, 1));
    pane = presentVaultPane(services, Calendar("UTC", "en_US"));
    EXPECT_EQ(pane.block, VaultPaneState::Block::failed);
    EXPECT_EQ(pane.failureSummary, "This Vault was written in format 7, and this Orvel reads up to format 1.");
    EXPECT_TRUE(pane.failureRecovery);
    EXPECT_TRUE(pane.facts.empty());  // no journal entries row

    // Nothing on the pane claims what this build lacks.
    for (const auto& row : pane.build) {
        // npos means the word was not found, so these checks forbid it, while the one on the
        // export note requires its words.
        EXPECT_EQ(row.value.find("FileVault"), std::string::npos);
        EXPECT_EQ(row.value.find("AES"), std::string::npos);
    }
    EXPECT_NE(pane.exportNote.find("desktop keyring"), std::string::npos);
}

TEST(MenuBar, CountsColoursAndNextCommitment) {
    const Calendar utc("UTC", "en_US");
    const Instant now = *Instant::parseISO8601("2026-12-16T09:00:00Z");
    // With no brief each count is drawn in the tertiary colour, and the focus cell shows a dash
    // instead of a zero, which would claim a known value.
    auto empty = presentMenuBar(nullptr, std::nullopt, false, now, utc);
    EXPECT_EQ(empty.date, "Wednesday, Dec 16");
    // The locale arranges the date its own way.
    EXPECT_EQ(presentMenuBar(nullptr, std::nullopt, false, *Instant::parseISO8601("2025-03-15T12:00:00Z"),
                             Calendar("Europe/London", "en_GB"))
                  .date,
              "Saturday, 15 Mar");
    EXPECT_FALSE(empty.updated);
    EXPECT_FALSE(empty.next);
    EXPECT_EQ(empty.counts[3].value, "\u2014");
    for (const auto& c : empty.counts) EXPECT_EQ(c.tone, PaletteToken::textTertiary);

    DailyBrief brief;
    brief.date = now;
    // Three non-empty cells and one zero: a count of 0 falls back to the tertiary colour, and 90
    // minutes is written as 1h 30m.
    brief.highlights = BriefHighlights{.meetingsLeft = 3, .peopleWaiting = 1, .dueToday = 0, .focusMinutes = 90,
                                       .nextTitle = "Board call"};
    auto noTime = presentMenuBar(&brief, "just now", true, now, utc);
    EXPECT_FALSE(noTime.next);  // a title without a time shows no Next block
    EXPECT_EQ(noTime.updated, "Updated just now");
    EXPECT_FALSE(noTime.refreshEnabled);
    EXPECT_EQ(noTime.counts[0].tone, PaletteToken::goldBright);
    EXPECT_EQ(noTime.counts[1].tone, PaletteToken::caution);
    EXPECT_EQ(noTime.counts[2].tone, PaletteToken::textTertiary);
    EXPECT_EQ(noTime.counts[3], (CountCellState{"1h 30m", "Focus", PaletteToken::vital}));

    // Offsets are seconds from now to the next commitment. Sixteen minutes ahead is still plain;
    // exactly fifteen already gets the caution colour. It keeps that colour 30 seconds after the
    // start and has lost it by 90 seconds after.
    const std::vector<std::pair<double, PaletteToken>> countdown{
        {16 * 60, PaletteToken::textTertiary}, {15 * 60, PaletteToken::caution}, {-30, PaletteToken::caution},
        {-90, PaletteToken::textTertiary}};
    for (const auto& [offset, tone] : countdown) {
        brief.highlights->nextAt = now + offset;
        const auto state = presentMenuBar(&brief, std::nullopt, false, now, utc);
        ASSERT_TRUE(state.next);
        EXPECT_EQ(state.next->relativeTone, tone) << offset;
    }
    brief.sourceHealth = {SourceHealth{.sourceName = "Calendar", .freshness = Freshness::unavailable("no access")},
                          SourceHealth{.sourceName = "Slack", .freshness = Freshness::unavailable("no token")}};
    EXPECT_EQ(presentMenuBar(&brief, std::nullopt, false, now, utc).sourcesNotCurrent,
              "Calendar and Slack not current");
}

using VC = VoiceConversation;

VC::TranscriptSegment segment(std::string text, bool isFinal, Confidence::Band band) {
    return {text, text, isFinal, Confidence(band)};
}

TEST(VoiceBar, WhatEachMomentOffers) {
    // The first transcript action needs the first flag on and the second off; the cases below with
    // {true, true} and {false, false} both disable it.
    const CommitmentReader::State canRead{true, false};
    VC::State idle;
    auto bar = presentVoiceBar(idle, true, canRead, true);
    EXPECT_EQ(bar.toggle.title, "Talk");
    EXPECT_EQ(bar.toggle.help, "Start or stop listening (Shift+Ctrl+D)");
    EXPECT_EQ(bar.status.text, "Microphone off");
    EXPECT_TRUE(bar.turnButtons.empty());
    EXPECT_FALSE(bar.panelShown);
    EXPECT_TRUE(bar.modesEnabled);

    VC::State listening;
    listening.microphone = MicrophoneState::listening();
    listening.turn = VC::TurnState::listening;
    // An answer left from an earlier turn is what opens the panel here. Once it is reset, the
    // panel stays closed although the turn is still listening and the panel is asked for.
    listening.spokenAnswer = "Earlier answer";
    bar = presentVoiceBar(listening, true, canRead, true);
    EXPECT_EQ(bar.toggle.title, "Listening");
    EXPECT_EQ(bar.toggleTint, PaletteToken::alarm);
    ASSERT_EQ(bar.turnButtons.size(), 2u);
    EXPECT_EQ(bar.turnButtons[1].shortcut, "Return");
    EXPECT_FALSE(bar.modesEnabled);
    EXPECT_TRUE(bar.panelShown);
    EXPECT_EQ(bar.panelTitle, "Transcript · live");
    EXPECT_EQ(bar.listeningHint, "Listening… say something.");
    EXPECT_TRUE(bar.transcriptActions.empty());
    listening.spokenAnswer.reset();
    EXPECT_FALSE(presentVoiceBar(listening, true, canRead, true).panelShown);

    VC::State partner;
    partner.mode = VC::ConversationMode::thoughtPartner;
    partner.canRespond = true;
    // Covers final words with high confidence, final words with low confidence, and words still in
    // flux. The second is marked uncertain, the third provisional, and finalText joins only the
    // first two.
    partner.transcript.segments = {segment("I will send", true, Confidence::Band::high),
                                   segment("the deck", true, Confidence::Band::low),
                                   segment("tomorr", false, Confidence::Band::unknown)};
    bar = presentVoiceBar(partner, true, canRead, true);
    ASSERT_EQ(bar.turnButtons.size(), 1u);
    EXPECT_EQ(bar.turnButtons[0].title, "Respond");
    EXPECT_TRUE(bar.uncertainChip);
    ASSERT_EQ(bar.transcript.size(), 3u);
    EXPECT_EQ(bar.transcript[2].text, "tomorr ");
    EXPECT_EQ(bar.transcript[1].style, TranscriptRun::Style::uncertain);
    EXPECT_EQ(bar.transcript[2].style, TranscriptRun::Style::provisional);
    EXPECT_EQ(partner.transcript.finalText(), "I will send the deck");
    ASSERT_EQ(bar.transcriptActions.size(), 3u);
    EXPECT_TRUE(bar.transcriptActions[0].enabled);
    EXPECT_FALSE(presentVoiceBar(partner, true, {true, true}, true).transcriptActions[0].enabled);
    EXPECT_FALSE(presentVoiceBar(partner, true, {false, false}, true).transcriptActions[0].enabled);
    partner.turn = VC::TurnState::thinking;
    // canRespond is still true, so the missing button comes from the turn. After that the command
    // mode removes it even when the turn is idle.
    EXPECT_TRUE(presentVoiceBar(partner, true, canRead, true).turnButtons.empty());
    partner.mode = VC::ConversationMode::command;
    partner.turn = VC::TurnState::idle;
    EXPECT_TRUE(presentVoiceBar(partner, true, canRead, true).turnButtons.empty());

    const auto collapsed = presentVoiceBar(partner, false, canRead, true);
    EXPECT_FALSE(collapsed.panelShown);
    EXPECT_EQ(collapsed.transcriptToggle->symbol, "chevron.up");
    EXPECT_EQ(collapsed.transcriptToggle->help, "Show transcript");
}

TEST(VoiceBar, RefusedAndFailedMicrophonesShowTheBanner) {
    VC::State denied;
    denied.microphone = VC::MicrophoneState::denied({PermissionDenial::Capability::speechRecognition, true});
    auto bar = presentVoiceBar(denied, true, {}, false);
    EXPECT_EQ(bar.status.kind, VoiceStatusState::Kind::banner);
    EXPECT_EQ(bar.status.text, "Speech Recognition access is off");
    // Taken from the permission type itself, so the banner and that type cannot drift apart in
    // wording.
    EXPECT_EQ(bar.status.detail, (PermissionDenial{PermissionDenial::Capability::speechRecognition, true}
                                      .recoveryAction()));
    EXPECT_EQ(bar.status.settingsPane, SettingsPane::voice);  // where this build keeps the consent
    EXPECT_TRUE(bar.toggle.enabled);

    VC::State failed;
    failed.microphone = VC::MicrophoneState::failed(
        OrvelFailure{.summary = "Orvel could not start listening.", .recoveryAction = "Try again."});
    bar = presentVoiceBar(failed, true, {}, false);
    EXPECT_EQ(bar.status.text, "Orvel could not start listening.");
    EXPECT_EQ(bar.status.detail, "Try again.");
    EXPECT_FALSE(bar.status.settingsPane);

    VC::State preparing;
    preparing.microphone = MicrophoneState::preparing();
    bar = presentVoiceBar(preparing, true, {}, false);
    EXPECT_FALSE(bar.toggle.enabled);
    EXPECT_TRUE(bar.panelShown);
}

TEST(InitialStates, ShellModelsStartEmpty) {
    // Starting at chiefOfStaff equals the default state, so that is the section a default state
    // names. Comparing whole states also covers the empty stacks and focus.
    EXPECT_EQ(OrvelNavigator(S::chiefOfStaff).state(), NavigatorState{});
    EXPECT_EQ(OrvelNavigator::limit, 50u);
    EXPECT_EQ(ServicesState{}.lastFailure, std::nullopt);
    EXPECT_TRUE(ServicesState{}.vaultState.isOpening());
    EXPECT_EQ(CompanyModeState{}, (CompanyModeState{std::nullopt, std::nullopt}));
    EXPECT_EQ(RefreshState{}.lastRefresh, std::nullopt);
    EXPECT_EQ(FilePicking::Request{}.startingAt, std::nullopt);
}

}  // namespace
}  // namespace orvel::testing
