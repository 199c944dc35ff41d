/*
 * Fits a window to a screen by plain arithmetic on sizes and rectangles.
 */
#include "OrvelHost/App/WindowFit.h"

#include <algorithm>

namespace orvel::windowfit {

QSize insideSize(QSize wanted, QSize available, QMargins frame) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

QRect placedFrame(QRect frame, QRect available) {
    // QRect's right() is left + width - 1, hence the + 1: on an area 1000 wide from 0, a 300 wide
    // frame at 900 moves to 700.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return QRect(QPoint(x, y), frame.size());
}

}  // namespace orvel::windowfit
