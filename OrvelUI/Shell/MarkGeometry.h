#pragma once

#include <array>

namespace orvel {

// The emblem: two piers leaning together like an arch, a tie between them
// and a keystone over their tops, in a square of `side` points whose top
// left corner is at the origin (y grows downwards). Views stroke the piers
// and the tie in the leg colour and fill the keystone.
struct MarkGeometry {
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Segment {
        Point from{};
        Point to{};
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    double side = 0;
    std::array<Segment, 2> piers{};
    Segment tie{};
    std::array<Point, 4> keystone{};  // closed, wider at the top
    double pierWidth = 0;
    double tieWidth = 0;

    static MarkGeometry forSide(double side);
};

}  // namespace orvel
