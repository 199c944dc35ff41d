#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/NameMatch.h"

namespace orvel {

// The one place where loose name text is read: calendar attendees, chat
// authors, e-mail senders («Jane Doe <jane@x>» or a bare address) and names
// typed by the owner. Pure functions; token folding reads the current locale.
struct PersonName {
    PersonName() = delete;

    // Folded (case and diacritics, current locale) runs of letters and
    // numbers of the name part, at least two characters each, in order.
    static std::vector<std::string> tokens(std::string_view name);

    // A display form: the name part as written, or a name built from the
    // local part of an address («jane.doe@x» → «Jane Doe»).
    static std::string readable(std::string_view sender);

    // The address between the first "<" and the last ">" (or the whole text),
    // lower-cased, when it holds an "@".
    static std::optional<std::string> address(std::string_view sender);

    // Compares the two names' token sets; symmetric.
    static std::optional<NameMatch> match(std::string_view a, std::string_view b);

    // Every token of the person's name is a token of the text.
    static bool mentions(std::string_view text, std::string_view person);
};

}  // namespace orvel
