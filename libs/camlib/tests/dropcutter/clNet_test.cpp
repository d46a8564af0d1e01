/*
 * Checks cl_net from building to querying. Build drops a cutter over a regular grid and refines
 * the rows along x and the columns along y, and the queries then read those stored lists.
 * FieldTarget answers drops from a formula, so the expected heights are known in closed form,
 * while targets made from triangle meshes bring in real cutter contact. Each build goes through
 * BuildNet, which captures what is printed. BuildProfile reduces a net to a hand-written series of
 * heights for the query tests, and the last tests slice whole solids and compare the result with
 * geometry worked out by hand.
 */
#include "camlib/dropcutter/clNet.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "core/test_locale.h"
#include "dropcutter/drop_fixtures.h"
#include "tl/core/progress.h"
#include "tl/geometry/area_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <locale>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using droptest::Mesh;
using droptest::Tri;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using tl::cl_net;
using tl::cl_point;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- fixtures ----------------------------------------------------------------------

// A drop target over a height function: a point is raised to z(x, y) when
// that is higher, and then carries the height code and the mark the test
// asks for (a negative height leaves the code unset).
class FieldTarget : public cam::DropCutterTarget
{
public:
    explicit FieldTarget(std::function<double(double, double)> z_) : z(std::move(z_)) {}

    // Build may drop from several threads at once, so these callables must not touch unguarded
    // shared state unless the test holds a ScopedSerial. The tests replace them only between
    // builds.
    std::function<double(double, double)> z;
    std::function<double(double, double)> height = [](double, double) { return 1.0; };
    std::function<bool(double, double)> marked = [](double, double) { return false; };
    // Called at the start of every drop, with the point as given.
    std::function<void(const cl_point&)> onDrop;

    // The cutter and the last flag are ignored: the height depends on x and y alone. That keeps
    // expected values exact, and means that a change of cutter can affect only the decision
    // whether to rebuild, not the heights.
    bool Drop(cl_point& point, const tl::drop_cutter&, bool) const override
    {
        if (onDrop) onDrop(point);
        // Relaxed order is enough because the counter guards no other data; the tests read it once
        // Build has returned.
        m_drops.fetch_add(1, std::memory_order_relaxed);
        const double h = z(point.x, point.y);
        // The negated comparison also turns away a height that is not a number. On this path the
        // point keeps the z it came with, the floor, and gets no contact, height code or mark.
        if (!(h > point.z)) return false;
        // Heights are stored in single precision, which is why the tests cast expected values to
        // float before comparing them for equality.
        point.z = static_cast<float>(h);
        point.SetContactKind(3);
        const double code = height(point.x, point.y);
        if (code >= 0) point.SetHeight(code);
        point.SetMarked(marked(point.x, point.y));
        return true;
    }

    long Drops() const { return m_drops.load(); }

private:
    // Mutable because Drop is const, atomic because drops can run in parallel.
    mutable std::atomic<long> m_drops{0};
};

// Makes builds run on one thread for as long as the object lives, through an environment variable.
// Create it before the build it should govern. The variable is removed at the end of the scope, so
// later builds may use threads again.
class ScopedSerial
{
public:
    ScopedSerial() { setenv("TL_SERIAL", "1", 1); }
    ~ScopedSerial() { unsetenv("TL_SERIAL"); }
};

using droptest::ScopedUseBvh;

// Given both to the target and to the brute-force objects, so that the two sides of the comparison
// are made with the same tolerance.
constexpr double kLineTolerance = 1e-9;

// Builds a complete target from a mesh: create it with the mesh's bounds and triangle count, add
// the triangles, then finalize it before the first drop. The guard ends on return, so the mode is
// in force during construction and no longer when the net drops its points.
std::shared_ptr<tl::cl_geometry> MeshTarget(const Mesh& mesh, bool useBvh)
{
    ScopedUseBvh mode(useBvh);
    const auto target = tl::cl_geometry::Create(droptest::MeshBounds(mesh), static_cast<int>(mesh.size()),
                                                kLineTolerance, 0, true);
    droptest::AddMesh(*target, mesh);
    target->Finalize(tl::make_progress());
    return target;
}

// A square at height z, cut along its diagonal into two triangles that both run counterclockwise
// seen from above.
Mesh PlaneMesh(double lo, double hi, double z)
{
    return {{Point(lo, lo, z), Point(hi, lo, z), Point(hi, hi, z)},
            {Point(lo, lo, z), Point(hi, hi, z), Point(lo, hi, z)}};
}

// Low plane at z 0 for x < w, a vertical wall at x = w, high plane at z 3.
// The wall stands off the grid lines of the tests, so that no grid node has
// a cutter exactly touching its top edge.
constexpr double kWallX = 0.3;
// The triangles come in pairs: low plane, wall, high plane. With the wall at 0.3, a flat cutter of
// radius 1 climbs at x = 0.3 - 1 = -0.7, which lies between the grid nodes -1 and 0.
Mesh StepMesh()
{
    const double lo = -15, hi = 15, top = 3, w = kWallX;
    return {{Point(lo, lo, 0), Point(w, lo, 0), Point(w, hi, 0)},
            {Point(lo, lo, 0), Point(w, hi, 0), Point(lo, hi, 0)},
            {Point(w, lo, 0), Point(w, hi, 0), Point(w, hi, top)},
            {Point(w, lo, 0), Point(w, hi, top), Point(w, lo, top)},
            {Point(w, lo, top), Point(hi, lo, top), Point(hi, hi, top)},
            {Point(w, lo, top), Point(hi, hi, top), Point(w, hi, top)}};
}

// A box standing on z = 0, centred on the origin, with half sizes that keep
// its walls off the grid lines.
constexpr double kBoxX = 4.1, kBoxY = 3.1;
Mesh CentredBox()
{
    return droptest::BoxMesh(Point(-kBoxX, -kBoxY, 0), Point(kBoxX, kBoxY, 5));
}

// Keeps a triangle only if its lowest corner is at or above zc, so one that straddles the level is
// dropped whole rather than clipped. The 1e-9 slack saves triangles whose corners should lie on zc
// but are rounded slightly below it.
Mesh UpperHalf(const Mesh& mesh, double zc)
{
    Mesh half;
    for (const Tri& t : mesh)
        if (std::min({t.a.z, t.b.z, t.c.z}) >= zc - 1e-9) half.push_back(t);
    return half;
}

// What one build gave: Build's return value and the text it printed to standard output.
struct Built
{
    bool ok = false;
    std::string out;
};

// Builds with standard output captured; the floor is the bounds' min z
// unless given.
Built BuildNet(cl_net& net, std::shared_ptr<cam::DropCutterTarget> target, const tl::Bounds& bounds,
               double step, double minStep, const tl::drop_cutter& cutter, double tolerance,
               std::shared_ptr<tl::progress> progress = tl::make_progress(),
               std::optional<double> floorZ = std::nullopt)
{
    // GoogleTest allows one capture of standard output at a time, so each capture has to be closed
    // by GetCapturedStdout before BuildNet is called again. A callback run during the build must
    // therefore not build another net through this helper.
    CaptureStdout();
    Built b;
    // The progress default is evaluated anew at each call, so a kill on one build's progress
    // cannot leak into the next build.
    b.ok = net.Build(std::move(target), bounds, step, minStep, cutter, floorZ.value_or(bounds.GetMin().z),
                     tolerance, std::move(progress));
    b.out = GetCapturedStdout();
    return b;
}

