#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelCore/Vocabulary/VaultLocation.h"

namespace orvel {

class SecretStore;

class VaultStore;
class VoiceConversation;

namespace views {
class RootWindow;
}

// The desktop app's composition root: builds the services, stores, models
// and views once, in order; opens the Vault off the screen thread and
// attaches every model when it opens (or shows why it did not); starts and
// stops the refresh timers. Nothing else builds a repository.
class OrvelApp {
public:
    struct Options {
        VaultLocation location;
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
        // What the voice bar talks to in place of the microphone and the
        // recogniser; for tests.
        std::shared_ptr<VoiceConversation> conversation = nullptr;
        // Hands a link to the desktop (focus music); true when it was
        // accepted. The desktop's default handler when unset; for tests.
        std::function<bool(const std::string&)> openLink = nullptr;
        // Where account secrets go in place of the desktop keyring; for tests.
        std::shared_ptr<SecretStore> secrets = nullptr;
        // The Slack Web API the settings talk to, and certificates (PEM) the
        // mail settings trust in place of the system's; for tests.
        std::string slackBaseURL = "https://slack.com/api";
        std::optional<std::string> mailTrustAnchorsPEM = std::nullopt;
    };

    explicit OrvelApp(Options options);
    ~OrvelApp();

    // Starts opening the Vault and showing the window, over the next turns
    // of the event loop (`RootWindow::showOverTurns`); a small Vault can
    // open before the window is shown.
    void start();
    // Stops the timers and waits for work in flight; what was typed is
    // written first. `stepping`, when given, is told of each step as it
    // begins: what it finishes, and whether that is something typed.
    void stop(const std::function<void(std::string_view what, bool writes)>& stepping = nullptr);
    // Writes what the owner typed and has not been written yet (the note
    // being edited); the app goes on. For the desktop session's request to
    // save before it ends.
    void writeTyped();

    views::RootWindow& window();
    // Moves the window to the section with that raw value, if there is one.
    void show(std::string_view section);
    // Runs `then` on the screen thread once the Vault has opened or failed.
    void whenVaultSettles(std::function<void()> then);

    // ---- what the start has done so far, for tests and the benchmark ----
    // Builds of the brief begun since the making.
    std::uint64_t briefBuildsStarted() const;
    // The People screen's first pass over the sources has landed.
    bool peoplePassLanded() const;
    // How many loads of the People screen's directory have begun.
    std::uint64_t peopleLoadsBegun() const;
    // How many passes of the People screen over the sources have begun.
    std::uint64_t peoplePassesBegun() const;

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

}  // namespace orvel
