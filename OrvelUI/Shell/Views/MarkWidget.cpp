/*
 * Paints the emblem in a square of fixed size: straight strokes for the piers and the tie, then a
 * filled shape with four corners. The geometry is worked out from the side at each paint, so
 * nothing is cached.
 */
#include "OrvelUI/Shell/Views/MarkWidget.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "OrvelUI/Shell/MarkGeometry.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

MarkWidget::MarkWidget(double side, PaletteToken legColor, PaletteToken keystoneColor, QWidget* parent)
    : QWidget(parent), side_(side), legColor_(legColor), keystoneColor_(keystoneColor) {
    // Rounded up, so that a fractional side is not clipped: 16.5 gives a widget of 17, while the
    // drawing still uses 16.5.
    const int px = static_cast<int>(std::ceil(side));
    setFixedSize(px, px);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TranslucentBackground);
}

void MarkWidget::paintEvent(QPaintEvent*) {
    const auto m = MarkGeometry::forSide(side_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto point = [](const MarkGeometry::Point& p) { return QPointF(p.x, p.y); };
    // Flat caps end a stroke exactly at its end points.
    QPen pen(color(legColor_), m.pierWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    for (const auto& pier : m.piers) painter.drawLine(point(pier.from), point(pier.to));
    pen.setWidthF(m.tieWidth);
    painter.setPen(pen);
    painter.drawLine(point(m.tie.from), point(m.tie.to));
    QPainterPath keystone;
    keystone.moveTo(point(m.keystone[0]));
    for (int i = 1; i < 4; ++i) keystone.lineTo(point(m.keystone[i]));
    keystone.closeSubpath();
    // Filled last, so it covers any stroke it overlaps.
    painter.fillPath(keystone, color(keystoneColor_));
}

}  // namespace orvel::views