// Reads the packed flags as one number, so that a comparison covers kind, contact, height code and
// mark together. The copy through memcpy avoids reading the structure through a pointer of another
// type.
std::uint32_t Bits(const cl_point& p)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &p.flags, sizeof bits);
    return bits;
}

// Exact comparison, with no tolerance: the uses below expect copies of a point or the outcome of
// the same calculation. A coordinate that is not a number never matches.
bool SamePoint(const cl_point& a, const cl_point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && Bits(a) == Bits(b);
}

// Tells nodes that were never dropped from dropped ones. It works because a dropped node carries
// at least its position and the net-sample flag.
bool IsDefaultPoint(const cl_point& p)
{
    return SamePoint(p, cl_point());
}

// The last argument is the offset: the reuse test's "other offset" case differs from kBall in that
// argument alone.
const tl::drop_cutter kBall(1, 1, 1, 4, 1, 0);
const tl::drop_cutter kFlat(1, 1, 0, 6, 1, 0);

// ---- building ----------------------------------------------------------------------

TEST(clNetTest, GridSizesAndNodeLayout)
{
    struct Case
    {
        std::string name;
        double width;
        double height;
        double step;
        int columns;
        int rows;
    };
    // Columns are the rounded width / step plus 1, rows the rounded height / step plus 2. A width
    // of 10.4 rounds to 10 and gives 11 columns, while 10.5 rounds to 11 and gives 12. With step
    // 0.5 a box of 3 by 2 gives 6 + 1 = 7 columns and 4 + 2 = 6 rows.
    const std::vector<Case> cases = {
        {"10 by 10, step 1", 10, 10, 1, 11, 12},
        {"width 10.4 rounds down", 10.4, 10, 1, 11, 12},
        {"width 10.5 rounds up", 10.5, 10, 1, 12, 12},
        {"zero size", 0, 0, 1, 1, 2},
        {"step 0.5", 3, 2, 0.5, 7, 6},
    };
    const Point min(2, -3, -1);
    // A tilted plane: every midpoint lies on its chord, so nothing is refined.
    const auto target = std::make_shared<FieldTarget>([](double x, double y) { return 0.25 * x - 0.5 * y; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        const tl::Bounds bounds(min, min + Point(c.width, c.height, 2));
        // The floor has to lie below the whole plane, or nodes would stay on the floor instead. In
        // the first case the plane falls to 0.25 * 2 - 0.5 * 8 = -3.5 at the far y, which is below
        // the bounds' min z of -1.
        ASSERT_TRUE(BuildNet(net, target, bounds, c.step, 0.01, kFlat, 0.01, tl::make_progress(), -100.0).ok);
        ASSERT_EQ(net.GetColumns().size(), static_cast<std::size_t>(c.columns));
        ASSERT_EQ(net.GetRows().size(), static_cast<std::size_t>(c.rows));
        // The grid reaches one step beyond the last column and the last row, so its far corner is
        // step times the count, not step times the count less one.
        EXPECT_DOUBLE_EQ(net.GetGridBounds().GetMax().x, min.x + c.step * c.columns);
        EXPECT_DOUBLE_EQ(net.GetGridBounds().GetMax().y, min.y + c.step * c.rows);
        EXPECT_EQ(net.GetGridBounds().GetMin(), min);

        for (std::size_t i = 0; i < net.GetRows().size(); ++i) {
            const auto& row = net.GetRows()[i];
            // A row has one node more than there are columns, at the grid's max x. A column has no
            // such extra node: its last point is one step short of the grid's max y. The queries
            // on stretches below depend on this difference.
            ASSERT_EQ(row.size(), static_cast<std::size_t>(c.columns + 1)) << "row " << i;
            for (std::size_t j = 0; j < row.size(); ++j) {
                const double x = min.x + j * c.step, y = min.y + i * c.step;
                EXPECT_FLOAT_EQ(row[j].x, x);
                EXPECT_FLOAT_EQ(row[j].y, y);
                EXPECT_FLOAT_EQ(row[j].z, 0.25 * x - 0.5 * y);
                EXPECT_TRUE(row[j].flags.netSample);
            }
        }
        for (std::size_t j = 0; j < net.GetColumns().size(); ++j) {
            const auto& column = net.GetColumns()[j];
            ASSERT_EQ(column.size(), static_cast<std::size_t>(c.rows)) << "column " << j;
            for (std::size_t i = 0; i < column.size(); ++i) {
                // Columns start from the rows' own nodes, so a shared node must agree in every
                // bit, flags included. The extra last node of each row belongs to no column and is
                // left out here.
                EXPECT_TRUE(SamePoint(column[i], net.GetRows()[i][j])) << "node " << i << ", " << j;
            }
        }
    }
}

TEST(clNetTest, BadRequestsAreRefusedWithAnError)
{
    struct Case
    {
        std::string name;
        tl::Bounds bounds;
        double step;
    };
    const tl::Bounds good(Point(0, 0, 0), Point(4, 4, 1));
    // The step 1e-300 is positive and finite, yet 4 / 1e-300 asks for about 4e300 nodes, far more
    // than an integer can count.
    const std::vector<Case> cases = {
        {"zero step", good, 0.0},
        {"negative step", good, -1.0},
        {"step not a number", good, kNaN},
        {"infinite step", good, kInf},
        {"step too small to count", good, 1e-300},
        {"corner not a number", tl::Bounds(Point(kNaN, 0, 0), Point(4, 4, 1)), 1.0},
        {"infinite corner", tl::Bounds(Point(0, 0, 0), Point(4, kInf, 1)), 1.0},
    };
    const auto target = std::make_shared<FieldTarget>([](double, double) { return 1.0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        // Fills the net first, so that the checks below can tell a refusal that empties the net
        // from one that leaves the earlier lists in place.
        ASSERT_TRUE(BuildNet(net, target, good, 1.0, 0.2, kFlat, 0.01).ok);
        const long drops = target->Drops();
        const auto progress = tl::make_progress();
        const Built refused = BuildNet(net, target, c.bounds, c.step, 0.2, kFlat, 0.01, progress);
        EXPECT_FALSE(refused.ok);
        // A refusal must come before any drop is made, so the counter stands still.
        EXPECT_EQ(target->Drops(), drops);
        EXPECT_NE(refused.out.find("Error: cl_net::Build - refused"), std::string::npos) << refused.out;
        EXPECT_TRUE(net.GetRows().empty()) << "nothing stale is left to query";
        EXPECT_TRUE(net.GetColumns().empty());
        double zmin = 0, zmax = 0;
        EXPECT_FALSE(net.GetZRange(zmin, zmax, false, good));
        // The net still builds afterwards.
        EXPECT_TRUE(BuildNet(net, target, good, 1.0, 0.2, kFlat, 0.01).ok);
        // The good box is 4 high, so step 1 gives 4 + 2 = 6 rows.
        EXPECT_EQ(net.GetRows().size(), 6u);
    }
}

TEST(clNetTest, ReuseOnlyForTheSameRequest)
{
    // Everything that Build is given apart from the progress. Each case changes one field of a
    // copy and states whether the net already built may stand for the new request.
    struct Request
    {
        std::shared_ptr<cam::DropCutterTarget> target;
        tl::Bounds bounds;
        double step;
        double minStep;
        tl::drop_cutter cutter;
        double tolerance;
        double floorZ;
    };
    struct Case
    {
        std::string name;
        std::function<void(Request&)> change;
        bool reused;
    };
    const auto field = [](double x, double y) { return std::sin(x) * std::cos(y); };
    const auto target = std::make_shared<FieldTarget>(field);
    const Request base{target, tl::Bounds(Point(0, 0, -2), Point(6, 5, 2)), 0.5, 0.01, kBall, 0.01, -2};
    // Reuse goes by target identity, step, cutter, floor and bounds, the last with a small
    // allowance: a shift of 1e-6 passes and 1e-4 does not. A net built to tolerance 0.01 also
    // serves 0.02, but not 0.005. The changed minimum step does not force a rebuild.
    const std::vector<Case> cases = {
        {"identical", [](Request&) {}, true},
        {"other minimum step", [](Request& r) { r.minStep = 0.05; }, true},
        {"coarser tolerance", [](Request& r) { r.tolerance = 0.02; }, true},
        {"bounds within 1e-5",
         [](Request& r) { r.bounds = tl::Bounds(Point(0, 0, -2), Point(6 + 1e-6, 5, 2)); }, true},
        {"finer tolerance", [](Request& r) { r.tolerance = 0.005; }, false},
        {"other cutter", [](Request& r) { r.cutter = kFlat; }, false},
        {"other offset", [](Request& r) { r.cutter = tl::drop_cutter(1, 1, 1, 4, 1, 0.1); }, false},
        {"other floor", [](Request& r) { r.floorZ = -3; }, false},
        {"other step", [](Request& r) { r.step = 0.25; }, false},
        {"bounds off by 1e-4",
         [](Request& r) { r.bounds = tl::Bounds(Point(0, 0, -2), Point(6 + 1e-4, 5, 2)); }, false},
        {"equal but separate target", [&](Request& r) { r.target = std::make_shared<FieldTarget>(field); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        ASSERT_TRUE(BuildNet(net, base.target, base.bounds, base.step, base.minStep, base.cutter,
                             base.tolerance, tl::make_progress(), base.floorZ)
                        .ok);
        Request again = base;
        c.change(again);
        // The target is shared by all cases and its counter keeps growing, so the baseline is read
        // after the first build of this case.
        const long drops = target->Drops();
        const auto progress = tl::make_progress();
        // Gives the progress ten steps, so that its fraction reaches 1 only if Build completes it.
        // That has to happen on both routes, or a caller's progress would hang when the net is
        // reused.
        progress->set_steps(10);
        const Built second = BuildNet(net, again.target, again.bounds, again.step, again.minStep,
                                      again.cutter, again.tolerance, progress, again.floorZ);
        EXPECT_TRUE(second.ok);
        std::shared_ptr<std::wstring> name;
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
        if (c.reused) {
            EXPECT_EQ(second.out, "") << "nothing logged or printed on reuse";
            EXPECT_EQ(target->Drops(), drops);
        } else {
            EXPECT_NE(second.out.find("cl_net::Build - "), std::string::npos);
            // The target replaced by a separate one starts with a counter of its own at 0, so the
            // shared baseline applies only while the target is the same object.
            EXPECT_GT(static_cast<FieldTarget&>(*again.target).Drops(),
                      again.target == base.target ? drops : 0);
        }
    }
}

// Splits at newlines. A newline at the end of the text adds no empty last line, which the count of
// five lines in the log test relies on.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(clNetTest, BuildLogsItsSummaryMemoryAndTime)
{
    // Runs under a locale with a decimal comma, to show that the log is written with a point all
    // the same. If the locale could not be put in force the test would prove nothing, so that is
    // asserted first.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    // A plateau whose edges at x = 4.3 and y = 2.2 lie between nodes, so both rows and columns
    // cross a jump and have to be refined.
    const auto target =
        std::make_shared<FieldTarget>([](double x, double y) { return x > 4.3 && y > 2.2 ? 2.0 : 0.0; });
    cl_net net(0.001);
    const Built built =
        BuildNet(net, target, tl::Bounds(Point(0, 0, -1), Point(10, 10, 3)), 1.0, 0.2, kFlat, 0.01);
    ASSERT_TRUE(built.ok);

    std::size_t rowPoints = 0, columnPoints = 0;
    for (const auto& row : net.GetRows()) rowPoints += row.size();
    for (const auto& column : net.GetColumns()) columnPoints += column.size();
    // Unrefined, the 12 rows hold 11 + 1 = 12 nodes each, 144 points in all. Only a larger sum
    // proves refinement.
    ASSERT_GT(rowPoints, 12u * 12u) << "the step was refined";
    std::ostringstream memory;
    // A new stream takes the global locale, which has a decimal comma here, so the expected text
    // needs the classic one explicitly.
    memory.imbue(std::locale::classic());
    // Each stored point counts 16 bytes on top of the net object itself, and the total is given in
    // units of 1048576 bytes.
    memory << (sizeof(cl_net) + 16.0 * static_cast<double>(rowPoints + columnPoints)) / 1048576.0;
    // The ratio is taken to the 11 x 12 = 132 grid points, although the rows hold 144 nodes. Rows
    // without refinement would therefore already show 144 / 132 = 1.1.
    const auto ratio = [](std::size_t points) {
        std::ostringstream s;
        s.imbue(std::locale::classic());
        s.setf(std::ios::fixed);
        s.precision(1);
        s << points / 132.0;
        return s.str();
    };

    const std::vector<std::string> lines = Lines(built.out);
    ASSERT_EQ(lines.size(), 5u) << built.out;
    EXPECT_EQ(lines[0], "Info: cl_net::Build - 11 x 12 grid (132 points), step 1.0000 to 0.2000 mm");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Info: cl_net::Build -   rows: dropped and refined in "
                                                      "[0-9]+\\.[0-9]{3} s, " +
                                                      std::to_string(rowPoints) + " points \\(" +
                                                      ratio(rowPoints) + "x the grid\\)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2],
        std::regex("Info: cl_net::Build -   columns: refined in [0-9]+\\.[0-9]{3} s, " +
                   std::to_string(columnPoints) + " points \\(" + ratio(columnPoints) + "x the grid\\)")))
        << lines[2];
    EXPECT_EQ(lines[3], "clNet memory use: " + memory.str() + "MB");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("CLNet::Build: [0-9]+\\.[0-9]{4} seconds")))
        << lines[4];
}

