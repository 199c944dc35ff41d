#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelUI/Setup/FolderChoice.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct ContactsSettingsState {
    CapabilityAvailability availability = CapabilityAvailability::needsPermission(PermissionDenial::Capability::contacts);
    std::optional<ContactsSource::Reading> reading{};
    // The cards could not be read.
    std::optional<std::string> failure{};
    // The files the last reading passed over, "file: what is wrong" each.
    std::vector<sourcefailures::Skipped> skippedFiles{};  // as the last reading found them
    // A change that could not be kept: what happened and how to recover.
    std::optional<std::string> settingsFailure{};

    friend bool operator==(const ContactsSettingsState&, const ContactsSettingsState&) = default;
};

// The Contacts pane's model: whether the address-book folders may be read,
// how many cards were read and how many carry two addresses, and the
// journal entry of a grant or refusal that changed the state.
class ContactsSettingsModel final : public Observable<ContactsSettingsState> {
public:
    ContactsSettingsModel(std::shared_ptr<ContactsSource> source, SettingsRecordEvent recordEvent,
                          SettingsOnChange onChange, std::shared_ptr<const Clock> clock);

    void load();
    // Never throws: a folder choice the source could not keep leaves the
    // state as it was and says so in `settingsFailure`.
    void requestAccess();
    // The host could not keep the folder the owner chose before asking.
    void folderChoiceNotKept(const std::exception_ptr& error);
    // Once the folders are read: what the pane offers, another folder in
    // place of the chosen one, and stopping. Stopping forgets the folder
    // setting alone and shows the source as never given access; nothing
    // else the owner has is deleted. Never throw: a change the settings
    // refuse leaves the state as it was and says so.
    void setFolderChoice(FolderChoice choice) { folderChoice_ = std::move(choice); }
    FolderOffer folderOffer() const;
    void chooseAnotherFolder();
    void stopReading();

private:
    void readCards();

    std::shared_ptr<ContactsSource> source_;
    SettingsRecordEvent recordEvent_;
    SettingsOnChange onChange_;
    std::shared_ptr<const Clock> clock_;
    FolderChoice folderChoice_;
};

}  // namespace orvel
