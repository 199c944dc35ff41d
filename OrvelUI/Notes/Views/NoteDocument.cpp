#include "OrvelUI/Notes/Views/NoteDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <stdexcept>

#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace notedoc {

namespace {

// What a character takes in the document: a line ending is one block
// separator; anything else its UTF-16 length, worked out from its bytes.
int documentLength(std::string_view character) {
    if (!character.empty() && (character.back() == '\n' || character == "\r" || character == "\u2028" ||
                               character == "\u2029"))
        return 1;
    int units = 0;
    for (const char c : character) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a lead byte begins a scalar
        if (byte >= 0xF0) ++units;            // beyond the BMP: a surrogate pair
    }
    return units;
}

// The length in bytes of the line ending at `p`, or 0 when none begins
// there. A line ending is a character of its own (CR LF is one).
std::size_t lineEndAt(const std::string& bytes, std::size_t p, std::size_t end) {
    const auto c = static_cast<unsigned char>(bytes[p]);
    if (c == '\n') return 1;
    if (c == '\r') return p + 1 < end && bytes[p + 1] == '\n' ? 2 : 1;
    if (c == 0xE2 && p + 2 < end && static_cast<unsigned char>(bytes[p + 1]) == 0x80 &&
        (static_cast<unsigned char>(bytes[p + 2]) == 0xA8 || static_cast<unsigned char>(bytes[p + 2]) == 0xA9))
        return 3;
    return 0;
}

}  // namespace

QFont fontFor(std::optional<NoteFormatting::Kind> kind, std::uint32_t intent) {
    const bool heading = kind == NoteFormatting::Kind::heading;
    QFont font = views::font(heading ? text::title3 : text::body, heading ? QFont::DemiBold : QFont::Normal);
    if (intent & InlinePresentationIntent::stronglyEmphasized) font.setWeight(heading ? QFont::ExtraBold : QFont::Bold);
    if (intent & InlinePresentationIntent::emphasized) font.setItalic(true);
    return font;
}

QTextCharFormat charFormat(const TextAttributes& attributes) {
    QTextCharFormat format;
    format.setFont(fontFor(attributes.noteBlock, attributes.inlinePresentationIntent));
    if (attributes.inlinePresentationIntent != 0)
        format.setProperty(intentProperty, static_cast<int>(attributes.inlinePresentationIntent));
    if (attributes.noteBlock) format.setProperty(blockKindProperty, static_cast<int>(*attributes.noteBlock) + 1);
    return format;
}

TextAttributes attributesOf(const QTextCharFormat& format) {
    TextAttributes out;
    if (format.hasProperty(intentProperty))
        out.inlinePresentationIntent = static_cast<std::uint32_t>(format.intProperty(intentProperty)) &
                                       (InlinePresentationIntent::emphasized | InlinePresentationIntent::stronglyEmphasized);
    if (format.hasProperty(blockKindProperty)) {
        const int kind = format.intProperty(blockKindProperty) - 1;
        if (kind >= 0 && kind <= static_cast<int>(NoteFormatting::Kind::numbered))
            out.noteBlock = static_cast<NoteFormatting::Kind>(kind);
    }
    return out;
}

void load(QTextDocument& document, const AttributedText& text) {
    // The whole text goes in at once, plain, a paragraph separator for each
    // line ending; then the runs that are not plain get their formats, and
    // the lines their own formats. Inserting run by run with a block per line
    // cost a document edit per piece.
    struct Stretch {
        int from = 0, to = 0;
        TextAttributes attributes;
    };
    QString whole;
    whole.reserve(static_cast<qsizetype>(text.utf8().size()));
    std::vector<Stretch> stretches;                         // text that is not plain
    std::vector<std::pair<int, TextAttributes>> lineKinds;  // a line's first character, when not plain
    std::vector<std::pair<int, QTextBlockFormat>> endings;  // a line's ending, when it carries anything
    const auto& bytes = text.utf8();
    const TextAttributes plain;
    int lineAt = 0;
    bool lineStart = true;
    for (const auto& run : text.runs()) {
        const auto& attributes = run.attributes;
        auto b = text.byteOffset(run.start);
        const auto e = text.byteOffset(run.start + run.length);
        while (b < e) {
            auto p = b;
            std::size_t ending = 0;
            while (p < e && (ending = lineEndAt(bytes, p, e)) == 0) ++p;
            if (lineStart) {
                // An empty line still types in its kind.
                if (!(attributes == plain)) lineKinds.emplace_back(lineAt, attributes);
                lineStart = false;
            }
            if (p > b) {
                const auto from = static_cast<int>(whole.size());
                whole += QString::fromUtf8(bytes.data() + b, static_cast<qsizetype>(p - b));
                const auto to = static_cast<int>(whole.size());
                if (!(attributes == plain)) {
                    if (!stretches.empty() && stretches.back().to == from && stretches.back().attributes == attributes)
                        stretches.back().to = to;
                    else
                        stretches.push_back({from, to, attributes});
                }
            }
            if (ending == 0) {
                b = p;
                continue;
            }
            const auto character = std::string_view(bytes).substr(p, ending);
            QTextBlockFormat block;
            if (character != "\n")
                block.setProperty(lineEndProperty, QString::fromUtf8(character.data(), static_cast<qsizetype>(ending)));
            if (attributes.inlinePresentationIntent != 0)
                block.setProperty(lineEndIntentProperty, static_cast<int>(attributes.inlinePresentationIntent));
            if (attributes.noteBlock) block.setProperty(lineEndKindProperty, static_cast<int>(*attributes.noteBlock) + 1);
            if (!block.properties().isEmpty()) endings.emplace_back(lineAt, std::move(block));
            whole += QChar::ParagraphSeparator;
            lineAt = static_cast<int>(whole.size());
            lineStart = true;
            b = p + ending;
        }
    }

    // A note has a few kinds of run; each is made into a format once.
    std::vector<std::pair<TextAttributes, QTextCharFormat>> formats;
    auto formatOf = [&formats](const TextAttributes& attributes) -> const QTextCharFormat& {
        for (const auto& [kind, format] : formats)
            if (kind == attributes) return format;
        formats.emplace_back(attributes, charFormat(attributes));
        return formats.back().second;
    };
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    const auto plainFormat = charFormat(plain);
    cursor.setBlockCharFormat(plainFormat);
    cursor.insertText(whole, plainFormat);
    for (const auto& stretch : stretches) {
        cursor.setPosition(stretch.from);
        cursor.setPosition(stretch.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formatOf(stretch.attributes));
    }
    for (const auto& [at, attributes] : lineKinds) {
        cursor.setPosition(at);
        cursor.setBlockCharFormat(formatOf(attributes));
    }
    for (const auto& [at, block] : endings) {
        cursor.setPosition(at);
        cursor.setBlockFormat(block);
    }
    cursor.endEditBlock();
}

