/*
 * Follows focus music and the focus card from the pasted link to the text on screen: which links
 * are accepted, how one is stored and journaled, how the player changes phase, and what starting a
 * block does with both. Queued work waits in a ManualExecutor until the test calls runAll(), so
 * the state before and after it can be checked. Events land in a plain vector whose order the
 * tests compare. FocusTodayFixture extends FocusMusicFixture with sessions, a player and a
 * hand-off to the desktop. The last tests pass hand-made state straight to the presenter
 * functions.
 */
#include <gtest/gtest.h>

#include <deque>

#include "OrvelUI/Today/FocusCardPresenter.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "OrvelUI/Today/FocusMusicPlayer.h"
#include "OrvelUI/Today/FocusToday.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

// White space around the link is dropped, but a space inside it is refused. http and https need a
// host, while the app schemes are accepted without one.
TEST(FocusMusicLinkCheck, AcceptsTheStatedSchemesOnly) {
    struct Case {
        const char* link;
        bool accepted;
    } cases[] = {
        {"https://music.apple.com/us/playlist/deep/pl.u-123", true},
        {"HTTPS://open.spotify.com/playlist/37i9", true},  // the scheme is compared in lower case
        {"  http://example.com/x \n", true},
        {"https:///no-host", false},
        {"http:", false},
        {"spotify:playlist:37i9", true},  // no host needed
        {"music://music.apple.com/playlist/pl.x", true},
        {"itmss://x", true},
        {"ftp://example.com/list", false},
        {"bare-word", false},
        {"", false},
        {"https://exa mple.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FocusMusicModel::validatedLink(c.link).has_value(), c.accepted) << c.link;
}

// An identifier needs three things together: the service's host or a subdomain of it, a "playlist"
// part in the path, and a last part that starts with "pl.". The links that give nothing each miss
// one of them; the spotify link has no host at all. Letter case in the host does not matter.
TEST(FocusMusicLinkCheck, FindsAPlaylistIdentifierOnTheServiceHostOnly) {
    struct Case {
        const char* link;
        std::optional<std::string> id;
    } cases[] = {
        {"https://music.apple.com/us/playlist/deep-focus/pl.u-abc", "pl.u-abc"},
        {"https://beta.music.apple.com/us/playlist/deep/pl.77", "pl.77"},  // a subdomain
        {"music://music.apple.com/playlist/pl.9", "pl.9"},                 // the scheme plays no part
        {"https://music.apple.com/us/playlist/deep/xyz", std::nullopt},    // last part not "pl."
        {"https://music.apple.com/us/album/deep/pl.1", std::nullopt},      // no "playlist" part
        {"https://notmusic.apple.com/us/playlist/x/pl.1", std::nullopt},   // no dot before the host
        {"https://MUSIC.APPLE.COM/us/playlist/x/pl.2", "pl.2"},
        {"spotify:playlist:pl.1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusMusicModel::playlistID(FocusMusicModel::validatedLink(c.link)), c.id) << c.link;
}

struct FocusMusicFixture : ::testing::Test {
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::vector<OrvelEvent> journal;
    // Captures this, so the events of any model given this callback land in the journal of this
    // fixture.
    FocusMusicModel::RecordEvent record = [this](const OrvelEvent& e) { journal.push_back(e); };
    // Holds back the model's writes. Tests call runAll() after save() or clear() and before they
    // check the settings.
    std::shared_ptr<ManualExecutor> writes = std::make_shared<ManualExecutor>();
    // Reads the audit of each event without a check, so it expects every recorded event to have
    // one.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : journal) out.push_back(e.audit->action);
        return out;
    }
};

// One model is set, given a bad link, started, cleared and cleared again. The journal size shows
// what counted: 1 after the bad link, 3 after the real clear, and still 3 at the end.
TEST_F(FocusMusicFixture, SavesTrimsRefusesAndClears) {
    FocusMusicModel model(settings, record, clock, writes);
    model.setLinkEntry(" spotify:playlist:abc ");
    model.setLabelEntry("  Dark cello ");
    model.save();
    writes->runAll();
    EXPECT_EQ(model.state().playlist->text, "spotify:playlist:abc");
    EXPECT_EQ(model.displayName(), "Dark cello");
    EXPECT_EQ(model.state().labelEntry, "  Dark cello ");  // the entry keeps what was typed
    EXPECT_EQ(settings->string(FocusMusicModel::urlKey), "spotify:playlist:abc");
    EXPECT_EQ(journal.back().summary, "Set the focus playlist to \u201CDark cello\u201D.");
    EXPECT_EQ(journal.back().audit->result, "spotify:playlist:abc");

    model.setLinkEntry("ftp://example.com/list");
    model.save();
    writes->runAll();
    EXPECT_EQ(model.state().rejection,
              "That does not look like a playlist link. Paste the share link from Music or Spotify \u2014 it starts "
              "with https, music, or spotify.");
    EXPECT_EQ(model.state().playlist->text, "spotify:playlist:abc");  // the old one stays in force
    EXPECT_EQ(journal.size(), 1u);

    model.noteStarted();
    EXPECT_EQ(journal.back().audit->destination, "spotify");
    EXPECT_EQ(journal.back().summary, "Started focus music: \u201CDark cello\u201D.");

    // Nothing is left of this after trimming. It is taken as a wish to clear and not as a bad
    // link, so no rejection remains afterwards.
    model.setLinkEntry(" \n ");
    model.save();  // a blank link clears
    writes->runAll();
    EXPECT_FALSE(model.isConfigured());
    EXPECT_FALSE(model.state().rejection);
    EXPECT_FALSE(settings->contains(FocusMusicModel::urlKey));
    EXPECT_EQ(actions(), (std::vector<std::string>{"focus.music.set", "focus.music.start", "focus.music.clear"}));

    model.clear();  // nothing set: keys removed, nothing journaled
    writes->runAll();
    // No playlist is set any more, so there is nothing that could have started and no event is
    // added.
    model.noteStarted();
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(FocusMusicFixture, LoadsWhatWasStoredAndSkipsAStoredLinkThatFailsTheCheck) {
    settings->setString(FocusMusicModel::urlKey, "https://music.apple.com/us/playlist/x/pl.1");
    // A stored but empty label counts as no label, so the name falls back to "Focus music".
    settings->setString(FocusMusicModel::labelKey, "");
    FocusMusicModel model(settings, record, clock, writes);
    EXPECT_EQ(model.state().linkEntry, "https://music.apple.com/us/playlist/x/pl.1");
    EXPECT_EQ(model.displayName(), "Focus music");
    EXPECT_EQ(model.appleMusicPlaylistID(), "pl.1");

    // The stored values are taken up when a model is built, so a second model is made to meet the
    // bad link. It leaves the link out of its own state without removing it from the store.
    settings->setString(FocusMusicModel::urlKey, "ftp://nope");
    FocusMusicModel refused(settings, record, clock, writes);
    EXPECT_FALSE(refused.isConfigured());
    EXPECT_EQ(refused.state().linkEntry, "");
    EXPECT_EQ(settings->string(FocusMusicModel::urlKey), "ftp://nope");  // left as it was
}

// A backend whose answers the test scripts.
struct ScriptedMusicBackend : FocusMusicBackend {
    bool access = true;
    bool found = true;
    std::deque<std::optional<FocusMusicFailure>> plays;  // one per play(); none succeeds
    // A call is noted whatever its answer, so the list shows how far a start got.
    std::vector<std::string> calls;
    bool requestAccess() override {
        calls.push_back("access");
        return access;
    }
    bool lookUp(const std::string& id) override {
        calls.push_back("lookUp " + id);
        return found;
    }
    void queue(const std::string& id) override { calls.push_back("queue " + id); }
    void play() override {
        calls.push_back("play");
        // Once the script has run out, play() succeeds, and an empty entry means success as well.
        // An entry is removed before it is thrown, so the next play() takes the next answer.
        if (plays.empty()) return;
        auto next = plays.front();
        plays.pop_front();
        if (next) throw *next;
    }
    void pause() override { calls.push_back("pause"); }
    void stop() override { calls.push_back("stop"); }
};

struct FocusPlayerFixture : ::testing::Test {
    std::shared_ptr<ScriptedMusicBackend> backend = std::make_shared<ScriptedMusicBackend>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Built from the backend and the executor, so it has to be declared after them.
    FocusMusicPlayer player{backend, executor};
    // Collects what the toggles report: true for a fresh start that succeeded, and false for a
    // pause, a resume, a failure or a call that was ignored.
    std::vector<bool> answers;
    void toggle(const std::string& id = "pl.1") {
        player.toggle(id, [this](bool started) { answers.push_back(started); });
    }
    FocusPlayerPhase phase() const { return player.state().phase; }
};

// A start stays in loading until runAll() lets the executor work, which gives the test room to
// call toggle() and stop() in between. Pause and stop change the phase at once.
TEST_F(FocusPlayerFixture, WalksTheTransitionTable) {
    toggle();
    EXPECT_EQ(phase(), FocusPlayerPhase::loading);
    toggle("pl.other");  // ignored while loading
    player.stop();        // ignored while loading
    // The ignored toggle answers right away, so its false comes before the true of the start that
    // was already waiting.
    EXPECT_EQ(answers, std::vector<bool>{false});
    executor->runAll();
    EXPECT_EQ(phase(), FocusPlayerPhase::playing);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));

    toggle("pl.other");  // pauses what plays
    EXPECT_EQ(phase(), FocusPlayerPhase::paused);
    toggle("pl.other");  // resumes: not a fresh start
    executor->runAll();
    EXPECT_EQ(phase(), FocusPlayerPhase::playing);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false, false}));

    player.stop();
    EXPECT_EQ(phase(), FocusPlayerPhase::idle);
    player.stop();  // idle: nothing
    toggle("pl.2");  // a fresh start looks the playlist up again
    executor->runAll();
    EXPECT_EQ(answers.back(), true);
    // "pl.other" appears nowhere: pausing and resuming act on the playlist already queued,
    // whatever id is passed in. A resume goes straight to play, while the start after stop() asks
    // for access and looks the playlist up again. The ignored calls and the second stop() left no
    // trace.
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"access", "lookUp pl.1", "queue pl.1", "play", "pause", "play",
                                                        "stop", "access", "lookUp pl.2", "queue pl.2", "play"}));
}

