/*
 * Turns pieces of bytes into a queue of lines, carrying the unfinished tail and a pending CR from
 * one feed to the next. The caller feeds, takes lines with next, and calls finish at the clean
 * end. Overflow is kept as a flag, and next throws for it only once the queue is empty.
 */
#include "OrvelCore/Net/HttpLineReader.h"

#include <fmt/format.h>

#include "OrvelCore/Net/HttpError.h"

namespace orvel {

HttpLineReader::HttpLineReader(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

void HttpLineReader::feed(std::string_view bytes) {
    while (!bytes.empty() && !overflowed_) {
        // A CR ended the last line, so an LF right after it belongs to that ending. Fed "a\r" and
        // then "\nb", the reader yields "a" and keeps "b", with no empty line between.
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (bytes.front() == '\n') {
                bytes.remove_prefix(1);
                continue;
            }
        }
        const auto end = bytes.find_first_of("\r\n");
        const auto piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > maxLineBytes_) {
            overflowed_ = true;
            partial_.clear();
            return;
        }
        partial_.append(piece);
        if (end == std::string_view::npos) return;
        skipLineFeed_ = bytes[end] == '\r';
        lines_.push_back(std::move(partial_));
        partial_.clear();
        bytes.remove_prefix(end + 1);
    }
}

void HttpLineReader::finish() {
    if (finished_ || overflowed_) return;
    finished_ = true;
    if (!partial_.empty()) {
        lines_.push_back(std::move(partial_));
        partial_.clear();
    }
}

std::optional<std::string> HttpLineReader::next() {
    if (lines_.empty()) {
        if (overflowed_) {
            throw HttpError(HttpErrorKind::lineTooLong,
                            fmt::format("A line of the answer ran past {} bytes.", maxLineBytes_));
        }
        return std::nullopt;
    }
    auto line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

}  // namespace orvel
