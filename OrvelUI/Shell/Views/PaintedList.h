#pragma once

#include <QFont>
#include <QListView>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/SettingsFrame.h"

class QPainter;

namespace orvel::views {

// Pieces for delegates that draw a screen's cards themselves, looking like
// the widgets of Components.h. Every text is drawn as plain text.
namespace painted {

// A card's fill and outline: the surface and a hairline, or the tint at 0.1
// and its outline at 0.3; rounded 10.
void cardFrame(QPainter& p, const QRect& rect, std::optional<PaletteToken> tint);
// A chip as `chip()` draws it: the text in capitals in a small capsule.
QSize chipSize(const ChipState& chip);
void chip(QPainter& p, const ChipState& chip, QPoint topLeft);
// A filled dot of `size`.
void dot(QPainter& p, PaletteToken color, QPoint topLeft, int size);
// Text wrapped at word boundaries (anywhere in a word longer than the
// width) within `width`; `maxLines` (0: no limit) ends the last line with
// an ellipsis when the text goes on.
int wrappedHeight(const QString& text, const QFont& font, int width, int maxLines = 0);
void wrapped(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
             int maxLines = 0);

}  // namespace painted

// A list of painted cards inside a scrolling page: as tall as its rows up to
// nearly the window's height, then it scrolls itself. Each row's height is
// measured once per width and kept until the row changes, so a long list
// is laid out from the cache and an update keeps the scroll position and
// the selection. A delegate asks `rowHeight` for its size hint.
class FittedListView final : public QListView {
public:
    // The height of row `row` drawn `width` wide.
    using Measure = std::function<int(int row, int width)>;

    explicit FittedListView(Measure measure, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    int rowHeight(int row) const;
    // The width each row is drawn at.
    int rowWidth() const;
    // Whether it shows every row without scrolling.
    bool fitsAll() const { return fitsAll_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void forget(int first, int last);
    void relayout();
    void fit();
    int cap() const;

    Measure measure_;
    mutable std::vector<int> heights_;
    mutable int measuredWidth_ = -1;
    bool fitsAll_ = true;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace orvel::views