TEST(clNetTest, CancelledBuildsAreNotReused)
{
    // One thread makes the order of drops fixed, so what a kill leaves undone can be predicted. It
    // also lets the callbacks below write to a plain std::set without a lock.
    ScopedSerial serial;
    // No width and a height of 4999 give one column and 4999 + 2 = 5001 rows of two nodes each:
    // enough rows that many are still to come when the kill arrives.
    const tl::Bounds tall(Point(5, 5, -1), Point(5, 5004, 1));
    const int rows = 5001;

    {
        SCOPED_TRACE("killed during the row pass");
        const auto target = std::make_shared<FieldTarget>([](double, double) { return 0.0; });
        const auto progress = tl::make_progress();
        // Every chunk of rows still to come asks before its first drop: only
        // the row under way when the kill came is dropped.
        std::set<double> droppedRows;
        target->onDrop = [&](const cl_point& p) {
            droppedRows.insert(p.y);
            progress->kill();
        };
        cl_net net(0.001);
        const Built killed = BuildNet(net, target, tall, 1.0, 0.2, kFlat, 0.01, progress);
        // A kill in the row pass makes Build fail and leaves out the summary, but the memory and
        // time lines are still printed.
        EXPECT_FALSE(killed.ok);
        EXPECT_EQ(droppedRows.size(), 1u) << "no row is dropped after the kill";
        EXPECT_EQ(killed.out.find("cl_net::Build - "), std::string::npos) << "no summary";
        EXPECT_NE(killed.out.find("clNet memory use: "), std::string::npos);
        EXPECT_NE(killed.out.find("CLNet::Build: "), std::string::npos);
        // The outer lists keep their full size after a kill. A row that was not reached is empty,
        // and its node in the column is a default point, so indexing by row number stays valid.
        ASSERT_EQ(net.GetRows().size(), static_cast<std::size_t>(rows));
        ASSERT_EQ(net.GetColumns().size(), 1u);
        std::size_t undropped = 0;
        for (std::size_t i = 0; i < net.GetRows().size(); ++i)
            if (net.GetRows()[i].empty()) {
                ++undropped;
                EXPECT_TRUE(IsDefaultPoint(net.GetColumns()[0][i]));
            }
        EXPECT_GT(undropped, 0u);

        // The same request again must not hand back the incomplete lists.
        target->onDrop = nullptr;
        const Built again = BuildNet(net, target, tall, 1.0, 0.2, kFlat, 0.01);
        EXPECT_TRUE(again.ok);
        for (const auto& row : net.GetRows()) ASSERT_EQ(row.size(), 2u);
        for (const cl_point& p : net.GetColumns()[0]) ASSERT_FALSE(IsDefaultPoint(p));
    }
    {
        SCOPED_TRACE("killed during the column pass");
        // Rows are straight along x; only the columns drop midpoints.
        const tl::Bounds box(Point(0, 0, -2), Point(2, 20, 2));
        const auto target = std::make_shared<FieldTarget>([](double, double y) { return std::sin(y); });
        const auto progress = tl::make_progress();
        target->onDrop = [&](const cl_point& p) {
            // Grid nodes have whole y values here and so does everything on a row, so a fractional
            // y can only be a midpoint dropped by the column pass.
            if (p.y != std::floor(p.y)) progress->kill();
        };
        cl_net net(0.001);
        const Built killed = BuildNet(net, target, box, 1.0, 0.01, kFlat, 0.001, progress);
        // Build reports success because the rows were finished, though the columns are not fully
        // refined. Callers who need full columns have to ask the progress whether it was killed.
        EXPECT_TRUE(killed.ok) << "the rows were complete";
        EXPECT_TRUE(progress->is_killed());
        ASSERT_EQ(net.GetColumns().size(), 3u);
        // The box is 20 high, so a column has 20 + 2 = 22 nodes before refinement. The first
        // column gained points before the kill, while the last stayed at its bare nodes.
        EXPECT_GT(net.GetColumns()[0].size(), 22u);
        EXPECT_EQ(net.GetColumns()[2].size(), 22u) << "no refinement after the kill";

        target->onDrop = nullptr;
        EXPECT_TRUE(BuildNet(net, target, box, 1.0, 0.01, kFlat, 0.001).ok);
        // The field does not depend on x, so fully refined columns have equal lengths. An unequal
        // pair would mean that the half-refined net had been handed back.
        EXPECT_EQ(net.GetColumns()[2].size(), net.GetColumns()[0].size()) << "rebuilt";
    }
    {
        SCOPED_TRACE("a kill before the build is honoured, not cleared");
        const auto target = std::make_shared<FieldTarget>([](double, double) { return 0.0; });
        const auto progress = tl::make_progress();
        progress->kill();
        cl_net net(0.001);
        EXPECT_FALSE(BuildNet(net, target, tall, 1.0, 0.2, kFlat, 0.01, progress).ok);
        EXPECT_TRUE(BuildNet(net, target, tall, 1.0, 0.2, kFlat, 0.01).ok) << "and not reused";
        for (const auto& row : net.GetRows()) ASSERT_EQ(row.size(), 2u);
    }
}

