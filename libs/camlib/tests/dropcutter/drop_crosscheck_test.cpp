// Every drop of the bucketed target, through its bucket grid and through its
// hierarchy, against a brute-force drop over every facet, edge and vertex.

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "dropcutter/drop_fixtures.h"
#include "dropcutter/drop_reference.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tl::test::reference;

constexpr double kLineTolerance = 1e-9;

std::shared_ptr<tl::cl_geometry> Build(const Mesh& mesh, bool useBvh)
{
    tl::Bounds bounds;
    for (const Tri& t : mesh) {
        bounds.Extend(t.a);
        bounds.Extend(t.b);
        bounds.Extend(t.c);
    }
    const auto target = [&] {
        const droptest::ScopedUseBvh mode(useBvh);
        return tl::cl_geometry::Create(bounds, static_cast<int>(mesh.size()), kLineTolerance, 0, true);
    }();
    for (const Tri& t : mesh) target->AddTriangle(t.a, t.b, t.c, false);
    target->Finalize(tl::make_progress());
    return target;
}

// The reference height is a double; the point holds a float, so the two may
// differ by the rounding to float on top of the 1e-9 the drops must agree to.
double Tolerance(double z)
{
    return 1e-9 + std::abs(z) * 0x1p-24;
}

struct Sample
{
    double x;
    double y;
    double z0;
};

std::vector<Sample> RandomSamples(unsigned seed, int count, double lo, double hi, double zLo, double zHi)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> xy(lo, hi);
    std::uniform_real_distribution<double> z(zLo, zHi);
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
        // Half start far below everything, half at a random height inside.
        const double x = xy(rng);
        const double y = xy(rng);
        samples.push_back({x, y, i % 2 == 0 ? -50.0 : z(rng)});
    }
    return samples;
}

// Drops every sample through both modes and compares with the reference;
// counts the samples that touched something in `hits`.
void CrossCheck(const Mesh& mesh, const std::vector<NamedCutter>& cutters, const std::vector<Sample>& samples,
                int& hits)
{
    for (const droptest::DropMode& m : droptest::kDropModes) {
        const auto target = Build(mesh, m.useBvh);
        for (const NamedCutter& c : cutters) {
            SCOPED_TRACE(m.name + ", " + c.name);
            for (const Sample& s : samples) {
                const ReferenceDrop expected = BruteForceDrop(mesh, c.cutter, s.x, s.y, s.z0, kLineTolerance);
                tl::cl_point p(Point(s.x, s.y, s.z0));
                const bool hit = target->Drop(p, c.cutter, false);
                ASSERT_EQ(hit, expected.hit) << "at " << s.x << ", " << s.y << " from " << s.z0;
                if (hit) {
                    ASSERT_NEAR(p.z, expected.z, Tolerance(expected.z))
                        << "at " << s.x << ", " << s.y << " from " << s.z0;
                    ++hits;
                } else {
                    ASSERT_EQ(p.z, static_cast<float>(s.z0));
                }
            }
        }
    }
}

TEST(DropCrossCheckTest, HeightFieldMatchesBruteForceForEveryCutterKind)
{
    const Mesh mesh = RandomHeightField(11, 9, 20, 6);
    int hits = 0;
    CrossCheck(mesh, CutterKinds(), RandomSamples(12, 120, -3, 23, -1, 6), hits);
    EXPECT_GT(hits, 1000);
}

TEST(DropCrossCheckTest, TriangleSoupMatchesBruteForceForRandomCutters)
{
    // Loose, overlapping, steep, vertical and shared-edge triangles.
    const Mesh mesh = RandomSoup(21, 60, 20, 8);
    int hits = 0;
    CrossCheck(mesh, RandomCutters(22), RandomSamples(23, 100, -3, 23, -1, 8), hits);
    EXPECT_GT(hits, 1000);
}

TEST(DropCrossCheckTest, SecondRandomSetMatchesBruteForce)
{
    std::vector<NamedCutter> cutters = RandomCutters(31);
    const std::vector<NamedCutter> kinds = CutterKinds();
    cutters.insert(cutters.end(), kinds.begin(), kinds.end());
    Mesh mesh = RandomHeightField(32, 6, 12, 10);
    const Mesh soup = RandomSoup(33, 30, 12, 12);
    mesh.insert(mesh.end(), soup.begin(), soup.end());
    int hits = 0;
    CrossCheck(mesh, cutters, RandomSamples(34, 80, -2, 14, 0, 12), hits);
    EXPECT_GT(hits, 1000);
}

