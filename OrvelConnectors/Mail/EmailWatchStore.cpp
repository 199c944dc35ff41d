/*
 * Keeps the mailbox account and the watched senders as JSON in the settings store. Writing is
 * strict and reading is lenient: setSenders() throws on an address with a control character, while
 * senders() skips such an entry and treats unreadable data as an empty list. Both pass each
 * address through normalisedSender() first, so stored and returned addresses have one form.
 */
#include "OrvelConnectors/Mail/EmailWatchStore.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

bool holdsControlCharacter(std::string_view text) {
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        const auto lead = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) return true;
            ++i;
            continue;
        }
        UChar32 scalar = 0;
        // Moves i past the whole character, or past the ill-formed bytes, in which case scalar
        // becomes negative.
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, length, scalar);
        if (scalar < 0) return true;  // not UTF-8: nothing can vouch for it
        const auto category = u_charType(scalar);
        // Format characters are invisible, such as the zero-width space U+200B, so an address
        // holding one would look right yet match nothing.
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) return true;
    }
    return false;
}

UnwatchableSenderError::UnwatchableSenderError(std::string sender)
    : OwnerFacingError("That sender address has a line break or control character in it."), sender_(std::move(sender)) {}

std::string UnwatchableSenderError::summary() const {
    return "That sender address has a line break or control character in it, which IMAP cannot carry, so Orvel "
           "cannot watch it.";
}

std::optional<std::string> UnwatchableSenderError::recoveryAction() const {
    return "Type the address again without it; nothing was saved.";
}

EmailWatchStore::EmailWatchStore(std::shared_ptr<SettingsStore> defaults) : defaults_(std::move(defaults)) {}

// " Ann\t" becomes "ann". Line breaks are not trimmed, so one at the end is still there for
// holdsControlCharacter() to find.
std::string EmailWatchStore::normalisedSender(std::string_view sender) {
    return text::trimmedOf(text::lowercased(sender), U" \t");
}

std::optional<EmailAccount> EmailWatchStore::account() const {
    auto data = defaults_->data(accountKey);
    if (!data) return std::nullopt;
    try {
        // An account that cannot be decoded reads as none stored, so callers have a single case to
        // handle.
        return decodeJson<EmailAccount>(*data);
    } catch (const OrvelError&) {
        return std::nullopt;
    }
}

std::vector<std::string> EmailWatchStore::senders() const {
    std::vector<std::string> out;
    auto data = defaults_->data(sendersKey);
    if (!data) return out;
    Json list;
    try {
        list = parseJson(*data);
    } catch (const OrvelError&) {
        return out;
    }
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        // One entry that is not a string voids the whole list, whereas an unusable string below
        // costs only itself.
        if (!entry.is_string()) return {};
    }
    for (const auto& entry : list) {
        auto sender = normalisedSender(entry.get<std::string>());
        if (sender.empty() || holdsControlCharacter(sender)) continue;
        out.push_back(std::move(sender));
    }
    return out;
}

void EmailWatchStore::setAccount(const std::optional<EmailAccount>& account) {
    if (!account) {
        defaults_->remove(accountKey);
        return;
    }
    defaults_->setData(accountKey, encodeJson(*account));
}

void EmailWatchStore::setSenders(const std::vector<std::string>& senders) {
    std::vector<std::string> kept;
    for (const auto& entry : senders) {
        auto sender = normalisedSender(entry);
        if (sender.empty()) continue;
        // Thrown before anything is written, so the stored list stays as it was. The error carries
        // the entry as typed, not its normalised form.
        if (holdsControlCharacter(sender)) throw UnwatchableSenderError(entry);
        // Compared after normalising, so "Ann" and "ann " are kept once, at the place of the
        // first.
        if (std::find(kept.begin(), kept.end(), sender) == kept.end()) kept.push_back(std::move(sender));
    }
    Json list = Json::array();
    for (const auto& sender : kept) list.push_back(sender);
    defaults_->setData(sendersKey, dumpJson(list));
}

}  // namespace orvel
