// STEP files written by OpenCASCADE itself read back into mesh objects: the
// placement of every shape applied, every normal out of the solid, the mesh
// closed, the bore present; files without a solid and damaged files add
// nothing and never end the program.
#include "tolvane/import/StepReader.h"

#include "core/test_temp.h"
#include "import/step_fixtures.h"

#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "tl/geometry/Bounds.h"
#include "tl/mesh/VertexHash.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using step_fixtures::BoredBox;
using step_fixtures::Placement;

// What the tests ask of a mesh object, with its vertices welded.
struct MeshFacts
{
    // Every edge joins exactly two triangles that run along it in opposite
    // directions, so the surface is closed and consistently wound.
    bool closed = true;
    // Enclosed volume, positive when the triangles wind outwards.
    double volume = 0;
    // Triangles whose stored normal disagrees with their winding.
    int normalsAgainstWinding = 0;
};

// Works from the triangles alone, without knowing which shape to expect. An object with no
// triangles comes out as closed with volume 0, so callers also check the triangle count or the
// volume.
MeshFacts Examine(const tlPolygonObject& object)
{
    MeshFacts facts;
    // Triangles carry their own corner coordinates. Corners at the same place need one common
    // number before edges of different triangles can be matched.
    VertexHash weld(1e-4, 1);
    std::map<std::pair<int, int>, int> directed;
    for (const CFace2& t : object.GetTriangles()) {
        const Point p[3] = {Point(t[0]), Point(t[1]), Point(t[2])};
        // Adds the signed volume of the tetrahedron between the origin and the triangle. Over a
        // closed surface the parts outside the solid cancel, wherever the origin lies; with a hole
        // in the surface the sum means little.
        facts.volume += p[0].Dot(p[1].Cross(p[2])) / 6;
        const Point winding = (p[1] - p[0]).Cross(p[2] - p[0]);
        // A product of zero counts too, so a triangle without area or with a zero normal is
        // reported.
        if (winding.Dot(Point(t.Normal())) <= 0) ++facts.normalsAgainstWinding;
        int v[3];
        for (int i = 0; i < 3; ++i) v[i] = weld.FindOrAdd(p[i]);
        for (int i = 0; i < 3; ++i) ++directed[{v[i], v[(i + 1) % 3]}];
    }
    // In a closed, evenly wound surface each directed edge occurs once and its reverse once. An
    // edge at a hole has no reverse, and a flipped triangle makes one direction occur twice.
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) facts.closed = false;
    }
    return facts;
}

// The bits of i choose the corner: i = 5 gives (sx, 0, sz). All eight are placed one by one,
// because after a rotation any of them can be the extreme one along an axis.
tl::Bounds PlacedBoxBounds(const BoredBox& box, const Placement& where)
{
    tl::Bounds bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Extend(where.Apply(Point(i & 1 ? box.sx : 0, i & 2 ? box.sy : 0, i & 4 ? box.sz : 0)));
    return bounds;
}

void ExpectBounds(const tl::Bounds& actual, const tl::Bounds& expected, double tolerance)
{
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual.GetMin().Coord(axis), expected.GetMin().Coord(axis), tolerance) << "axis " << axis;
        EXPECT_NEAR(actual.GetMax().Coord(axis), expected.GetMax().Coord(axis), tolerance) << "axis " << axis;
    }
}

// Triangles with all three corners on the bore's wall, and how many of them
// face away from the bore's axis (out of the material is into the bore).
std::pair<int, int> BoreTriangles(const tlPolygonObject& object, const BoredBox& box, const Placement& where)
{
    int onWall = 0;
    int facingAway = 0;
    for (const CFace2& t : object.GetTriangles()) {
        Point local[3];
        bool wall = true;
        for (int i = 0; i < 3; ++i) {
            // Undoing the placement brings the corner back to the box's own coordinates, where the
            // bore's axis is simply the line x = cx, y = cy along z.
            local[i] = where.Unapply(Point(t[i]));
            const double dx = local[i].x - box.cx;
            const double dy = local[i].y - box.cy;
            wall = wall && std::abs(std::sqrt(dx * dx + dy * dy) - box.radius) < 1e-3;
        }
        if (!wall) continue;
        ++onWall;
        const Point centre = (local[0] + local[1] + local[2]) * (1.0 / 3);
        const Point placedCentre = where.Apply(centre);
        // Unapply works on points and includes the shift. Taking the difference of two mapped
        // points cancels the shift and leaves just the turned normal.
        const Point normal = where.Unapply(placedCentre + Point(t.Normal())) - centre;
        // The z part is zero because the way from the wall to the axis is perpendicular to the
        // axis.
        const Point toAxis(box.cx - centre.x, box.cy - centre.y, 0);
        if (normal.Dot(toAxis) <= 0) ++facingAway;
    }
    return {onWall, facingAway};
}

