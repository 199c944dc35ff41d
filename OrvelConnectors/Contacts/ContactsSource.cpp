/*
 * Turns the address book into groups of e-mail addresses that belong together, and tells whether
 * that is possible and how the last attempt went. Availability, reading and health each ask the
 * store for its current access state. A reading walks the contacts, filters them and records its
 * success or failure in state_, which health reads back while access is granted.
 */
#include "OrvelConnectors/Contacts/ContactsSource.h"

#include "OrvelConnectors/Support/HashCombine.h"
#include "OrvelConnectors/Support/SourceFailures.h"
#include "OrvelConnectors/Support/SourceReadError.h"

namespace orvel {

namespace {
constexpr auto kContacts = PermissionDenial::Capability::contacts;
}  // namespace

ContactsSource::ContactsSource(std::shared_ptr<ContactStore> store, std::shared_ptr<const Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock)) {}

// Limited access falls in with the undecided states, so it reads as needing permission and cards
// refuses it.
CapabilityAvailability ContactsSource::availability(Authorization authorization) {
    switch (authorization) {
        case Authorization::authorized: return CapabilityAvailability::available();
        case Authorization::restricted:
        case Authorization::denied: return CapabilityAvailability::denied({kContacts, true});
        case Authorization::notDetermined:
        case Authorization::limited:
        case Authorization::unknown: break;
    }
    return CapabilityAvailability::needsPermission(kContacts);
}

CapabilityAvailability ContactsSource::availability() const { return availability(store_->authorization()); }

CapabilityAvailability ContactsSource::requestAccess() {
    const auto state = store_->authorization();
    // States already settled are answered without prompting; undecided, limited and unknown ones
    // go on to the request.
    if (state == Authorization::restricted || state == Authorization::denied || state == Authorization::authorized)
        return availability(state);
    if (store_->requestAccess() == ContactStore::AccessAnswer::granted) return CapabilityAvailability::available();
    return CapabilityAvailability::denied({kContacts, true});
}

ContactsSource::Reading ContactsSource::cards(Instant now) {
    const auto state = store_->authorization();
    if (state != Authorization::authorized) throw ContactsSourceError::notPermitted(availability(state));

    Reading reading;
    std::vector<ContactStore::Problem> problems;
    try {
        problems = store_->enumerateContacts([&](const ContactStore::Contact& contact) {
            ++reading.cardsSeen;
            std::vector<std::string> addresses;
            for (const auto& address : contact.emailAddresses)
                if (address.find('@') != std::string::npos) addresses.push_back(address);
            if (addresses.size() < 2) return;
            ContactCard card(addresses);
            if (card.isEvidence()) reading.cards.push_back(std::move(card));
        });
    } catch (const std::exception& e) {
        auto failure = sourcefailures::localService("Orvel could not read your Contacts.", std::string(e.what()),
                                                    "Nothing was changed. Try again from Settings \u203A Contacts.",
                                                    now);
        // Recorded before rethrowing so that health can show the failure; the cards gathered so
        // far are dropped with the local reading.
        state_.failed(std::move(failure));
        throw;
    }

    std::vector<sourcefailures::Skipped> skipped;
    for (auto& p : problems) skipped.push_back({std::move(p.item), std::move(p.reason), p.readInPart, p.chosenFolder});
    // A chosen folder that could not be listed fails the reading: the cards
    // of the others alone would join records on part of the address book.
    if (auto failure =
            sourcefailures::chosenFolders(skipped, "address-book folder", "Settings \u203A Contacts", false, now)) {
        state_.failed(*failure, std::move(skipped));
        throw SourceReadError(*failure);
    }
    // Built from skipped before the next statement moves it away; swapping the two would describe
    // an emptied list.
    auto failure = sourcefailures::skippedFiles(
        skipped, "contacts file",
        "The other contacts files were read. Mend or remove the files listed in Settings \u203A Contacts.", now);
    state_.readAt(now, std::move(failure), std::move(skipped));
    return reading;
}

// Access is checked before state_, so a reading made earlier in the session does not look usable
// once access is withdrawn. Denial carries an active failure; access not yet given carries only
// the freshness text.
SourceHealth ContactsSource::health() {
    const auto state = store_->authorization();
    SourceHealth out{.sourceName = displayName_};
    switch (state) {
        case Authorization::restricted:
        case Authorization::denied:
            out.freshness = Freshness::unavailable("Contacts access is turned off.");
            out.activeFailure = sourcefailures::permission("Orvel cannot read your Contacts.", kContacts, clock_->now());
            return out;
        case Authorization::authorized:
            return state_.readableHealth(displayName_, "Contacts has not been read yet this session.");
        case Authorization::notDetermined:
        case Authorization::limited:
        case Authorization::unknown: break;
    }
    out.freshness = Freshness::unavailable("Orvel has not been given access to Contacts.");
    return out;
}

}  // namespace orvel

// Mixes in each list's size before its items, so where one card ends matters: keys (a, b) and (c,
// d, e) feed 2, a, b, 3, c, d, e, while (a, b, c) and (d, e) feed 3, a, b, c, 2, d, e.
std::size_t std::hash<orvel::ContactsSource::Reading>::operator()(
    const orvel::ContactsSource::Reading& reading) const noexcept {
    std::size_t seed = std::hash<int>{}(reading.cardsSeen);
    orvel::hashCombine(seed, reading.cards.size());
    for (const auto& card : reading.cards) {
        orvel::hashCombine(seed, card.keys.size());
        for (const auto& key : card.keys) orvel::hashCombine(seed, std::hash<std::string>{}(key));
    }
    return seed;
}
