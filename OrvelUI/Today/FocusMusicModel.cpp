/*
 * Checks, keeps and journals one playlist link with its name. Typed text sits in the entry fields
 * of the state until save() trims it, runs it through validatedLink and hands the accepted pair to
 * the settings writer. The saved playlist and label change in the landed callback, so a failed
 * write leaves them as they were and shows a rejection instead. clear() follows the same path to
 * remove both keys, and save() turns to it when the link field is blank. Without a settings store
 * both apply their change at once, in memory.
 */
#include "OrvelUI/Today/FocusMusicModel.h"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 0x7f.
std::string musicLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A scheme begins with a letter; digits, plus, minus and dot are accepted from the second
// character on.
bool musicSchemeChar(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

std::optional<FocusMusicLink> FocusMusicModel::validatedLink(std::string_view raw) {
    const auto text = text::trimmed(std::string(raw));
    // A link holds no white space or control characters once trimmed.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    // A missing colon or one in first place means there is no scheme, so an accepted link has a
    // non-empty one.
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!musicSchemeChar(text[i], i == 0)) return std::nullopt;

    FocusMusicLink link;
    link.text = text;
    link.scheme = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    // Drop the query and fragment; the check reads neither.
    if (auto cut = rest.find_first_of("?#"); cut != std::string::npos) rest.resize(cut);
    std::string path = rest;
    if (rest.starts_with("//")) {
        // The search starts at 2 to step over the two slashes that open the authority. With no
        // later slash the authority runs to the end and the path is empty.
        auto slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        path = slash == std::string::npos ? std::string() : rest.substr(slash);
        // User information goes first, since it may contain a colon that the port step below would
        // otherwise see.
        if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        // A host in square brackets has colons of its own, so the cut at the last colon is not
        // applied to it.
        if (!authority.starts_with('[')) {
            if (auto port = authority.rfind(':'); port != std::string::npos) authority.resize(port);
        }
        if (!authority.empty()) link.host = authority;
    }
    std::size_t start = 0;
    // Empty parts are dropped, so a leading, doubled or trailing slash adds no component:
    // "/us/playlist/pl.x/" still ends in "pl.x", which playlistID relies on. After a trailing
    // slash start equals the path's size, where find and substr are still valid and the loop ends.
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) link.pathComponents.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }

    const auto scheme = musicLower(link.scheme);
    if (scheme == "http" || scheme == "https") return link.host ? std::optional(link) : std::nullopt;
    if (scheme == "music" || scheme == "itmss" || scheme == "spotify") return link;
    return std::nullopt;
}

std::optional<std::string> FocusMusicModel::playlistID(const std::optional<FocusMusicLink>& link) {
    if (!link || !link->host) return std::nullopt;
    const auto host = musicLower(*link->host);
    const std::string web(musicWebHost);
    // The dot in front of the suffix admits real subdomains and keeps out a host that merely ends
    // in the same letters, such as "notmusic.apple.com".
    if (host != web && !host.ends_with("." + web)) return std::nullopt;
    const auto& parts = link->pathComponents;
    if (std::find(parts.begin(), parts.end(), "playlist") == parts.end()) return std::nullopt;
    if (parts.empty() || !parts.back().starts_with("pl.")) return std::nullopt;
    return parts.back();
}

FocusMusicModel::FocusMusicModel(std::shared_ptr<SettingsStore> settings, RecordEvent recordEvent,
                                 std::shared_ptr<const Clock> clock, std::shared_ptr<Executor> executor)
    : settings_(std::move(settings)),
      recordEvent_(std::move(recordEvent)),
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(std::move(executor))) {
    FocusMusicState s;
    if (settings_) {
        // The stored text goes through the same check as typed text, so a stored link that no
        // longer passes counts as no playlist. The label is read on its own and stays.
        if (auto stored = settings_->string(urlKey)) s.playlist = validatedLink(*stored);
        s.label = settings_->string(labelKey).value_or("");
    }
    // The entry fields start from the saved values, so the settings pane opens with what is in
    // force.
    s.linkEntry = s.playlist ? s.playlist->text : std::string();
    s.labelEntry = s.label;
    setState(std::move(s));
}

std::string FocusMusicModel::displayName() const { return state().label.empty() ? "Focus music" : state().label; }

std::optional<std::string> FocusMusicModel::appleMusicPlaylistID() const { return playlistID(state().playlist); }