// The last three cases fail in play(). With the first field true, the refusal sentence is used and
// the text "x" is not shown. Otherwise the text is searched for "subscription" in any letter case,
// and a text without it is added to the general failure sentence.
TEST_F(FocusPlayerFixture, FailuresLandInTheFailedStateWithTheirSentence) {
    struct Case {
        std::function<void(ScriptedMusicBackend&)> arrange;
        std::string sentence;
    } cases[] = {
        {[](auto& b) { b.access = false; },
         "Orvel is not allowed to use Apple Music. Allow Orvel media access and try again."},
        {[](auto& b) { b.found = false; },
         "Apple Music could not find that playlist. If it is new, give it a minute, or re-copy the share link."},
        {[](auto& b) { b.plays = {FocusMusicFailure{true, "x"}}; },
         "Apple Music refused playback. Playing inside Orvel needs an Apple Music subscription on this account."},
        {[](auto& b) { b.plays = {FocusMusicFailure{false, "No active SUBSCRIPTION"}}; },
         "Playing inside Orvel needs an Apple Music subscription on this account."},
        {[](auto& b) { b.plays = {FocusMusicFailure{false, "timed out"}}; }, "Apple Music playback failed: timed out"},
    };
    for (auto& c : cases) {
        auto b = std::make_shared<ScriptedMusicBackend>();
        c.arrange(*b);
        FocusMusicPlayer p(b, executor);
        // Starts as true, so the check below also fails if the callback is not called at all.
        bool answer = true;
        p.toggle("pl.1", [&](bool started) { answer = started; });
        executor->runAll();
        EXPECT_EQ(p.state(), (FocusPlayerState{FocusPlayerPhase::failed, c.sentence}));
        EXPECT_FALSE(answer);
        p.stop();  // failed: unchanged
        EXPECT_EQ(p.state().phase, FocusPlayerPhase::failed);
    }
}

