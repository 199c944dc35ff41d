#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// Splits a byte stream into lines as it arrives. A line ends at LF, CRLF or a
// lone CR; a CR that ends one piece and an LF that starts the next make one
// ending. A line is handed out as soon as its ending arrives, without waiting
// for more bytes. Line texts never hold CR or LF.
class HttpLineReader {
public:
    explicit HttpLineReader(std::size_t maxLineBytes);

    // An unfinished line longer than the cap stops the reading: the lines
    // before it are still handed out, then next() throws HttpError
    // (lineTooLong).
    void feed(std::string_view bytes);
    // The input ended cleanly: an unfinished last line becomes a line.
    void finish();

    // The next complete line, if one is waiting.
    std::optional<std::string> next();
    bool hasLine() const { return !lines_.empty() || overflowed_; }

private:
    std::size_t maxLineBytes_;
    std::deque<std::string> lines_;
    std::string partial_;
    bool skipLineFeed_ = false;
    bool finished_ = false;
    bool overflowed_ = false;
};

}  // namespace orvel
