/*
 * Checks journal entries and source health records, mostly through their JSON. Events are built
 * from a minimal valid one, given optional parts such as an audit or a failure, then encoded and
 * read back for equality. Broken entries must fail as a whole, with an error that names the path
 * to the bad value. The source health tests tie the healthy reading to freshness and to the
 * absence of an active failure.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// Returns the error as "path: description", so that one string comparison covers both where and
// why decoding failed. The word "decoded" marks a decode that did not throw; no test failure is
// recorded here, so the caller must compare the result.
std::string decodeError(const Json& json, auto decodeFn) {
    try {
        decodeFn(json);
    } catch (const DecodeError& e) {
        return e.pathString() + ": " + e.description();
    }
    return "decoded";
}

// Leaves the optional parts unset. The quarter second in the time is there to show that fractions
// survive encoding, written with six digits.
OrvelEvent bareEvent() {
    return OrvelEvent{.id = OrvelEventID("E1"),
                      .kind = OrvelEventKind::userAction,
                      .summary = "Completed “Send the deck”",
                      .occurredAt = at("2026-12-16T09:30:00.250000Z"),
                      .actor = OrvelActor::user()};
}

// Carries a recovery action, preserved input and a subject, so that round trips through an event
// or a health record also cover a failure's optional fields.
OrvelFailure failure() {
    return OrvelFailure{.id = FailureID("F1"),
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::blocked,
                        .summary = "The memory could not be saved.",
                        .recoveryAction = "Nothing was changed. Try again once the Vault is open.",
                        .preservedInput = "Ana prefers mornings",
                        .occurredAt = at("2026-12-16T08:30:00Z"),
                        .actor = OrvelActor::user(),
                        .subject = OrvelReference::memory(MemoryRecordID("M1"))};
}

TEST(JournalEvent, RequiredFieldsOnlyRoundTrip) {
    auto json = encode(bareEvent());
    // The actor is an object keyed by its case, with an empty object where the case carries
    // nothing, and unset optional parts leave no key behind.
    EXPECT_EQ(json, parseJson(R"({"id": "E1", "kind": "userAction", "summary": "Completed “Send the deck”",
        "occurredAt": "2026-12-16T09:30:00.250000Z", "actor": {"user": {}}})"));
    EXPECT_EQ(decode<OrvelEvent>(json), bareEvent());
}

// Fills the office, subject, audit and failure, then goes through text and not just the JSON
// value, so writing and parsing are covered as well.
TEST(JournalEvent, FullEventRoundTripsThroughText) {
    auto event = bareEvent();
    event.kind = OrvelEventKind::modelCall;
    event.office = Office::chiefOfStaff();
    event.subject = OrvelReference::job(AgentJobID("J1"), "Answer");
    event.audit = AuditDetails{.action = "model.stream",
                               .toolOrModel = "anthropic.claude",
                               .destination = "cloud",
                               .contextBundle = ContextBundleID("C1"),
                               .policy = AuthorityPolicyID("P1"),
                               .authorityTier = AuthorityTier::delegatedAutonomy,
                               .confirmedVia = ConfirmationChannel::trustedDevice,
                               .result = "answered",
                               .rollback = "none",
                               .accounting = ModelCallAccounting{.costMinorUnits = 3,
                                                                 .costIsUnknown = false,
                                                                 .inputTokens = 10,
                                                                 .outputTokens = 20,
                                                                 .window = ContextWindowUse{10, 2500, 8192, 0}}};
    event.failure = failure();
    auto json = encode(event);
    EXPECT_EQ(json["office"], "chiefOfStaff");
    // The tier is stored under a short code and not under the name used in the source, so renaming
    // the enumerator must leave this code alone.
    EXPECT_EQ(json["audit"]["authorityTier"], "A3");
    EXPECT_EQ(decodeJson<OrvelEvent>(dumpJson(json)), event);

    // Equality reaches into the nested audit: a single changed result makes the whole event
    // differ.
    auto changed = event;
    changed.audit->result = "interrupted";
    EXPECT_NE(changed, event);
}

TEST(JournalEvent, AuditWithOnlyAnAction) {
    auto json = encode(bareEvent());
    // Only the action is required in an audit. The null result and the unknown key vanish on
    // decoding, so encoding again gives just the action.
    json["audit"] = parseJson(R"({"action": "orvel.withheld", "result": null, "unknown": true})");
    auto event = decode<OrvelEvent>(json);
    ASSERT_TRUE(event.audit);
    EXPECT_EQ(*event.audit, AuditDetails{.action = "orvel.withheld"});
    EXPECT_EQ(encode(*event.audit), parseJson(R"({"action": "orvel.withheld"})"));
}

TEST(JournalEvent, MalformedEntriesFailWhole) {
    struct Case {
        const char* path;  // keys to the value to replace, dot-separated
        Json value;        // null: remove the key
        const char* error;
    };
    // The expected path includes the key itself, also when that key is missing, as in
    // audit.action. A tier spelled as a word is refused because only the stored codes are
    // accepted.
    const Case cases[] = {
        {"kind", "note", "kind: Cannot initialize OrvelEventKind from invalid String value note"},
        {"actor", nullptr, "actor: No value associated with key \"actor\"."},
        {"summary", 5, "summary: Expected to decode String but found a number instead."},
        {"audit.action", nullptr, "audit.action: No value associated with key \"action\"."},
        {"audit.authorityTier", "confirmToAct", "audit.authorityTier: Cannot initialize AuthorityTier from invalid String value confirmToAct"},
        {"audit.confirmedVia", "sms", "audit.confirmedVia: Cannot initialize ConfirmationChannel from invalid String value sms"},
        {"failure.severity", "warning", "failure.severity: Cannot initialize FailureSeverity from invalid String value warning"},
        {"subject.kind", "Person", "subject.kind: Cannot initialize Kind from invalid String value Person"},
    };
    for (const auto& c : cases) {
        // The entry is built afresh with a valid audit, failure and subject for each case, so the
        // replaced value is the only thing wrong and edits do not pile up.
        auto json = encode(bareEvent());
        json["audit"] = parseJson(R"({"action": "note.update", "authorityTier": "A1", "confirmedVia": "inApp"})");
        json["failure"] = encode(failure());
        json["subject"] = encode(OrvelReference::person(PersonID("P")));
        std::string path = c.path;
        Json* target = &json;
        std::string key = path;
        // Splits at the first dot only: "audit.action" makes target the audit object and key
        // "action". A path of three parts would leave "b.c" as one key, so cases may go one level
        // deep at most.
        if (auto dot = path.find('.'); dot != std::string::npos) {
            target = &json[path.substr(0, dot)];
            key = path.substr(dot + 1);
        }
        if (c.value.is_null())
            target->erase(key);
        else
            (*target)[key] = c.value;
        EXPECT_EQ(decodeError(json, decode<OrvelEvent>), c.error);
    }
}

// An entry made from a failure takes over its summary, time, actor and subject, and holds the
// failure itself. The time is therefore when the failure happened, not when the entry was made.
TEST(JournalEvent, EntryForAFailure) {
    auto f = failure();
    auto a = OrvelEvent::failed(f);
    auto b = OrvelEvent::failed(f, Office::kivara());
    // Two entries for the same failure still get separate ids, each as long as a UUID in text
    // form.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.rawValue.size(), 36u);
    EXPECT_EQ(a.kind, OrvelEventKind::failure);
    EXPECT_EQ(a.summary, f.summary);
    EXPECT_EQ(a.occurredAt, f.occurredAt);
    EXPECT_EQ(a.actor, f.actor);
    EXPECT_EQ(a.subject, f.subject);
    EXPECT_EQ(a.office, std::nullopt);
    EXPECT_EQ(b.office, Office::kivara());
    EXPECT_EQ(a.audit, std::nullopt);
    EXPECT_EQ(a.failure, f);
}

TEST(JournalEvent, KindNames) {
    EXPECT_EQ(displayName(OrvelEventKind::modelCall), "Model call");
    EXPECT_EQ(displayName(OrvelEventKind::userAction), "User action");
    for (auto kind : allCases<OrvelEventKind>()) {
        auto name = displayName(kind);
        // Must stop the test when the name is empty, because the next line reads its first
        // character.
        ASSERT_FALSE(name.empty());
        // The cast matters because isupper is undefined for negative values, which a plain char
        // can hold.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << name;
    }
    EXPECT_EQ(allCases<OrvelEventKind>().size(), 9u);
}

TEST(SourceHealth, HealthyOnlyWhenCurrentAndUnfailed) {
    const auto now = at("2026-12-16T09:30:00Z");
    // The mildest severity is used on purpose: even a notice is enough to make a source unhealthy.
    auto notice = failure();
    notice.severity = FailureSeverity::notice;
    struct Case {
        Freshness freshness;
        bool withFailure;
        bool healthy;
    };
    // Age alone does not count against a source, so a reading marked as of a year ago is healthy,
    // while one marked stale a second ago is not. Sample data is never healthy, with or without a
    // failure.
    const Case cases[] = {
        {Freshness::live(), false, true},
        {Freshness::live(), true, false},
        {Freshness::asOf(now - 365 * 86400.0), false, true},
        {Freshness::asOf(now), true, false},
        {Freshness::stale(now - 1), false, false},
        {Freshness::unavailable("No access"), false, false},
        {Freshness::sample(), false, false},
        {Freshness::sample(), true, false},
    };
    for (const auto& c : cases) {
        // The last sync is set to now in all cases, which shows that a recent sync does not make
        // up for poor freshness.
        SourceHealth health{.sourceName = "Calendar", .freshness = c.freshness, .lastSuccessfulSync = now};
        if (c.withFailure) health.activeFailure = notice;
        EXPECT_EQ(health.isHealthy(), c.healthy) << encodeJson(health);
    }
}

TEST(SourceHealth, JsonAndIdentity) {
    SourceHealth bare{.sourceName = "Mail", .freshness = Freshness::live()};
    EXPECT_EQ(encode(bare), parseJson(R"({"sourceName": "Mail", "freshness": {"live": {}}})"));
    EXPECT_EQ(decode<SourceHealth>(encode(bare)), bare);

    SourceHealth full{.sourceName = "Mail",
                      .freshness = Freshness::stale(at("2026-12-15T00:00:00Z")),
                      .lastSuccessfulSync = at("2026-12-14T23:00:00Z"),
                      .activeFailure = failure()};
    EXPECT_EQ(decodeJson<SourceHealth>(encodeJson(full)), full);
    // The two records share a source name and nothing else, so the id must not depend on
    // freshness, sync time or failure, though equality does.
    EXPECT_EQ(full.id(), bare.id());
    EXPECT_NE(full, bare);
    EXPECT_NE(decodeError(parseJson(R"({"sourceName": "Mail"})"), decode<SourceHealth>), "decoded");
    // An empty freshness object names no case, and it is refused just as a missing freshness is.
    EXPECT_NE(decodeError(parseJson(R"({"sourceName": "Mail", "freshness": {}})"), decode<SourceHealth>), "decoded");
}

}  // namespace
}  // namespace orvel
