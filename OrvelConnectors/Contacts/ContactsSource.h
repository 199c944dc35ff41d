#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Contacts/ContactStore.h"
#include "OrvelConnectors/Contacts/ContactsSourceError.h"
#include "OrvelCore/People/ContactJoiner.h"
#include "OrvelConnectors/Support/SourceState.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Which e-mail addresses belong to one person, read from the owner's
// address book: only cards with at least two distinct addresses are kept.
// Reads nothing else and never writes. Thread-safe; its lock is never held
// while the contact store is called.
class ContactsSource final : public SourceHealthProviding {
public:
    struct Reading {
        int cardsSeen = 0;                // every contact walked, kept or not
        std::vector<ContactCard> cards{};  // the evidence cards, in order

        int usableCards() const { return static_cast<int>(cards.size()); }
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    explicit ContactsSource(std::shared_ptr<ContactStore> store,
                            std::shared_ptr<const Clock> clock = SystemClock::shared());

    const ConnectorID& identifier() const { return identifier_; }  // "apple.contacts"
    const std::string& displayName() const { return displayName_; }  // "Contacts"

    CapabilityAvailability availability() const;
    CapabilityAvailability requestAccess();
    // Throws ContactsSourceError without access, and the store's own error
    // when the walk fails (recorded as the active failure first). Files the
    // walk passed over become the active failure of a reading that succeeds.
    // A chosen folder that could not be listed fails the reading with
    // SourceReadError, saying that folder and what to do (the folder is then
    // the one entry of `lastSkipped`).
    Reading cards(Instant now);
    SourceHealth health() override;

    std::optional<Instant> lastFetch() const { return state_.lastFetch(); }
    std::optional<OrvelFailure> lastFailure() const { return state_.lastFailure(); }
    // The files the last reading passed over, each with its reason.
    std::vector<sourcefailures::Skipped> lastSkipped() const { return state_.lastSkipped(); }

    static CapabilityAvailability availability(ContactStore::Authorization authorization);

private:
    using Authorization = ContactStore::Authorization;

    const ConnectorID identifier_{"apple.contacts"};
    const std::string displayName_{"Contacts"};
    std::shared_ptr<ContactStore> store_;
    std::shared_ptr<const Clock> clock_;
    SourceState state_;
};

}  // namespace orvel

template <>
struct std::hash<orvel::ContactsSource::Reading> {
    std::size_t operator()(const orvel::ContactsSource::Reading& reading) const noexcept;
};