TEST_F(FocusPlayerFixture, AFailedResumeIsReported) {
    toggle();
    executor->runAll();
    toggle();  // pause
    // Set only after the first start has succeeded, so the failure meets the play() of the resume.
    backend->plays = {FocusMusicFailure{false, "gone"}};
    toggle();
    executor->runAll();
    EXPECT_EQ(player.state(), (FocusPlayerState{FocusPlayerPhase::failed, "Apple Music playback failed: gone"}));
    EXPECT_EQ(answers.back(), false);
}

// Today's start path with the player and the hand-off.
struct FocusTodayFixture : FocusMusicFixture {
    // The same object as clock under a second name, so sessions and music run on one time.
    std::shared_ptr<ManualScheduler> scheduler = clock;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ScriptedMusicBackend> backend = std::make_shared<ScriptedMusicBackend>();
    // Shares the record callback with music, so events of both kinds land in one journal in the
    // order they happen.
    FocusSessionModel sessions{record, {}, scheduler, scheduler};
    FocusMusicModel music{settings, record, clock, writes};
    std::unique_ptr<FocusMusicPlayer> player = std::make_unique<FocusMusicPlayer>(nullptr, executor);
    std::vector<std::string> opened;
    bool desktopAccepts = true;
    // Declared last, so it is destroyed first, while the sessions, music and player it works with
    // still exist.
    std::unique_ptr<FocusToday> today;

