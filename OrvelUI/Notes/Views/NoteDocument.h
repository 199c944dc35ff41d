#pragma once

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Lays the document out in slices of a few milliseconds while the view is
// idle, in place of the pieces Qt lays out on a timer of its own after the
// document is shown (they grow to 200,000 characters, a quarter of a
// second and more on the screen thread each). The same lines are laid out
// in the same order, only the slices are smaller. Lasts as long as the
// document; call once per document, when it is set on the view.
void layOutInSlices(QTextDocument& document);
// Makes an edit too large to lay out at once (a paste of megabytes: Qt lays
// out all the text an edit changed when it ends, seconds of the screen
// thread for 10 MB) with the layout held off, then lays the whole document
// out again from the top in the slices above. `laidOut` runs once they
// have reached the end and the view has the document's height (at once
// when nothing was left to lay out); it is dropped with the document.
// Without slices on the document, Qt's own pieces lay it out and `laidOut`
// runs at once.
void editLaidOutInSlices(QTextDocument& document, const std::function<void()>& edit, std::function<void()> laidOut);
// Whether the document's last line is laid out (and so every line before it).
bool laidOutToEnd(const QTextDocument& document);
// Runs `then` once the slices above have laid the document out to its end
// and the view has its height; false, running nothing, when the end is laid
// out already or the document has no slices to wait for. While something
// waits the slices take longer of each tick. `then` is dropped with the
// document.
bool whenLaidOut(QTextDocument& document, std::function<void()> then);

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
