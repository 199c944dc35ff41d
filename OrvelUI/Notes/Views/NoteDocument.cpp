#include "OrvelUI/Notes/Views/NoteDocument.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTimerEvent>
#include <chrono>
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
        // Something else may lay the rest out at once (a paint, a question
        // about where the caret is); Qt then stops its timer and no slice
        // would ever reach the end, so the end is also noticed here.
        connect(document.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
            if (!laidOut_.empty() && document_.lastBlock().layout()->lineCount() > 0) runLaidOut();
        });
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

public:
    // The document is laid out again from the top: the lines already laid
    // out were cleared.
    void restart() {
        next_ = 0;
        finished_ = false;
    }
    void whenLaidOut(std::function<void()> then) { laidOut_.push_back(std::move(then)); }
    // Whether Qt's lazy layout is under way, so that its ticks come.
    bool running() const {
        const auto* dispatcher = QAbstractEventDispatcher::instance(document_.documentLayout()->thread());
        if (!dispatcher) return false;
        for (const auto& timer : dispatcher->registeredTimers(document_.documentLayout()))
            if (timer.interval > 0) return true;
        return false;
    }

private:
    static constexpr std::chrono::microseconds slice{4000};
    // While something waits for the end (a jump to it, a paste's caret),
    // most of each tick goes to the layout; the rest, and the events
    // between ticks, keep the screen answering.
    static constexpr std::chrono::microseconds hurriedSlice{16000};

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
        // A full layout meanwhile (the view made narrower) cleared what the
        // slices had done: they start again from the top.
        if (next_ > 0) {
            const auto done = document_.findBlock(next_ - 1);
            if (done.isValid() && done.layout()->lineCount() == 0) next_ = 0;
        }
        auto block = document_.findBlock(next_);
        while (block.isValid()) {
            layout->blockBoundingRect(block);  // lays out every line up to this one
            next_ = block.position() + block.length();
            block = block.next();
            if (std::chrono::steady_clock::now() - start >= (laidOut_.empty() ? slice : hurriedSlice)) break;
        }
        finished_ = !block.isValid();
        if (finished_ && !laidOut_.empty()) runLaidOut();
    }

    void runLaidOut() {
        // After the view has heard the document's new size, which the
        // layout reports on a timer of no delay.
        QTimer::singleShot(1, this, [laidOut = std::move(laidOut_)] {
            for (const auto& then : laidOut) then();
        });
        laidOut_.clear();
    }

    QTextDocument& document_;
    int next_ = 0;  // where the next slice begins
    bool finished_ = false;
    std::vector<std::function<void()>> laidOut_;  // to run once the end is reached
};

}  // namespace

void layOutInSlices(QTextDocument& document) { new SlicedLayout(document); }

namespace {

SlicedLayout* slicesOf(QTextDocument& document) {
    for (auto* child : document.children())
        if (auto* slices = dynamic_cast<SlicedLayout*>(child)) return slices;
    return nullptr;
}

}  // namespace

bool laidOutToEnd(const QTextDocument& document) { return document.lastBlock().layout()->lineCount() > 0; }

bool whenLaidOut(QTextDocument& document, std::function<void()> then) {
    auto* slices = slicesOf(document);
    if (!slices || laidOutToEnd(document) || !slices->running()) return false;
    slices->whenLaidOut(std::move(then));
    return true;
}

void editLaidOutInSlices(QTextDocument& document, const std::function<void()>& edit, std::function<void()> laidOut) {
    // A document without a page size is not laid out: its layout only
    // clears the lines an edit touched. Setting the size again lays the
    // whole document out afresh, lazily, on the layout's repeating timer,
    // whose ticks the slices take.
    const auto pageSize = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    edit();
    auto* slices = slicesOf(document);
    if (slices) slices->restart();
    document.setPageSize(pageSize);
    if (!laidOut) return;
    // Qt lays the first lines out at once, which may be all of them.
    if (slices && !laidOutToEnd(document))
        slices->whenLaidOut(std::move(laidOut));
    else
        laidOut();
}

}  // namespace notedoc

QVariant NoteTextDocument::loadResource(int, const QUrl&) { return {}; }

}  // namespace orvel::views
