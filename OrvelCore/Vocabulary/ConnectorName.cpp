/*
 * Maps a connector's identifier to the phrase shown for it, using a small fixed table searched
 * from the top. Several identifiers share a phrase, so a phrase cannot be turned back into its
 * identifier.
 */
#include "OrvelCore/Vocabulary/ConnectorName.h"

#include <string_view>

namespace orvel {

std::string connectorSourceName(const ConnectorID& connector) {
    struct Name {
        std::string_view identifier;
        std::string_view shown;
    };
    // The readers' own identifiers, and the short ones the set-up steps use.
    static constexpr Name names[] = {
        {"apple.calendar", "your calendar folders"}, {"calendar", "your calendar folders"},
        {"apple.contacts", "your contacts folders"}, {"contacts", "your contacts folders"},
        {"apple.photos", "your photo folders"},      {"photos", "your photo folders"},
        {"imap.email", "your mailbox"},              {"email", "your mailbox"},
        {"slack", "Slack"},                          {"omnifocus", "the OmniFocus database"},
        {"notifications", "the desktop's notifications"},
    };
    // The match is exact: "email" gives "your mailbox", while "Email" matches no row and comes
    // back unchanged.
    for (const auto& n : names)
        if (connector.rawValue == n.identifier) return std::string(n.shown);
    return connector.rawValue;
}

}  // namespace orvel
