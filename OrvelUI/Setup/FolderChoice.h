#pragma once

#include <exception>
#include <functional>

#include "OrvelCore/Vocabulary/CapabilityAvailability.h"

namespace orvel {

// How a source read from folders the owner chose changes that choice once
// it is read: the host asks for another folder (its dialog, then its
// settings write) or forgets the chosen ones (a settings write). Each calls
// `landed` once the settings keep the change, or `notKept` with what they
// threw; a dialog the owner cancels calls neither. Only the folder setting
// changes: nothing the source gave the Vault is touched.
struct FolderChoice {
    using Landed = std::function<void()>;
    using NotKept = std::function<void(std::exception_ptr)>;

    std::function<void(Landed, NotKept)> chooseAnother;
    std::function<void(Landed, NotKept)> forget;

    bool isGiven() const { return chooseAnother && forget; }
};

// What a folder source's pane offers beside what it shows, once the source
// is read: another folder in place of the chosen one, and stopping.
struct FolderOffer {
    static constexpr const char* chooseAnotherTitle = "Choose another folder…";
    static constexpr const char* stopReadingTitle = "Stop reading this folder";

    bool chooseAnother = false;
    bool stopReading = false;

    friend bool operator==(const FolderOffer&, const FolderOffer&) = default;
};

// Both once the source is read and the host can change its folders; neither
// before access is given, after a refusal, or where no folder is chosen.
FolderOffer folderOffer(const CapabilityAvailability& availability, const FolderChoice& choice);

}  // namespace orvel