// A primitive exactly at the cutter's reach touches in both modes, at the
// exact height: a steep edge, tangent to the reach along x and obliquely
// (whose nearest point rounding may put a hair beyond the reach), a level
// edge and a vertex. Flat, ball and bull nose (1 mm corner), all 3 mm.
TEST(DropCrossCheckTest, PrimitivesExactlyAtTheReachTouchInBothModes)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        double x, y;
        double flat, ball, bull;
    };
    const std::vector<Case> cases = {
        {"steep edge along x",
         {{Point(100, 203, 0), Point(100 + 0x1p-10, 203, 100), Point(100, 210, 0)}},
         100 + 0x1p-11,
         200,
         50,
         47,
         49},
        {"steep oblique edge", {{Point(5, 0, 0), Point(1, 3, 10), Point(6, 6, 0)}}, 0, 0, 8, 5, 7},
        {"level edge", {{Point(0, 3, 1), Point(10, 3, 1), Point(5, 8, 1)}}, 5, 0, 1, -2, 0},
        {"vertex", {{Point(3, 0, 5), Point(6, -1, 0), Point(6, 1, 0)}}, 0, 0, 5, 2, 4},
    };
    const std::vector<NamedCutter> kinds = CutterKinds();
    for (const Case& c : cases) {
        const double expected[3] = {c.flat, c.ball, c.bull};
        for (const droptest::DropMode& m : droptest::kDropModes) {
            const auto target = Build(c.mesh, m.useBvh);
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(c.name + ", " + m.name + ", " + kinds[k].name);
                EXPECT_NEAR(BruteForceDrop(c.mesh, kinds[k].cutter, c.x, c.y, -50, kLineTolerance).z,
                            expected[k], 1e-9);
                tl::cl_point p(Point(c.x, c.y, -50));
                ASSERT_TRUE(target->Drop(p, kinds[k].cutter, false));
                EXPECT_EQ(p.z, static_cast<float>(expected[k]));
            }
        }
    }
}

// Axes exactly 3 mm from the lines of a height field's 2 mm grid, so that
// every drop has edges and vertices at the reach of the 3 mm cutters.
TEST(DropCrossCheckTest, GrazingDropsOnAGridMatchBruteForce)
{
    const Mesh mesh = RandomHeightField(61, 10, 20, 6);
    std::mt19937 rng(62);
    std::uniform_int_distribution<int> line(0, 10);
    std::uniform_real_distribution<double> along(-3, 23);
    std::vector<Sample> samples;
    for (int i = 0; i < 120; ++i) {
        const double across = 2 * line(rng) + (i % 4 < 2 ? 3 : -3);
        const double a = static_cast<float>(along(rng));
        samples.push_back(i % 2 == 0 ? Sample{a, across, -50} : Sample{across, a, -50});
    }
    const std::vector<NamedCutter> kinds = CutterKinds();
    int hits = 0;
    CrossCheck(mesh, {kinds[0], kinds[1], kinds[2]}, samples, hits);
    EXPECT_GT(hits, 300);
}

// Edges that stress the bull nose's edge solve, each the side of a triangle
// of its own, dropped on at and around an axis that they graze, pass nearly
// parallel to, stand upright beside, cross through the hole of or barely
// span. Each drop also starts just below its contact, where the search's
// bounds decide whether the edge is worth solving at all.
TEST(DropCrossCheckTest, BullNoseOnEdgesThatStressItsSolveMatchesBruteForce)
{
    struct Case
    {
        std::string name;
        Point p0, p1;
    };
    const std::vector<Case> cases = {
        {"steep edge grazing the reach", Point(-5, 2.99999, -40), Point(5, 2.99999, 60)},
        {"sloped edge nearly tangent to the reach", Point(-5, 2.999, 0), Point(5, 2.999, 4)},
        {"edge nearly parallel to the axis", Point(2.5, 0.5, 0), Point(2.5 + 1e-5, 0.5, 50)},
        {"vertical edge under the tube", Point(2.5, 0.5, 0), Point(2.5, 0.5, 5)},
        {"sloped edge through the hole", Point(-5, 0.5, 0), Point(5, 0.5, 3)},
        {"edge through the axis", Point(-4, 0, 0), Point(4, 0, 4)},
        {"steep edge under the tube only", Point(-5, 2.7, -100), Point(5, 2.7, 100)},
        {"very short edge under the tube", Point(2.2, 0.3, 1), Point(2.2 + 1e-4, 0.3 + 1e-4, 1 + 1e-4)},
    };
    const std::vector<NamedCutter> kinds = CutterKinds();
    std::vector<NamedCutter> bulls;
    for (const NamedCutter& c : kinds)
        if (c.name.find("bull nose") != std::string::npos) bulls.push_back(c);
    const Point axis(50, 50, 0);
    std::mt19937 rng(71);
    std::uniform_real_distribution<double> jitter(-0.6, 0.6);
    std::vector<Point> at = {axis};
    for (int i = 0; i < 30; ++i) at.push_back(axis + Point(jitter(rng), jitter(rng), 0));
    int hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point a = axis + c.p0, b = axis + c.p1;
        const Mesh mesh = {{a, b, a + Point(0.4, -0.3, -30)}};
        for (const NamedCutter& bull : bulls) {
            std::vector<Sample> samples;
            for (const Point& p : at) {
                samples.push_back({p.x, p.y, -200});
                const ReferenceDrop contact =
                    BruteForceDrop(mesh, bull.cutter, p.x, p.y, -200, kLineTolerance);
                if (!contact.hit) continue;
                for (double below : {1e-3, 1e-6, 1e-8}) samples.push_back({p.x, p.y, contact.z - below});
            }
            CrossCheck(mesh, {bull}, samples, hits);
        }
    }
    EXPECT_GT(hits, 1500);
}

