/*
 * Checks what a meeting dossier works out from its parts: its sensitivity, the number of people
 * waiting, and whether it found nothing. Small builders make a message, a memory record and a
 * dossier with empty lists, and each test fills in only the parts it needs. Results are asked for
 * again after the lists change, so they have to follow the current contents and can't be fixed
 * when the dossier is built.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/MeetingDossier.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

WaitingMessage message(std::string id, Sensitivity s) {
    return WaitingMessage{std::move(id), WaitingMessage::Medium::email, "Re: lease", std::nullopt, std::nullopt, s};
}

// One instant serves as provenance, creation and update time, so the sensitivity is the only thing
// a test chooses.
MemoryRecord memory(Sensitivity s) {
    auto t = at("2026-12-16T09:30:00Z");
    return MemoryRecord{.id = MemoryRecordID(),
                        .title = "Lease terms",
                        .payload = MemoryPayload::fact({"five years", std::nullopt}),
                        .provenance = Provenance::sample(t),
                        .createdAt = t,
                        .updatedAt = t,
                        .lastVerifiedAt = std::nullopt,
                        .confidence = Confidence::high(),
                        .sensitivity = s,
                        .owningOffice = Office::chiefOfStaff(),
                        .dataClasses = {},
                        .relatedObjects = {},
                        .retention = RetentionPolicy::permanent,
                        .externalModelPolicy = ExternalModelPolicy::deidentifiedOnly,
                        .supersedes = std::nullopt,
                        .supersededBy = std::nullopt};
}

// The three lists start empty, so the event alone sets the sensitivity until a test adds parts.
MeetingDossier dossier(Sensitivity eventSensitivity) {
    CalendarEvent event;
    event.id = CalendarEventID("EVT-1");
    event.sensitivity = eventSensitivity;
    return MeetingDossier{event, {}, {}, {}, at("2026-12-16T09:00:00Z")};
}

TEST(MeetingDossier, EmptyDossierHasTheMeetingsSensitivityAndFoundNothing) {
    auto d = dossier(Sensitivity::confidential);
    EXPECT_EQ(d.id(), "EVT-1");
    EXPECT_EQ(d.sensitivity(), Sensitivity::confidential);
    EXPECT_TRUE(d.foundNothing());
    EXPECT_EQ(d.peopleWaiting(), 0);

    d.people = {DossierPerson{"Ada", {}, NameMatch::fullName, {}, {}, {}}};
    EXPECT_TRUE(d.foundNothing());  // listing people is not a finding
    EXPECT_FALSE(d.people[0].standing || d.people[0].affiliation || d.people[0].statedSensitivity);
}

TEST(MeetingDossier, SensitivityIsTheHighestOfItsParts) {
    auto d = dossier(Sensitivity::internal);
    d.people = {DossierPerson{"Ada", {message("m1", Sensitivity::confidential)}, NameMatch::fullName, {}, {}, {}}};
    d.memory = {memory(Sensitivity::restricted)};
    EXPECT_EQ(d.sensitivity(), Sensitivity::restricted);

    auto stated = dossier(Sensitivity::internal);
    // A stated sensitivity of general is below the event's internal, so it must not pull the
    // result down. Bo's confidential then raises it, though Ada's lower value is still there.
    stated.people = {DossierPerson{"Ada", {}, NameMatch::fullName, {}, {}, Sensitivity::general}};
    EXPECT_EQ(stated.sensitivity(), Sensitivity::internal);  // the highest, not the last
    stated.people.push_back(DossierPerson{"Bo", {}, NameMatch::fullName, {}, {}, Sensitivity::confidential});
    EXPECT_EQ(stated.sensitivity(), Sensitivity::confidential);

    auto committed = dossier(Sensitivity::general);
    NextAction action;
    action.sensitivity = Sensitivity::restricted;
    // A commitment counts in two ways: restricted lifts the dossier above its general event, and
    // having one means something was found.
    committed.commitments = {action};
    EXPECT_EQ(committed.sensitivity(), Sensitivity::restricted);
    EXPECT_FALSE(committed.foundNothing());
}

TEST(MeetingDossier, PeopleWaitingCountsPeopleNotMessages) {
    auto d = dossier(Sensitivity::general);
    d.people = {DossierPerson{"Ada", {message("m1", Sensitivity::general), message("m2", Sensitivity::general)},
                              NameMatch::firstNameOnly, {}, {}, {}},
                DossierPerson{"Bo", {}, NameMatch::fullName, {}, {}, {}}};
    // Two people are listed and two messages wait, so either simple count would give 2. Only Ada
    // has a message, which makes 1.
    EXPECT_EQ(d.peopleWaiting(), 1);
    EXPECT_FALSE(d.foundNothing());
    EXPECT_EQ(displayName(WaitingMessage::Medium::email), "Email");
    EXPECT_FALSE(fromRawValue<WaitingMessage::Medium>("Slack"));
}

}  // namespace
}  // namespace orvel
