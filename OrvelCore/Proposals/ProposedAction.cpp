/*
 * Supplies the identifier, decided copy, age and display label of a proposal, and carries
 * proposals to and from JSON. The payload's case drives both its identifier and its JSON tag, so a
 * new case has to be handled in both switches and in the payload's decoder. Encoding a proposal
 * passes each field to the codec of its own type, and decoding reads the same keys back.
 */
#include "OrvelCore/Proposals/ProposedAction.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string ProposedAction::Payload::kind() const {
    switch (payloadCase()) {
        case Case::createTask: return "task.create";
    }
    // Reached when no case matches, such as a variant left without a value by an exception.
    return {};
}

const NextAction* ProposedAction::Payload::createdTask() const {
    // The pointer leads into this payload, so it must not outlive the payload or an assignment to
    // it.
    auto* c = std::get_if<CreateTask>(&value_);
    return c ? &c->task : nullptr;
}

ProposedAction ProposedAction::decided(State newState, Instant at) const {
    // The current state is not checked: deciding an already decided proposal replaces both its
    // state and its time.
    ProposedAction copy = *this;
    copy.state = newState;
    copy.decidedAt = at;
    return copy;
}

int ProposedAction::ageInDays(Instant date, const Calendar& calendar) const {
    try {
        // Both instants go back to the start of their day first, so 23:50 to 00:10 the next day
        // counts as 1 day, not 0.
        return calendar.wholeDays(calendar.startOfDay(proposedAt), calendar.startOfDay(date));
    } catch (const std::exception&) {
        // A calendar failure reads the same as a proposal made that day.
        return 0;
    }
}

std::string displayName(ProposedAction::State state) {
    switch (state) {
        case ProposedAction::State::pending: return "Waiting on you";
        case ProposedAction::State::approved: return "Approved";
        case ProposedAction::State::declined: return "Declined";
        case ProposedAction::State::superseded: return "No longer relevant";
    }
    return {};
}

Json Codec<ProposedAction::Payload>::encode(const ProposedAction::Payload& value) {
    switch (value.payloadCase()) {
        case ProposedAction::Payload::Case::createTask:
            // The dereference is sound because createdTask is null only for other cases.
            return taggedCase("createTask", Json{{"_0", orvel::encode(*value.createdTask())}});
    }
    return Json::object();
}

ProposedAction::Payload Codec<ProposedAction::Payload>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"createTask"});
    return ProposedAction::Payload::createTask(c.payload.required<NextAction>("_0"));
}

Json Codec<ProposedAction>::encode(const ProposedAction& value) {
    Json j = Json::object();
    j["id"] = orvel::encode(value.id);
    j["payload"] = orvel::encode(value.payload);
    j["summary"] = value.summary;
    j["rationale"] = orvel::encode(value.rationale);
    putOptional(j, "evidence", value.evidence);
    j["office"] = orvel::encode(value.office);
    j["sensitivity"] = orvel::encode(value.sensitivity);
    j["state"] = orvel::encode(value.state);
    j["proposedAt"] = orvel::encode(value.proposedAt);
    putOptional(j, "decidedAt", value.decidedAt);
    j["provenance"] = orvel::encode(value.provenance);
    return j;
}

ProposedAction Codec<ProposedAction>::decode(const Decoder& decoder) {
    // Designated initialisers must follow the order of the struct's fields, and they are evaluated
    // in that order.
    return ProposedAction{
        .id = decoder.required<ProposalID>("id"),
        .payload = decoder.required<ProposedAction::Payload>("payload"),
        .summary = decoder.required<std::string>("summary"),
        .rationale = decoder.required<Rationale>("rationale"),
        .evidence = decoder.optional<std::string>("evidence"),
        .office = decoder.required<Office>("office"),
        .sensitivity = decoder.required<Sensitivity>("sensitivity"),
        .state = decoder.required<ProposedAction::State>("state"),
        .proposedAt = decoder.required<Instant>("proposedAt"),
        .decidedAt = decoder.optional<Instant>("decidedAt"),
        .provenance = decoder.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