constexpr double kBoundsTolerance = 1e-3;
// The bore is meshed as an inscribed polygon, so the mesh holds a little
// more material than the solid.
constexpr double kVolumeTolerance = 1.0;

// Files named through Keep are removed after each test. TearDown also runs when an ASSERT has
// ended the test early, so a failing test leaves none of them behind.
class StepReaderTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) { return tl::test::TempPath(name).string(); }
    void TearDown() override
    {
        // Tests that loop over cases list the same path several times. fs::remove merely returns
        // false for a file that is already gone, so the repeats do no harm.
        for (const std::string& path : written) fs::remove(path);
    }
    // Called before the file is written, so that a file left half written is removed as well.
    std::string Keep(std::string path)
    {
        written.push_back(path);
        return path;
    }
    std::vector<std::string> written;
};

TEST_F(StepReaderTest, ABoredBoxComesBackPlacedClosedAndFacingOut)
{
    struct Case
    {
        const char* name;
        Placement where;
    };
    const Case cases[] = {
        {"where it was made", {}},
        {"moved", {{0, 0, 1}, 0, {100, -50, 25}}},
        {"turned about z and moved", {{0, 0, 1}, 30, {-10, 20, 5}}},
        {"tipped over an oblique axis and moved", {{1, 1, 0}, 90, {7, 8, 9}}},
        {"turned half round, upside down", {{1, 0, 0}, 180, {0, 0, 10}}},
    };
    const BoredBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Keep(Path("bored_box.step"));
        ASSERT_TRUE(step_fixtures::WriteBoredBox(path, box, c.where));

        CPolygonModel2 model;
        const StepReadResult read = ReadStepFile(path, model);
        EXPECT_TRUE(read.opened);
        EXPECT_EQ(read.status, StepStatus::Done);
        EXPECT_TRUE(read.failure.empty()) << read.failure;
        ASSERT_EQ(read.solids, 1);
        // Checked fatally, since GetObject(0) below needs an object to exist.
        ASSERT_EQ(model.GetObjectCount(), 1);
        const tlPolygonObject& object = *model.GetObject(0);
        EXPECT_GT(object.GetTriangleCount(), 0);
        EXPECT_EQ(object.GetType(), tlPolygonObject::TYPE_NORMAL);
        ExpectBounds(object.GetBounds(), PlacedBoxBounds(box, c.where), kBoundsTolerance);

        const MeshFacts facts = Examine(object);
        EXPECT_TRUE(facts.closed);
        EXPECT_EQ(facts.normalsAgainstWinding, 0);
        // The volume of the unplaced box is right for every case, because moving and turning
        // change neither size nor shape.
        EXPECT_NEAR(facts.volume, box.Volume(), kVolumeTolerance);

        const auto [onWall, facingAway] = BoreTriangles(object, box, c.where);
        // Proves that the bore was meshed at all. With no wall triangles the check on facingAway
        // would pass without testing anything.
        EXPECT_GT(onWall, 20);
        EXPECT_EQ(facingAway, 0);
    }
}

TEST_F(StepReaderTest, AnAssemblyGivesEachPlacedSolidItsOwnObject)
{
    const BoredBox box;
    const Placement first{{0, 0, 1}, 0, {0, 0, 0}};
    // Turned and shifted far along x, so the two expected bounds do not overlap. Two objects
    // sharing one placement would fail the comparison.
    const Placement second{{0, 0, 1}, 90, {200, 10, 0}};
    const std::string path = Keep(Path("assembly.step"));
    ASSERT_TRUE(step_fixtures::WriteAssembly(path, box, first, second));

    CPolygonModel2 model;
    const StepReadResult read = ReadStepFile(path, model);
    ASSERT_EQ(read.solids, 2);
    ASSERT_EQ(model.GetObjectCount(), 2);
    // Objects are expected in the order in which the placements were given to WriteAssembly.
    const Placement placements[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const tlPolygonObject& object = *model.GetObject(i);
        ExpectBounds(object.GetBounds(), PlacedBoxBounds(box, placements[i]), kBoundsTolerance);
        const MeshFacts facts = Examine(object);
        EXPECT_TRUE(facts.closed);
        EXPECT_NEAR(facts.volume, box.Volume(), kVolumeTolerance);
    }
}

