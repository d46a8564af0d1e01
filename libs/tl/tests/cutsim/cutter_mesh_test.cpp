// The cutter display mesh: triangle counts and radii of each drawn part.

#include "tl/cutsim/cutter_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the display meshes by counting triangles and measuring vertices, without looking at how
// they are joined. MaxRadiusAt gives the largest distance from the axis among vertices within 1e-4
// of a height, or 0 if there are none, and MaxZ gives the top of the mesh. The tests feed them
// meshes from MakeCutterMesh, then compare two bands built directly with AddBand.
double MaxRadiusAt(const tri_list& mesh, double z)
{
    double r = 0.0;
    for (const tri& t : mesh)
        for (const Pointf& p : {t.p0, t.p1, t.p2})
            if (std::fabs(p.z - z) < 1e-4)
                r = std::max(r, std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)));
    return r;
}

double MaxZ(const tri_list& mesh)
{
    // The search starts at 0, so an empty mesh gives 0 and so would one lying wholly below that
    // height.
    double z = 0.0;
    for (const tri& t : mesh)
        z = std::max(
            {z, static_cast<double>(t.p0.z), static_cast<double>(t.p1.z), static_cast<double>(t.p2.z)});
    return z;
}

TEST(CutterMesh, PartsCountsAndShankRadii)
{
    struct Case
    {
        std::string name;
        SimCutter cutter;
        size_t triangles;
        double height;
        double shankRadius; // at the drawn height
    };
    SimCutter flat, flatLong, ball, taperFlat4, taperFlat3, taperBull4;
    flat.MakeFlat(3, 20);
    flatLong.MakeFlat(3, 60);
    ball.MakeBall(2, 10);
    taperFlat4.MakeFlat(1, 20);
    taperFlat4.SetTaper(10, 4.0);
    taperFlat3.MakeFlat(1, 20);
    taperFlat3.SetTaper(10, 3.0);
    taperBull4.MakeBull(2, 0.5, 20);
    taperBull4.SetTaper(10, 4.0);
    // The triangle counts hold for 100 segments. Cutters of length 10 and 20 are drawn 45 high and
    // the one of length 60 keeps its 60, so the drawn height does not fall below 45 here.
    const std::vector<Case> cases = {
        {"flat", flat, 400, 45, 3.0},
        {"flat long", flatLong, 400, 60, 3.0},
        {"ball", ball, 20200, 45, 2.0},
        {"tapered flat, wide top", taperFlat4, 700, 45, 3.175},
        {"tapered flat, narrow top", taperFlat3, 700, 45, 3.0},
        {"tapered bull nose", taperBull4, 1100, 45, 3.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shared_tri_list mesh = MakeCutterMesh(c.cutter, 100);
        EXPECT_EQ(mesh->size(), c.triangles);
        EXPECT_NEAR(MaxZ(*mesh), c.height, 1e-4);
        // Kind 3 skips the radius check at the drawn height. The tapered bull nose has its shank
        // radius measured further down, from a range of triangles.
        if (c.cutter.kind != 3) {
            EXPECT_NEAR(MaxRadiusAt(*mesh, c.height), c.shankRadius, 1e-4);
        }
    }
    // No segments must still give a list, though an empty one, because the result is dereferenced
    // at once.
    EXPECT_TRUE(MakeCutterMesh(flat, 0)->empty());
    // A bull nose is drawn as a cylinder after its shank.
    const shared_tri_list bull = MakeCutterMesh(taperBull4, 100);
    std::vector<double> radii;
    // The range is fixed by index, so this check depends on the order in which the parts are
    // added. Its 200 triangles are what one band of 100 segments takes.
    for (size_t i = 400; i < 600; ++i)
        radii.push_back(
            std::hypot(static_cast<double>((*bull)[i].p1.x), static_cast<double>((*bull)[i].p1.y)));
    EXPECT_NEAR(*std::max_element(radii.begin(), radii.end()), 3.1, 1e-4);
}

TEST(CutterMesh, BandOrderOfArgumentsDoesNotMatter)
{
    // Both meshes get the same two pairs of numbers, once in each order, so their vertices have to
    // match exactly.
    cutter_mesh a(12), b(12);
    a.AddBand(10, 1, 0, 2);
    b.AddBand(0, 2, 10, 1);
    // A band has two triangles per segment, 2 * 12 = 24. The ASSERT stops the test before the loop
    // could index a shorter list.
    ASSERT_EQ(a.triangles->size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_TRUE((*a.triangles)[i].p0 == (*b.triangles)[i].p0);
        EXPECT_TRUE((*a.triangles)[i].p2 == (*b.triangles)[i].p2);
    }
}

} // namespace
