#pragma once

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "OrvelCore/Records/AttributedText.h"

namespace orvel::views {

// The note editor's document adapter: an attributed text shown in a
// QTextDocument, one block per line, and read back. A character's bold and
// italic bits and its line kind ride on character properties of their own;
// the font is only ever derived from them (a heading is already semibold,
// so weight says nothing about bold). A line that ended in something other
// than a line feed (a carriage return and line feed, say) keeps that ending
// on its block, so a body comes back exactly as it went in.
namespace notedoc {

inline constexpr int intentProperty = 0x100000 + 71;     // QTextFormat::UserProperty + 71
inline constexpr int blockKindProperty = 0x100000 + 72;  // kind + 1; absent on plain lines
inline constexpr int lineEndProperty = 0x100000 + 73;    // the block's ending, when not "\n"
inline constexpr int lineEndIntentProperty = 0x100000 + 74;  // the ending's own attributes, when it has any
inline constexpr int lineEndKindProperty = 0x100000 + 75;

// The font rule: heading lines in the title-3 size at semibold, others in
// the body size; then bold, then italic, by the bits.
QFont fontFor(std::optional<NoteFormatting::Kind> kind, std::uint32_t intent);
QTextCharFormat charFormat(const TextAttributes& attributes);
TextAttributes attributesOf(const QTextCharFormat& format);

// Replaces the document's content with the text, as one undo step.
void load(QTextDocument& document, const AttributedText& text);
// The document's content as an attributed text.
AttributedText read(const QTextDocument& document);
// The lines of the blocks [first, last] as they stand in `read`, each with
// its line ending unless it is the document's last; `characters`, when
// given, gets each line's length in characters, its ending included.
AttributedText readBlocks(const QTextBlock& first, const QTextBlock& last,
                          std::vector<std::uint32_t>* characters = nullptr);
// Document positions and character (grapheme) offsets, over the text the
// document holds.
std::size_t offsetOf(const AttributedText& text, int position);
int positionOf(const AttributedText& text, std::size_t offset);

}  // namespace notedoc

// A document that never loads an outside resource: an image or style sheet
// named in pasted or loaded markup stays unloaded.
class NoteTextDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace orvel::views
