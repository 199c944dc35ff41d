#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/NoteFormatting.h"

namespace orvel {

// Bits of the inline presentation attribute the note editor uses.
struct InlinePresentationIntent {
    static constexpr std::uint32_t emphasized = 1;          // italic
    static constexpr std::uint32_t stronglyEmphasized = 2;  // bold
};

// The attribute that carries a line's kind on each of its characters.
struct NoteBlockAttribute {
    static constexpr std::string_view name = "orvel.noteBlock";
    using Value = NoteFormatting::Kind;
};

// The attributes one character of an editor text carries: the inline
// presentation bit set (0 when absent) and the note block kind.
struct TextAttributes {
    std::uint32_t inlinePresentationIntent = 0;
    std::optional<NoteBlockAttribute::Value> noteBlock;

    bool isEmpty() const { return inlinePresentationIntent == 0 && !noteBlock; }
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// Text with attributes per character, independent of any UI toolkit: the
// note editor adapts its rich-text widget to it. Offsets and lengths count
// characters (grapheme clusters). Ranges reaching past the end are cut to
// the text; an offset past the end means the end.
//
// The text is one UTF-8 buffer with the byte offset where each character
// begins, and the attributes are runs over characters, so a long note costs
// a few bytes per character rather than a string each. The offsets past the
// last edit are kept from the end of the text, so typing on in one place
// rewrites none of the offsets after it, however long the text.
class AttributedText {
public:
    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedText() = default;
    explicit AttributedText(std::string_view text, TextAttributes attributes = {});
    // The text with the attributes of the given runs (in order, over
    // characters); characters no run covers have none.
    static AttributedText withRuns(std::string_view text, const std::vector<Run>& runs);
    // The same when the caller already knows where each character begins
    // (as `text::graphemeStarts` gives it, the end included).
    static AttributedText withRuns(std::string text, std::vector<std::uint32_t> starts, const std::vector<Run>& runs);

    std::size_t length() const { return starts_.size() - 1; }
    bool isEmpty() const { return text_.empty(); }
    std::string string() const { return text_; }
    const std::string& utf8() const { return text_; }
    // Throws std::out_of_range past the end.
    std::string_view character(std::size_t index) const;
    const TextAttributes& attributes(std::size_t index) const;
    // The byte offset where a character begins (the text's length for an
    // offset at or past the end), and the character a byte belongs to.
    std::size_t byteOffset(std::size_t index) const;
    std::size_t characterAtByte(std::size_t byte) const;
    // The same, searching forward from a character at or before it: cheap
    // when walking a text from start to end.
    std::size_t characterAtByte(std::size_t byte, std::size_t from) const;
    // Maximal stretches of characters with equal attributes, in order.
    const std::vector<Run>& runs() const { return runs_; }

    // Room for the text to grow by `bytes` bytes and `characters`
    // characters without moving: a text kept for editing, made as a copy of
    // exactly its size, would otherwise be copied whole on its first edit.
    void reserveMore(std::size_t bytes, std::size_t characters);

    void append(std::string_view text, TextAttributes attributes = {});
    void append(const AttributedText& other);
    // Characters that join the character before or after the seam into one
    // cluster (a combining accent, say) become part of it and take its
    // attributes.
    void insert(std::size_t at, std::string_view text, TextAttributes attributes = {});
    void remove(std::size_t start, std::size_t length);
    void replace(std::size_t start, std::size_t length, std::string_view text, TextAttributes attributes = {});
    // The same with another attributed text, its attributes kept, in one
    // splice however many runs it has.
    void replace(std::size_t start, std::size_t length, const AttributedText& with);

    void setInlinePresentationIntent(std::size_t start, std::size_t length, std::uint32_t bits);
    void setNoteBlock(std::size_t start, std::size_t length, std::optional<NoteBlockAttribute::Value> kind);
    void setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
    // Where each character begins, then the end: one entry per character
    // and one more. The entries lie in one buffer with a gap at the last
    // edit; those before the gap are byte offsets, those after it count back
    // from the end of the text, so a change in the text's length moves none
    // of them. An edit moves only the entries between it and the last one.
    class Starts {
    public:
        Starts() : entries_{0} {}
        // From offsets in order, the end included.
        explicit Starts(std::vector<std::uint32_t> offsets);
        std::size_t size() const { return entries_.size() - gapLength_; }
        std::uint32_t operator[](std::size_t i) const {
            return i < gap_ ? entries_[i] : end_ - entries_[i + gapLength_];
        }
        // The first entry in [lo, hi) above `byte`, or `hi`.
        std::size_t upperBound(std::uint32_t byte, std::size_t lo, std::size_t hi) const;
        // Replaces entries [b, e) by `count` offsets of the text as it is
        // after the edit, whose length is then `end` bytes; the entries
        // after `e` are the same characters, moved with the text.
        void splice(std::size_t b, std::size_t e, const std::uint32_t* offsets, std::size_t count, std::uint32_t end);
        void reserveMore(std::size_t count);
        bool equals(const Starts& other) const;
        friend bool operator==(const Starts& a, const Starts& b) { return a.equals(b); }

    private:
        void moveGap(std::size_t to);

        std::vector<std::uint32_t> entries_;
        std::size_t gap_ = 1;  // the gap's place among the entries
        std::size_t gapLength_ = 0;
        std::uint32_t end_ = 0;  // the text's length in bytes
    };

    // Splits the text around an edit that touched characters [first, last)
    // into characters afresh (a seam can join characters into one, or undo
    // such a join), keeping each character's attributes.
    void resegment(std::size_t first, std::size_t last);
    // The same after `count` characters, already split among themselves,
    // were put in at `at`: only the seams on either side can join or part
    // characters (and what follows a seam, up to where a character must
    // begin).
    void resegmentSeams(std::size_t at, std::size_t count);
    std::pair<std::size_t, std::size_t> bounds(std::size_t start, std::size_t length) const;

    // Runs: the one holding a character; a run boundary at a character;
    // joining neighbours with equal attributes and dropping empty runs.
    std::size_t runIndexAt(std::size_t index) const;
    void splitRunAt(std::size_t index);
    void mergeRuns();
    // The same among runs [first, last), which an edit changed, and the run
    // on either side; the rest are maximal already.
    void mergeRunsNear(std::size_t first, std::size_t last);
    void insertRun(std::size_t at, std::size_t count, const TextAttributes& attributes);
    void eraseRuns(std::size_t begin, std::size_t end);
    void setRuns(const std::vector<Run>& runs);
    template <class Change>
    void changeAttributes(std::size_t start, std::size_t length, Change change);

    std::string text_;
    Starts starts_;
    std::vector<Run> runs_;                 // cover the text in order, maximal
};

}  // namespace orvel
