/*
 * Checks where a Vault lives on disk, how its manifest is read and written as JSON, and what its
 * errors tell the owner. Locations are resolved through an injected environment lookup, so the
 * machine's real variables play no part. Manifest tests separate the keys that may be absent,
 * which get defaults, from those whose absence or wrong type must raise a decode error of a given
 * kind. Error tests compare whole sentences, because the owner reads them as they stand. No test
 * touches the file system.
 */
#include <gtest/gtest.h>

#include <map>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelCore/Vocabulary/VaultLocation.h"
#include "OrvelCore/Vocabulary/VaultManifest.h"

namespace orvel {
namespace {

const Instant kCreated = *Instant::parseISO8601("2026-03-01T08:00:00Z");

TEST(VaultLocation, EntriesAndStandardDirectory) {
    VaultLocation location("/data/vault");
    EXPECT_EQ(location.manifestURL(), "/data/vault/vault.json");
    EXPECT_EQ(location.storeURL(), "/data/vault/records.store");
    EXPECT_EQ(location.quarantineDirectory(), "/data/vault/quarantine");
    EXPECT_EQ(location, VaultLocation("/data/vault"));

    using Env = std::map<std::string, std::string>;
    struct Row {
        Env env;
        std::optional<std::string> expected;
    };
    // XDG_DATA_HOME is used only when it is an absolute path; empty or relative values fall back
    // to HOME with .local/share added. HOME must be absolute as well, so "home" gives no location
    // rather than one that depends on the working directory.
    const Row rows[] = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/o"}}, "/x/data/orvel"},
        {{{"HOME", "/home/o"}}, "/home/o/.local/share/orvel"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/o"}}, "/home/o/.local/share/orvel"},
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/o"}}, "/home/o/.local/share/orvel"},
        {{{"HOME", "home"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& row : rows) {
        // An unset variable comes back as nullopt and a set but empty one as an empty string,
        // which lets the rows cover both.
        auto found = VaultLocation::standard([&](std::string_view name) -> std::optional<std::string> {
            auto it = row.env.find(std::string(name));
            if (it == row.env.end()) return std::nullopt;
            return it->second;
        });
        if (row.expected) {
            // Stops the test here, since the next line dereferences the result.
            ASSERT_TRUE(found);
            EXPECT_EQ(found->directory, *row.expected);
        } else {
            EXPECT_FALSE(found);
        }
    }
}

TEST(VaultManifest, RoundTripsAllSixKeys) {
    // The last-opened time is an hour after creation, so a decoder that ignored the key and fell
    // back to the creation time would fail the comparison.
    VaultManifest manifest{Uuid::random(), "Home", 1, "v0.3", kCreated, kCreated + 3600};
    auto json = encode(manifest);
    // Catches a seventh key as well as a lost one, which the round trip alone might hide.
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["vaultID"], manifest.vaultID.uuidString());
    EXPECT_EQ(decode<VaultManifest>(json), manifest);
}

TEST(VaultManifest, ToleratesMissingKeys) {
    // Leaves out vaultID, briefVersion and lastOpenedAt, and gives displayName as null, which must
    // act like a missing key. The date has six fraction digits, while other tests use none; both
    // forms are accepted.
    const auto text = R"({"formatVersion": 1, "createdAt": "2026-03-01T08:00:00.000000Z", "displayName": null})";
    auto first = decodeJson<VaultManifest>(text);
    auto second = decodeJson<VaultManifest>(text);
    EXPECT_EQ(first.displayName, "Orvel Vault");
    EXPECT_EQ(first.briefVersion, "v0.3");
    EXPECT_EQ(first.formatVersion, 1);
    // With no last-opened time in the text, the creation time stands in for it.
    EXPECT_EQ(first.lastOpenedAt, kCreated);
    EXPECT_NE(first.vaultID, Uuid());
    // Each decode without a vaultID makes a new random one, so such a Vault has no lasting
    // identity until the manifest is written back with its id.
    EXPECT_NE(first.vaultID, second.vaultID);
    EXPECT_FALSE(first.isFromNewerFormat());

    // Only a number above the supported format counts as newer: 2 does, while 1 above and -4 below
    // do not.
    EXPECT_TRUE(decodeJson<VaultManifest>(R"({"formatVersion": 2, "createdAt": "2026-03-01T08:00:00Z"})")
                    .isFromNewerFormat());
    EXPECT_FALSE(decodeJson<VaultManifest>(R"({"formatVersion": -4, "createdAt": "2026-03-01T08:00:00Z"})")
                     .isFromNewerFormat());
}

TEST(VaultManifest, RequiredAndMistypedKeysFail) {
    struct Row {
        const char* json;
        DecodeErrorKind kind;
    };
    // The kinds tell four faults apart: a required key is absent, is null, holds the wrong JSON
    // type, or holds the right type with an unusable value. So "1" as text is a type mismatch,
    // while 1.5 is a number but corrupt as a version. An optional key may be missing, yet once
    // present with a bad value it fails the whole decode.
    const Row rows[] = {
        {R"({"createdAt": "2026-03-01T08:00:00Z"})", DecodeErrorKind::keyNotFound},
        {R"({"formatVersion": "1", "createdAt": "2026-03-01T08:00:00Z"})", DecodeErrorKind::typeMismatch},
        {R"({"formatVersion": 1.5, "createdAt": "2026-03-01T08:00:00Z"})", DecodeErrorKind::dataCorrupted},
        {R"({"formatVersion": 1})", DecodeErrorKind::keyNotFound},
        {R"({"formatVersion": 1, "createdAt": null})", DecodeErrorKind::valueNotFound},
        {R"({"formatVersion": 1, "createdAt": "2026-03-01T08:00:00Z", "vaultID": "not-a-uuid"})",
         DecodeErrorKind::dataCorrupted},
        {R"({"formatVersion": 1, "createdAt": "2026-03-01T08:00:00Z", "displayName": 7})",
         DecodeErrorKind::typeMismatch},
    };
    for (const auto& row : rows) {
        try {
            decodeJson<VaultManifest>(row.json);
            // Reached only if the decode accepted the text. An exception of another type isn't
            // caught below and fails the test too.
            ADD_FAILURE() << row.json;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), row.kind) << row.json;
        }
    }
}

TEST(VaultError, SentencesForEachCase) {
    struct Row {
        VaultError error;
        const char* summary;
        const char* recovery;
    };
    const Row rows[] = {
        {VaultError::directoryUnavailable("/v", "Permission denied"),
         "The Vault's directory at /v could not be reached. (Permission denied)",
         "Check that the location exists and that Orvel can write to it, then reopen Orvel."},
        {VaultError::formatTooNew(3, 1), "This Vault was written in format 3, and this Orvel reads up to format 1.",
         "Update Orvel on this machine, or open this Vault with the newer Orvel that wrote it. Nothing has been "
         "changed."},
        {VaultError::manifestUnreadable("/v/vault.json", "bad JSON"),
         "The Vault's manifest at /v/vault.json could not be read. (bad JSON)",
         "The manifest is plain JSON. Open it in a text editor to inspect or restore it \u2014 or move it aside and "
         "Orvel will create a fresh Vault."},
        {VaultError::storeUnavailable(""), "The Vault's record store did not open. ()",
         "Move the Vault directory aside to let Orvel create a fresh one, and keep the original for recovery. "
         "Nothing has been deleted."},
        {VaultError::syncUnavailable("The keyring is locked."), "Sync did not start. The keyring is locked.",
         "Unlock your keyring on this machine, then relaunch Orvel. Nothing was uploaded, and the Vault still "
         "works on this machine."},
        {VaultError::storeBusy("database is locked"), "The Vault's record store is busy. (database is locked)",
         "Another Orvel is using this Vault. Quit it or wait for it to finish, then reopen Orvel. Nothing has been "
         "deleted."},
        {VaultError::storeMissing("/v/records.store"),
         "The Vault's record store is missing: there is no /v/records.store.",
         "Nothing has been deleted, and no new store has been made in its place. Restore records.store into the "
         "Vault's directory, then reopen Orvel \u2014 or move vault.json aside and Orvel will start a new Vault."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.summary(), row.summary);
        // what() must carry the same text as summary(), so code that only knows std::exception
        // still reports the full sentence.
        EXPECT_STREQ(row.error.what(), row.summary);
        EXPECT_EQ(row.error.recoveryAction(), row.recovery);
    }
}

TEST(VaultError, EqualityAndThrowing) {
    EXPECT_EQ(VaultError::storeUnavailable("x"), VaultError::storeUnavailable("x"));
    EXPECT_NE(VaultError::storeUnavailable("x"), VaultError::syncUnavailable("x"));
    // Both errors hold the same two strings, so only the kind of error can tell them apart.
    EXPECT_NE(VaultError::directoryUnavailable("/a", "e"), VaultError::manifestUnreadable("/a", "e"));
    EXPECT_NE(VaultError::formatTooNew(2, 1), VaultError::formatTooNew(3, 1));
    try {
        // Thrown as the concrete type and caught by reference to its base, so the summary must
        // survive that view. The sentence expected below has format 1 written out, so raising
        // vaultFormatVersion means updating it.
        throw VaultError::formatTooNew(2, vaultFormatVersion);
    } catch (const OwnerFacingError& e) {
        EXPECT_EQ(e.summary(), "This Vault was written in format 2, and this Orvel reads up to format 1.");
    }
}

}  // namespace
}  // namespace orvel
