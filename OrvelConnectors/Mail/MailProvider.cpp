/*
 * Keeps a fixed table of mail providers and finds the entry that belongs to a server name. The
 * table is built on the first call of known() and handed out by reference; matching() reads it
 * through known(), so either may be called first. References from both point into that one table,
 * so they stay good while the program runs and need no copy. A lookup that finds no server ends at
 * the entry without one, which leaves the server to be typed by hand.
 */
#include "OrvelConnectors/Mail/MailProvider.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

// The order here is the order callers see, and the entry without a host belongs last because
// matching() falls back to the final one. Designated initializers must follow the order in which
// the struct declares its fields.
std::vector<MailProvider> makeCatalogue() {
    return {
        MailProvider{
            .id = "icloud",
            .displayName = "iCloud",
            .host = "imap.mail.me.com",
            .port = 993,
            .passwordInstruction =
                "Sign in at account.apple.com, open Sign-In and Security, and create an App-Specific Password. "
                "Your Apple Account password will always be refused here — two-factor is mandatory on Apple "
                "accounts, and app-specific passwords are what it leaves for apps like this one.",
            .caveat = "Use your @icloud.com address as the username even if your mail arrives at a custom domain "
                      "through iCloud+. The custom address is an alias; the account is the icloud.com one, and "
                      "signing in as the alias is refused exactly like a bad password.",
        },
        MailProvider{
            .id = "gmail",
            .displayName = "Gmail / Google Workspace",
            .host = "imap.gmail.com",
            .port = 993,
            .passwordInstruction = "Create an App Password in your Google Account under Security. It requires "
                                   "2-Step Verification to be on. Your ordinary Google password will be refused.",
            .caveat = "Some Workspace administrators switch off IMAP or app passwords entirely. If yours has, no "
                      "client can connect and there is nothing Orvel can do about it.",
        },
        MailProvider{
            .id = "zoho",
            .displayName = "Zoho Mail",
            .host = "imap.zoho.com",
            .port = 993,
            .passwordInstruction =
                "Zoho Accounts › Security › App Passwords. And before that: open Zoho Mail Settings › Mail "
                "Accounts › IMAP Access and switch **IMAP on**. It is off by default on most plans, and while it "
                "is off every client is refused with what looks exactly like a wrong password.",
            .caveat = "Zoho runs regional data centres and an account only exists in one of them. imap.zoho.com "
                      "is the US one; Europe uses imap.zoho.eu, India imap.zoho.in, Australia imap.zoho.com.au, "
                      "Japan imap.zoho.jp and Canada imap.zohocloud.ca. Signing in at the wrong one fails the "
                      "same way a bad password does — choose Other and type yours if you are not on the US one.",
        },
        MailProvider{
            .id = "fastmail",
            .displayName = "Fastmail",
            .host = "imap.fastmail.com",
            .port = 993,
            .passwordInstruction = "Settings › Privacy & Security › Integrations › New app password. Scope it to "
                                   "Mail (IMAP) so it can do nothing else.",
            .caveat = "",
        },
        MailProvider{
            .id = "outlook",
            .displayName = "Outlook.com",
            .host = "outlook.office365.com",
            .port = 993,
            .passwordInstruction = "Create an app password in your Microsoft account security settings, under "
                                   "Advanced security options.",
            .caveat = "Microsoft has switched off basic authentication for most work and school accounts. "
                      "Personal outlook.com mailboxes generally still work; a Microsoft 365 account from an "
                      "employer very often will not.",
        },
        MailProvider{
            .id = "other",
            .displayName = "Other",
            .host = std::nullopt,
            .port = 993,
            .passwordInstruction = "Almost every provider issues app-specific passwords; look for them under "
                                   "security settings. Orvel needs the IMAP server name and port.",
            .caveat = "",
        },
    };
}

}  // namespace

const std::vector<MailProvider>& MailProvider::known() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const std::vector<MailProvider> catalogue = makeCatalogue();
    return catalogue;
}

const MailProvider& MailProvider::matching(const std::string& host) {
    // Both sides are lower-cased before comparing, so " IMAP.Gmail.com " finds the gmail entry,
    // while "imap.zoho.eu" equals no listed host and ends at the manual entry.
    const auto wanted = text::lowercased(text::trimmed(host));
    const auto& all = known();
    for (const auto& entry : all) {
        // The host is tested before it is dereferenced, since reading an empty optional is
        // undefined. An entry without a host therefore cannot match here, not even for empty
        // input.
        if (entry.host && text::lowercased(*entry.host) == wanted) return entry;
    }
    // The fallback is recognised by its missing host, not by its id or position.
    for (const auto& entry : all) {
        if (entry.isManual()) return entry;
    }
    // Reached only if no entry lacks a host. The function must return a reference to something,
    // and back() needs a table that is not empty.
    return all.back();
}

}  // namespace orvel
