/*
 * Reads Slack over its web API and reports which messages in the watched conversations await the
 * owner's reply. Requests go through call, which has request check the token, send and sort out
 * errors, then decodes the body into the record wanted. connect must have stored an identity, now
 * or in an earlier run, before waitingOnYou can work. mutex_ guards the cached identity, the user
 * names and the last fetch and failure; it is taken for short stretches and not held during a
 * network call.
 */
#include "OrvelConnectors/Slack/SlackSource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/ServerText.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {
namespace {

// Used for both connecting and idling; the whole reply has its own, longer limit.
constexpr std::chrono::seconds requestTimeout{30};
// A reply read whole: twice the time to connect or to fall silent. Slack's
// pages come in well under a second; this leaves room for a slow link.
constexpr std::chrono::seconds wholeReplyTimeout{60};

// Percent-encodes everything but the unreserved characters, so "+", "=" and
// "/" in a cursor reach Slack as they came from it.
std::string percentEncoded(std::string_view s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // The bytes are read as unsigned because isalnum is undefined for negative values and the
    // shift below must give an index from 0 to 15. A "+" is 0x2B, so it becomes "%2B".
    for (const unsigned char c : s) {
        // The 0x80 bound keeps a locale that counts accented bytes as letters from letting them
        // through unencoded.
        if (std::isalnum(c) && c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// A token with a control character could split the request's header; it is
// treated like no token at all.
bool isUsableToken(const std::optional<std::string>& token) {
    return token && !token->empty() &&
           std::none_of(token->begin(), token->end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// A whole text that is a finite number, as written in the C locale (which
// allows a leading "+").
std::optional<double> number(std::string_view text) {
    // from_chars accepts no leading "+", so one is dropped. The check on the next character keeps
    // "+-5" from being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must end at the last character, so "30s" is no number. The finite check is needed
    // because from_chars also accepts "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Seconds since 1970 as the shortest decimal that reads back the same, with
// a point and a zero for whole seconds.
std::string decimalSeconds(Instant t) {
    // Fixed notation rules out an exponent: 1700000000 is written "1700000000" and then becomes
    // "1700000000.0", while 1700000000.25 stays as it is.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, t.secondsSinceEpoch(), std::chars_format::fixed);
    std::string out(buffer, error == std::errc() ? end : buffer);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

bool isOneOf(const std::string& code, std::initializer_list<const char*> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

}  // namespace

// Built once, on first use. apiError lists these nine, in this order, when Slack does not name the
// missing scope.
const std::vector<std::string>& SlackSource::requiredScopes() {
    static const std::vector<std::string> scopes{"channels:read", "groups:read",      "im:read",
                                                 "mpim:read",     "channels:history", "groups:history",
                                                 "im:history",    "mpim:history",     "users:read"};
    return scopes;
}

SlackSource::SlackSource(std::shared_ptr<SecretStore> secrets, SlackWatchStore watches,
                         std::shared_ptr<HttpTransport> session, std::string baseURL,
                         std::shared_ptr<SettingsStore> defaults, std::shared_ptr<const Clock> clock)
    : secrets_(std::move(secrets)),
      watches_(std::move(watches)),
      session_(std::move(session)),
      baseURL_(std::move(baseURL)),
      defaults_(std::move(defaults)),
      clock_(std::move(clock)) {
    // An identity saved by an earlier run lets connection() report connected without a network
    // call. No lock is needed, since no other thread can hold the object while it is being built.
    if (const auto data = defaults_->data(identityKey)) {
        try {
            cachedIdentity_ = decodeJson<SlackIdentity>(*data);
        } catch (const OrvelError&) {
            // An unreadable identity is no identity: the token is checked again.
        }
    }
}

// Answers from stored state alone. The token is looked for first, so a remembered identity does
// not count as connected once the token is gone.
SlackConnection SlackSource::connection() const {
    if (!secrets_->contains(SecretKey::slackUserToken())) return SlackConnection::notConfigured();
    std::lock_guard lock(mutex_);
    if (cachedIdentity_) return SlackConnection::connected(*cachedIdentity_);
    return SlackConnection::rejected("The token has not been checked yet.", false);
}

SlackConnection SlackSource::connect(std::stop_token stop) {
    try {
        const auto token = secrets_->read(SecretKey::slackUserToken());
        // A bot token is told apart by its prefix, which saves a request and gives the owner a
        // more exact reason. This return leaves lastFailure_ as it was.
        if (token && token->starts_with(SlackError::botTokenPrefix))
            return SlackConnection::rejected(SlackError::wrongTokenType().summary(), true);
    } catch (const SecretStoreError&) {
        // The call below reports the missing token.
    }
    try {
        const auto reply = call<AuthTestResponse>("auth.test", {}, stop);
        SlackIdentity identity{reply.user_id, reply.user, reply.team_id, reply.team};
        try {
            defaults_->setData(identityKey, encodeJson(identity));
        } catch (const OrvelError&) {
            // Kept in memory; checked again on the next start.
        }
        // Locked only after the request and the save are done, so other threads can read the state
        // meanwhile. The identity is copied into the cache before it is moved into the result.
        std::lock_guard lock(mutex_);
        cachedIdentity_ = identity;
        lastFailure_.reset();
        return SlackConnection::connected(std::move(identity));
    } catch (const SlackError& e) {
        // The failure is built before the lock is taken, which keeps the locked stretch to one
        // assignment.
        auto recorded = failure(e);
        std::lock_guard lock(mutex_);
        lastFailure_ = std::move(recorded);
        return SlackConnection::rejected(e.summary(), e.isCredentialProblem());
    } catch (const std::exception& e) {
        // Errors that are not a SlackError are still returned as a rejection, but they are neither
        // recorded in lastFailure_ nor blamed on the token.
        return SlackConnection::rejected(e.what(), false);
    }
}

void SlackSource::forgetWorkspace() {
    // Both keys or neither: the workspace stays known until it is forgotten.
    const auto identity = defaults_->data(identityKey);
    defaults_->remove(identityKey);
    try {
        watches_.removeAll();
    } catch (...) {
        // The old identity is put back as far as possible. An error while doing so is swallowed,
        // so the caller sees the one from removeAll.
        if (identity) {
            try {
                defaults_->setData(identityKey, *identity);
            } catch (...) {
            }
        }
        throw;
    }
    // Memory is cleared last: if either store throws above, the cached identity, names and times
    // stay as they were. The user names go too, because loadUserNames skips loading while any are
    // present.
    std::lock_guard lock(mutex_);
    cachedIdentity_.reset();
    lastFetch_.reset();
    lastFailure_.reset();
    userNames_.clear();
}

std::vector<SlackConversationWatch> SlackSource::refreshConversations(std::stop_token stop) {
    // The names come first because a direct message arrives with a user ID, not a title, and is
    // labelled from this map.
    loadUserNames(stop);
    const auto reply = call<ConversationsResponse>(
        "users.conversations",
        {{"types", "public_channel,private_channel,mpim,im"}, {"exclude_archived", "true"}, {"limit", "500"}}, stop);
    const auto names = userNames();
    std::vector<SlackConversationWatch> fresh;
    fresh.reserve(reply.channels.size());
    for (const auto& channel : reply.channels) {
        const bool isIM = channel.is_im.value_or(false);
        const bool isMPIM = channel.is_mpim.value_or(false);
        // The order decides the label. A direct message takes the other person's name, or "Direct
        // message" when the user is missing or unknown; any other conversation with a name gets
        // "#" and that name; a nameless group gets "Group message"; what is left shows its ID.
        if (isIM) {
            const auto it = names.find(channel.user.value_or(""));
            fresh.push_back(
                SlackConversationWatch::unwatched(channel.id, it == names.end() ? "Direct message" : it->second, true));
        } else if (channel.name && !channel.name->empty()) {
            fresh.push_back(SlackConversationWatch::unwatched(channel.id, "#" + *channel.name, isMPIM));
        } else if (isMPIM) {
            fresh.push_back(SlackConversationWatch::unwatched(channel.id, "Group message", true));
        } else {
            fresh.push_back(SlackConversationWatch::unwatched(channel.id, channel.id, false));
        }
    }
    // The answer comes from the store, not from the fresh list, whose entries all carry the
    // unwatched defaults and know nothing of the owner's choices.
    watches_.reconcile(fresh);
    return watches_.all();
}

std::vector<SlackConversationWatch> SlackSource::conversations() const { return watches_.all(); }

// Reads each watched conversation from since onward and gives the partial result where it can. One
// conversation refused with an API error is skipped, and a rate limit ends the loop but keeps what
// was gathered. Any other error leaves through the throw, discarding the messages and leaving
// lastFetch_ unchanged.
std::vector<SlackMessage> SlackSource::waitingOnYou(Instant since, Instant now, std::stop_token stop) {
    std::optional<SlackIdentity> identity;
    {
        std::lock_guard lock(mutex_);
        identity = cachedIdentity_;
    }
    // Without an identity there is no user ID to match mentions or replies against. The two errors
    // tell a token that is present but unchecked from none at all.
    if (!identity) {
        if (secrets_->contains(SecretKey::slackUserToken())) throw SlackError::credentialRejected("not_checked");
        throw SlackError::notConfigured();
    }
    const auto watched = watches_.watched();
    // Having nothing to watch counts as a completed reading: the time is set and an old failure
    // cleared, with no request made.
    if (watched.empty()) {
        std::lock_guard lock(mutex_);
        lastFetch_ = now;
        lastFailure_.reset();
        return {};
    }
    loadUserNames(stop);
    const auto names = userNames();
    // Slack writes a mention as the user ID in this form, so U123 is sought as "<@U123>".
    const auto mention = "<@" + identity->userID + ">";

    std::vector<SlackMessage> messages;
    std::size_t read = 0;
    std::optional<OrvelFailure> unreadable;
    for (const auto& w : watched) {
        HistoryResponse reply;
        try {
            reply = call<HistoryResponse>(
                "conversations.history",
                {{"channel", w.conversationID}, {"oldest", decimalSeconds(since)}, {"limit", "60"}}, stop);
        } catch (const SlackError& e) {
            if (e.kind() == SlackError::Case::api) {
                // Overwritten by each further refusal, so the last unreadable conversation is the
                // one reported.
                unreadable = conversationFailure("Orvel could not read " + w.conversationName + " (" + e.text() + ").",
                                                 e.advice(), w.conversationName, now);
                continue;
            }
            // Asking for the remaining conversations would only meet the same limit, so the loop
            // stops here.
            if (e.kind() != SlackError::Case::rateLimited) throw;
            std::string all;
            for (const auto& each : watched) all += (all.empty() ? "" : ", ") + each.conversationName;
            // The count covers conversations read in full: if the third of five is limited after
            // two good replies, the text says "2 of 5". The names of all watched conversations go
            // along as the preserved input.
            auto limited = conversationFailure("Slack rate-limited Orvel after " + std::to_string(read) + " of " +
                                                   std::to_string(watched.size()) + " conversations.",
                                               e.advice(), all, now);
            std::lock_guard lock(mutex_);
            lastFetch_ = now;
            lastFailure_ = std::move(limited);
            return SlackMessage::awaitingReply(messages, identity->userID);
        }
        for (const auto& m : reply.messages) {
            // Entries with a subtype, such as join notices, and those without an author or text
            // are not something a person wrote to be answered.
            if (m.subtype || !m.user || !m.text || m.text->empty()) continue;
            const auto ts = number(m.ts);
            if (!ts) continue;
            const auto author = names.find(*m.user);
            // The ID and provenance keep Slack's timestamp as text, since a double may not print
            // back the same; only sentAt uses the parsed number. The mention is sought in the raw
            // text, where the user ID still stands. An author without a known name is shown by ID.
            messages.push_back(SlackMessage{
                .id = CommunicationID("slack:" + w.conversationID + ":" + m.ts),
                .conversationID = w.conversationID,
                .conversationName = w.conversationName,
                .isDirectMessage = w.isDirectMessage,
                .authorID = *m.user,
                .authorName = author == names.end() ? *m.user : author->second,
                .text = cleanedText(*m.text, names),
                .sentAt = Instant::fromSeconds(*ts),
                .mentionsYou = m.text->find(mention) != std::string::npos,
                .office = w.office,
                .sensitivity = w.sensitivity,
                .provenance = Provenance(Provenance::Source::connector(identifier_), now, Freshness::asOf(now), m.ts),
            });
        }
        ++read;
    }
    {
        std::lock_guard lock(mutex_);
        lastFetch_ = now;
        // The counts are equal only when no conversation was skipped, so otherwise unreadable
        // holds a failure to report.
        if (read == watched.size())
            lastFailure_.reset();
        else
            lastFailure_ = unreadable;
    }
    return SlackMessage::awaitingReply(messages, identity->userID);
}

// The checks run from the most basic gap to the least, so the owner sees the first thing to put
// right: no token, no checked identity, nothing watched, nothing read yet. The secret and watch
// stores are asked before the lock is taken.
SourceHealth SlackSource::health() {
    if (!secrets_->contains(SecretKey::slackUserToken()))
        return SourceHealth{displayName_, Freshness::unavailable("Slack is not connected."), std::nullopt,
                            std::nullopt};
    const bool watching = !watches_.watched().empty();
    std::lock_guard lock(mutex_);
    if (!cachedIdentity_)
        return SourceHealth{displayName_, Freshness::unavailable("The Slack token has not been checked."), std::nullopt,
                            lastFailure_};
    if (!watching)
        return SourceHealth{displayName_,
                            Freshness::unavailable("Connected, but Orvel is not watching any conversations yet."),
                            lastFetch_, lastFailure_};
    if (!lastFetch_)
        return SourceHealth{displayName_, Freshness::unavailable("Not read yet."), std::nullopt, lastFailure_};
    return SourceHealth{displayName_, Freshness::asOf(*lastFetch_), lastFetch_, lastFailure_};
}

std::string SlackSource::request(const std::string& method, const Query& query, std::stop_token stop) {
    std::optional<std::string> token;
    try {
        token = secrets_->read(SecretKey::slackUserToken());
    } catch (const SecretStoreError&) {
        throw SlackError::notConfigured();
    }
    if (!isUsableToken(token)) throw SlackError::notConfigured();

    // The query is appended to this base, so a base with its own "?" or "#" would put the
    // parameters in the wrong place, and white space or line breaks have no place in a URL.
    const bool isWebAddress = baseURL_.starts_with("https://") || baseURL_.starts_with("http://");
    if (!isWebAddress || baseURL_.find_first_of("?# \t\r\n") != std::string::npos)
        throw SlackError::transport("Bad URL for " + method + ".");
    std::string url = baseURL_;
    if (!url.ends_with('/')) url += '/';
    url += percentEncoded(method);
    // The first pair is joined with "?" and later ones with "&", giving for example
    // "?limit=500&cursor=abc"; names and values are both encoded.
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + percentEncoded(query[i].first) + "=" + percentEncoded(query[i].second);

    HttpRequest http;
    http.method = "GET";
    http.url = std::move(url);
    http.headers.set("Authorization", "Bearer " + *token);
    http.headers.set("content-type", "application/x-www-form-urlencoded");
    http.idleTimeout = requestTimeout;
    http.connectTimeout = requestTimeout;
    http.totalTimeout = wholeReplyTimeout;
    http.maxBodyBytes = maximumReplyBytes;

    HttpResponse response;
    try {
        response = session_->send(http, stop);
    } catch (const HttpError& e) {
        throw SlackError::transport(e.what());
    }
    // Handled before the body is decoded, because a rate-limit reply need not be JSON. Retry-After
    // may also be a date under HTTP, which number turns into no wait; "30" becomes 30 seconds.
    if (response.status == 429) {
        const auto retryAfter = response.headers.value("Retry-After");
        throw SlackError::rateLimited(retryAfter ? number(*retryAfter) : std::nullopt);
    }
    SlackEnvelope envelope;
    try {
        envelope = decodeJson<SlackEnvelope>(response.body);
    } catch (const OrvelError&) {
        throw SlackError::transport("Slack returned something that is not JSON.");
    }
    // Slack reports refusals in the body through ok, even with a successful HTTP status, so this
    // flag decides and not the status code.
    if (!envelope.ok) {
        // A server may echo the request's headers: the token never goes further.
        auto safe = [&](const std::optional<std::string>& text) -> std::optional<std::string> {
            if (!text) return std::nullopt;
            return withoutSecrets(*text, {*token});
        };
        throw apiError(safe(envelope.error), safe(envelope.needed));
    }
    return std::move(response.body);
}

// The body is decoded twice: request reads only the envelope, to catch Slack's own errors, and
// here the full record is read. A mismatch therefore means an accepted reply of an unexpected
// shape, and becomes a transport error.
template <class Record>
Record SlackSource::call(const std::string& method, const Query& query, std::stop_token stop) {
    const auto body = request(method, query, stop);
    try {
        return decodeJson<Record>(body);
    } catch (const OrvelError&) {
        throw SlackError::transport("Slack's " + method + " response did not match what Orvel expected.");
    }
}

// The template's body is visible only in this file, so these lines supply the versions that other
// source files can link against.
template AuthTestResponse SlackSource::call<AuthTestResponse>(const std::string&, const Query&, std::stop_token);
template ConversationsResponse SlackSource::call<ConversationsResponse>(const std::string&, const Query&,
                                                                        std::stop_token);
template HistoryResponse SlackSource::call<HistoryResponse>(const std::string&, const Query&, std::stop_token);
template UsersResponse SlackSource::call<UsersResponse>(const std::string&, const Query&, std::stop_token);

// Sorts Slack's codes by what the owner can do: replace the token, add a scope, wait, or look
// further. A limit reported in the body carries no wait, unlike the 429 reply.
SlackError SlackSource::apiError(const std::optional<std::string>& code, const std::optional<std::string>& needed) {
    if (!code) return SlackError::api("unknown");
    if (isOneOf(*code, {"invalid_auth", "not_authed", "token_revoked", "account_inactive", "token_expired"}))
        return SlackError::credentialRejected(*code);
    if (isOneOf(*code, {"missing_scope", "not_allowed_token_type"})) {
        if (needed) return SlackError::missingScope(*needed);
        std::string all;
        for (const auto& scope : requiredScopes()) all += (all.empty() ? "" : ", ") + scope;
        return SlackError::missingScope(all);
    }
    if (isOneOf(*code, {"ratelimited", "rate_limited"})) return SlackError::rateLimited(std::nullopt);
    return SlackError::api(*code);
}

// Loads the names once and keeps them until the workspace is forgotten. Two threads may both find
// the map empty and load it; storing by ID makes the second pass overwrite, not duplicate.
void SlackSource::loadUserNames(std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        if (!userNames_.empty()) return;
    }
    Query query{{"limit", "500"}};
    for (int page = 1;; ++page) {
        const auto reply = call<UsersResponse>("users.list", query, stop);
        {
            std::lock_guard lock(mutex_);
            for (const auto& member : reply.members) {
                // The display name wins if it is not empty, then the real name, then the account
                // name. A member with none of them is removed from the map, so lookups fall back
                // to their own default.
                std::optional<std::string> name;
                if (member.profile && member.profile->display_name && !member.profile->display_name->empty())
                    name = member.profile->display_name;
                else if (member.real_name)
                    name = member.real_name;
                else
                    name = member.name;
                if (name)
                    userNames_.insert_or_assign(member.id, *name);
                else
                    userNames_.erase(member.id);
            }
        }
        const auto cursor = reply.response_metadata ? reply.response_metadata->next_cursor : std::nullopt;
        // The page limit ends the loop even if the server keeps sending cursors; the page just
        // read has already been stored.
        if (!cursor || cursor->empty() || page >= userPagesLimit) return;
        query = {{"limit", "500"}, {"cursor", *cursor}};
    }
}

// A token problem is filed as a blocked permission, because retrying cannot cure it; the rest are
// degraded connector failures.
OrvelFailure SlackSource::failure(const SlackError& error) const {
    const bool credential = error.isCredentialProblem();
    return OrvelFailure{FailureID::fresh(),
                        credential ? FailureKind::permission : FailureKind::connector,
                        credential ? FailureSeverity::blocked : FailureSeverity::degraded,
                        error.summary(),
                        std::nullopt,
                        error.advice(),
                        std::nullopt,
                        clock_->now(),
                        OrvelActor::system(),
                        std::nullopt,
                        1,
                        false};
}

// Takes the caller's now instead of the clock, so the failure carries the same time as the reading
// it belongs to.
OrvelFailure SlackSource::conversationFailure(std::string summary, std::string recoveryAction,
                                              std::string preservedInput, Instant now) const {
    return OrvelFailure{FailureID::fresh(),
                        FailureKind::connector,
                        FailureSeverity::degraded,
                        std::move(summary),
                        std::nullopt,
                        std::move(recoveryAction),
                        std::move(preservedInput),
                        now,
                        OrvelActor::system(),
                        std::nullopt,
                        1,
                        false};
}

// Returns a copy made under the lock, so callers can search it during a long reading without
// holding the mutex.
SlackUserNames SlackSource::userNames() const {
    std::lock_guard lock(mutex_);
    return userNames_;
}

}  // namespace orvel
