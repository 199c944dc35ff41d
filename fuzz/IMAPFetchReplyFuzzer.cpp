#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelConnectors/Mail/IMAPReplyReader.h"
#include "RecordFuzzing.h"

// What a mail server (or anyone posing as one) sends in answer to a header
// FETCH: any bytes. The reader must never crash, must find the tagged line
// only where a whole response line begins, and must hand on only UTF-8 text.

namespace {

using namespace orvel;

bool isUtf8(const std::string& text) { return imap::decodeText(text) == text; }

void fuzzFetchReply(const std::uint8_t* data, std::size_t size) {
    const auto reply = fuzzing::bytes(data, size);

    auto scan = imap::scanReply(reply, "a5");
    if (scan.end > reply.size()) fuzzing::fault("A scan ended past the reply:", std::to_string(scan.end));
    if (scan.state == imap::ReplyScan::State::complete) {
        if (!scan.taggedLine.starts_with("a5 ")) fuzzing::fault("A tagged line without its tag:", scan.taggedLine);
        // Scanning on from where an incomplete scan stopped finds the same end.
        auto again = imap::scanReply(reply.substr(0, scan.end), "a5");
        if (again.state != scan.state || again.end != scan.end) fuzzing::fault("A rescan disagreed:", scan.taggedLine);
        (void)imap::isTaggedOK(scan.taggedLine, "a5");
    }

    for (const auto& header : imap::parseHeaders(reply)) {
        if (header.uid < 0) fuzzing::fault("A negative UID:", std::to_string(header.uid));
        if (!isUtf8(header.from) || !isUtf8(header.subject) || !isUtf8(header.address))
            fuzzing::fault("A header field that is not UTF-8:", header.subject);
    }
    for (auto uid : imap::searchResults(reply)) {
        if (uid < 0) fuzzing::fault("A negative search result:", std::to_string(uid));
    }
    const auto text = imap::decodeText(reply);
    (void)imap::senderName(text);
    (void)imap::senderAddress(text);
    (void)imap::parseHeaderDate(text);
}

const fuzzing::FuzzTarget fetchReply("IMAPFetchReplyFuzzer", fuzzFetchReply);

}  // namespace
