/*
 * Ties the focus card to the session model, the music model and the in-app player, and derives the
 * music row from their state. A start goes to the session model first; once accepted, it empties
 * the typed intention and may start music. Music goes either through the in-app player or through
 * the desktop's link handler, and both paths note it as started only after success is reported.
 */
#include "OrvelUI/Today/FocusToday.h"

namespace orvel {

FocusToday::FocusToday(Wiring wiring) : w_(std::move(wiring)) {}

void FocusToday::setIntention(std::string text) {
    mutate([&](FocusTodayState& s) { s.intentionEntry = std::move(text); });
}

bool FocusToday::playsInApp() const {
    return w_.player.hasBackend() && w_.music.appleMusicPlaylistID().has_value();
}

bool FocusToday::start(int minutes, FocusSession::Origin origin) {
    const auto hours = w_.hours ? w_.hours() : WorkingHours::stated();
    // A refusal returns before anything else changes, so the typed intention stays on the card for
    // another try.
    if (!w_.sessions.start(minutes, state().intentionEntry, origin, hours, w_.clock->now(), w_.calendar)) return false;
    mutate([](FocusTodayState& s) { s.intentionEntry.clear(); });
    // The player is driven by a toggle, so music already playing is left alone here rather than
    // paused by the new block.
    if (w_.music.isConfigured() && !w_.player.isPlaying()) startMusic();
    return true;
}

void FocusToday::end() { w_.sessions.endEarly(w_.clock->now()); }

void FocusToday::dismissRejection() { w_.sessions.dismissRejection(); }

void FocusToday::startMusic() {
    if (playsInApp()) {
        // The callback holds the music model, not `this`, so that model must outlive a pending
        // start.
        auto* music = &w_.music;
        w_.player.toggle(*w_.music.appleMusicPlaylistID(), [music](bool started) {
            if (started) music->noteStarted();
        });
    } else {
        handOff();
    }
}

void FocusToday::handOff() {
    const auto& link = w_.music.state().playlist;
    if (!link) return;
    // An unset `openLink` counts as a refusal and shows the caution.
    const bool accepted = w_.openLink && w_.openLink(link->text);
    mutate([&](FocusTodayState& s) {
        if (accepted)
            s.handOffCaution.reset();
        else
            s.handOffCaution = handOffRefused;
    });
    if (accepted) w_.music.noteStarted();
}

void FocusToday::playMusic() {
    if (!w_.music.isConfigured()) return;
    startMusic();
}

void FocusToday::stopMusic() { w_.player.stop(); }

FocusMusicRowState presentFocusMusicRow(const FocusMusicModel& music, const FocusPlayerState& player, bool inApp,
                                        const std::optional<std::string>& handOffCaution) {
    FocusMusicRowState row;
    if (!music.isConfigured()) return row;
    row.visible = true;
    row.inApp = inApp;
    row.title = music.displayName();
    if (!inApp) {
        row.symbol = "play.circle";
        row.help = "Opens the playlist in the app your desktop chooses for it. Journaled.";
        row.caution = handOffCaution;
        return row;
    }
    const auto phase = player.phase;
    row.symbol = phase == FocusPlayerPhase::playing ? "pause.circle.fill" : "play.circle";
    row.help = "Plays inside Orvel, in the background. Journaled.";
    row.showsProgress = phase == FocusPlayerPhase::loading;
    row.showsStop = phase == FocusPlayerPhase::playing || phase == FocusPlayerPhase::paused;
    if (phase == FocusPlayerPhase::failed) row.failure = player.failure;
    return row;
}

}  // namespace orvel
