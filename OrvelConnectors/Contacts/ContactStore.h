#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvel {

// The owner's address book as the contacts source needs it: the access
// state, an access request, and a walk over every contact's e-mail
// addresses. Implementations are thread-safe.
class ContactStore {
public:
    enum class Authorization { notDetermined, restricted, denied, authorized, limited, unknown };
    enum class AccessAnswer { granted, refused, failed };

    struct Contact {
        std::vector<std::string> emailAddresses{};  // in the card's order
    };

    // A file the walk passed over, and why.
    struct Problem {
        std::string item;
        std::string reason;
        bool readInPart = false;  // the rest of the file was read
        // A folder the owner chose that could not be listed; `reason` in
        // the owner's words.
        bool chosenFolder = false;
        friend bool operator==(const Problem&, const Problem&) = default;
    };

    virtual ~ContactStore() = default;

    virtual Authorization authorization() const = 0;
    virtual AccessAnswer requestAccess() = 0;
    // Calls `each` for every contact, in the store's order, and answers what
    // it passed over. Throws OrvelError when the address book cannot be
    // walked at all; `each` may have been called before.
    virtual std::vector<Problem> enumerateContacts(const std::function<void(const Contact&)>& each) const = 0;
};

}  // namespace orvel