TEST_F(StepReaderTest, FilesWithoutASolidAddNothing)
{
    const BoredBox box;
    const std::string good = Keep(Path("good.step"));
    // A valid file supplies the text that the damaged cases below are cut from.
    ASSERT_TRUE(step_fixtures::WriteBoredBox(good, box, {}));
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = text.find("DATA;");
    // Fatal because data is used as an offset from here on; npos would make the cuts below
    // meaningless.
    ASSERT_NE(data, std::string::npos);

    std::string junk;
    // 7919 is odd, so every run of 256 bytes holds each byte value once, control characters and
    // zero included. The junk is the same in each run.
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) % 256));
    std::string scrambled = text;
    // Overwrites every third byte from the word DATA onwards and leaves the header before it
    // intact.
    for (size_t i = data; i < scrambled.size(); i += 3) scrambled[i] = static_cast<char>((i * 31) % 256);

    struct Case
    {
        const char* name;
        const char* content; // null: written by OpenCASCADE as a shell
        std::string bytes;
    };
    // The content pointer only chooses between the two ways of writing; what goes into the file is
    // in bytes. The 5 added to data is the length of "DATA;", so that cut ends right after the
    // word.
    const Case cases[] = {
        {"a shell without a solid", nullptr, {}},
        {"cut off half way", "", text.substr(0, text.size() / 2)},
        {"cut off after the header", "", text.substr(0, data + 5)},
        {"junk bytes", "", junk},
        {"junk bytes over the data", "", scrambled},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Keep(Path("nothing.step"));
        // The temporary stream is destroyed at the end of its statement, which flushes and closes
        // the file before it is read. Opening it also discards what the previous case left under
        // the same name.
        if (c.content)
            std::ofstream(path, std::ios::binary) << c.bytes;
        else
            ASSERT_TRUE(step_fixtures::WriteShellOnly(path, box));

        CPolygonModel2 model;
        const StepReadResult read = ReadStepFile(path, model);
        // "Opened" says that the file could be reached, not that its content is usable: even an
        // empty file must report true. That sets these cases apart from the missing file in the
        // next test.
        EXPECT_TRUE(read.opened);
        EXPECT_EQ(read.solids, 0);
        EXPECT_TRUE(model.IsEmpty());
    }
}

TEST_F(StepReaderTest, AMissingFileIsReportedAsNotOpened)
{
    CPolygonModel2 model;
    // Path without Keep, since no file is created and nothing has to be removed.
    const StepReadResult read = ReadStepFile(Path("no_such_file.step"), model);
    EXPECT_FALSE(read.opened);
    EXPECT_TRUE(model.IsEmpty());
}

TEST_F(StepReaderTest, TheSampleScrewReadsToAClosedMesh)
{
    const std::string sample = "/usr/share/opencascade/data/step/screw.step";
    // The sample comes with the system and not with the tests, so its absence skips the test
    // instead of failing it.
    if (!fs::exists(sample)) GTEST_SKIP() << sample << " is not installed (package occt-misc)";
    CPolygonModel2 model;
    const StepReadResult read = ReadStepFile(sample, model);
    EXPECT_EQ(read.status, StepStatus::Done);
    ASSERT_GE(model.GetObjectCount(), 1);
    for (int i = 0; i < model.GetObjectCount(); ++i) {
        SCOPED_TRACE(i);
        const MeshFacts facts = Examine(*model.GetObject(i));
        EXPECT_TRUE(facts.closed);
        // No exact volume is expected for this shape. A positive one still shows that the
        // triangles wind outwards, because a surface turned inside out would give a negative sum.
        EXPECT_GT(facts.volume, 0);
        EXPECT_EQ(facts.normalsAgainstWinding, 0);
    }
}

} // namespace
