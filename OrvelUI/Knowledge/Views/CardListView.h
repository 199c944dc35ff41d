#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>
#include <string>
#include <vector>

#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel::views {

// One piece of a painted line: a text or a chip, drawn plain.
struct PaintedSegment {
    std::string text{};
    PaletteToken color = PaletteToken::text;
    double pointSize = 9;
    QFont::Weight weight = QFont::Normal;
    bool chip = false;
    bool monospacedDigits = false;
    int fixedWidth = 0;  // a column of its own (a detail line's label)
};

// A line of a card: segments from the leading edge, the last of which may
// wrap onto up to `maxLines` lines, and segments set at the trailing edge.
struct PaintedLine {
    std::vector<PaintedSegment> leading{};
    std::vector<PaintedSegment> trailing{};
    int maxLines = 1;
    int spaceAbove = 0;
};

struct PaintedCard {
    std::vector<PaintedLine> lines{};
    std::optional<PaletteToken> tint{};
};

// A list of cards drawn by a delegate, so a long list costs only what is on
// screen and an update keeps the scroll position. Record texts are drawn as
// plain text. With `fitToContents` the view takes the height of all its
// cards (for a list inside a scrolling page) and never scrolls itself.
class CardListView final : public QListView {
public:
    explicit CardListView(bool fitToContents = false, QWidget* parent = nullptr);

    void setCards(std::vector<PaintedCard> cards);
    const std::vector<PaintedCard>& cards() const;
    // The plain texts of a card's lines, for tests and accessibility.
    static QStringList textsOf(const PaintedCard& card);
    // The height a card takes at a given width, its lines wrapped as painted.
    static int heightOf(const PaintedCard& card, int width);
    // The width each card is given: the viewport less the spacing either side.
    int cardWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    class Model;
    class Delegate;
    Model* model_;
    bool fit_;
};

}  // namespace orvel::views
