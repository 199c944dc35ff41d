#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/AttributedText.h"
#include "OrvelCore/Records/NoteBodyShape.h"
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

    // Keeps the parse of an editor text current through its edits, reading
    // again only the lines an edit touched (and the line after them), so a
    // keystroke in a long note costs about its line rather than the note.
    // What it holds always equals `parse` of the text it was last given.
    class Parser {
    public:
        // A list line's marker: its line, characters and bytes. Lines
        // without one (most of them) keep only their characters.
        struct MarkerShape {
            std::uint32_t line = 0;
            std::uint32_t characters = 0;
            std::uint32_t bytes = 0;
        };

        explicit Parser(const AttributedText& text);
        const Parsed& parsed() const { return parsed_; }
        // `text` is the text last given after edits that changed only its
        // characters [at, at + removed) as they stood then: replaced them by
        // any number of characters, or changed their attributes (an insertion
        // removes none). The range must hold every change since the last
        // update; one whose lines plainly no longer fit the text (they do not
        // end at a line feed where they should) is read whole.
        void update(const AttributedText& text, std::size_t at, std::size_t removed);
        // The bytes of the body that no update touched since the last call
        // (none for a parse just made or read whole), and from now on all.
        KeptBytes takeKept();

    private:
        void readWhole(const AttributedText& text);

        Parsed parsed_;
        // Per line of the text last given: its characters, marker included,
        // line feed excluded. The bytes of a line's part of the body are
        // found in the body itself, so a note of many short lines costs four
        // bytes a line here.
        std::vector<std::uint32_t> lines_;
        std::vector<MarkerShape> markers_;  // in line order
        std::size_t length_ = 0;  // characters of the text last given
        // The body's bytes kept since the last take; past the body's
        // length when nothing was touched.
        std::size_t keptBefore_ = 0, keptAfter_ = 0;
    };
};

}  // namespace orvel
