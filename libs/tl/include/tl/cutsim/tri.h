#pragma once
/// One triangle of a display mesh of the cut simulation: three single-precision
/// vertices in the order given. Meshes are lists of `tri` shared through
/// `std::shared_ptr` and never changed after they are handed out.

#include "tl/geometry/Point.h"

#include <memory>
#include <vector>

struct tri
{
    Pointf p0;
    Pointf p1;
    Pointf p2;

    tri() = default;
    /// Narrows each coordinate to single precision.
    tri(const Point& a, const Point& b, const Point& c) : p0(a), p1(b), p2(c) {}
};

using tri_list = std::vector<tri>;
using shared_tri_list = std::shared_ptr<tri_list>;