// Level terraces joined by cliffs, a band rising steeply across the grid,
// spikes of a single raised vertex and upright walls standing on it.
Mesh RuggedTerrain(unsigned seed, int n, double size)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double h = size / n;
    std::vector<Point> grid(static_cast<std::size_t>((n + 1) * (n + 1)));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double z = 2.0 * (4 * i / n) + (2 * j < n ? 0.0 : 1.5);
            if (j > n / 3 && j < 2 * n / 3) z = 2.5 * i * h + 0.8 * j * h + 0.1 * u(rng);
            if (u(rng) < 0.04) z += 4.0 + 6.0 * u(rng);
            grid[static_cast<std::size_t>(j * (n + 1) + i)] = Point(i * h, j * h, z);
        }
    auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(j * (n + 1) + i)]; };
    Mesh mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Alternate the diagonal so that ridges run both ways.
            if ((i + j) % 2 == 0) {
                mesh.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                mesh.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            } else {
                mesh.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                mesh.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    for (int k = 0; k < 5; ++k) {
        const Point a(1 + k * size / 5, 1 + k, 0), b(a.x + 0.8, a.y + 2.5, 0);
        const Point up(0, 0, 8 + k);
        mesh.push_back({a, b, b + up});
        mesh.push_back({a, b + up, a + up});
    }
    return mesh;
}

TEST(DropCrossCheckTest, RuggedTerrainMatchesBruteForceForEveryCutterKind)
{
    std::vector<NamedCutter> cutters = CutterKinds();
    const std::vector<NamedCutter> random = RandomCutters(51);
    cutters.insert(cutters.end(), random.begin(), random.end());
    int hits = 0;
    CrossCheck(RuggedTerrain(52, 28, 24), cutters, RandomSamples(53, 120, -3, 27, -1, 30), hits);
    EXPECT_GT(hits, 3000);
}

TEST(DropCrossCheckTest, NoCutterGougesASphereAConeOrASharpBox)
{
    struct Shape
    {
        std::string name;
        Mesh mesh;
    };
    const std::vector<Shape> shapes = {
        {"sphere", Sphere(Point(10, 10, 0), 6, 16, 8)},
        {"cone", Cone(Point(10, 10, 0), 6, 8, 16)},
        {"sharp box", Box(Point(5, 6, 0), Point(15, 13, 4))},
    };
    for (const Shape& shape : shapes)
        for (const droptest::DropMode& m : droptest::kDropModes) {
            const auto target = Build(shape.mesh, m.useBvh);
            for (const NamedCutter& c : CutterKinds()) {
                SCOPED_TRACE(shape.name + ", " + m.name + ", " + c.name);
                int hits = 0;
                for (double x = 1.3; x < 20; x += 1.7)
                    for (double y = 1.1; y < 20; y += 1.9) {
                        tl::cl_point p(Point(x, y, -50));
                        if (!target->Drop(p, c.cutter, false)) continue;
                        ++hits;
                        ASSERT_FALSE(Gouges(shape.mesh, c.cutter, p.x, p.y, p.z, 1e-5))
                            << "at " << x << ", " << y;
                    }
                EXPECT_GT(hits, 20);
            }
        }
}

TEST(DropCrossCheckTest, ParallelPathDropsEqualSingleDrops)
{
    const Mesh mesh = RandomHeightField(41, 12, 30, 5);
    const tl::drop_cutter ball(3, 3, 3, 10, 3, 0);
    for (const droptest::DropMode& m : droptest::kDropModes) {
        SCOPED_TRACE(m.name);
        const auto target = Build(mesh, m.useBvh);
        ArenaAllocator arena(1 << 20);
        tl::cl_geometry::PointList path;
        std::vector<tl::cl_point> single;
        for (int i = 0; i < 5000; ++i) {
            const Point at(0.3 + (i % 100) * 0.3, 0.2 + (i / 100) * 0.6, 0);
            path.push_back(NewClPoint(arena, tl::cl_point(at)));
            tl::cl_point p(Point(at.x, at.y, -20));
            target->Drop(p, ball, false);
            single.push_back(p);
        }
        const auto progress = tl::make_progress();
        progress->set_steps(5000);
        target->DropPath(path, ball, -20, progress);
        std::size_t i = 0;
        for (const tl::cl_point* p : path) {
            ASSERT_EQ(p->z, single[i].z) << i;
            ASSERT_EQ(p->flags.contact, single[i].flags.contact) << i;
            ++i;
        }
    }
}

} // namespace
