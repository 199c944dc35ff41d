#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Executor.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// What a backend reports when a lookup or a play fails.
struct FocusMusicFailure {
    bool permissionDenied = false;  // the service refused playback for this account
    std::string description;
};

// The in-app music service the player drives: access, a catalogue lookup
// of one playlist and the app's own player. Calls run off the screen
// thread, one at a time; `lookUp` and `play` report a failure by throwing
// `FocusMusicFailure`. This build ships none.
class FocusMusicBackend {
public:
    virtual ~FocusMusicBackend() = default;
    // Asks for media access; true when granted.
    virtual bool requestAccess() = 0;
    // Whether a playlist with that identifier exists in the catalogue.
    virtual bool lookUp(const std::string& playlistID) = 0;
    // Replaces the queue with that one playlist.
    virtual void queue(const std::string& playlistID) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};

enum class FocusPlayerPhase { failed, idle, loading, playing, paused };

struct FocusPlayerState {
    FocusPlayerPhase phase = FocusPlayerPhase::idle;
    std::string failure;  // the sentence shown while failed

    friend bool operator==(const FocusPlayerState&, const FocusPlayerState&) = default;
};

// Plays the focus playlist inside the app through a backend. Without a
// backend it plays nothing and Today hands every link to the desktop.
// `loading` guards against a second start while one runs. Lives on the
// screen thread; the backend's calls go through the executor.
class FocusMusicPlayer final : public Observable<FocusPlayerState> {
public:
    // Answered on the screen thread: true exactly when this toggle started
    // playback from idle or failed.
    using Done = std::function<void(bool started)>;

    FocusMusicPlayer(std::shared_ptr<FocusMusicBackend> backend, std::shared_ptr<Executor> executor);
    ~FocusMusicPlayer() { *alive_ = false; }

    bool hasBackend() const { return backend_ != nullptr; }
    bool isPlaying() const { return state().phase == FocusPlayerPhase::playing; }

    // Loading: ignored. Playing: pause. Paused: resume. Idle or failed: a
    // fresh start of that playlist.
    void toggle(const std::string& playlistID, Done done = {});
    // Playing or paused: stop and go idle; otherwise nothing.
    void stop();

    static std::string message(const FocusMusicFailure& failure);

private:
    void start(const std::string& playlistID, Done done);
    void set(FocusPlayerPhase phase, std::string failure = {});

    std::shared_ptr<FocusMusicBackend> backend_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
