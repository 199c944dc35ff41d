#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace orvel::windowfit {

// The main window, frame included, on the free area of its screen (the
// screen less its panels and docks). Qt sizes a window by its inside; the
// window manager adds a title bar and borders around it.

// What a window manager's frame usually adds: a title bar and thin borders.
// Used while the window has no frame of its own yet (before it is shown),
// on the generous side, so that a title bar of up to 40 px still fits.
inline constexpr QMargins estimatedFrame{8, 40, 8, 8};

// The inside size for a window that would like `wanted`: no larger than the
// free area `available` leaves once `frame` is around it.
QSize insideSize(QSize wanted, QSize available, QMargins frame);

// `frame` (the whole window's rectangle) moved, and not resized, so that it
// lies within `available`; its top-left corner stays inside `available`
// (where the title bar is) when it is the larger of the two.
QRect placedFrame(QRect frame, QRect available);

}  // namespace orvel::windowfit