    // Has to be called before a test uses today, which is null until then. The player is replaced
    // before today is built because today works on that very player; the other way round it would
    // be left with the old one.
    void make(bool withBackend) {
        player = std::make_unique<FocusMusicPlayer>(withBackend ? backend : nullptr, executor);
        today = std::make_unique<FocusToday>(FocusToday::Wiring{
            sessions, music, *player,
            [this](const std::string& link) {
                // Noted even when the desktop is set to refuse, so opened holds attempts and not
                // successes.
                opened.push_back(link);
                return desktopAccepts;
            },
            {}, clock, Calendar("UTC", "en_US")});
    }
    // Empties the journal at the end, so the tests see what starting records without the
    // "focus.music.set" event of this setup.
    void saveLink(const std::string& link) {
        music.setLinkEntry(link);
        music.save();
        writes->runAll();
        journal.clear();
    }
};

TEST_F(FocusTodayFixture, AStartHandsTheLinkOffWhenNoBackendIsRegistered) {
    make(false);
    saveLink("https://music.apple.com/us/playlist/x/pl.1");  // even a catalogue playlist
    today->setIntention("Budget");
    ASSERT_TRUE(today->start(25, FocusSession::Origin::adHoc));
    EXPECT_EQ(today->state().intentionEntry, "");
    EXPECT_EQ(opened, std::vector<std::string>{"https://music.apple.com/us/playlist/x/pl.1"});
    // The block is journaled first and its music second.
    EXPECT_EQ(actions(), (std::vector<std::string>{"focus.session.start", "focus.music.start"}));

    // A refused second start keeps the intention and starts no music.
    today->setIntention("Other");
    // The first block is still running, which is why this start is refused.
    EXPECT_FALSE(today->start(50, FocusSession::Origin::adHoc));
    EXPECT_EQ(today->state().intentionEntry, "Other");
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FocusTodayFixture, ARefusedHandOffIsNotJournaledAndShowsACaution) {
    make(false);
    saveLink("spotify:playlist:abc");
    desktopAccepts = false;
    // The block starts although the desktop refuses the link; only the event for the music is
    // missing.
    ASSERT_TRUE(today->start(25, FocusSession::Origin::adHoc));
    EXPECT_EQ(actions(), std::vector<std::string>{"focus.session.start"});
    EXPECT_EQ(today->state().handOffCaution, FocusToday::handOffRefused);
    auto row = presentFocusMusicRow(music, player->state(), today->playsInApp(), today->state().handOffCaution);
    EXPECT_EQ(row.caution, FocusToday::handOffRefused);

    desktopAccepts = true;
    today->playMusic();
    // A hand-off that is accepted removes the caution left by the refused one.
    EXPECT_FALSE(today->state().handOffCaution);
    EXPECT_EQ(actions().back(), "focus.music.start");
}

