#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Records/AttributedText.h"
#include "OrvelCore/Records/NoteFormatting.h"

namespace orvel {

// Converts a note's body and formatting to the editor's attributed text and
// back, and turns lines into headings or list items. Bold and italic ride on
// the inline presentation bits; a line's kind rides on the note block
// attribute of each of its characters; list lines show a marker ("•\t" or
// "1.\t") that is never part of the stored body.
struct NoteRichText {
    static constexpr std::string_view bulletMarker = "\u2022\t";

    struct Parsed {
        std::string body;
        std::optional<NoteFormatting> formatting;
        friend bool operator==(const Parsed&, const Parsed&) = default;
    };

    static AttributedText attributed(std::string_view body, const std::optional<NoteFormatting>& formatting);
    // A line is a list item when it carries a list kind and still starts
    // with a marker (deleting the marker ends the item); only then is the
    // marker dropped from the body. Text that merely looks like a marker on
    // any other line is kept as typed. A heading is the attribute alone.
    static Parsed parse(const AttributedText& text);
    // Sets the kind of every line the half-open character range [lower,
    // upper) touches (markers counted, both ends inclusive), or clears it
    // when all of them already have that kind; then renumbers every numbered
    // line.
    static void setBlock(NoteFormatting::Kind kind, std::size_t lower, std::size_t upper, AttributedText& text);
};

}  // namespace orvel
