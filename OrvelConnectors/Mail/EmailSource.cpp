/*
 * Checks a mailbox login and fetches the headers of mail from watched senders, turning errors into
 * failures the owner can act on. A read takes senders, account and password from the stores, runs
 * one IMAP session from connect to logout, then filters, sorts and converts the headers. Its
 * outcome goes into lastFetch_ and lastFailure_ under the mutex, and health() combines these with
 * the current settings. A login check touches neither field, so trying out an account leaves the
 * reported health alone.
 */
#include "OrvelConnectors/Mail/EmailSource.h"

#include <algorithm>
#include <set>

#include "OrvelCore/Support/Uuid.h"

namespace orvel {
namespace {

constexpr const char* appPasswordAdvice =
    "Use an app-specific password rather than your account password. Gmail, iCloud and most others refuse the "
    "account password once two-factor is on, and Orvel cannot sign in through Google or Apple on your behalf.";
constexpr const char* fixFieldAdvice = "Nothing was sent and nothing was saved. Fix that field and try again.";
constexpr const char* checkServerAdvice = "Check the server name and that this computer is online, then try again.";
constexpr const char* readFailureDetail =
    "The brief will not include mail until this is fixed. It will say so rather than showing an empty inbox.";

// The command matters as well as the kind: a server can also reject EXAMINE or SEARCH, and a new
// password would not help there.
bool isRefusedLogin(const IMAPFailure& failure) {
    return failure.kind() == IMAPFailure::Case::rejected && failure.command() == "LOGIN";
}

// Whatever is neither a refused login nor an unsendable credential, other rejected commands
// included, falls through to the server advice.
std::string recoveryFor(const IMAPFailure& failure) {
    if (isRefusedLogin(failure)) return appPasswordAdvice;
    if (failure.kind() == IMAPFailure::Case::unsendableCredential) return fixFieldAdvice;
    return checkServerAdvice;
}

// Each call makes a new id, so two failures with the same wording stay separate records.
OrvelFailure readFailure(std::string summary, std::string recovery, Instant now) {
    return OrvelFailure{
        .id = FailureID(newUUIDString()),
        .kind = FailureKind::connector,
        .severity = FailureSeverity::degraded,
        .summary = std::move(summary),
        .detail = readFailureDetail,
        .recoveryAction = std::move(recovery),
        .preservedInput = std::nullopt,
        .occurredAt = now,
        .actor = OrvelActor::system(),
        .subject = std::nullopt,
        .attemptCount = 1,
        .willRetry = false,
    };
}

}  // namespace

EmailSource::EmailSource(std::shared_ptr<SecretStore> secrets, EmailWatchStore store,
                         IMAPConnection::Options connection)
    : secrets_(std::move(secrets)), store_(std::move(store)), connection_(std::move(connection)) {}

std::optional<EmailSource::Account> EmailSource::account() const { return store_.account(); }

std::vector<std::string> EmailSource::watchedSenders() const { return store_.senders(); }

bool EmailSource::isConfigured() const {
    return store_.account().has_value() && secrets_->contains(SecretKey::emailPassword());
}

bool EmailSource::isReading() const { return isConfigured() && !store_.senders().empty(); }

// Works from its arguments alone, not from the stores, so an account can be tried before it is
// saved.
EmailSource::ConnectionCheck EmailSource::verify(const Account& account, const std::string& password) const {
    IMAPConnection connection(account.host, account.port, connection_);
    try {
        connection.connect();
        connection.login(account.username, password);
        connection.logout();
        return ConnectionCheck::accepted();
    } catch (const IMAPFailure& failure) {
        connection.logout();
        return ConnectionCheck::rejected(failure.summary(), recoveryFor(failure));
    } catch (...) {
        connection.logout();
        return ConnectionCheck::rejected("Orvel could not reach " + account.host + ".", checkServerAdvice);
    }
}

std::vector<EmailSource::Waiting> EmailSource::messages(Instant since, Instant now) {
    // Read once and used for both the search and the later filter, so a settings change during the
    // read cannot make the two disagree. The early returns below leave the last outcome as it was.
    auto senders = store_.senders();
    if (senders.empty()) return {};
    auto account = store_.account();
    if (!account) return {};

    std::optional<std::string> password;
    try {
        password = secrets_->read(SecretKey::emailPassword());
    } catch (const SecretStoreError&) {
        // A secret store that cannot be read is handled like a missing password, so both end in
        // the failure recorded below.
        password.reset();
    }
    if (!password || password->empty()) {
        recordFailure(readFailure("Orvel has no password for " + account->username + ".",
                                  "Add an app-specific password in Settings › Email.", now));
        // Shaped like a server's refusal of LOGIN, so a caller handles a missing password and a
        // wrong one alike.
        throw IMAPFailure::rejected("LOGIN", "No stored password.");
    }

    std::vector<IMAPMessageHeader> headers;
    IMAPConnection connection(account->host, account->port, connection_);
    try {
        connection.connect();
        connection.login(account->username, *password);
        // EXAMINE opens the mailbox read-only, where SELECT would allow flags to change. It must
        // follow the login and precede the search, which runs on the open mailbox.
        connection.examine("INBOX");
        auto uids = connection.search(since, senders);
        headers = connection.fetchHeaders(uids);
        connection.logout();
    } catch (const IMAPFailure& failure) {
        connection.logout();
        auto recovery = recoveryFor(failure);
        // Only here is the stored password the likely cause, so only this advice points to where
        // it is changed.
        if (isRefusedLogin(failure)) recovery += " Replace it in Settings › Email.";
        recordFailure(readFailure(failure.summary(), std::move(recovery), now));
        throw;
    } catch (...) {
        // Any other error is this source's failure too, named, so the brief
        // says mail could not be read rather than showing an empty inbox.
        connection.logout();
        std::string reason = "No reason was given.";
        try {
            // A catch-all has no exception object to ask, so the error is thrown again inside it
            // to reach its what() text. One that is not a std::exception keeps the default reason.
            throw;
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
        }
        recordFailure(readFailure("Orvel could not read the mail on " + account->host + ". (" + reason + ")",
                                  checkServerAdvice, now));
        // The inner handlers have finished by now, so this passes on the original error, not a
        // copy or a new one.
        throw;
    }

    {
        // Both fields change under one lock, so health() cannot pair this read's time with an
        // earlier failure. A read that finds no mail counts as a success too.
        std::lock_guard lock(mutex_);
        lastFetch_ = now;
        lastFailure_.reset();
    }

    // The server's FROM search matches any part of the field; only mail
    // whose sender address is one the owner watches is passed on.
    const std::set<std::string> watched(senders.begin(), senders.end());
    // The comparison is exact, and the watched senders arrive lower-cased and trimmed, so header
    // addresses must have that form to match. A header with no addresses is dropped, because
    // none_of is true for an empty range.
    std::erase_if(headers, [&](const IMAPMessageHeader& header) {
        return std::none_of(header.addresses.begin(), header.addresses.end(),
                            [&](const std::string& address) { return watched.contains(address); });
    });
    // Two undated headers compare as equal, as the sort's ordering rules require, and the stable
    // sort leaves equal ones in the order they were fetched.
    std::stable_sort(headers.begin(), headers.end(), [](const IMAPMessageHeader& a, const IMAPMessageHeader& b) {
        if (!b.date) return a.date.has_value();
        return a.date && *a.date > *b.date;
    });
    std::vector<Waiting> waiting;
    waiting.reserve(headers.size());
    for (auto& header : headers) {
        // With user name "ann" and UID 42 the id is "ann#42", the same on every read while the
        // server keeps that UID. The strings are moved out, so headers is spent after this loop.
        waiting.push_back(Waiting{
            .id = account->username + "#" + std::to_string(header.uid),
            .from = std::move(header.from),
            .subject = std::move(header.subject),
            .received = header.date,
        });
    }
    return waiting;
}

// Settings are looked at first, so a mailbox that was removed, or has no watched senders left,
// reports that instead of an old fetch time.
SourceHealth EmailSource::health() {
    if (!isConfigured()) {
        return SourceHealth{.sourceName = displayName, .freshness = Freshness::unavailable("No mailbox is connected.")};
    }
    if (store_.senders().empty()) {
        return SourceHealth{.sourceName = displayName,
                            .freshness = Freshness::unavailable("Connected, but no senders are being watched.")};
    }
    std::lock_guard lock(mutex_);
    if (!lastFetch_) {
        return SourceHealth{.sourceName = displayName,
                            .freshness = Freshness::unavailable("Mail has not been read yet this session."),
                            .activeFailure = lastFailure_};
    }
    // After a failed read that followed a good one, this gives the older time together with the
    // failure, so stale mail is still dated correctly.
    return SourceHealth{.sourceName = displayName,
                        .freshness = Freshness::asOf(*lastFetch_),
                        .lastSuccessfulSync = lastFetch_,
                        .activeFailure = lastFailure_};
}

std::optional<Instant> EmailSource::lastFetch() const {
    std::lock_guard lock(mutex_);
    return lastFetch_;
}

std::optional<OrvelFailure> EmailSource::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

// Leaves lastFetch_ alone: a failure does not undo the last good read, and the next success clears
// it.
void EmailSource::recordFailure(OrvelFailure failure) {
    std::lock_guard lock(mutex_);
    lastFailure_ = std::move(failure);
}

}  // namespace orvel