void FocusMusicModel::setLinkEntry(std::string text) {
    mutate([&](FocusMusicState& s) { s.linkEntry = std::move(text); });
}

void FocusMusicModel::setLabelEntry(std::string text) {
    mutate([&](FocusMusicState& s) { s.labelEntry = std::move(text); });
}

void FocusMusicModel::dismissRejection() {
    mutate([](FocusMusicState& s) { s.rejection.reset(); });
}

// A refused link leaves the saved playlist and the typed text alone, so the owner can correct the
// entry.
void FocusMusicModel::save() {
    mutate([](FocusMusicState& s) { s.rejection.reset(); });
    const auto trimmed = text::trimmed(state().linkEntry);
    if (trimmed.empty()) {
        clear();
        return;
    }
    auto link = validatedLink(trimmed);
    if (!link) {
        mutate([](FocusMusicState& s) {
            s.rejection =
                "That does not look like a playlist link. Paste the share link from Music or Spotify \u2014 it starts "
                "with https, music, or spotify.";
        });
        return;
    }
    const auto label = text::trimmed(state().labelEntry);
    // Captures the link and label by value, because the write may finish after the entry fields
    // have changed again. The state is updated before the event is built, since displayName()
    // reads the label from it; an empty label is journaled as "Focus music".
    auto landed = [this, link = *link, label] {
        mutate([&](FocusMusicState& s) {
            s.playlist = link;
            s.label = label;
            s.rejection.reset();
        });
        if (recordEvent_)
            recordEvent_(entry("focus.music.set", "Set the focus playlist to \u201C" + displayName() + "\u201D.",
                               link.text, std::nullopt));
    };
    if (!settings_) {
        landed();
        return;
    }
    writer_->write(
        [settings = settings_, text = link->text, label] {
            changeSettingsTogether(*settings, {std::string(urlKey), std::string(labelKey)}, [&] {
                settings->setString(urlKey, text);
                settings->setString(labelKey, label);
            });
        },
        std::move(landed),
        [this](std::exception_ptr error) {
            const auto sentence = settingsNotKept("The focus playlist", error);
            mutate([&](FocusMusicState& s) { s.rejection = sentence; });
        });
}

void FocusMusicModel::clear() {
    auto landed = [this] {
        // Read before the reset, which would make it false. Clearing when no playlist was saved
        // therefore leaves no journal entry, though it still empties the entry fields and any
        // rejection.
        const bool wasSet = isConfigured();
        setState(FocusMusicState{});
        if (wasSet && recordEvent_)
            recordEvent_(entry("focus.music.clear", "Removed the focus playlist. Orvel plays nothing.", "cleared",
                               std::nullopt));
    };
    if (!settings_) {
        landed();
        return;
    }
    writer_->write(
        [settings = settings_] {
            changeSettingsTogether(*settings, {std::string(urlKey), std::string(labelKey)}, [&] {
                settings->remove(urlKey);
                settings->remove(labelKey);
            });
        },
        std::move(landed),
        [this](std::exception_ptr error) {
            const auto sentence = settingsNotKept("Removing the focus playlist", error);
            mutate([&](FocusMusicState& s) { s.rejection = sentence; });
        });
}

// Reports the link's scheme, such as "https" or "spotify", as the destination; setting and
// clearing leave the destination empty.
void FocusMusicModel::noteStarted() {
    const auto& link = state().playlist;
    if (!link) return;
    if (recordEvent_)
        recordEvent_(entry("focus.music.start", "Started focus music: \u201C" + displayName() + "\u201D.", link->text,
                           link->scheme.empty() ? "unknown" : link->scheme));
}

OrvelEvent FocusMusicModel::entry(std::string action, std::string summary, std::string result,
                                  std::optional<std::string> destination) const {
    AuditDetails audit;
    audit.action = std::move(action);
    audit.result = std::move(result);
    audit.destination = std::move(destination);
    OrvelEvent event;
    event.id = OrvelEventID(newUUIDString());
    event.kind = OrvelEventKind::userAction;
    event.summary = std::move(summary);
    // Without a clock the event carries a default Instant.
    event.occurredAt = clock_ ? clock_->now() : Instant{};
    event.actor = OrvelActor::user();
    event.audit = std::move(audit);
    return event;
}

}  // namespace orvel