// Drops every point of the net again, by brute force over every object of
// the mesh, and compares heights; also checks the order of every list and
// that the columns hold the rows' nodes.
TEST(clNetTest, NetsMatchBruteForceDrops)
{
    struct Shape
    {
        std::string name;
        Mesh mesh;
    };
    struct NamedCutter
    {
        std::string name;
        tl::drop_cutter cutter;
    };
    const std::vector<Shape> shapes = {
        {"plane", PlaneMesh(-15, 15, 1.5)},
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 8, 16, 32)},
        {"step", StepMesh()},
    };
    const std::vector<NamedCutter> cutters = {
        {"ball", tl::drop_cutter(1.5, 1.5, 1.5, 6, 1.5, 0)},
        {"flat", kFlat},
        {"bull nose with offset", tl::drop_cutter(1.2, 1.2, 0.5, 6, 2, 0.2)},
    };
    // The outermost nodes lie at 13, since a width of 24 gives 25 columns plus the extra node. The
    // largest cutter, radius 1.5, then reaches 14.5 and stays over the plane and step meshes,
    // which end at 15. Beside the sphere the cutter finds nothing and rests on the floor.
    const tl::Bounds region(Point(-12, -12, -10), Point(12, 12, 10));
    const double step = 1.0, tolerance = 0.05;
    const float tol = 1e-4f;
    for (const Shape& shape : shapes) {
        const tl::cl_objects objects = droptest::MakeObjects(shape.mesh, kLineTolerance);
        for (const droptest::DropMode& mode : droptest::kDropModes) {
            const auto target = MeshTarget(shape.mesh, mode.useBvh);
            for (const NamedCutter& c : cutters) {
                SCOPED_TRACE(shape.name + ", " + mode.name + ", " + c.name);
                // A new net for each cutter, so that every combination is really built, while the
                // costlier target is shared by the three cutters.
                cl_net net(0.001);
                ASSERT_TRUE(BuildNet(net, target, region, step, tolerance / 5, c.cutter, tolerance).ok);
                const auto check = [&](const std::vector<cl_net::point_list>& lists, bool row) {
                    for (const auto& list : lists) {
                        for (std::size_t k = 0; k < list.size(); ++k) {
                            const cl_point& p = list[k];
                            // The brute-force drop starts from the same floor as the net, the
                            // region's min z, so points where the cutter meets nothing agree too.
                            const double brute =
                                droptest::BruteForceDrop(objects, c.cutter, p.x, p.y, region.GetMin().z).z;
                            ASSERT_NEAR(p.z, static_cast<float>(brute), tol) << "at " << p.x << ", " << p.y;
                            if (k > 0) {
                                // Strictly increasing, so a refinement point that doubles a
                                // neighbour fails as well as one out of order.
                                ASSERT_LT(row ? list[k - 1].x : list[k - 1].y, row ? p.x : p.y);
                            }
                        }
                    }
                };
                check(net.GetRows(), true);
                check(net.GetColumns(), false);
                for (std::size_t j = 0; j < net.GetColumns().size(); ++j) {
                    // Counts the net samples met in this column. As a column has one node per row,
                    // in row order, i is also the row that the current node belongs to.
                    std::size_t i = 0;
                    for (const cl_point& p : net.GetColumns()[j]) {
                        if (!p.flags.netSample) continue;
                        ASSERT_LT(i, net.GetRows().size());
                        // The row's refinement keeps its nodes, so node j is
                        // the j-th net sample of row i.
                        std::size_t seen = 0;
                        const cl_point* node = nullptr;
                        for (const cl_point& q : net.GetRows()[i])
                            if (q.flags.netSample && seen++ == j) {
                                node = &q;
                                break;
                            }
                        ASSERT_NE(node, nullptr);
                        ASSERT_TRUE(SamePoint(p, *node)) << "node " << i << ", " << j;
                        ++i;
                    }
                    EXPECT_EQ(i, net.GetRows().size());
                }
            }
        }
    }
}

