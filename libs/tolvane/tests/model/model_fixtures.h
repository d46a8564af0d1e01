/*
 * Builds an axis-aligned cube as loose triangles and can wrap it in a shared polygon object. Each
 * side's four corners lie on a plane half the size from the centre and are split into two
 * triangles along one diagonal.
 */
#pragma once
// Small meshes for the model tests.

#include "tl/geometry/Primitives.h"
#include "tolvane/model/PolygonObject.h"

#include <memory>
#include <vector>

namespace tl::test {

/// An axis-aligned cube of 12 triangles with outward unit normals, each
/// vertex order agreeing with its normal.
inline std::vector<CFace2> CubeFaces(const Point& centre, double size)
{
    const double h = size / 2;
    std::vector<CFace2> faces;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {-1, 1}) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            Point corner[4];
            const double du[4] = {-h, h, h, -h};
            const double dv[4] = {-h, -h, h, h};
            for (int i = 0; i < 4; ++i) {
                double c[3] = {centre.x, centre.y, centre.z};
                c[axis] += sign * h;
                c[u] += du[i];
                c[v] += dv[i];
                corner[i] = Point(c[0], c[1], c[2]);
            }
            double n[3] = {0, 0, 0};
            n[axis] = sign;
            const Point normal(n[0], n[1], n[2]);
            CFace2 a(corner[0], corner[1], corner[2], normal);
            CFace2 b(corner[0], corner[2], corner[3], normal);
            // The corners turn counter-clockwise about the positive axis for both signs, so with
            // sign -1 the order starts out against the normal: for axis 2, corners 0, 1, 2 give +z
            // while the normal is -z.
            a.FixOrder();
            b.FixOrder();
            faces.push_back(a);
            faces.push_back(b);
        }
    }
    return faces;
}

inline std::shared_ptr<tlPolygonObject> MakeCube(const Point& centre, double size, int type = 0)
{
    return std::make_shared<tlPolygonObject>(type, CubeFaces(centre, size));
}

} // namespace tl::test
