#include "OrvelUI/Notes/Views/NoteDocument.h"

#include <QTextBlock>
#include <QTextCursor>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace notedoc {

namespace {

// What a character takes in the document: a line ending is one block
// separator; anything else its UTF-16 length.
int documentLength(const std::string& character) {
    if (!character.empty() && (character.back() == '\n' || character == "\r" || character == "\u2028" ||
                               character == "\u2029"))
        return 1;
    return static_cast<int>(QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size())).size());
}

bool isLineEnd(const std::string& character) {
    return character == "\n" || character == "\r\n" || character == "\r" || character == "\u2028" ||
           character == "\u2029";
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
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(charFormat({}));
    // Runs are inserted whole; line endings start the next block.
    QString pending;
    TextAttributes pendingAttributes;
    auto put = [&] {
        if (pending.isEmpty()) return;
        cursor.insertText(pending, charFormat(pendingAttributes));
        pending.clear();
    };
    const auto n = text.length();
    bool lineStart = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& character = text.character(i);
        const auto& attributes = text.attributes(i);
        if (lineStart) {
            // An empty line still types in its kind.
            cursor.setBlockCharFormat(charFormat(attributes));
            lineStart = false;
        }
        if (isLineEnd(character)) {
            put();
            QTextBlockFormat block;
            if (character != "\n") block.setProperty(lineEndProperty, QString::fromStdString(character));
            if (attributes.inlinePresentationIntent != 0)
                block.setProperty(lineEndIntentProperty, static_cast<int>(attributes.inlinePresentationIntent));
            if (attributes.noteBlock) block.setProperty(lineEndKindProperty, static_cast<int>(*attributes.noteBlock) + 1);
            cursor.setBlockFormat(block);
            cursor.insertBlock(QTextBlockFormat(), charFormat(i + 1 < n ? text.attributes(i + 1) : TextAttributes{}));
            lineStart = true;
            continue;
        }
        if (!(attributes == pendingAttributes)) {
            put();
            pendingAttributes = attributes;
        }
        pending += QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size()));
    }
    put();
    cursor.endEditBlock();
}

AttributedText read(const QTextDocument& document) {
    AttributedText out;
    std::string run;
    TextAttributes runAttributes;
    auto flush = [&] {
        if (run.empty()) return;
        out.append(run, runAttributes);
        run.clear();
    };
    for (auto block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            const auto previous = block.previous();
            const auto format = previous.blockFormat();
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
            flush();
            out.append(ending.isEmpty() ? std::string("\n") : ending.toStdString(), endingAttributes);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const auto attributes = attributesOf(fragment.charFormat());
            if (!(attributes == runAttributes)) {
                flush();
                runAttributes = attributes;
            }
            auto piece = fragment.text();
            // A soft line break the owner cannot type in this editor is kept as text.
            run += piece.toStdString();
        }
    }
    flush();
    return out;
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
