/*
 * Checks the imap functions that make sense of reply bytes, with plain strings and no connection.
 * scanReply() finds where a reply ends, isTaggedOK() judges its last line, and searchResults() and
 * parseHeaders() take the data out; the sender, encoded-word and date helpers are also tested
 * alone. Most tests walk a table of inputs and print the input when a case fails. Much of the
 * input is damaged or hostile, since header text comes from whoever sent the mail.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelConnectors/Mail/IMAPReplyReader.h"

namespace orvel {
namespace {

using imap::parseHeaders;

// One FETCH response whose header literal holds `block`, counted in bytes.
std::string fetchResponse(int sequence, std::int64_t uid, const std::string& block) {
    // The sequence number and the UID are separate arguments, so a parser that mixed them up would
    // be caught.
    return "* " + std::to_string(sequence) + " FETCH (UID " + std::to_string(uid) +
           " BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {" + std::to_string(block.size()) + "}\r\n" + block + ")\r\n";
}

TEST(IMAPReplyReader, ReadsTheWorkedExample) {
    // The subject is folded over two lines; unfolding drops the line break and keeps the space,
    // giving "Budget review". 09:15 at +0100 is 08:15 UTC.
    auto reply = fetchResponse(1, 101,
                               "From: \"Duz Zozi\" <duz@example.com>\r\nSubject: Budget\r\n review\r\n"
                               "Date: Fri, 7 Mar 2025 09:15:00 +0100\r\n\r\n") +
                 "a5 OK Fetch completed.\r\n";
    auto headers = parseHeaders(reply);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0], (IMAPMessageHeader{.uid = 101,
                                             .from = "Duz Zozi",
                                             .subject = "Budget review",
                                             .date = Instant::parseISO8601("2025-03-07T08:15:00Z"),
                                             .address = "duz@example.com",
                                             .addresses = {"duz@example.com"}}));
}

TEST(IMAPReplyReader, SenderNameAndAddress) {
    struct Case {
        std::string from, name, address;
    };
    // Addresses come out in lower case, while a name keeps its spelling, even when the address has
    // to stand in for it. Quotes around a name are removed, and an address inside a quoted name
    // never counts as the sender's. With several authors both functions take the first, and a
    // bracket that is never closed still yields its address.
    for (const auto& c : std::vector<Case>{
             {"<Ana@Example.com>", "Ana@Example.com", "ana@example.com"},
             {"'Ana Lee' <ana@example.com>", "Ana Lee", "ana@example.com"},
             {"  ana@example.com  ", "ana@example.com", "ana@example.com"},
             {"ana@example.com (Ana Lee)", "ana@example.com (Ana Lee)", "ana@example.com"},
             {"\"<ana@example.com>\" <eve@evil.test>", "ana@example.com", "eve@evil.test"},
             {"Ana <ana@example.com>, Bo <bo@example.com>", "Ana", "ana@example.com"},
             {"\"Ana, Lee\" <ana@example.com>", "Ana, Lee", "ana@example.com"},
             {"Team: ana@example.com;", "Team: ana@example.com;", "ana@example.com"},
             {"<ana@example.com", "ana@example.com", "ana@example.com"},
             {"", "", ""},
         }) {
        EXPECT_EQ(imap::senderName(c.from), c.name) << c.from;
        EXPECT_EQ(imap::senderAddress(c.from), c.address) << c.from;
    }
}

// From fields as mail programs write them: every author's address, the
// angle-bracket one winning over names and comments.
TEST(IMAPReplyReader, EveryAuthorsAddressIsReadAsRFC5322Has) {
    struct Case {
        std::string from;
        std::vector<std::string> addresses;
    };
    // Comments are dropped even inside the brackets, and an escaped parenthesis does not close
    // one. An unquoted "Doe, Ann" splits at the comma, and the part without an address is dropped;
    // "undisclosed" is returned as it stands because nothing better is there. A route before the
    // colon, as in "@relay.test,@other.test:", is not part of the address.
    for (const auto& c : std::vector<Case>{
             {"<pete(his account)@silly.test(his host)>", {"pete@silly.test"}},
             {"Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>", {"pete@silly.test"}},
             {"Doe, Ann <Ann@X.test>", {"ann@x.test"}},
             {"ann@x.test, bo@y.test", {"ann@x.test", "bo@y.test"}},
             {"ann@x.test bo@y.test", {"ann@x.test", "bo@y.test"}},
             {"Ann <@relay.test,@other.test:ann@x.test>", {"ann@x.test"}},
             {"Team: ann@x.test, Bo <bo@y.test>;", {"ann@x.test", "bo@y.test"}},
             {"\"bo@y.test\" <ann@x.test>", {"ann@x.test"}},
             {"undisclosed", {"undisclosed"}},
         }) {
        EXPECT_EQ(imap::senderAddresses(c.from), c.addresses) << c.from;
        // The single-address function has to agree with the first entry of the list.
        EXPECT_EQ(imap::senderAddress(c.from), c.addresses.front()) << c.from;
    }
}

TEST(IMAPReplyReader, EncodedWordsAreDecoded) {
    struct Case {
        std::string raw, text;
    };
    // Neighbouring words in UTF-8 are joined as bytes before decoding, so C3 at the end of one and
    // A9 at the start of the next make one character. In the Q form an underscore is a space. An
    // encoded line break turns into a space, so decoded text stays on one line. A language suffix
    // such as "*en" is ignored.
    for (const auto& c : std::vector<Case>{
             {"=?ISO-8859-1?Q?Caf=E9?=", "Caf\xC3\xA9"},
             {"=?UTF-8?B?w6l0w6k=?=", "\xC3\xA9t\xC3\xA9"},
             {"Re: =?utf-8?q?two_words?= ok", "Re: two words ok"},
             {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=\t=?UTF-8?Q?c?=", "abc"},                 // white space between words goes
             {"=?UTF-8?Q?caf=C3?= =?UTF-8?Q?=A9?=", "caf\xC3\xA9"},             // a character split across words
             {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
             // Words in a stateful charset are decoded one by one, each
             // returning to ASCII at its end, and then joined.
             {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=",
              "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
             {"=?iso-2022-jp?B?GyRCJUYbKEI=?==?ISO-2022-JP?B?GyRCJTklSBsoQg==?=",
              "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
             {"=?UTF-8?Q?=E3=83?= =?UTF-8?Q?=86?= =?ISO-2022-JP?B?GyRCJTklSBsoQg==?=",
              "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
             {"=?EUC-KR?B?x9GxuQ==?=", "\xED\x95\x9C\xEA\xB5\xAD"},
             {"=?UTF-8*en?Q?hi?=", "hi"},
             {"=?X-NO-SUCH-CHARSET?Q?abc?= x", "=?X-NO-SUCH-CHARSET?Q?abc?= x"},  // kept as written
             {"=?UTF-8?Q?line=0Abreak?=", "line break"},
             {"50% =?broken", "50% =?broken"},
         }) {
        EXPECT_EQ(imap::decodeEncodedWords(c.raw), c.text) << c.raw;
    }
    // Names go through the same decoding, and the byte E9 in ISO-8859-1 becomes the two UTF-8
    // bytes C3 A9.
    EXPECT_EQ(imap::senderName("=?ISO-8859-1?Q?Andr=E9?= <andre@x.test>"), "Andr\xC3\xA9");
}

TEST(IMAPReplyReader, HeaderDates) {
    struct Case {
        std::string value;
        std::optional<std::string> instant;
    };
    // Offsets are subtracted: 23:59:59 at -0830 is 08:29:59 on the next day, here in the next
    // year. Short years follow RFC 5322: 25 is 2025, 99 is 1999, and three digits are added to
    // 1900, so 125 is 2025. Seconds may be missing but a zone may not. Impossible days, hour 24
    // and trailing words give no date. A comment ending in a lone backslash must not make the
    // reader step past the end of the text.
    for (const auto& c : std::vector<Case>{
             {"Fri, 7 Mar 2025 09:15:00 +0100", "2025-03-07T08:15:00Z"},
             {"Mon, 31 Dec 2029 23:59:59 -0830", "2030-01-01T08:29:59Z"},
             {"Thu, 13 Feb 2025 10:00:00 +0000 (UTC)", "2025-02-13T10:00:00Z"},
             // The forms RFC 5322 keeps as obsolete, which real mail still has.
             {"7 Mar 2025 09:15:00 +0100", "2025-03-07T08:15:00Z"},
             {"Fri, 7 Mar 25 09:15:00 +0100", "2025-03-07T08:15:00Z"},
             {"Sun, 7 Mar 99 09:15:00 +0100", "1999-03-07T08:15:00Z"},
             {"Fri, 7 Mar 125 09:15:00 +0100", "2025-03-07T08:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 GMT", "2025-03-07T09:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 UT", "2025-03-07T09:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 EST", "2025-03-07T14:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 MST", "2025-03-07T16:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 PDT", "2025-03-07T16:15:00Z"},
             {"Fri, 7 Mar 2025 09:15:00 XYZ", "2025-03-07T09:15:00Z"},  // unknown: -0000
             {"Fri, 7 Mar 2025 09:15 +0100", "2025-03-07T08:15:00Z"},
             {"Fri,  7 Mar 2025\t09:15:00 +0100", "2025-03-07T08:15:00Z"},  // folded
             {"Friday, 7 Mar 2025 09:15:00 +0100", "2025-03-07T08:15:00Z"},
             {"Fri, 30 Feb 2025 09:15:00 +0100", std::nullopt},
             {"Fri, 7 Mar 2025 09:15:00 +0100 trailing", std::nullopt},
             {"Fri, 7 Mar 2025 09:15:00", std::nullopt},
             {"Fri, 7 Mar 20255 09:15:00 +0100", std::nullopt},
             {"Fri, 7 Mar 2025 24:15:00 +0100", std::nullopt},
             {"", std::nullopt},
             // Comments that never close, or close on an escape at the end.
             {"4 (", std::nullopt},
             {"4 (\\", std::nullopt},
             {"Fri, 7 Mar 2025 (\\", std::nullopt},
             {"Fri, 7 Mar 2025 09:15:00 +0100 (CET\\", "2025-03-07T08:15:00Z"},
             {"(\\", std::nullopt},
         }) {
        auto parsed = imap::parseHeaderDate(c.value);
        // An empty expectation means that the date must be refused, not guessed.
        EXPECT_EQ(parsed, c.instant ? Instant::parseISO8601(*c.instant) : std::nullopt) << c.value;
    }
}

TEST(IMAPReplyReader, FieldRules) {
    // A message with neither From nor Subject is dropped, even with a date. In the third, field
    // names match in any letter case, the later subject replaces the first, and the spaces around
    // it are trimmed.
    auto reply = fetchResponse(1, 1, "Date: 7 Mar 2025 09:15:00 +0100\r\n\r\n") +          // neither From nor Subject
                 fetchResponse(2, 2, "Subject: Only a subject\r\n\r\n") +                  // kept, empty from
                 fetchResponse(3, 3, "SUBJECT: first\r\nsubject:  =?utf-8?q?caf=C3=A9?=  \r\n\r\n") +
                 "a1 OK done\r\n";
    auto headers = parseHeaders(reply);
    ASSERT_EQ(headers.size(), 2u);
    // The first result is UID 2, which shows that UID 1 was left out rather than returned empty.
    EXPECT_EQ(headers[0].uid, 2);
    EXPECT_EQ(headers[0].from, "");
    EXPECT_EQ(headers[0].date, std::nullopt);
    EXPECT_EQ(headers[1].subject, "caf\xC3\xA9");
}

// Header text is the sender's: nothing in it may pose as protocol.
TEST(IMAPReplyReader, ASubjectCannotForgeAMessage) {
    // The forged FETCH text sits inside the literal, whose byte count covers the whole block. A
    // reader that searched for "FETCH" instead of skipping by length would report a message 999.
    auto reply = fetchResponse(1, 7,
                               "From: Eve <eve@evil.test>\r\n"
                               "Subject: hi * 2 FETCH (UID 999 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {30}\r\n"
                               "From: Ana <ana@example.com>\r\n\r\n") +
                 "a4 OK done\r\n";
    auto headers = parseHeaders(reply);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].uid, 7);
    EXPECT_EQ(headers[0].address, "ana@example.com");  // the later From line of the same block
    EXPECT_EQ(headers[0].subject, "hi * 2 FETCH (UID 999 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {30}");
}

TEST(IMAPReplyReader, ReadsTheGrammarNotTheLooks) {
    // E9 alone is not valid UTF-8, so the raw byte must be read as Latin-1. The block is 17 bytes
    // long, counted before any decoding.
    std::string latin1Block = "Subject: caf\xE9\r\n\r\n";
    // Seven responses, of which three give a header. UID 5 has other items and a nested list
    // before it, UID 6 carries its block as a quoted string, and UID 9 holds the Latin-1 byte. The
    // other four lack a UID, have one that is not a number, have NIL for a block, or promise 500
    // bytes and bring fewer.
    auto reply = std::string("* 1 FETCH (FLAGS (\\Seen \\Recent) UID 5 RFC822.SIZE 10 "
                             "BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {23}\r\nSubject: quoted? no\r\n\r\n)\r\n") +
                 "* 2 FETCH (UID 6 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] \"Subject: inline\")\r\n" +
                 "* 3 FETCH (FLAGS (\\Seen))\r\n" +                                  // no UID, no block
                 "* 4 FETCH (UID x BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {0}\r\n)\r\n" +  // UID not a number
                 "* 5 FETCH (UID 8 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] NIL)\r\n" +
                 "* 6 FETCH (UID 9 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {" + std::to_string(latin1Block.size()) +
                 "}\r\n" + latin1Block + ")\r\n" + "* 7 FETCH (UID 10 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {500}\r\n"
                 "Subject: cut short\r\n";  // literal longer than what came
    auto headers = parseHeaders(reply);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].uid, 5);
    EXPECT_EQ(headers[0].subject, "quoted? no");
    EXPECT_EQ(headers[1].uid, 6);
    EXPECT_EQ(headers[1].subject, "inline");
    EXPECT_EQ(headers[2].uid, 9);
    EXPECT_EQ(headers[2].subject, "caf\u00E9");
    EXPECT_TRUE(parseHeaders("a1 OK nothing\r\n").empty());
}

TEST(IMAPReplyReader, TaggedLineIsFoundOnlyOutsideLiterals) {
    // These 24 bytes end in what looks like the closing line for tag a3, yet they belong to the
    // literal.
    std::string block = "Subject: x\r\na3 OK fake\r\n";
    std::string head = "* 1 FETCH (UID 1 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {" + std::to_string(block.size()) +
                       "}\r\n";
    auto scan = imap::scanReply(head + block, "a3");
    EXPECT_EQ(scan.state, imap::ReplyScan::State::incomplete);
    // Nothing is consumed yet: the response that holds the literal has not ended, so the position
    // stays at its start.
    EXPECT_EQ(scan.end, 0u);
    auto whole = head + block + ")\r\na3 NO [SERVERBUG] broken\r\ntrailing";
    scan = imap::scanReply(whole, "a3");
    ASSERT_EQ(scan.state, imap::ReplyScan::State::complete);
    EXPECT_EQ(scan.taggedLine, "a3 NO [SERVERBUG] broken");
    // The end lies just past the tagged line's line break; bytes after it are not part of this
    // reply.
    EXPECT_EQ(scan.end, whole.size() - std::string("trailing").size());
    // The size in braces is enough to refuse the reply, before any of the literal has arrived.
    EXPECT_EQ(imap::scanReply("* 1 FETCH (BODY[] {99999999999}\r\n", "a1").state, imap::ReplyScan::State::tooLarge);
}

// Bytes come in pieces; each scan goes on where the last one stopped, so
// a long line is read once, not once per piece.
TEST(IMAPReplyReader, AReplyGrowingPieceByPieceIsScannedOnce) {
    const std::string block = "Subject: x\r\na3 OK fake\r\n";
    // Four mebibytes of lone carriage returns are a hard case for finding line ends, because each
    // one could be the first half of a CRLF. Reading them again for each of the 256 pieces would
    // be very slow.
    const std::string reply = "* 1 FETCH (UID 1 X " + std::string(4 << 20, '\r') + " BODY[HEADER] {" +
                              std::to_string(block.size()) + "}\r\n" + block + ")\r\n* 2 EXISTS\r\na3 OK done\r\n";
    // The long line comes in 16 KiB pieces, the rest in such pieces or in
    // pieces of 7 bytes (splitting the literal and the line ends).
    for (std::size_t piece : {std::size_t{1} << 14, std::size_t{7}}) {
        // These three positions are all that is carried from one scan to the next, and they start
        // again at zero for each piece size.
        std::size_t from = 0, segment = 0, searched = 0, length = 0;
        imap::ReplyScan scan;
        while (length < reply.size()) {
            length = std::min(reply.size(), length + (length < (4u << 20) ? std::size_t{1} << 14 : piece));
            // Each call gets the whole reply so far, not just the new piece, so the positions
            // count from the start of the reply.
            scan = imap::scanReply(std::string_view(reply).substr(0, length), "a3", from, segment, searched);
            if (scan.state != imap::ReplyScan::State::incomplete) break;
            // Within the long line, the next scan starts where this one
            // stopped, not at the line's start.
            if (length < (4u << 20)) {
                EXPECT_EQ(scan.searched, length);
            }
            // Taken over only after an incomplete scan; a finished one leaves the loop above with
            // its result intact.
            from = scan.end;
            segment = scan.segment;
            searched = scan.searched;
        }
        ASSERT_EQ(scan.state, imap::ReplyScan::State::complete);
        EXPECT_EQ(scan.taggedLine, "a3 OK done");
        // Both piece sizes must end at the same place, which shows that no split of a line end or
        // of the literal was missed.
        EXPECT_EQ(scan.end, reply.size());
    }
}

TEST(IMAPReplyReader, OnlyTheTaggedStatusWordOKIsSuccess) {
    // The word after the tag decides, in any letter case and with or without text behind it. A
    // later OK does not help a NO or BAD, and "a21" must not pass for "a2" just because it starts
    // the same way.
    EXPECT_TRUE(imap::isTaggedOK("a2 OK [READ-ONLY] done", "a2"));
    EXPECT_TRUE(imap::isTaggedOK("a2 ok", "a2"));
    EXPECT_FALSE(imap::isTaggedOK("a2 NO Mailbox doesn't exist: OK", "a2"));
    EXPECT_FALSE(imap::isTaggedOK("a2 BAD  OK", "a2"));
    EXPECT_FALSE(imap::isTaggedOK("a21 OK", "a2"));
    EXPECT_FALSE(imap::isTaggedOK("", "a2"));
}

TEST(IMAPReplyReader, SearchResults) {
    // Double spaces and words that are not numbers are skipped, and the numbers keep the server's
    // order. Only the first SEARCH line is read, so 99 does not appear.
    EXPECT_EQ(imap::searchResults("* SEARCH 3  17 x 4\r\n* SEARCH 99\r\na3 OK\r\n"),
              (std::vector<std::int64_t>{3, 17, 4}));
    // A SEARCH line without numbers and a reply without such a line both mean that nothing was
    // found, not an error.
    EXPECT_TRUE(imap::searchResults("* SEARCH\r\na3 OK\r\n").empty());
    EXPECT_TRUE(imap::searchResults("a3 OK\r\n").empty());
}

}  // namespace
}  // namespace orvel
