#pragma once

#include <string>
#include <string_view>

namespace orvel::sentences {

// `text` ending as a sentence does: trailing blanks dropped, and a full stop
// put after it unless it already ends with one, a question or exclamation
// mark or an ellipsis (a closing quotation mark or bracket after it
// counts). A trailing colon, semicolon or comma gives way to the full stop.
// An error's own text often ends bare ("…: Read-only file system"); this
// is how it is finished before a sentence of ours follows it.
std::string finished(std::string_view text);

// `first` finished as a sentence, then a space, then `next`. Either may be
// empty: then the other is given alone (`first` still finished).
std::string joined(std::string_view first, std::string_view next);

}  // namespace orvel::sentences
