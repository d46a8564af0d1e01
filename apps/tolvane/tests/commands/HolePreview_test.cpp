// The hole list's preview shapes: which holes are drawn, where the lines
// run and how far the cylinders reach.
#include "commands/HolePreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Fills just the members the preview tests vary and leaves the rest of the hole as its default
// constructor made it.
hole PreviewHole(double x, double y, double diameter, double zmin, double zmax, bool enabled)
{
    hole h;
    h.p = Point2d(x, y);
    h.diameter = diameter;
    h.zmin = zmin;
    h.zmax = zmax;
    h.enabled = enabled;
    return h;
}

// The XY radius and Z range of `tris` about the vertical axis through (x, y).
struct Extent
{
    double rmax = 0;
    double zmin = 1e300;
    double zmax = -1e300;
};

// With no triangles the result keeps rmax 0 and the inverted range 1e300 to -1e300, so a hole that
// was not drawn fails the range checks instead of passing by chance.
Extent ExtentAbout(const std::vector<CFace2>& tris, double x, double y)
{
    Extent e;
    for (const CFace2& f : tris) {
        // Corners are enough: over a flat triangle both the distance from the axis and the height
        // are greatest, and the height least, at a corner.
        for (int k = 0; k < 3; ++k) {
            e.rmax = std::max(e.rmax, std::hypot(f[k].x - x, f[k].y - y));
            e.zmin = std::min(e.zmin, static_cast<double>(f[k].z));
            e.zmax = std::max(e.zmax, static_cast<double>(f[k].z));
        }
    }
    return e;
}

TEST(HolePreview, DrawsEnabledHolesAndTheSelectedRowApart)
{
    const std::vector<hole> holes = {
        PreviewHole(10, 5, 8, 2, 12, true),
        PreviewHole(30, 5, 6, 0, 12, false), // neither enabled nor selected
        PreviewHole(50, 5, 4, 6, 12, false), // selected while disabled
    };
    struct Case
    {
        const char* name;
        int selectedRow;
        std::size_t lines;
        std::size_t selectedHoles;
        std::size_t otherHoles;
    };
    const int n = 12; // 4 n triangles a cylinder
    // The selected hole is counted apart whether enabled or not. Row 0 moves the one enabled hole
    // from `others` to `selected`, so there is still one line; row 2 adds a disabled hole, giving
    // two lines and 48 triangles in each list. Rows -1 and 7 select nothing.
    const Case cases[] = {
        {"no row selected", -1, 1, 0, 1},
        {"an enabled row selected", 0, 1, 1, 0},
        {"a disabled row selected", 2, 2, 1, 1},
        {"a row past the end", 7, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HolePreview preview = MakeHolePreview(holes, c.selectedRow, 20, -5, 3, n);
        ASSERT_EQ(preview.lines.size(), c.lines);
        EXPECT_EQ(preview.selected.size(), c.selectedHoles * 4 * n);
        EXPECT_EQ(preview.others.size(), c.otherHoles * 4 * n);
        for (const CPolylinef& line : preview.lines) {
            ASSERT_EQ(line.Size(), 2);
            // Each line runs from the call's 20 down to its -5, whatever the hole's own Z range.
            EXPECT_FLOAT_EQ(line[0].z, 20);
            EXPECT_FLOAT_EQ(line[1].z, -5);
            EXPECT_FLOAT_EQ(line[0].x, line[1].x);
        }
    }

    const HolePreview preview = MakeHolePreview(holes, 2, 20, -5, 3, n);
    const Extent drawn = ExtentAbout(preview.others, 10, 5);
    // Diameter 8 gives radius 4, drawn at 3.8. The bottom stays at the hole's zmin 2, and the top
    // is its zmax 12 plus the 3 passed in the call.
    EXPECT_NEAR(drawn.rmax, 0.95 * 4, 1e-5) << "a little inside the bore";
    EXPECT_NEAR(drawn.zmin, 2, 1e-5);
    EXPECT_NEAR(drawn.zmax, 15, 1e-5) << "risen above the top";
    const Extent selected = ExtentAbout(preview.selected, 50, 5);
    EXPECT_NEAR(selected.rmax, 0.95 * 2, 1e-5);
    EXPECT_NEAR(selected.zmin, 6, 1e-5);
    EXPECT_NEAR(selected.zmax, 15, 1e-5);
    EXPECT_TRUE(MakeHolePreview({}, -1, 20, -5, 3, n).lines.empty());
}

} // namespace
