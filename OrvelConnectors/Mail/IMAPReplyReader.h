#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelConnectors/Mail/IMAPMessageHeader.h"
#include "OrvelCore/Support/Instant.h"

// Reading what an IMAP server sends, by the protocol's grammar: a response
// line ends at CR LF unless it ends in a literal marker "{n}", whose n bytes
// follow the CR LF and belong to the line, whatever they hold. Nothing here
// throws on odd input; what cannot be read is skipped.
namespace orvel::imap {

// No reply may grow beyond this many bytes (a literal announcing more is
// refused at once).
inline constexpr std::size_t maximumReplyBytes = 16 * 1024 * 1024;

struct LineEnd {
    enum class State { complete, incomplete, tooLarge };
    State state = State::incomplete;
    // Just past the line's final CR LF when complete.
    std::size_t end = 0;
    // Incomplete: where the piece of the line still being read starts (after
    // its last literal) and how far it has been searched, so that the next
    // look, with more bytes, reads each byte once.
    std::size_t segment = 0;
    std::size_t searched = 0;
};

// Where the response line that starts at `start` ends; `segment` and
// `searched` are an incomplete answer's, for the same line.
LineEnd responseLineEnd(std::string_view bytes, std::size_t start, std::size_t segment = 0, std::size_t searched = 0);

struct ReplyScan {
    enum class State { complete, incomplete, tooLarge };
    State state = State::incomplete;
    // complete: just past the tagged line; incomplete: where the first
    // unfinished line starts, so the next scan can begin there.
    std::size_t end = 0;
    // The tagged completion line without its CR LF, as text (complete only).
    std::string taggedLine;
    // Incomplete: the unfinished line's LineEnd hints, for the next scan.
    std::size_t segment = 0;
    std::size_t searched = 0;
};

// Looks, from the line that starts at `from`, for the line tagged `tag` that
// completes a reply. Only whole response lines count, so a literal that
// happens to hold the tag cannot end the reply. `segment` and `searched` are
// the previous incomplete scan's, when the bytes have only grown since.
ReplyScan scanReply(std::string_view bytes, std::string_view tag, std::size_t from = 0, std::size_t segment = 0,
                    std::size_t searched = 0);

// Whether a tagged line ("a3 OK ...") reports success: its status word,
// right after the tag, is OK.
bool isTaggedOK(std::string_view taggedLine, std::string_view tag);

// The UIDs of the reply's first "* SEARCH" line, in the reply's order.
std::vector<std::int64_t> searchResults(std::string_view reply);

// The headers of every FETCH response in the reply that carries a UID and a
// header literal holding a From or a Subject value, in reply order.
std::vector<IMAPMessageHeader> parseHeaders(std::string_view reply);

// The name to show for a From value: the display name without quotes, else
// the address inside the angle brackets, else the whole trimmed value;
// encoded words decoded.
std::string senderName(std::string_view from);
// The addresses of every mailbox of a From value, lower-cased, read as
// RFC 5322 has it: the angle-bracket address wins, comments go, quoted text
// and an unquoted display name (even one holding a comma) are names, and a
// group's name is passed over. A value without any address gives its text.
std::vector<std::string> senderAddresses(std::string_view from);
// The first of them, or empty.
std::string senderAddress(std::string_view from);
// Header text with its RFC 2047 encoded words ("=?ISO-8859-1?Q?Caf=E9?=")
// decoded, B and Q, in any charset ICU knows; white space between adjacent
// words goes. Words in an unknown charset stay as written.
std::string decodeEncodedWords(std::string_view value);
// A Date value of the form "Fri, 7 Mar 2025 09:15:00 +0100" (a zone
// comment after the offset is allowed); nothing otherwise.
std::optional<Instant> parseHeaderDate(std::string_view value);

// The bytes as UTF-8 text: unchanged when they are UTF-8, else read as ISO
// Latin-1.
std::string decodeText(std::string_view bytes);

}  // namespace orvel::imap
