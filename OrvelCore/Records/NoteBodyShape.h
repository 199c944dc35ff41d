#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "OrvelCore/Records/NoteFormatting.h"

namespace orvel {

// The bytes of a body that a change kept as they were: the first `before`
// and the last `after` (together at most the shorter body's length).
struct KeptBytes {
    std::size_t before = 0;
    std::size_t after = 0;
    friend bool operator==(const KeptBytes&, const KeptBytes&) = default;
};

// What clamping a note's formatting needs to know of its body, its lines
// and characters, kept through the body's edits: a keystroke in a long note
// then clamps the formatting after reading only the lines it touched, with
// the same result as `NoteFormatting::clamped(body)`.
class NoteBodyShape {
public:
    explicit NoteBodyShape(std::string_view body);

    // The body changed from `old` to `body`, keeping `kept` of `old`.
    void update(std::string_view old, std::string_view body, KeptBytes kept);
    // `formatting.clamped(body)` for `body`, the body last given.
    std::optional<NoteFormatting> clamp(const NoteFormatting& formatting, std::string_view body);

private:
    struct Counts {
        std::int64_t lineFeeds = 0, pairs = 0, high = 0;  // pairs: CR LF
    };
    static Counts count(std::string_view bytes);

    std::int64_t bytes_ = 0;
    Counts counts_;
    // The characters, counted whole the first time a mark reaches past what
    // the bytes alone tell, and kept from then on.
    std::optional<std::int64_t> characters_;
};

}  // namespace orvel
