#include "OrvelUI/Notes/Views/NoteDocument.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimerEvent>
#include <chrono>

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
    AttributedText out;
    std::string run;
    TextAttributes runAttributes;
    auto flush = [&] {
        if (run.empty()) return;
        out.append(run, runAttributes);
        run.clear();
    };
    if (!first.isValid() || !last.isValid() || last.blockNumber() < first.blockNumber()) return out;
    for (auto block = first;; block = block.next()) {
        const auto before = out.length();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const auto attributes = attributesOf(fragment.charFormat());
            if (!(attributes == runAttributes)) {
                flush();
                runAttributes = attributes;
            }
            // A soft line break the owner cannot type in this editor is kept as text.
            run += fragment.text().toStdString();
        }
        flush();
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
            out.append(ending.isEmpty() ? std::string("\n") : ending.toStdString(), endingAttributes);
        }
        // A line ending is a character of its own, so nothing after it joins
        // what came before and each line's count stands.
        if (characters) characters->push_back(static_cast<std::uint32_t>(out.length() - before));
        if (block == last || !block.next().isValid()) break;
    }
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

namespace {

// Takes the ticks of the layout's own timer for laying out the rest of the
// document (the one that repeats; the one that reports a new size fires at
// once and is left alone) and lays out whole lines from where it got to
// until its slice is spent. A line already laid out costs next to nothing
// to pass. Past the last line it lets Qt have the next tick, which finds
// nothing left and stops its timer; a later full layout (the view made
// narrower, say) starts its ticks again and the slices from the top.
class SlicedLayout final : public QObject {
public:
    explicit SlicedLayout(QTextDocument& document) : QObject(&document), document_(document) {
        document.documentLayout()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || watched != document_.documentLayout()) return false;
        if (!isLayoutTimer(*watched, static_cast<QTimerEvent*>(event)->timerId())) return false;
        if (finished_) {
            finished_ = false;
            next_ = 0;
            return false;
        }
        layOutSlice();
        return true;
    }

private:
    static constexpr std::chrono::microseconds slice{4000};

    static bool isLayoutTimer(const QObject& layout, int id) {
        const auto* dispatcher = QAbstractEventDispatcher::instance(layout.thread());
        if (!dispatcher) return false;
        for (const auto& timer : dispatcher->registeredTimers(const_cast<QObject*>(&layout)))
            if (timer.timerId == id) return timer.interval > 0;
        return false;
    }

    void layOutSlice() {
        auto* layout = document_.documentLayout();
        const auto start = std::chrono::steady_clock::now();
        auto block = document_.findBlock(next_);
        while (block.isValid()) {
            layout->blockBoundingRect(block);  // lays out every line up to this one
            next_ = block.position() + block.length();
            block = block.next();
            if (std::chrono::steady_clock::now() - start >= slice) break;
        }
        finished_ = !block.isValid();
    }

    QTextDocument& document_;
    int next_ = 0;  // where the next slice begins
    bool finished_ = false;
};

}  // namespace

void layOutInSlices(QTextDocument& document) { new SlicedLayout(document); }

}  // namespace notedoc

QVariant NoteTextDocument::loadResource(int, const QUrl&) { return {}; }

}  // namespace orvel::views
