/*
 * Stores proposed actions as JSON with their state and fingerprint in columns, so that pending
 * duplicates can be found without decoding. Writes first build a complete row and then upsert it.
 */
#include "OrvelHost/Vault/SqliteProposals.h"

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

struct Row {
    std::string id;
    std::string state;
    std::string fingerprint;
    std::string body;
};

// State, fingerprint and body all come from the same proposal, which keeps the columns in step
// with the JSON.
Row row(const ProposedAction& p) {
    return {p.id.rawValue, std::string(rawValue(p.state)), ProposalFingerprint::of(p), encodeJson(p)};
}

void store(SqliteConnection& c, const Row& r) {
    c.execute("INSERT INTO proposals (id, state, fingerprint, body) VALUES (?, ?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET state = excluded.state, fingerprint = excluded.fingerprint,"
              " body = excluded.body",
              {r.id, r.state, r.fingerprint, r.body});
}

// The answer is whether a row came back; the selected 1 carries no meaning.
bool hasPending(SqliteConnection& c, const std::string& fingerprint) {
    return c.integerValue("SELECT 1 FROM proposals WHERE state = ? AND fingerprint = ? LIMIT 1",
                          {std::string(rawValue(ProposedAction::State::pending)), fingerprint})
        .has_value();
}

}  // namespace

std::vector<ProposedAction> SqliteProposals::proposals(ProposedAction::State state) const {
    return readDecoded<ProposedAction>(*database_, "proposals", [&](SqliteConnection& c) {
        return c.query("SELECT id, body FROM proposals WHERE state = ? ORDER BY seq", {std::string(rawValue(state))});
    });
}

void SqliteProposals::save(const ProposedAction& proposal) {
    // This path makes no duplicate check and overwrites a row with the same id.
    const auto r = row(proposal);
    database_->transaction([&](SqliteConnection& c) { store(c, r); });
}

bool SqliteProposals::hasPendingProposal(const std::string& fingerprint) const {
    return database_->read([&](SqliteConnection& c) { return hasPending(c, fingerprint); });
}

bool SqliteProposals::saveIfNoPendingDuplicate(const ProposedAction& proposal) {
    const auto r = row(proposal);
    return database_->transaction([&](SqliteConnection& c) {
        // The proposal's own stored row counts too: saving a pending proposal a second time with
        // the same fingerprint returns false and writes nothing.
        if (hasPending(c, r.fingerprint)) return false;
        store(c, r);
        return true;
    });
}

}  // namespace orvel
