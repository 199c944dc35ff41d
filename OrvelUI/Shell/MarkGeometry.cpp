/*
 * Scales fixed fractions by the side, so the emblem keeps its proportions at any size.
 */
#include "OrvelUI/Shell/MarkGeometry.h"

namespace orvel {

MarkGeometry MarkGeometry::forSide(double side) {
    auto at = [side](double fx, double fy) { return Point{fx * side, fy * side}; };
    MarkGeometry m;
    m.side = side;
    m.piers = {Segment{at(0.105, 0.96), at(0.4175, 0.185)}, Segment{at(0.895, 0.96), at(0.5825, 0.185)}};
    m.tie = Segment{at(0.258, 0.70), at(0.742, 0.70)};
    m.keystone = {at(0.33, 0.03), at(0.67, 0.03), at(0.654, 0.205), at(0.346, 0.205)};
    m.pierWidth = side * 0.118;
    // For a side of 100 the piers are 11.8 wide and the tie 9.44.
    m.tieWidth = m.pierWidth * 0.8;
    return m;
}

}  // namespace orvel
