/*
 * Answers the view's requests for line heights, either by really laying a line out or with an
 * estimate once a standing Budget's deadline has passed. An estimate is not stored, so the line
 * counts as not laid out and a later request can still do the work.
 */
#include "OrvelUI/Notes/Views/NoteLayout.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextLayout>

namespace orvel::views {

NoteLayout::NoteLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

bool NoteLayout::laidOut(const QTextBlock& block) {
    // A laid-out line has one line at least, an empty one included.
    return block.isValid() && block.layout() && block.layout()->lineCount() > 0;
}

// With no caret callback set, each line asked for late is passed over.
bool NoteLayout::passes(const QTextBlock& block) const {
    if (!budget_ || Clock::now() < deadline_) return false;
    return !(caretBlock_ && caretBlock_() == block.blockNumber());
}

QRectF NoteLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid()) return {};
    auto* layout = block.layout();
    if (layout->lineCount() == 0) {
        layout->setCacheEnabled(true);
        if (passes(block)) {
            passedOver_ = true;
            const QFontMetricsF metrics(document()->defaultFont());
            return QRectF(0, 0, documentSize().width(), metrics.lineSpacing());
        }
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void NoteLayout::layOut(const QTextBlock& block) const {
    if (!block.isValid() || laidOut(block)) return;
    block.layout()->setCacheEnabled(true);
    // Calling the base class directly skips the budget check; only the layout it leaves behind is
    // wanted, not the rectangle.
    QPlainTextDocumentLayout::blockBoundingRect(block);
}

bool NoteLayout::takePassedOver() { return std::exchange(passedOver_, false); }

void NoteLayout::sizeSettled() { Q_EMIT documentSizeChanged(documentSize()); }

NoteLayout::Budget::Budget(NoteLayout& layout, std::chrono::microseconds time)
    : layout_(layout), outer_(layout.budget_) {
    // A 5 ms budget inside a 20 ms one changes nothing, and its destructor leaves the outer one
    // standing.
    if (outer_) return;
    layout.budget_ = this;
    layout.deadline_ = Clock::now() + time;
}

NoteLayout::Budget::~Budget() {
    if (outer_) return;
    layout_.budget_ = nullptr;
}

}  // namespace orvel::views
