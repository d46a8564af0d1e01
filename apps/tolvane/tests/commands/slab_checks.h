#pragma once
// Checks of the slab that a drawing is extruded into: closed surface and
// volume. The slab's caps face into it by design; its walls face out of
// counter-clockwise outlines and into clockwise ones.

#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace slabcheck {

inline bool IsCap(const CFace2& f)
{
    return std::fabs(f.Normal().z) > 0.5;
}

// Every undirected edge is shared by exactly two faces.
inline void ExpectClosed(const std::vector<CFace2>& faces)
{
    using VertexKey = std::tuple<float, float, float>;
    const auto key = [](const Pointf& p) { return VertexKey{p.x, p.y, p.z}; };
    std::map<std::pair<VertexKey, VertexKey>, int> edges;
    for (const CFace2& f : faces)
        for (int k = 0; k < 3; ++k) {
            VertexKey a = key(f[k]);
            VertexKey b = key(f[(k + 1) % 3]);
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) open += count != 2;
    EXPECT_EQ(open, 0);
}

// The volume by the divergence theorem over the field (0, 0, z): only the
// caps carry flux (a wall's projection on XY has no area), so the walls'
// orientation, which follows each outline's direction, does not enter. The
// caps face into the slab, so their share counts with the opposite sign.
inline double SlabVolume(const std::vector<CFace2>& faces)
{
    double volume = 0.0;
    for (const CFace2& f : faces) {
        const Point a(f[0]);
        const Point b(f[1]);
        const Point c(f[2]);
        const double projected = 0.5 * (b - a).CrossZ(c - a);
        volume -= projected * (a.z + b.z + c.z) / 3.0;
    }
    return volume;
}

} // namespace slabcheck
