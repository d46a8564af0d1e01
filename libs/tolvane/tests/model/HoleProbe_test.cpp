// Hole finding over a whole model and the two-cutter measurement that tells
// bores and pockets from round bosses and outer rims.

#include "tolvane/model/HoleProbe.h"

#include "model/mesh_fixtures.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using meshfix::BoredBlock;
using meshfix::BossPlate;
using meshfix::Shifted;

CPolygonModel2 ModelOf(std::vector<std::vector<CFace2>> objects)
{
    CPolygonModel2 model;
    for (std::vector<CFace2>& faces : objects) model.AddObject(MakeMeshObject(0, faces));
    return model;
}

const double kCapTolerance = 0.005 * 25.4;

struct MeasureCase
{
    std::string name;
    std::vector<std::vector<CFace2>> objects;
    HoleProbe probe;
    // Expected holes after measuring, in list order; a pocket's rim and
    // floor loops, like a bore's two rims, are one hole.
    struct Expected
    {
        double x;
        double y;
        double diameter;
        int type;
        double zmin;
        double zmax;
        std::size_t profiles;
    };
    std::size_t candidates;
    std::vector<Expected> holes;
};

} // namespace

TEST(HoleProbe, MeasuringKeepsBoresAndPocketsAndDropsBossesAndRims)
{
    const Point offset(7.0, -3.0, 2.0);
    const std::vector<MeasureCase> cases = {
        {"through bore of a plate, both rims merged",
         {Shifted(BoredBlock(20, 10, 5, 10), offset)},
         HoleProbe::ForCapping(25.4),
         1,
         {{7.0, -3.0, 10.0, 2, 2.0, 12.0, 2}}},
        {"blind pocket of diameter 10",
         {Shifted(BoredBlock(20, 10, 5, 4), offset)},
         HoleProbe::ForCapping(25.4),
         1,
         {{7.0, -3.0, 10.0, 1, 8.0, 12.0, 2}}},
        {"blind pocket with the drilling probe",
         {BoredBlock(20, 10, 5, 4)},
         HoleProbe::ForDrilling(),
         1,
         {{0.0, 0.0, 10.0, 1, 6.0, 10.0, 2}}},
        // The boss's foot and top rims merge into one candidate, on which
        // both cutters rest at the boss's top.
        {"boss on a plate", {BossPlate(20, 5, 5, 5)}, HoleProbe::ForCapping(25.4), 1, {}},
        // The outer rim of a ring is round too; only the bore stays.
        {"ring",
         {meshfix::Ring(3.0, 10.0, 5.0, 32)},
         HoleProbe::ForCapping(25.4),
         2,
         {{0.0, 0.0, 6.0, 2, 0.0, 5.0, 2}}},
        // The pocket in the second object lies above the plate's bottom, so
        // the model's lowest Z is the reference of both.
        {"two objects",
         {BoredBlock(20, 10, 5, 10), Shifted(BoredBlock(20, 10, 3, 4), Point(100, 0, 0))},
         HoleProbe::ForCapping(25.4),
         2,
         {{0.0, 0.0, 10.0, 2, 0.0, 10.0, 2}, {100.0, 0.0, 6.0, 1, 6.0, 10.0, 2}}},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPolygonModel2 model = ModelOf(c.objects);
        std::vector<hole> holes;
        FindModelHoles(model, holes, kCapTolerance);
        ASSERT_EQ(holes.size(), c.candidates);
        ASSERT_TRUE(MeasureHoles(model, holes, c.probe));
        ASSERT_EQ(holes.size(), c.holes.size());
        for (std::size_t i = 0; i < holes.size(); ++i) {
            const MeasureCase::Expected& e = c.holes[i];
            EXPECT_NEAR(holes[i].p.x, e.x, 1e-4);
            EXPECT_NEAR(holes[i].p.y, e.y, 1e-4);
            EXPECT_NEAR(holes[i].diameter, e.diameter, 1e-3);
            EXPECT_EQ(holes[i].type, e.type);
            EXPECT_NEAR(holes[i].zmin, e.zmin, 1e-4);
            EXPECT_NEAR(holes[i].zmax, e.zmax, 1e-4);
            EXPECT_EQ(holes[i].profiles.size(), e.profiles);
            EXPECT_TRUE(holes[i].enabled);
        }
    }
}

TEST(HoleProbe, ProbeRadiiFollowTheCallers)
{
    const HoleProbe cap = HoleProbe::ForCapping(25.4);
    const HoleProbe drill = HoleProbe::ForDrilling();
    EXPECT_DOUBLE_EQ(cap.narrowRadiusFactor * 2.0, 0.95);
    EXPECT_DOUBLE_EQ(cap.wideRadiusFactor * 2.0, 1.05);
    EXPECT_DOUBLE_EQ(drill.narrowRadiusFactor, 0.45);
    EXPECT_DOUBLE_EQ(drill.wideRadiusFactor, 0.55);
    // For a millimetre job both build the same drop target.
    EXPECT_DOUBLE_EQ(cap.maxToolSize, drill.maxToolSize);
    EXPECT_DOUBLE_EQ(cap.minFeature, drill.minFeature);
    EXPECT_DOUBLE_EQ(cap.tolerance, drill.tolerance);
    EXPECT_DOUBLE_EQ(cap.fluteLength, drill.fluteLength);
}

TEST(HoleProbe, EmptyModelMeasuresNothing)
{
    CPolygonModel2 model;
    std::vector<hole> holes(1);
    holes[0].diameter = 5.0;
    FindModelHoles(model, holes, kCapTolerance);
    EXPECT_EQ(holes.size(), 1u);
    EXPECT_FALSE(MeasureHoles(model, holes, HoleProbe::ForCapping(25.4)));
    EXPECT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].type, 0);
}
