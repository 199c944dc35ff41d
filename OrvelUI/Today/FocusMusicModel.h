#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

// A link split into the parts the focus music needs. Only what the link
// check reads: the scheme as written, the host (percent-encoded, as
// written) and the path's components.
struct FocusMusicLink {
    std::string text;  // the whole link, as accepted
    std::string scheme;
    std::optional<std::string> host;
    std::vector<std::string> pathComponents;

    friend bool operator==(const FocusMusicLink&, const FocusMusicLink&) = default;
};

struct FocusMusicState {
    std::string linkEntry;   // as typed in the settings pane
    std::string labelEntry;  // as typed
    std::optional<FocusMusicLink> playlist;  // the saved link; always one that passed the check
    std::string label;                       // the saved name, trimmed, may be empty
    std::optional<std::string> rejection;    // why the last save was refused

    friend bool operator==(const FocusMusicState&, const FocusMusicState&) = default;
};

// The owner's one focus playlist: a link and a name kept in the settings
// store, checked before they are kept, journaled when set, removed or
// started. The settings are written through the executor, and a change
// shows once its write has landed. It plays nothing: Today hands the link on.
class FocusMusicModel final : public Observable<FocusMusicState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    static constexpr std::string_view urlKey = "orvel.focus.musicURL";
    static constexpr std::string_view labelKey = "orvel.focus.musicLabel";
    // The music service's web host whose playlists the in-app player can play.
    static constexpr std::string_view musicWebHost = "music.apple.com";

    FocusMusicModel(std::shared_ptr<SettingsStore> settings, RecordEvent recordEvent, std::shared_ptr<const Clock> clock,
                    std::shared_ptr<Executor> executor);

    bool isConfigured() const { return state().playlist.has_value(); }
    // The saved name, or "Focus music" when none was given.
    std::string displayName() const;
    std::optional<std::string> appleMusicPlaylistID() const;

    void setLinkEntry(std::string text);
    void setLabelEntry(std::string text);
    void save();
    void clear();
    // Journals that focus music was started; nothing without a playlist.
    void noteStarted();
    void dismissRejection();

    // The link check: http and https with a host; music, itmss and spotify
    // with or without one; the scheme compared in lower case.
    static std::optional<FocusMusicLink> validatedLink(std::string_view text);
    // The playlist identifier of a link on the music service's web host (or
    // a subdomain): a "playlist" component and a last one beginning "pl.".
    static std::optional<std::string> playlistID(const std::optional<FocusMusicLink>& link);

private:
    OrvelEvent entry(std::string action, std::string summary, std::string result,
                     std::optional<std::string> destination) const;

    std::shared_ptr<SettingsStore> settings_;
    RecordEvent recordEvent_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace orvel
