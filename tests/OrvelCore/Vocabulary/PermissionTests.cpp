/*
 * Checks the wording, settings addresses and JSON of refused permissions, and how the availability
 * of a capability is told apart by case. One table holds the expected names and recovery sentences
 * for the capabilities, and other tests walk the same set through allCases. A denial pairs a
 * capability with a permanent flag, which picks the sentence, and an availability value can carry
 * such a denial.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/PermissionDenial.h"

namespace orvel {
namespace {

using Cap = PermissionDenial::Capability;

// One expected row per capability. The last two strings are the recovery sentences for a permanent
// denial and for one where a prompt can still appear.
struct PermissionRow {
    Cap capability;
    const char* raw;
    const char* displayName;
    const char* permanent;
    const char* prompted;
};

TEST(PermissionDenial, NamesAndRecoverySentences) {
    // Rows must follow the order in which the capabilities are declared, because that order is
    // compared after the loop. Notifications has its own wording in both sentences, so it does not
    // fit the pattern of the other rows.
    const PermissionRow rows[] = {
        {Cap::microphone, "microphone", "Microphone",
         "Open Orvel's Settings \u203A Voice and allow the microphone.",
         "Grant microphone access when prompted."},
        {Cap::speechRecognition, "speechRecognition", "Speech Recognition",
         "Open Orvel's Settings \u203A Voice and allow speech recognition.",
         "Grant speech recognition access when prompted."},
        {Cap::calendar, "calendar", "Calendars",
         "Open Orvel's Settings \u203A Calendars and choose the folders Orvel may read.",
         "Grant calendars access when prompted."},
        {Cap::photos, "photos", "Photos", "Open Orvel's Settings \u203A Photos and choose the folders Orvel may read.",
         "Grant photos access when prompted."},
        {Cap::contacts, "contacts", "Contacts",
         "Open Orvel's Settings \u203A Contacts and choose the folders Orvel may read.",
         "Grant contacts access when prompted."},
        {Cap::notifications, "notifications", "Notifications",
         "Open your system's notification settings \u203A Orvel and switch notifications on.",
         "Allow Orvel to notify you when prompted."},
    };
    std::vector<Cap> order;
    for (const auto& row : rows) {
        order.push_back(row.capability);
        EXPECT_EQ(rawValue(row.capability), row.raw);
        EXPECT_EQ(fromRawValue<Cap>(row.raw), row.capability);
        EXPECT_EQ(displayName(row.capability), row.displayName);
        // The parentheses protect the comma inside the braces from the macro.
        EXPECT_EQ((PermissionDenial{row.capability, true}.recoveryAction()), row.permanent) << row.raw;
        EXPECT_EQ((PermissionDenial{row.capability, false}.recoveryAction()), row.prompted) << row.raw;
    }
    // Fails when a capability is added without a row here, as well as when the order changes.
    EXPECT_EQ(allCases<Cap>(), order);
    // Lookup takes the raw value exactly. Neither a capital letter nor the plural used in the
    // display name is accepted.
    EXPECT_FALSE(fromRawValue<Cap>("Calendar"));
    EXPECT_FALSE(fromRawValue<Cap>("calendars"));
}

TEST(PermissionDenial, SettingsAddressesCarryOneAnchorExceptNotifications) {
    for (auto capability : allCases<Cap>()) {
        auto url = settingsURL(capability);
        // Stops the test before the optional is dereferenced below, and names the capability that
        // has no address.
        ASSERT_TRUE(url) << rawValue(capability);
        // A question mark introduces the anchor, so counting them shows both a missing anchor and
        // a doubled one.
        const auto anchors = std::count(url->begin(), url->end(), '?');
        if (capability == Cap::notifications) {
            EXPECT_EQ(anchors, 0) << *url;
        } else {
            EXPECT_EQ(anchors, 1) << *url;
        }
    }
    EXPECT_EQ(settingsURL(Cap::speechRecognition), "system-settings:privacy?Privacy_SpeechRecognition");
    EXPECT_EQ(settingsURL(Cap::calendar), "system-settings:privacy?Privacy_Calendars");
    EXPECT_EQ(settingsURL(Cap::notifications), "system-settings:notifications");
}

TEST(PermissionDenial, JsonForm) {
    PermissionDenial denial{Cap::speechRecognition, true};
    EXPECT_EQ(encode(denial), parseJson(R"({"capability": "speechRecognition", "isPermanent": true})"));
    EXPECT_EQ(decode<PermissionDenial>(encode(denial)), denial);
    EXPECT_EQ(encode(Cap::calendar), Json("calendar"));

    struct Bad {
        const char* json;
        DecodeErrorKind kind;
    };
    // An unknown capability is corrupt data, a missing flag is a missing key, and a string in
    // place of the flag is a type mismatch.
    for (const auto& bad : {Bad{R"({"capability": "camera", "isPermanent": false})", DecodeErrorKind::dataCorrupted},
                            Bad{R"({"capability": "photos"})", DecodeErrorKind::keyNotFound},
                            Bad{R"({"capability": "photos", "isPermanent": "yes"})", DecodeErrorKind::typeMismatch}}) {
        // EXPECT_THROW would check only the exception type; catching it by hand lets the test look
        // at the error kind too.
        try {
            decodeJson<PermissionDenial>(bad.json);
            ADD_FAILURE() << bad.json;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), bad.kind) << bad.json;
        }
    }
}

TEST(CapabilityAvailability, CasesAndPayloadsAreDistinct) {
    // Both values concern the microphone, yet needing a permission and having been denied it must
    // not compare equal.
    auto needs = CapabilityAvailability::needsPermission(Cap::microphone);
    auto denied = CapabilityAvailability::denied({Cap::microphone, false});
    EXPECT_NE(needs, denied);
    EXPECT_FALSE(needs.isAvailable());
    EXPECT_FALSE(denied.isAvailable());
    EXPECT_FALSE(CapabilityAvailability::unsupported("No speech model on this machine.").isAvailable());
    EXPECT_TRUE(CapabilityAvailability::available().isAvailable());

    // Equality covers the payload: the permanent flag of a denial and the reason text of an
    // unsupported capability both count.
    EXPECT_NE(denied, CapabilityAvailability::denied({Cap::microphone, true}));
    EXPECT_EQ(denied, CapabilityAvailability::denied({Cap::microphone, false}));
    EXPECT_NE(CapabilityAvailability::unsupported("a"), CapabilityAvailability::unsupported("b"));
    ASSERT_TRUE(denied.denial());
    EXPECT_EQ(denied.denial()->capability, Cap::microphone);
    // Each accessor answers only for its own case, so a denied value has a denial but no needed
    // permission, even though it names a capability.
    EXPECT_FALSE(denied.neededPermission());
}

}  // namespace
}  // namespace orvel
