#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelConnectors/Mail/EmailAccount.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// A watched sender the store will not keep: it holds a line break or
// another control character, which would end an IMAP command early and let
// the rest of the address run as a command of its own.
class UnwatchableSenderError : public OwnerFacingError {
public:
    explicit UnwatchableSenderError(std::string sender);
    const std::string& sender() const { return sender_; }
    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

private:
    std::string sender_;
};

// The mail connector's two settings: the account it reads and the sender
// addresses it watches. Keeps nothing itself; every read goes to the
// settings store. The password is not here (it is in the secret store).
class EmailWatchStore {
public:
    static constexpr std::string_view accountKey = "orvel.connectors.emailAccount";
    static constexpr std::string_view sendersKey = "orvel.connectors.emailSenders";

    explicit EmailWatchStore(std::shared_ptr<SettingsStore> defaults);

    // The stored account; nothing when none is stored or it cannot be read.
    std::optional<EmailAccount> account() const;
    // The watched senders in stored order, lower-cased and trimmed of spaces
    // and tabs; empty entries and entries holding a control character are
    // left out. Duplicates are not removed.
    std::vector<std::string> senders() const;

    // Stores the account, or with nothing removes it.
    void setAccount(const std::optional<EmailAccount>& account);
    // Stores the senders normalised, without empty entries and duplicates
    // (the first wins). Throws UnwatchableSenderError, storing nothing, when
    // an entry holds a line break or another control character.
    void setSenders(const std::vector<std::string>& senders);

    // Lower-cased, trimmed of spaces and tabs.
    static std::string normalisedSender(std::string_view sender);

    const std::shared_ptr<SettingsStore>& defaults() const { return defaults_; }

private:
    std::shared_ptr<SettingsStore> defaults_;
};

// Whether the text holds a control or format character (Unicode Cc or Cf:
// line breaks, tabs, zero-width and direction marks), or is not UTF-8.
bool holdsControlCharacter(std::string_view text);

}  // namespace orvel
