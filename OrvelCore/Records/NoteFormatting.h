#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The light formatting stored beside a note's plain body: bold and italic
// runs (marks) and line kinds (blocks). Offsets and lengths count characters
// (grapheme clusters) of the body, line feeds included; a block's line is the
// zero-based index of a line between line feeds.
struct NoteFormatting {
    enum class Style { bold, italic };
    enum class Kind { heading, bullet, numbered };

    struct Mark {
        std::int64_t start = 0;
        std::int64_t length = 0;
        Style style = Style::bold;
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    struct Block {
        std::int64_t line = 0;
        Kind kind = Kind::heading;
        friend bool operator==(const Block&, const Block&) = default;
    };

    std::vector<Mark> marks;
    std::vector<Block> blocks;

    bool isEmpty() const { return marks.empty() && blocks.empty(); }
    // The kind of the first block for that line.
    std::optional<Kind> kind(std::int64_t ofLine) const;

    // The one normalising step: drops or shortens what does not fit the
    // body, keeps one block per line (the first given), merges touching and
    // overlapping marks of one style and orders the marks. Nothing when no
    // mark and no block survive.
    std::optional<NoteFormatting> clamped(std::string_view body) const;
    // The same for a body of `characterCount` characters in `lineCount` lines.
    std::optional<NoteFormatting> clamped(std::int64_t characterCount, std::int64_t lineCount) const;

    friend bool operator==(const NoteFormatting&, const NoteFormatting&) = default;
};

// Bulleted and numbered lines are list items; headings are not.
bool isListItem(NoteFormatting::Kind kind);

template <>
struct EnumTraits<NoteFormatting::Style> {
    static constexpr std::string_view name = "Style";
    static constexpr std::array cases{std::pair{NoteFormatting::Style::bold, std::string_view{"bold"}},
                                      std::pair{NoteFormatting::Style::italic, std::string_view{"italic"}}};
};

template <>
struct EnumTraits<NoteFormatting::Kind> {
    static constexpr std::string_view name = "Kind";
    static constexpr std::array cases{std::pair{NoteFormatting::Kind::heading, std::string_view{"heading"}},
                                      std::pair{NoteFormatting::Kind::bullet, std::string_view{"bullet"}},
                                      std::pair{NoteFormatting::Kind::numbered, std::string_view{"numbered"}}};
};

template <>
struct Codec<NoteFormatting::Mark> {
    static Json encode(const NoteFormatting::Mark& value);
    static NoteFormatting::Mark decode(const Decoder& decoder);
};

template <>
struct Codec<NoteFormatting::Block> {
    static Json encode(const NoteFormatting::Block& value);
    static NoteFormatting::Block decode(const Decoder& decoder);
};

// Read tolerantly: a mark or block that cannot be read is dropped on its
// own; only a value that is not an object, or lists that are not arrays,
// fail. Decoding does not clamp.
template <>
struct Codec<NoteFormatting> {
    static Json encode(const NoteFormatting& value);
    static NoteFormatting decode(const Decoder& decoder);
};

}  // namespace orvel