// Refinement cannot flatten a vertical jump, so it keeps halving the gap until the minimum step
// ends it. Starting from 1, seven halvings give 1/128, about 0.0078, the first gap no longer than
// 0.01.
TEST(clNetTest, RefinementClosesInOnAStepEdge)
{
    // A flat cutter of radius 1 rises 1 before the wall.
    const double minStep = 0.01;
    for (const droptest::DropMode& mode : droptest::kDropModes) {
        SCOPED_TRACE(mode.name);
        cl_net net(0.001);
        ASSERT_TRUE(BuildNet(net, MeshTarget(StepMesh(), mode.useBvh),
                             tl::Bounds(Point(-6, -4, -1), Point(6, 4, 4)), 1.0, minStep, kFlat, 0.05)
                        .ok);
        for (const auto& row : net.GetRows()) {
            std::size_t added = 0;
            bool straddled = false;
            for (std::size_t k = 1; k < row.size(); ++k) {
                if (!row[k].flags.netSample) ++added;
                // The net is at 0 before the wall and at 3 on top, so 1.5 separates the two sides,
                // and the pair found here brackets the jump.
                if (row[k - 1].z < 1.5 && row[k].z > 1.5) {
                    straddled = true;
                    // The factor 1.0001 allows for the rounding of x in single precision.
                    EXPECT_LE(row[k].x - row[k - 1].x, minStep * 1.0001);
                    EXPECT_NEAR(row[k].x, kWallX - 1.0, minStep);
                }
            }
            EXPECT_TRUE(straddled);
            EXPECT_GT(added, 0u) << "refinement points carry no net-sample flag";
        }
        for (const auto& column : net.GetColumns()) {
            EXPECT_EQ(column.size(), net.GetRows().size()) << "columns run along the step: nothing to refine";
        }
    }
}

// Compares a build on the default threading with one on a single thread. The nets are two separate
// objects, so the second cannot reuse the first one's lists, and points must match bit for bit.
TEST(clNetTest, ResultDoesNotDependOnThreads)
{
    const Mesh terrain = droptest::RandomTerrain(11, 24, 24, 1.0);
    const tl::Bounds region(Point(1, 1, -5), Point(23, 23, 8));
    for (const droptest::DropMode& mode : droptest::kDropModes) {
        SCOPED_TRACE(mode.name);
        const auto target = MeshTarget(terrain, mode.useBvh);
        cl_net parallel(0.001);
        ASSERT_TRUE(BuildNet(parallel, target, region, 0.5, 0.004, kBall, 0.02).ok);
        cl_net serial(0.001);
        {
            // Held just for this build, so that the parallel build of the next mode is not made
            // serial.
            ScopedSerial one;
            ASSERT_TRUE(BuildNet(serial, target, region, 0.5, 0.004, kBall, 0.02).ok);
        }
        const auto same = [](const std::vector<cl_net::point_list>& a,
                             const std::vector<cl_net::point_list>& b) {
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].size(), b[i].size()) << "list " << i;
                for (std::size_t k = 0; k < a[i].size(); ++k) ASSERT_TRUE(SamePoint(a[i][k], b[i][k]));
            }
        };
        same(parallel.GetRows(), serial.GetRows());
        same(parallel.GetColumns(), serial.GetColumns());
    }
}

// ---- queries -----------------------------------------------------------------------

// A net whose lists in one direction follow a profile: point k of every row
// (along rows) or of the single column lies at x (or y) = k with z = z[k],
// height code height[k] (negative: unset; none given: 1) and mark marked[k].
// The lists across are constant, and nothing is refined.
struct Profile
{
    std::vector<double> z;
    std::vector<double> height = {};
    std::vector<bool> marked = {};
};

// Fills a net from a profile with step 1. The profile needs at least two points: the size n - 2
// makes up for the extra node or row that Build adds, so n = 2 gives a box of no size and lists of
// two points.
void BuildProfile(cl_net& net, const Profile& profile, bool alongRows)
{
    // Turns a position back into a profile index. Nodes lie at whole numbers, so rounding only
    // removes float noise, and the upper clamp keeps the index inside the vector.
    const auto index = [alongRows, n = profile.z.size()](double x, double y) {
        return std::min(static_cast<std::size_t>(std::lround(alongRows ? x : y)), n - 1);
    };
    const auto target =
        std::make_shared<FieldTarget>([=](double x, double y) { return profile.z[index(x, y)]; });
    if (!profile.height.empty())
        target->height = [=](double x, double y) { return profile.height[index(x, y)]; };
    if (!profile.marked.empty())
        target->marked = [=](double x, double y) { return static_cast<bool>(profile.marked[index(x, y)]); };
    const double n = static_cast<double>(profile.z.size());
    const tl::Bounds bounds(Point(0, 0, -1), Point(alongRows ? n - 2 : 0, alongRows ? 0 : n - 2, 1));
    // A minimum step of 100 is far above the grid step of 1, so no gap is halved even where the
    // profile bends sharply. The floor of -100 lies below every height used.
    ASSERT_TRUE(BuildNet(net, target, bounds, 1.0, 100.0, kFlat, 0.01, tl::make_progress(), -100.0).ok);
    ASSERT_EQ((alongRows ? net.GetRows() : net.GetColumns()).front().size(), profile.z.size());
}

TEST(clNetTest, SliceAtZRecordsEveryCrossing)
{
    struct Record
    {
        int kind;
        double at;
        double height;
    };
    // The level is compared with each pair of neighbours, a point at the level counting as above.
    // Kinds 1 and 2 are rising and falling crossings in rows, 3 and 4 the same in columns.
    struct Case
    {
        std::string name;
        bool alongRows;
        Profile profile;
        double level;
        std::vector<Record> records; // of each list along the profile
    };
    // The height code of a crossing starts from the segment's slope, run / length: 1 / sqrt(1 + 1)
    // = 0.70711 for a rise of 1, 1 / sqrt(5) = 0.44721 for 2 and 1 / sqrt(10) = 0.31623 for 3. The
    // codes of the two end points can only lower it: with ends 0.3 and 1 the result is 0.3.
    const double diagonal = 0.70711;
    const std::vector<Case> cases = {
        {"rising row", true, {{0, 1}}, 0.5, {{1, 0.5, diagonal}}},
        {"falling row", true, {{1, 0}}, 0.5, {{2, 0.5, diagonal}}},
        {"rising column", false, {{0, 1}}, 0.5, {{3, 0.5, diagonal}}},
        {"falling column", false, {{1, 0}}, 0.5, {{4, 0.5, diagonal}}},
        {"points at the level count as above", true, {{1, 0.5, 0.5}}, 0.5, {}},
        {"several crossings, one onto a point at the level",
         true,
         {{0, 2, 2, 0, 1}},
         1.0,
         {{1, 0.5, 0.44721}, {2, 2.5, 0.44721}, {1, 4, diagonal}}},
        {"steep segment", true, {{0, 3}}, 1.5, {{1, 0.5, 0.31623}}},
        {"the flatter point caps the height", true, {{0, 1}, {0.3, 1}}, 0.5, {{1, 0.5, 0.3}}},
        {"an unset height gives 0", false, {{1, 0}, {1, -1}}, 0.5, {{4, 0.5, 0}}},
    };
    const double tol = 1e-5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        BuildProfile(net, c.profile, c.alongRows);
        // Starts with three leftover points, to show that the slice replaces the list instead of
        // adding to it.
        std::list<cl_point> out(3);
        ASSERT_TRUE(net.SliceAtZ(out, c.level));
        // A profile along rows is repeated in both rows of the net, one along columns stands in a
        // single column. The lists across are constant and cross nothing, so these are all the
        // records there can be.
        const std::size_t lists = c.alongRows ? net.GetRows().size() : 1;
        ASSERT_EQ(out.size(), lists * c.records.size());
        auto it = out.begin();
        for (std::size_t list = 0; list < lists; ++list)
            for (const Record& r : c.records) {
                const cl_point& p = *it++;
                EXPECT_EQ(p.flags.kind, static_cast<unsigned>(r.kind));
                EXPECT_NEAR(c.alongRows ? p.x : p.y, r.at, tol);
                EXPECT_NEAR(c.alongRows ? p.y : p.x, c.alongRows ? double(list) : 0.0, tol);
                EXPECT_EQ(p.z, static_cast<float>(c.level));
                EXPECT_NEAR(p.GetHeight(), r.height, tol);
                EXPECT_FALSE(p.IsHeightUnset());
                // The target sets contact 3 and no mark on its points, so a mark and contact 0
                // show that the slice sets these itself and does not copy them from a neighbour.
                EXPECT_TRUE(p.IsMarked()) << "a crossing rests on nothing";
                EXPECT_EQ(p.flags.contact, 0u);
            }
    }
}

