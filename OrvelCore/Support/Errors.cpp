/*
 * Builds the text of decoding errors, joining the path with dots: "items" and "Index 2" end the
 * message with "(at items.Index 2)".
 */
#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {
std::string joinPath(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& p : path) {
        if (!out.empty()) out += '.';
        out += p;
    }
    return out;
}
}  // namespace

// The base is initialised first, so its message reads both arguments before the members move them.
DecodeError::DecodeError(DecodeErrorKind kind, std::vector<std::string> codingPath, std::string description)
    : OrvelError(codingPath.empty() ? description : description + " (at " + joinPath(codingPath) + ")"),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      description_(std::move(description)) {}

std::string DecodeError::pathString() const { return joinPath(codingPath_); }

}  // namespace orvel