// Playing inside the app needs both a backend and a link with a playlist identifier, and this
// setup has both.
TEST_F(FocusTodayFixture, InAppMusicIsJournaledOnlyOnAFreshStart) {
    make(true);
    saveLink("https://music.apple.com/us/playlist/x/pl.1");
    ASSERT_TRUE(today->playsInApp());
    today->playMusic();
    executor->runAll();
    today->playMusic();  // pause
    ASSERT_EQ(player->state().phase, FocusPlayerPhase::paused);
    ASSERT_TRUE(today->start(25, FocusSession::Origin::adHoc));  // resumes through toggle: not journaled again
    executor->runAll();
    EXPECT_TRUE(player->isPlaying());
    // Music began to play twice, but only the first time was a fresh start, so there is one music
    // event.
    EXPECT_EQ(actions(), (std::vector<std::string>{"focus.music.start", "focus.session.start"}));
    EXPECT_TRUE(opened.empty());
    today->end();
    EXPECT_TRUE(player->isPlaying());  // the music carries on
}

TEST(FocusMusicRow, FollowsThePlayerState) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    settings->setString(FocusMusicModel::urlKey, "https://music.apple.com/us/playlist/x/pl.1");
    FocusMusicModel music(settings, {}, nullptr, std::make_shared<ManualExecutor>());
    struct Case {
        FocusPlayerPhase phase;
        bool progress, stop;
        std::string symbol;
    } cases[] = {{FocusPlayerPhase::idle, false, false, "play.circle"},
                 {FocusPlayerPhase::loading, true, false, "play.circle"},
                 {FocusPlayerPhase::playing, false, true, "pause.circle.fill"},
                 {FocusPlayerPhase::paused, false, true, "play.circle"},
                 {FocusPlayerPhase::failed, false, false, "play.circle"}};
    for (const auto& c : cases) {
        // Each phase is given the same "why", so the row itself must leave the sentence out unless
        // the phase is failed.
        auto row = presentFocusMusicRow(music, FocusPlayerState{c.phase, "why"}, true, std::nullopt);
        EXPECT_EQ(row.showsProgress, c.progress);
        EXPECT_EQ(row.showsStop, c.stop);
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.failure.has_value(), c.phase == FocusPlayerPhase::failed);
    }
    auto handOff = presentFocusMusicRow(music, {}, false, std::nullopt);
    EXPECT_EQ(handOff.help, "Opens the playlist in the app your desktop chooses for it. Journaled.");
    EXPECT_FALSE(handOff.showsStop);
    // A model without a settings store has no playlist, and the row is then hidden.
    EXPECT_FALSE(presentFocusMusicRow(FocusMusicModel(nullptr, {}, nullptr, nullptr), {}, false, std::nullopt).visible);
}

