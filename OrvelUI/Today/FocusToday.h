#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "OrvelUI/Today/FocusMusicPlayer.h"
#include "OrvelUI/Today/FocusSessionModel.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

struct FocusTodayState {
    std::string intentionEntry;                // what the owner typed on the card
    std::optional<std::string> handOffCaution;  // the last hand-off the desktop refused

    friend bool operator==(const FocusTodayState&, const FocusTodayState&) = default;
};

// What the Today screen does for the focus card and the music row: starts a
// block with the typed intention and the working hours in force, starts the
// focus music after a successful start, ends a block, and plays or hands
// off the playlist. A link the in-app player cannot play (every link, when
// no backend is registered) is handed to the desktop; only a hand-off the
// desktop accepted is journaled. Lives on the screen thread.
class FocusToday final : public Observable<FocusTodayState> {
public:
    struct Wiring {
        FocusSessionModel& sessions;
        FocusMusicModel& music;
        FocusMusicPlayer& player;
        // Hands a link to the desktop's default handler; true when accepted.
        std::function<bool(const std::string& link)> openLink;
        // The working hours in force; the stated day when not given.
        std::function<WorkingHours()> hours;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
    };

    explicit FocusToday(Wiring wiring);

    void setIntention(std::string text);
    // Starts a block; true when it started (the intention entry is then
    // emptied and the music started when it is set and not playing).
    bool start(int minutes, FocusSession::Origin origin);
    void end();
    void dismissRejection();
    // The music row's main button: play or pause inside the app, or hand off.
    void playMusic();
    void stopMusic();
    // Whether the saved link plays inside the app (a backend and a playlist id).
    bool playsInApp() const;

    FocusSessionModel& sessions() { return w_.sessions; }
    FocusMusicModel& music() { return w_.music; }
    FocusMusicPlayer& player() { return w_.player; }
    Instant now() const { return w_.clock->now(); }
    const Calendar& calendar() const { return w_.calendar; }

    static constexpr const char* handOffRefused =
        "The desktop did not open that link, so no music started. Check the link in Settings \u203A Focus.";

private:
    void startMusic();
    void handOff();

    Wiring w_;
};

// The focus music row, by the player's state.
struct FocusMusicRowState {
    bool visible = false;  // a playlist is saved
    bool inApp = false;
    std::string title;    // the playlist's display name
    std::string symbol;   // "play.circle" or "pause.circle.fill"
    std::string help;
    bool showsProgress = false;  // loading
    bool showsStop = false;      // playing or paused
    std::optional<std::string> failure;  // the player's sentence, caution
    std::optional<std::string> caution;  // a refused hand-off

    friend bool operator==(const FocusMusicRowState&, const FocusMusicRowState&) = default;
};

FocusMusicRowState presentFocusMusicRow(const FocusMusicModel& music, const FocusPlayerState& player, bool inApp,
                                        const std::optional<std::string>& handOffCaution);

}  // namespace orvel