TEST(clNetTest, ClearSliceMovesCrossingsOutOfWhatTheNetMissed)
{
    // Rows one apart cross a ramp rising 10 per unit of x; a spike 3 high
    // between two samples lies where no refinement midpoint falls, so the
    // plain slice at 2.5 puts its crossing at x = 0.25, inside the spike.
    const auto ramp = [](double x) { return 10.0 * std::clamp(x, 0.0, 1.0); };
    const auto spike = [](double x, double from) { return x >= from && x <= from + 0.1 ? 3.0 : 0.0; };
    struct Case
    {
        std::string name;
        std::function<double(double, double)> z;
        double accuracy;
        double plain;  // x of the plain slice's crossing
        double lo, hi; // where the clear one may lie
    };
    const double a = 0.01;
    // The clear crossing moves towards the low side until the target itself is below the level
    // there, and ends within the accuracy of the true edge. Rising, that is 0.19 to 0.2, where the
    // ramp is at most 2. Falling, it is 0.8 to 0.81, on the other side of the spike. With accuracy
    // 1 the segment of length 1 is not searched at all.
    const std::vector<Case> cases = {
        {"a crossing on the surface stays", [&](double x, double) { return ramp(x); }, a, 0.25, 0.25, 0.25},
        {"rising: out to the spike's foot", [&](double x, double) { return ramp(x) + spike(x, 0.2); }, a,
         0.25, 0.2 - a, 0.2},
        {"falling: out to the spike's foot", [&](double x, double) { return ramp(1.0 - x) + spike(x, 0.7); },
         a, 0.75, 0.8, 0.8 + a},
        {"a segment no longer than the accuracy is kept",
         [&](double x, double) { return ramp(x) + spike(x, 0.2); }, 1.0, 0.25, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        ASSERT_TRUE(BuildNet(net, std::make_shared<FieldTarget>(c.z),
                             tl::Bounds(Point(0, 0, -1), Point(2, 1, 12)), 1.0, 0.01, kBall, 0.01)
                        .ok);
        std::list<cl_point> plain;
        std::list<cl_point> clear;
        ASSERT_TRUE(net.SliceAtZ(plain, 2.5));
        ASSERT_TRUE(net.SliceAtZClear(clear, 2.5, c.accuracy));
        // The surface does not vary with y, so columns cross nothing and each row gives one
        // crossing. Both lists then have the same order and can be walked in step.
        ASSERT_EQ(clear.size(), net.GetRows().size());
        ASSERT_EQ(plain.size(), clear.size());
        for (auto p = plain.begin(), q = clear.begin(); q != clear.end(); ++p, ++q) {
            EXPECT_NEAR(p->x, c.plain, 1e-6);
            EXPECT_GE(q->x, c.lo - 1e-6);
            EXPECT_LE(q->x, c.hi + 1e-6);
            // Only the position along the row may change; kind and height code still describe the
            // segment of the stored net.
            EXPECT_EQ(q->y, p->y);
            EXPECT_EQ(q->z, p->z);
            EXPECT_EQ(q->flags.kind, p->flags.kind);
            EXPECT_EQ(q->GetHeight(), p->GetHeight());
        }
    }
}

TEST(clNetTest, FindConcaveBendsFindsValleysOnly)
{
    struct Case
    {
        std::string name;
        bool alongRows;
        Profile profile;
        double angle;
        std::vector<std::pair<std::size_t, int>> bends; // point index and kind, per list
    };
    // A bend is reported where the list turns upward by more than the angle: 0, 0, 0.1 turns by
    // about 5.7 degrees and stays below 15, while 1, 0, 1 turns by 90 and stays below 100. In a
    // row the kind is 1 when the side before is at least as steep and 2 when the side after is
    // steeper; columns use 3 and 4. A point is passed over when both neighbours are marked, but
    // not when just one is.
    const std::vector<Case> cases = {
        {"straight", true, {{0, 1, 2, 3}}, 15, {}},
        {"turn below the angle", true, {{0, 0, 0.1, 0.2}}, 15, {}},
        {"turn below a larger angle", true, {{2, 1, 0, 1, 2}}, 100, {}},
        {"valley", true, {{2, 1, 0, 1, 2}}, 15, {{2, 1}}},
        {"valley with the steeper side after it", true, {{1, 0, 2}}, 15, {{1, 2}}},
        {"valley in a column", false, {{2, 1, 0, 1, 2}}, 15, {{2, 3}}},
        {"column valley with the steeper side after it", false, {{1, 0, 2}}, 15, {{1, 4}}},
        {"ridge", true, {{0, 1, 2, 1, 0}}, 15, {}},
        {"two points", false, {{1, 0}}, 15, {}},
        {"both neighbours marked", true, {{2, 1, 0, 1, 2}, {}, {false, true, false, true, false}}, 15, {}},
        {"one neighbour marked",
         true,
         {{2, 1, 0, 1, 2}, {}, {false, true, false, false, false}},
         15,
         {{2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        BuildProfile(net, c.profile, c.alongRows);
        std::list<cl_point> out(2);
        ASSERT_TRUE(net.FindConcaveBends(out, c.angle));
        const auto& lists = c.alongRows ? net.GetRows() : net.GetColumns();
        // The lists across the profile have no inner point to bend at or are constant, so the
        // expected bends account for the whole output.
        ASSERT_EQ(out.size(), lists.size() * c.bends.size());
        auto it = out.begin();
        for (const auto& list : lists)
            for (const auto& [index, kind] : c.bends) {
                cl_point expected = list[index];
                expected.SetKind(kind);
                EXPECT_TRUE(SamePoint(*it++, expected)) << "a copy of the point with its kind set";
            }
    }
}

// Records what the net reports to an area model.
class RecordingModel : public iarea_model
{
public:
    struct Interval
    {
        bool row;
        int index;
        double start;
        double end;
    };

    void Init(double, double, int, double, double) override { ADD_FAILURE() << "Init is not used"; }
    bool InitGrid(double xOrigin, double yOrigin, int columns, int rows, double step) override
    {
        ++inits;
        grid = {xOrigin, yOrigin, double(columns), double(rows), step};
        return true;
    }
    void AddRowInterval(int row, double a, double b) override { intervals.push_back({true, row, a, b}); }
    void AddColumnInterval(int column, double a, double b) override
    {
        intervals.push_back({false, column, a, b});
    }
    void Invert() override {}
    bool GetLoops(std::vector<CPolyline>&, std::vector<CPolyline>&) override { return true; }

    int inits = 0;
    std::vector<double> grid;
    std::vector<Interval> intervals;
};

TEST(clNetTest, VisitCrossingsReportsStretchesAtOrAboveTheLevel)
{
    struct Case
    {
        std::string name;
        bool alongRows;
        Profile profile;
        double level;
        std::vector<std::pair<double, double>> stretches; // of each list along the profile
    };
    // Ends are interpolated between neighbours: 0 to 1 at level 0.5 starts a stretch at 0.5. A
    // stretch still open at the last point runs to the grid's edge. For a row that is its last
    // node, but a column's last node is one step short, so the column 0, 1 ends at 2 although its
    // last point is at 1. A lone point at the level gives a stretch of no length.
    const std::vector<Case> cases = {
        {"wholly above runs to the grid's max x", true, {{1, 1, 1}}, 0.5, {{0, 2}}},
        {"wholly below", true, {{0, 0, 0}}, 0.5, {}},
        {"rise and fall", true, {{0, 1, 1, 0}}, 0.5, {{0.5, 2.5}}},
        {"fall and rise", true, {{1, 0, 1}}, 0.5, {{0, 0.5}, {1.5, 2}}},
        {"column open at its end runs past its last point", false, {{0, 1}}, 0.5, {{0.5, 2}}},
        {"points at the level are inside", true, {{0.5, 0, 0.5}}, 0.5, {{0, 0}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        BuildProfile(net, c.profile, c.alongRows);
        RecordingModel model;
        ASSERT_TRUE(net.VisitCrossings(model, c.level));
        const double columns = double(net.GetColumns().size()), rows = double(net.GetRows().size());
        EXPECT_EQ(model.inits, 1);
        EXPECT_EQ(model.grid, (std::vector<double>{0, 0, columns, rows, 1.0}));

        // Rows first, then columns; the lists across are constant, so each
        // is either one stretch to the grid's end or nothing.
        std::vector<RecordingModel::Interval> expected;
        const auto across = [&](bool row, std::size_t count, double end) {
            for (std::size_t i = 0; i < count; ++i)
                if (c.profile.z[c.alongRows ? i : std::min(i, c.profile.z.size() - 1)] >= c.level)
                    expected.push_back({row, int(i), 0, end});
        };
        if (c.alongRows) {
            for (int i = 0; i < int(rows); ++i)
                for (const auto& [a, b] : c.stretches) expected.push_back({true, i, a, b});
            across(false, net.GetColumns().size(), rows);
        } else {
            for (std::size_t i = 0; i < net.GetRows().size(); ++i)
                if (c.profile.z[i] >= c.level) expected.push_back({true, int(i), 0, columns});
            for (const auto& [a, b] : c.stretches) expected.push_back({false, 0, a, b});
        }
        ASSERT_EQ(model.intervals.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(model.intervals[k].row, expected[k].row);
            EXPECT_EQ(model.intervals[k].index, expected[k].index);
            EXPECT_NEAR(model.intervals[k].start, expected[k].start, 1e-6);
            EXPECT_NEAR(model.intervals[k].end, expected[k].end, 1e-6);
        }
    }
}

// A level above the whole net still has to set up the model's grid, or the model would be left
// without one. The box of 3 by 1 with step 0.5 gives 6 + 1 = 7 columns and 2 + 2 = 4 rows.
TEST(clNetTest, VisitCrossingsSetsUpTheGridWithoutIntervals)
{
    const auto target = std::make_shared<FieldTarget>([](double, double) { return 0.0; });
    cl_net net(0.001);
    ASSERT_TRUE(BuildNet(net, target, tl::Bounds(Point(5, 7, -1), Point(8, 8, 1)), 0.5, 0.1, kFlat, 0.01).ok);
    RecordingModel model;
    ASSERT_TRUE(net.VisitCrossings(model, 1.0));
    EXPECT_EQ(model.grid, (std::vector<double>{5, 7, 7, 4, 0.5}));
    EXPECT_TRUE(model.intervals.empty());
}

// Before any build the queries succeed with empty results and still clear the caller's list, while
// GetZRange reports failure because it has no value to give. The grid passed to the model has no
// cells but a step of 1, not 0.
TEST(clNetTest, QueriesOnAnUnbuiltNet)
{
    const cl_net net(0.001);
    std::list<cl_point> out(2);
    EXPECT_TRUE(net.SliceAtZ(out, 0.0));
    EXPECT_TRUE(out.empty());
    out.resize(2);
    EXPECT_TRUE(net.FindConcaveBends(out, 15));
    EXPECT_TRUE(out.empty());
    double zmin = 1, zmax = 2;
    EXPECT_FALSE(net.GetZRange(zmin, zmax, false, tl::Bounds(Point(-1e9, -1e9, -1e9), Point(1e9, 1e9, 1e9))));
    RecordingModel model;
    EXPECT_TRUE(net.VisitCrossings(model, 0.0));
    EXPECT_EQ(model.grid, (std::vector<double>{0, 0, 0, 0, 1.0}));
}

TEST(clNetTest, GetZRangeOverARegion)
{
    struct Case
    {
        std::string name;
        tl::Bounds region;
        bool skipMarked;
        bool found;
        double zmin;
        double zmax;
    };
    // z = x + 10 y over nodes x 0..5, y 0..3; points with x >= 3 are marked.
    const std::vector<Case> cases = {
        {"everything", tl::Bounds(Point(-1, -1, -100), Point(10, 10, -90)), false, true, 0, 35},
        {"part, z ignored", tl::Bounds(Point(1, 1, 0), Point(2, 2, 0)), false, true, 11, 22},
        {"marked points left out", tl::Bounds(Point(-1, -1, 0), Point(10, 10, 0)), true, true, 0, 32},
        {"edges are inside", tl::Bounds(Point(5, 3, 0), Point(6, 4, 0)), false, true, 35, 35},
        {"only marked points", tl::Bounds(Point(5, 3, 0), Point(6, 4, 0)), true, false, 123, 456},
        {"no point inside", tl::Bounds(Point(0.2, 0.2, 0), Point(0.8, 0.8, 0)), false, false, 123, 456},
        {"invalid region", tl::Bounds(), false, false, 123, 456},
    };
    const auto target = std::make_shared<FieldTarget>([](double x, double y) { return x + 10 * y; });
    target->marked = [](double x, double) { return x >= 3; };
    cl_net net(0.001);
    ASSERT_TRUE(BuildNet(net, target, tl::Bounds(Point(0, 0, -1), Point(4, 2, 1)), 1.0, 100, kFlat, 0.01,
                         tl::make_progress(), -100.0)
                    .ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double zmin = 123, zmax = 456;
        EXPECT_EQ(net.GetZRange(zmin, zmax, c.skipMarked, c.region), c.found);
        // Exact comparison holds because all the heights are small whole numbers, which a float
        // stores without rounding.
        EXPECT_EQ(zmin, c.zmin);
        EXPECT_EQ(zmax, c.zmax);
    }
}

// Shoelace sum over neighbouring vertices. It adds no edge from the last vertex back to the first,
// so the loop must repeat its first vertex at the end. The absolute value makes the direction of
// travel irrelevant.
double Area(const CPolyline& loop)
{
    double twice = 0;
    for (int i = 1; i < loop.Size(); ++i) twice += loop[i - 1].x * loop[i].y - loop[i].x * loop[i - 1].y;
    return std::abs(twice) / 2;
}

// Distance in XY from the rectangle |x| <= hx, |y| <= hy (0 inside).
double RectangleDistance(double x, double y, double hx, double hy)
{
    return std::hypot(std::max(std::abs(x) - hx, 0.0), std::max(std::abs(y) - hy, 0.0));
}

TEST(clNetTest, LevelsOfAHemisphereAndABoxTraceToTheirLoops)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        tl::drop_cutter cutter;
        double level;
        // Signed XY distance from the expected boundary at the level.
        std::function<double(double, double)> offBoundary;
        double area;
    };
    // A ball of radius 1 on a hemisphere of radius 10 at the origin: its tip
    // runs on a sphere of radius 11 centred 1 below the origin.
    const Mesh dome = UpperHalf(droptest::SphereMesh(Point(0, 0, 0), 10, 32, 64), 0);
    const auto domeCase = [&](double level) {
        // From the sphere of radius 11 centred at z = -1: at level 4 the outline has r = sqrt(121
        // - 25) = 9.80, at level 8 r = sqrt(121 - 81) = 6.32. The lowest level, 1, gives 10.82,
        // still inside the region of 13.
        const double r = std::sqrt(121 - (level + 1) * (level + 1));
        return Case{"hemisphere at " + std::to_string(level),
                    dome,
                    kBall,
                    level,
                    [r](double x, double y) { return std::hypot(x, y) - r; },
                    droptest::kPi * r * r};
    };
    // A flat cutter of radius 1 on a box: the box grown by 1 with round corners.
    const Case box{"box",
                   CentredBox(),
                   kFlat,
                   2.5,
                   [](double x, double y) { return RectangleDistance(x, y, kBoxX, kBoxY) - 1; },
                   (2 * kBoxX + 2) * (2 * kBoxY + 2) - (4 - droptest::kPi)};
    const std::vector<Case> cases = {domeCase(1), domeCase(4), domeCase(8), box};
    const double tol = 0.05;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl_net net(0.001);
        ASSERT_TRUE(BuildNet(net, MeshTarget(c.mesh, false),
                             tl::Bounds(Point(-13, -13, -2), Point(13, 13, 12)), 0.5, 0.002, c.cutter, 0.01)
                        .ok);

        std::list<cl_point> crossings;
        ASSERT_TRUE(net.SliceAtZ(crossings, c.level));
        ASSERT_GT(crossings.size(), 40u);
        // Set at the first column crossing and never reset, so a row crossing that came later
        // would fail the kind check. This verifies the order, rows before columns, without knowing
        // how many of each there are.
        bool inColumns = false;
        for (const cl_point& p : crossings) {
            ASSERT_NEAR(c.offBoundary(p.x, p.y), 0.0, tol) << p.x << ", " << p.y;
            EXPECT_EQ(p.z, static_cast<float>(c.level));
            const unsigned kind = p.flags.kind;
            if (kind >= 3) inColumns = true;
            if (inColumns)
                EXPECT_EQ(kind, p.y < 0 ? 3u : 4u) << "columns rise towards the middle, after every row";
            else
                EXPECT_EQ(kind, p.x < 0 ? 1u : 2u) << "rows rise towards the middle";
        }

        // Passes the same net and level through the real area model, which joins the stretches of
        // rows and columns into loops. Each solid must give one closed outline and no holes.
        area_model model;
        ASSERT_TRUE(net.VisitCrossings(model, c.level));
        std::vector<CPolyline> holes, outlines;
        ASSERT_TRUE(model.GetLoops(holes, outlines));
        EXPECT_TRUE(holes.empty());
        ASSERT_EQ(outlines.size(), 1u);
        const CPolyline& loop = outlines.front();
        ASSERT_GT(loop.Size(), 40);
        EXPECT_EQ(loop.Front(), loop.Back()) << "closed";
        for (int i = 0; i < loop.Size(); ++i) {
            ASSERT_NEAR(c.offBoundary(loop[i].x, loop[i].y), 0.0, tol) << loop[i].x << ", " << loop[i].y;
        }
        // Having every vertex near the boundary does not rule out a loop that skips part of it;
        // the area does.
        EXPECT_NEAR(Area(loop), c.area, c.area * 0.01);
    }

    cl_net net(0.001);
    ASSERT_TRUE(BuildNet(net, MeshTarget(dome, false), tl::Bounds(Point(-13, -13, -2), Point(13, 13, 12)),
                         1.0, 0.01, kBall, 0.05)
                    .ok);
    std::list<cl_point> crossings(1);
    // The cutter's tip tops out at 11 - 1 = 10, so the level 10.5 passes above everything. The
    // list starts with one leftover point that has to be cleared.
    EXPECT_TRUE(net.SliceAtZ(crossings, 10.5));
    EXPECT_TRUE(crossings.empty()) << "above the top";
    area_model model;
    net.VisitCrossings(model, 10.5);
    std::vector<CPolyline> holes, outlines;
    EXPECT_TRUE(model.GetLoops(holes, outlines));
    EXPECT_TRUE(holes.empty() && outlines.empty());
}

TEST(clNetTest, ConcaveBendsOfABoxLieAtTheFootOfItsWalls)
{
    // A flat cutter of radius 1 over a box standing on a plane: the net
    // rises vertically 1 from the box, and bends upward only at the foot.
    Mesh mesh = PlaneMesh(-15, 15, 0);
    // The plane gives the net a floor at z = 0 around the box, so that there is a foot to bend at.
    for (const Tri& t : CentredBox()) mesh.push_back(t);
    const double minStep = 0.01;
    cl_net net(0.001);
    ASSERT_TRUE(BuildNet(net, MeshTarget(mesh, false), tl::Bounds(Point(-8, -8, -1), Point(8, 8, 6)), 0.5,
                         minStep, kFlat, 0.01)
                    .ok);
    std::list<cl_point> bends;
    ASSERT_TRUE(net.FindConcaveBends(bends, 15));
    // A loose lower bound. The cutter climbs at x = 5.1 and y = 4.1 on either side, so 17 rows and
    // 21 columns meet the box, each with a foot on both sides, 76 in all.
    ASSERT_GT(bends.size(), 40u);
    bool inColumns = false;
    for (const cl_point& p : bends) {
        EXPECT_NEAR(p.z, 0.0, 1e-6);
        const double off = RectangleDistance(p.x, p.y, kBoxX, kBoxY) - 1;
        // The bend is the last low point before the jump, so it lies outside the grown outline by
        // no more than the minimum step. The small negative limit allows for rounding. A bend at
        // the top edge would turn downward and is not reported.
        EXPECT_GE(off, -1e-5);
        EXPECT_LE(off, minStep * 1.0001);
        const unsigned kind = p.flags.kind;
        if (kind >= 3) inColumns = true;
        // Steeper after the bend (2, 4) where the list runs into the wall.
        if (inColumns)
            EXPECT_EQ(kind, p.y < 0 ? 4u : 3u);
        else
            EXPECT_EQ(kind, p.x < 0 ? 2u : 1u);
    }
}

} // namespace