// The focus card's two faces.
TEST(FocusCard, IdleFaceOffersTheEarliestGapAndSumsUpTheLastBlock) {
    const Calendar utc("UTC", "en_US");
    const auto t = *Instant::parseISO8601("2026-12-16T14:00:00Z");
    FocusCardInput in;
    // The window listed first starts an hour after the other two. Of the two that start at 14:00,
    // the one listed first is offered, although the other is longer. It lasts 59 minutes and 50
    // seconds, so it reads as 59 minutes and ends at 2:59.
    in.windows = {FocusWindow{DateInterval(t + 3600, 1800)}, FocusWindow{DateInterval(t, 59 * 60 + 50)},
                  FocusWindow{DateInterval(t, 7200)}};
    auto s = presentFocusCard(in, utc);
    EXPECT_EQ(s.presets, (std::vector<int>{25, 50, 90}));
    ASSERT_TRUE(s.gap);
    EXPECT_EQ(s.gap->minutes, 59);  // the first of equal starts, fraction dropped
    EXPECT_EQ(s.gap->label, "Hold your 59-minute gap, 2:00\u202FPM\u20132:59\u202FPM");
    EXPECT_EQ(s.explanation,
              "Stops Orvel interrupting you and writes the block down. It cannot touch Do Not Disturb \u2014 Orvel has "
              "no way to set that.");
    EXPECT_FALSE(s.tint);
    // With no windows there is no gap to offer. The music name then changes only how the
    // explanation begins.
    in.windows.clear();
    in.musicName = "Dark cello";
    s = presentFocusCard(in, utc);
    EXPECT_FALSE(s.gap);
    EXPECT_TRUE(s.explanation.starts_with("Starts \u201CDark cello\u201D, stops Orvel"));

    // A block of 50 minutes that each case ends at another moment. Whole minutes are counted: 12
    // minutes and 30 seconds give 12, and 20 seconds give 0.
    auto block = *FocusSession::make("b", 50, std::nullopt, FocusSession::Origin::adHoc, t, std::nullopt);
    using L = InterruptionLevel;
    struct Case {
        double endedAfter;
        std::vector<L> held;
        std::string sentence;
    } cases[] = {
        {50 * 60, {}, "Your last block ran its 50 minutes. Nothing was held back."},
        {12 * 60 + 30, {L::routine, L::important},
         "Your last block ran 12 of 50 minutes. 2 interruptions held back, still on your brief."},
        {20, {L::routine}, "Your last block ran 0 of 50 minutes. 1 interruption held back, still on your brief."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastBlockSentence(*block.ended(t + c.endedAfter), c.held), c.sentence);
    // ended() returned new values and left block itself unfinished, so there is no last block to
    // sum up.
    EXPECT_FALSE(lastBlockSentence(block, {}));
}

TEST(FocusCard, RunningFaceShowsTheBlockAndColoursTheHeldSentence) {
    const Calendar utc("UTC", "en_US");
    const auto t = *Instant::parseISO8601("2026-12-16T19:00:00Z");
    FocusCardInput in;
    // The block runs from 19:00 to 19:25, outside the stated working hours, which is why the card
    // has a sentence about that.
    in.running = FocusSession::make("b", 25, "Budget", FocusSession::Origin::adHoc, t, WorkingHours::stated());
    in.heldSentence = FocusSessionModel::heldSentence({InterruptionLevel::routine});
    in.musicName = "Dark cello";
    in.isPlaying = true;
    auto s = presentFocusCard(in, utc);
    EXPECT_TRUE(s.isRunning);
    EXPECT_EQ(s.tint, PaletteToken::vital);
    EXPECT_EQ(s.untilText, "until 7:25\u202FPM");
    EXPECT_EQ(s.intention, "\u201CBudget\u201D");
    // One held interruption is enough for the caution colour. With none, the sentence takes the
    // quiet tertiary colour, as checked further down.
    EXPECT_EQ(s.heldColor, PaletteToken::caution);
    EXPECT_TRUE(s.outsideHoursSentence);
    EXPECT_EQ(s.musicLine,
              "Dark cello is playing. It carries on after the block ends \u2014 Orvel holds the time, not the stereo.");
    // The music name stays set, so the missing line below is due to this flag alone.
    in.isPlaying = false;
    in.heldSentence = FocusSessionModel::heldSentence({});
    s = presentFocusCard(in, utc);
    EXPECT_FALSE(s.musicLine);
    EXPECT_EQ(s.heldColor, PaletteToken::textTertiary);
    // The first argument is the end of the block and the second is now: 25 minutes less 1 leaves
    // 24. From an hour on, hours and minutes are split, and less than a full minute is put in
    // words.
    EXPECT_EQ(focusCountdown(t + 25 * 60, t + 60), "24 min");
    EXPECT_EQ(focusCountdown(t + 90 * 60, t), "1 hr 30 min");
    EXPECT_EQ(focusCountdown(t + 30, t), "under a minute");
}

}  // namespace
}  // namespace orvel::testing
