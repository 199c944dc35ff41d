#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <chrono>
#include <functional>

namespace orvel::views {

// The note editor's document layout. Lines are laid out one by one, when
// something needs them (the lines shown, the caret's line), never all the
// lines before them: a jump to the end of a long note lays out the end, not
// the note. On top of that:
// - A line keeps its shaped glyphs once laid out. Qt drops them after each
//   layout and each paint and shapes the line again for the next; for
//   colour emoji every shaping decodes each picture's image anew, about a
//   millisecond a line.
// - While a `Budget` stands (a paint, a jump, a note being shown), a line
//   asked for after its deadline is not laid out but given the height of
//   one line of the note's font, and the layout notes that it passed one
//   over. The caret's line is always laid out. The editor lays passed-over
//   lines out afterwards in slices, draws them, and has the view hear the
//   document's size again (`sizeSettled`).
class NoteLayout final : public QPlainTextDocumentLayout {
public:
    using Clock = std::chrono::steady_clock;

    explicit NoteLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    static bool laidOut(const QTextBlock& block);
    // Lays the line out now, whatever budget stands.
    void layOut(const QTextBlock& block) const;
    // Whether a line was passed over since the last call.
    bool takePassedOver();
    // The view hears the document's size again, now that lines passed over
    // have their real heights (it works out its scroll range from them).
    void sizeSettled();

    // Tells the caret's line as it is when asked (a jump moves the caret
    // before it asks for the lines around it): that line is always laid out.
    void followCaret(std::function<int()> caretBlock) { caretBlock_ = std::move(caretBlock); }

    class Budget {
    public:
        // A budget inside another keeps the outer one's deadline.
        Budget(NoteLayout& layout, std::chrono::microseconds time);
        ~Budget();
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;

    private:
        NoteLayout& layout_;
        Budget* outer_;
    };

private:
    friend class Budget;
    bool passes(const QTextBlock& block) const;

    Budget* budget_ = nullptr;
    Clock::time_point deadline_{};
    std::function<int()> caretBlock_;
    mutable bool passedOver_ = false;
};

}  // namespace orvel::views
