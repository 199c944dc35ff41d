#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "OrvelConnectors/Contacts/ContactStore.h"
#include "OrvelConnectors/Support/FolderAccess.h"

namespace orvel {

// The owner's address book as vCard files in folders they chose: ".vcf" or
// ".vcard" files, each holding one card or many, directly in a chosen folder
// or in its sub-folders (a vdir address book per sub-folder). Access is the
// choice of folders. A chosen folder that cannot be listed (gone, say) is a
// problem marked as such, its reason in the owner's words; a
// file that cannot be read, or is larger than the cap, is passed over and
// reported; so are the damaged lines of a file, by line and card, and links
// that lead nowhere. Each real file is read once, whatever links lead to it.
class VCardFolderStore final : public ContactStore {
public:
    struct Options {
        std::function<std::vector<std::filesystem::path>()> folders;
        // Asks the owner to choose folders; true when some were chosen.
        std::function<bool()> chooseFolders;
        // Files are read a card at a time, so a large export is read
        // whole; past this size a file is refused.
        std::uintmax_t maximumFileSize = std::uintmax_t{1} << 30;
        // A value longer than this (a photo, say) is passed over, its card
        // kept; only a value Orvel could use is reported.
        std::size_t maximumValueSize = 1 << 20;
    };

    explicit VCardFolderStore(Options options);

    Authorization authorization() const override;
    AccessAnswer requestAccess() override;
    std::vector<Problem> enumerateContacts(const std::function<void(const Contact&)>& each) const override;

private:
    Options options_;
    FolderAccess access_;
};

}  // namespace orvel
