#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Support/Text.h"
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

// The editor's text as the rich-text widget could hand it over: any text
// with any attributes on any stretch, and the line commands applied to any
// range. The widget's text is always UTF-8, so stray bytes become U+FFFD as
// they would on the way in. Reading it back into a note and reopening
// that note must give the same note again, or every autosave would drift;
// and a parse kept current step by step must equal the whole one.

namespace {

using orvel::AttributedText;
using orvel::NoteFormatting;
using orvel::NoteRichText;
using orvel::TextAttributes;
using orvel::fuzzing::fault;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text(std::size_t length) {
        std::string out;
        while (length-- > 0 && !done()) out.push_back(static_cast<char>(byte()));
        return out;
    }
};

std::optional<NoteFormatting::Kind> kindOf(std::uint8_t bits) {
    switch (bits % 4) {
        case 1: return NoteFormatting::Kind::heading;
        case 2: return NoteFormatting::Kind::bullet;
        case 3: return NoteFormatting::Kind::numbered;
        default: return std::nullopt;
    }
}

void fuzzRichText(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    AttributedText text;
    // Kept current through every step, it must end as the whole parse.
    NoteRichText::Parser kept(text);
    // Segments: one control byte, one length byte, then that many bytes of
    // text. A control byte with the top bit set is a line command instead:
    // the kind and a range over the text so far.
    while (!in.done()) {
        const auto control = in.byte();
        if (control & 0x80) {
            const auto kind = kindOf(control).value_or(NoteFormatting::Kind::heading);
            const std::size_t lower = in.byte();
            const std::size_t upper = lower + in.byte();
            const auto before = text.length();
            NoteRichText::setBlock(kind, lower, upper, text);
            kept.update(text, 0, before);  // renumbering reaches any line
            continue;
        }
        TextAttributes attributes;
        attributes.inlinePresentationIntent = control & 0x3;
        attributes.noteBlock = kindOf(static_cast<std::uint8_t>(control >> 2));
        const auto before = text.length();
        text.append(orvel::text::toUtf8(orvel::text::toUtf32(in.text(in.byte() % 64))), attributes);
        kept.update(text, before, 0);
    }

    const auto parsed = NoteRichText::parse(text);
    if (!(kept.parsed() == parsed)) fault("A parse kept through the edits differs from the whole parse:", parsed.body);
    const auto reopened = NoteRichText::parse(NoteRichText::attributed(parsed.body, parsed.formatting));
    if (!(reopened == parsed)) fault("A note changed when reopened in the editor:", parsed.body);
}

const orvel::fuzzing::FuzzTarget richText("NoteRichTextFuzzer", fuzzRichText);

}  // namespace