AttributedText read(const QTextDocument& document) { return readBlocks(document.begin(), document.lastBlock()); }

AttributedText readBlocks(const QTextBlock& first, const QTextBlock& last, std::vector<std::uint32_t>* characters) {
    // The text is gathered whole and split into characters once: a
    // character takes the attributes of the stretch its first byte came
    // from, as appending the stretches one by one would give it. Appending
    // them split every stretch twice and grew the character starts over and
    // over, which for a paste of 10 MB was most of reading it back.
    if (!first.isValid() || !last.isValid() || last.blockNumber() < first.blockNumber()) return {};
    std::string bytes;
    struct Stretch {
        std::size_t byte;
        TextAttributes attributes;
    };
    std::vector<Stretch> stretches;  // where the attributes change, in bytes
    std::vector<std::size_t> lineEnds;  // after each line, its ending included
    const auto add = [&](const std::string& piece, const TextAttributes& attributes) {
        if (piece.empty()) return;
        if (stretches.empty() || !(stretches.back().attributes == attributes)) stretches.push_back({bytes.size(), attributes});
        bytes += piece;
    };
    for (auto block = first;; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            if (!fragment.isValid()) continue;
            // A soft line break the owner cannot type in this editor is kept as text.
            add(fragment.text().toStdString(), attributesOf(fragment.charFormat()));
        }
        // The line's ending rides on its block; the document's last line has none.
        if (block.next().isValid()) {
            const auto format = block.blockFormat();
            const auto ending = format.property(lineEndProperty).toString();
            TextAttributes endingAttributes;
            if (format.hasProperty(lineEndIntentProperty) || format.hasProperty(lineEndKindProperty)) {
                QTextCharFormat carried;
                if (format.hasProperty(lineEndIntentProperty))
                    carried.setProperty(intentProperty, format.intProperty(lineEndIntentProperty));
                if (format.hasProperty(lineEndKindProperty))
                    carried.setProperty(blockKindProperty, format.intProperty(lineEndKindProperty));
                endingAttributes = attributesOf(carried);
            }
            add(ending.isEmpty() ? std::string("\n") : ending.toStdString(), endingAttributes);
        }
        lineEnds.push_back(bytes.size());
        if (block == last || !block.next().isValid()) break;
    }
    if (bytes.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    auto starts = orvel::text::graphemeStarts(bytes);
    // The character whose first byte is at or after a byte; a line ending
    // is a character of its own, so each line's count stands.
    std::size_t at = 0;
    const auto characterFrom = [&](std::size_t byte) {
        while (at < starts.size() && starts[at] < byte) ++at;
        return at;
    };
    std::vector<AttributedText::Run> runs;
    runs.reserve(stretches.size());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto from = characterFrom(stretches[i].byte);
        if (!runs.empty()) runs.back().length = from - runs.back().start;
        runs.push_back({from, 0, stretches[i].attributes});
    }
    if (!runs.empty()) runs.back().length = starts.size() - 1 - runs.back().start;
    if (characters) {
        at = 0;
        std::size_t line = 0;
        for (const auto end : lineEnds) {
            const auto next = characterFrom(end);
            characters->push_back(static_cast<std::uint32_t>(next - line));
            line = next;
        }
    }
    return AttributedText::withRuns(std::move(bytes), std::move(starts), runs);
}

std::size_t offsetOf(const AttributedText& text, int position) {
    int at = 0;
    const auto n = text.length();
    for (std::size_t i = 0; i < n; ++i) {
        if (at >= position) return i;
        at += documentLength(text.character(i));
    }
    return n;
}

int positionOf(const AttributedText& text, std::size_t offset) {
    int at = 0;
    const auto n = std::min(offset, text.length());
    for (std::size_t i = 0; i < n; ++i) at += documentLength(text.character(i));
    return at;
}

}  // namespace notedoc

QVariant NoteTextDocument::loadResource(int, const QUrl&) { return {}; }

}  // namespace orvel::views
