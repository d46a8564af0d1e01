/*
 * Builds meshes from grids, loose triangles and solids, loads them into cam::BvhDropCutterTarget
 * as points, lines and triangles, and holds the result against separate calculations. The
 * construction tests walk the stored trees and check node boxes, leaf order, shared vertices and
 * edges, guess grid cells and bounding planes. The drop tests lower cutters onto the same meshes
 * and compare with a search over each primitive, with heights worked out by hand, or with dense
 * samples of the faces. Set 0 of a target holds the model and set 1 its supports, and a drop goes
 * through them in that order. The random meshes come from generators with fixed seeds.
 */
#include "camlib/dropcutter/BvhDropCutterTarget.h"

#include "camlib/dropcutter/ContactHeight.h"
#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The start value for a running maximum: the first finite number compared with it replaces it, and
// a result still at minus infinity means that nothing was compared.
constexpr double kNone = -std::numeric_limits<double>::infinity();

using Tri = std::array<Point, 3>;

// Rounded to float through memory: g++ 12 at -O2 drops the rounding of
// Point(Pointf(p)) for x and y when it vectorises the pair.
double AsFloat(double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}

// Adds a face the way a mesh model does: the facet (unless vertical), its
// three edges (unless vertical) and its three corners, all carrying the
// facet's normal.
void AddFace(tl::cl_objects& o, const Tri& t, bool support = false)
{
    // The support flag is set on each object before, or directly after, it goes into its list,
    // because the target sorts objects into its two sets by that flag. The facet object is built
    // even for a vertical face, which is then not stored, since its normal is still needed for the
    // edges and corners.
    tl::cl_triangle facet(t[0], t[1], t[2]);
    facet.SetSupport(support);
    const Point n(facet.normal_);
    if (!facet.IsVertical()) o.triangles.push_back(facet);
    for (int i = 0; i < 3; ++i) {
        const Point& a = t[i];
        const Point& b = t[(i + 1) % 3];
        // A side whose two ends coincide has no direction, so no line is made for it. A side
        // shared by two faces is added by both of them, each time with that face's own normal, so
        // building the target has to merge the copies.
        if (a == b) continue;
        tl::cl_line line(a, b, n, 1e-6);
        line.SetSupport(support);
        if (!line.IsVertical()) o.lines.push_back(line);
    }
    // Corners are added once per face and not once per mesh: a grid point where six triangles meet
    // goes in six times with six normals. The tests of stored counts rely on the target reducing
    // these to one.
    for (const Point& p : t) {
        o.points.emplace_back(p, n);
        o.points.back().SetSupport(support);
    }
}

tl::cl_objects Objects(const std::vector<Tri>& faces, bool support = false)
{
    tl::cl_objects o;
    for (const Tri& t : faces) AddFace(o, t, support);
    return o;
}

// Two triangles per cell of an (n + 1) by (n + 1) grid of points, row by row.
std::vector<Tri> GridFaces(const std::vector<Point>& g, int n)
{
    // Points are numbered row by row with n + 1 to a row. With n = 2, the cell i = 1, j = 0 has a
    // = 1, b = 2, c = 4 and d = 5. Both triangles contain the diagonal from a to d and run round
    // in the same direction.
    std::vector<Tri> faces;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Point& a = g[j * (n + 1) + i];
            const Point& b = g[j * (n + 1) + i + 1];
            const Point& c = g[(j + 1) * (n + 1) + i];
            const Point& d = g[(j + 1) * (n + 1) + i + 1];
            faces.push_back({a, b, d});
            faces.push_back({a, d, c});
        }
    return faces;
}

// Two triangles of a height field cell grid over [x0, x0 + n * step]^2.
std::vector<Tri> HeightField(int n, double x0, double step, std::mt19937& rng, double amplitude)
{
    // Each grid point moves by at most 0.3 of a step in x and in y, so neighbours in a row stay at
    // least 0.4 of a step apart in x and the columns keep their order. An amplitude of 0 gives a
    // level field that still has an irregular plan.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Point> g((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            g[j * (n + 1) + i] =
                Point(x0 + i * step + 0.3 * step * u(rng), x0 + j * step + 0.3 * step * u(rng),
                      amplitude * (std::sin(0.7 * i) * std::cos(0.5 * j) + 0.5 * u(rng)));
    return GridFaces(g, n);
}

// Terraces with cliffs between them, a band rising steeply along a diagonal,
// a level band, single-vertex spikes and upright walls: where a node's
// bounding plane lies far below its top, or fits its points badly.
std::vector<Tri> RuggedField(int n, double x0, double step, std::mt19937& rng)
{
    // The rows fall into three bands of n / 3 each: terraces, then the slope, then level ground at
    // z = 1. The spikes are added on top of whichever band a point lies in.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Point> g((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + i * step, y = x0 + j * step;
            double z = 1.0;
            // The integer division makes the terraces. With n = 30, columns 0 to 9 lie at 0, 10 to
            // 19 at 2.5 and 20 to 29 at 5, while the last column, i = 30, gives 3 and stands at
            // 7.5. Written in floating point this would be a ramp.
            if (j < n / 3)
                z = 2.5 * (3 * i / n);
            else if (j < 2 * n / 3)
                z = 3.0 * (x - x0) - 1.5 * (y - x0) + 0.05 * u(rng);
            // About one point in 25 is raised by 3 to 8. Only that single point moves, so the
            // triangles around it become a narrow peak.
            if (u(rng) < 0.04) z += 3.0 + 5.0 * u(rng);
            g[j * (n + 1) + i] = Point(x, y, z);
        }
    std::vector<Tri> faces = GridFaces(g, n);
    // Four upright walls stand from z = -2 to z = 7, at columns 1, 5, 9 and 13 and rows 2, 7, 12
    // and 17. AddFace leaves out their facets and upright sides, so a drop can meet them only at
    // their corners and at their level and slanting edges. The mesh needs at least 17 rows for the
    // last wall to start over it.
    for (int k = 0; k < 4; ++k) {
        const double x = x0 + (1 + 4 * k) * step, y = x0 + (2 + 5 * k) * step;
        const Point p(x, y, -2.0), q(x + 2.0, y + 0.7, -2.0);
        faces.push_back({p, q, q + Point(0, 0, 9.0)});
        faces.push_back({p, q + Point(0, 0, 9.0), p + Point(0, 0, 9.0)});
    }
    return faces;
}

// A smooth dome (a cap of a sphere of radius 12) on a fine grid over
// [x0, x0 + n * step]^2: a part resting on it comes within a hair of the
// faces around its contact, and the plane of each of them passes above it.
std::vector<Tri> Dome(int n, double x0, double step)
{
    std::vector<Point> g((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + i * step, y = x0 + j * step;
            g[j * (n + 1) + i] = Point(x, y, std::sqrt(144.0 - x * x - y * y) - 10.0);
        }
    return GridFaces(g, n);
}

// Loose triangles of every orientation, steep, level and nearly vertical.
std::vector<Tri> Soup(int count, std::mt19937& rng)
{
    // Centres lie within 8 of the origin in x and y and within 3 in z. The scale s runs from 0.5
    // to 5.5, so small and large triangles overlap and pass through each other.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Tri> faces;
    for (int k = 0; k < count; ++k) {
        const Point c(8 * u(rng), 8 * u(rng), 3 * u(rng));
        const double s = 0.5 + 2.5 * (u(rng) + 1.0);
        Tri t = {c + Point(u(rng), u(rng), u(rng)) * s, c + Point(u(rng), u(rng), u(rng)) * s,
                 c + Point(u(rng), u(rng), u(rng)) * s};
        // The level step comes before the near vertical one, which keeps the z of the third
        // corner. Where both apply, at k = 0 and k = 77, the result is therefore a level sliver
        // with two corners within 0.001 of each other in x and in y.
        if (k % 7 == 0) t[1].z = t[2].z = t[0].z; // level
        if (k % 11 == 0)
            t[2] = Point(t[0].x + 1e-3 * u(rng), t[0].y + 1e-3 * u(rng), t[2].z); // near vertical
        faces.push_back(t);
    }
    return faces;
}

tl::cutter_profile Profile(const tl::drop_cutter& c)
{
    tl::cutter_profile p;
    c.GetProfile(p);
    return p;
}

// Every primitive of the objects, tried by every part of the cutter (tip,
// cone, shank): the z of the tip before the offset, and the contact kind
// (vertex, edge, triangle; the first found among equals).
struct Brute
{
    // The height starts at the drop's own start less the cutter's offset, and kind 0 means that no
    // contact lay above it. The kinds count 1 for a vertex, 2 for an edge and 3 for a triangle,
    // the same numbers that a dropped point carries in its contact flag.
    double z;
    int kind;
    bool support;
};

template <class Part>
void BrutePart(const tl::cl_objects& o, const Part& part, double x, double y, bool skipSupports, Brute& b)
{
    // The contact height belongs to the part, which may sit above the tip, so subtracting zOffset
    // turns it into a height of the tip: a vertex at z = 3 under a shank that starts 2 above the
    // tip puts the tip at 1. The strict comparison keeps the first contact among equal ones and
    // also rejects anything at or below the start height.
    auto take = [&](double h, int kind, const tl::cl_object& obj) {
        if (h - part.zOffset > b.z) b = {h - part.zOffset, kind, obj.IsSupport()};
    };
    // The first pass takes the model's objects and the second the supports. On a tie the model
    // therefore wins within one part, and a drop without supports ends after the first pass.
    for (int s = 0; s < 2; ++s) {
        if (s == 1 && skipSupports) break;
        auto in = [&](const tl::cl_object& obj) { return !obj.IsTemporary() && obj.IsSupport() == (s == 1); };
        for (const auto& v : o.points)
            if (in(v)) take(ContactHeight(part, Point(v.point_), x, y), 1, v);
        for (const auto& l : o.lines)
            if (in(l)) take(ContactHeight(part, Point(l.p1_), Point(l.p2_), x, y), 2, l);
        for (const auto& t : o.triangles)
            if (in(t)) take(ContactHeight(part, Point(t.v0_), Point(t.v1_), Point(t.v2_), x, y), 3, t);
    }
}

Brute BruteDrop(const tl::cl_objects& o, const tl::drop_cutter& cutter, double x, double y, double z,
                bool skipSupports)
{
    // Works from the cutter's profile, as the tree search does, and tries the parts one after
    // another with one shared best result. The offset comes off the start height here and is not
    // added back, so the answer can be compared directly with that of TreeDrop.
    const tl::cutter_profile c = Profile(cutter);
    Brute b{z - c.offset_, 0, false};
    // The flat and the corner together reach out to the rim of the tip. A corner around a flat
    // makes a torus, a corner without a flat makes the round cylinder end of a ball, and a
    // straight cutter without a corner makes the flat cylinder end. A tapered cutter without a
    // corner gets no tip part, because its cone brings the bottom disc with it.
    const double tip = c.flatRadius_ + c.cornerRadius_;
    // Set 0 before set 1 within each part gives the same winner among equals
    // only when parts do not tie across sets; the tests below avoid that.
    if (c.hasCorner_ && c.flatRadius_ > 0.0)
        BrutePart(o, TorusPart{tip, c.cornerRadius_, 0.0}, x, y, skipSupports, b);
    else if (c.hasCorner_)
        BrutePart(o, CylinderPart{tip, false, 0.0}, x, y, skipSupports, b);
    else if (!c.tapered_)
        BrutePart(o, CylinderPart{tip, true, 0.0}, x, y, skipSupports, b);
    // The cone is tried in addition to a rounded tip and not in its place: a tapered ball can rest
    // on its ball or on its flank, and the higher of the two contacts decides.
    if (c.tapered_)
        BrutePart(o, ConePart{c.coneTangentRadius_, c.radius_, c.coneHeight_, c.cornerHeight_}, x, y,
                  skipSupports, b);
    // A shank no wider than the cutter cannot touch anything first, so it is left out. A wider one
    // acts as a flat disc at the flute length above the tip.
    if (c.shankRadius_ > c.radius_)
        BrutePart(o, CylinderPart{c.shankRadius_, true, c.fluteLength_}, x, y, skipSupports, b);
    return b;
}

// `portable`: the build of the search for any processor, rather than the
// one the processor is given.
DropContact TreeDrop(const cam::BvhDropCutterTarget& target, const tl::drop_cutter& cutter, double x,
                     double y, double z, bool skipSupports, bool portable = false)
{
    // Runs the search on the trees directly and leaves the height in double precision and without
    // the offset. Target.Drop writes a float into the point, which would be too coarse for the
    // tolerances of 1e-9 used below.
    const tl::cutter_profile c = Profile(cutter);
    DropContact best{z - c.offset_, 0.0f, 0, 0};
    const auto drop = portable ? DropOnTreeSetPortable : DropOnTreeSet;
    // The same result goes through both sets, so the search among the supports starts from the
    // contact found on the model. Swapping the two calls would change which set is reported when a
    // support and the model tie.
    drop(target.GetSet(0), 0, c, x, y, best);
    if (!skipSupports) drop(target.GetSet(1), 1, c, x, y, best);
    return best;
}

// The cutter's lower surface above its tip at XY distance r (flat, corner
// arc, cone, shank), or NaN beyond its widest radius.
double CutterSurface(const tl::cutter_profile& c, double r)
{
    // The tests run outwards from the axis, and each relies on the ones before it having failed.
    // The corner arc, for example, may subtract the flat radius because r is already known to be
    // larger.
    if (r <= c.flatRadius_) return 0.0;
    if (r <= c.coneTangentRadius_) {
        // With a corner radius of 2 and a point 1 beyond the flat, the arc stands 2 - sqrt(4 - 1)
        // = 0.268 above the tip. At the outer end of the arc rounding can make the difference
        // slightly negative, and the limit at 0 keeps the square root from returning NaN.
        const double e = r - c.flatRadius_;
        return c.cornerRadius_ - std::sqrt(std::max(0.0, c.cornerRadius_ * c.cornerRadius_ - e * e));
    }
    // The flank rises in a straight line from the corner height at the tangent radius to the
    // corner height plus the cone height at the full radius. The full radius itself is excluded
    // and falls through to the steps below, which give the flute length.
    if (r < c.radius_ && c.tapered_)
        return c.cornerHeight_ +
               c.coneHeight_ * (r - c.coneTangentRadius_) / (c.radius_ - c.coneTangentRadius_);
    if (r <= c.shankRadius_ && c.shankRadius_ > c.radius_) return c.fluteLength_;
    if (r <= c.radius_) return c.fluteLength_;
    // A NaN makes a comparison false, and std::max(a, NaN) returns a. A caller that asks beyond
    // the widest radius therefore fails an assertion on the surface but does not disturb a running
    // maximum.
    return std::numeric_limits<double>::quiet_NaN();
}

struct CutterCase
{
    std::string name;
    tl::drop_cutter cutter;
};

// drop_cutter(top radius, tip radius, corner radius, flute length, shank radius, offset)
std::vector<CutterCase> Cutters()
{
    // The list reaches each branch of BruteDrop: flat, ball and bull nose tips, four tapered
    // cutters, two with a shank wider than the cutter and two with an offset. The names appear in
    // the traces of failing tests.
    return {
        {"flat", tl::drop_cutter(1.5, 1.5, 0.0, 6.0, 1.5, 0.0)},
        {"ball", tl::drop_cutter(2.0, 2.0, 2.0, 8.0, 2.0, 0.0)},
        {"bull nose", tl::drop_cutter(2.5, 2.5, 0.75, 8.0, 2.5, 0.0)},
        {"tapered flat", tl::drop_cutter(2.5, 0.8, 0.0, 4.0, 2.5, 0.0)},
        {"tapered ball", tl::drop_cutter(2.2, 1.0, 1.0, 5.0, 2.2, 0.0)},
        {"tapered bull nose", tl::drop_cutter(2.6, 1.2, 0.4, 3.0, 2.6, 0.0)},
        {"pointed cone", tl::drop_cutter(2.0, 0.0, 0.0, 2.0, 2.0, 0.0)},
        {"flat with a wide shank", tl::drop_cutter(1.0, 1.0, 0.0, 1.5, 3.0, 0.0)},
        {"ball grown by an offset", tl::drop_cutter(1.8, 1.8, 1.8, 6.0, 1.8, 0.3)},
        {"bull nose grown by an offset, wide shank", tl::drop_cutter(1.6, 1.6, 0.6, 2.0, 2.8, 0.25)},
    };
}

std::vector<float> Heights(const std::vector<tl::cl_point>& pts)
{
    std::vector<float> z;
    for (const auto& p : pts) z.push_back(p.z);
    return z;
}

// Every edge of a set, wherever it is kept: the lone edges of the edge tree
// and the edges the triangles own, each with its ends in the order the drop
// hands them to the contact formulas.
struct StoredEdge
{
    Point p0, p1;
    float normalZ;
};

// The vertices a drop tries: those of the vertex tree, then the corners the
// triangles keep; checks that exactly the points that are vertices have a
// normal.
std::vector<Point> StoredCorners(const BvhTreeSet& set)
{
    // A vertex is stored in one of two places, so both have to be read for a full count. Nothing
    // is merged here: a vertex kept by two triangles would appear twice, which is how the callers
    // find duplicates when they compare the size with the expected number of corners.
    std::vector<Point> all;
    std::vector<char> vertex(set.points.size(), 0);
    for (const BvhVertex& v : set.vertices.Entries()) {
        all.push_back(set.PointAt(v.point));
        vertex[v.point] = 1;
    }
    for (const BvhTriangle& t : set.triangles.Entries()) {
        const std::uint32_t corner[3] = {t.p0, t.p1, t.p2};
        // Each corner has its own bit, the corner flag shifted left by 0, 1 or 2. A triangle names
        // three corners but tries only those whose bit is set, so a shared corner costs one test
        // and not one per triangle.
        for (int k = 0; k < 3; ++k)
            if (t.owns & (BvhTriangle::kCorner << k)) {
                all.push_back(set.PointAt(corner[k]));
                vertex[corner[k]] = 1;
            }
    }
    EXPECT_EQ(set.vertexNormalZ.size(), set.points.size());
    // The loop stops at the shorter of the two arrays, because the size check above it records a
    // failure without ending the function. A point that serves only as an end of an edge or a
    // corner of a face must have NaN as its normal.
    for (std::size_t i = 0; i < set.points.size() && i < set.vertexNormalZ.size(); ++i)
        EXPECT_EQ(vertex[i] == 1, !std::isnan(set.vertexNormalZ[i])) << "point " << i;
    return all;
}

std::vector<StoredEdge> StoredEdges(const BvhTreeSet& set)
{
    std::vector<StoredEdge> all;
    for (const BvhEdge& e : set.edges.Entries())
        all.push_back({set.PointAt(e.p0), set.PointAt(e.p1), e.normalZ});
    // Side k runs from corner k to corner (k + 1) % 3, and its normal is kept at 3 * t + k. For
    // triangle 5 and side 2 that is index 17, and the side goes from p2 back to p0. A side without
    // its edge bit must hold NaN there.
    const auto& tris = set.triangles.Entries();
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const std::uint32_t corner[3] = {tris[t].p0, tris[t].p1, tris[t].p2};
        for (int k = 0; k < 3; ++k) {
            if (!(tris[t].owns & (BvhTriangle::kEdge << k))) {
                EXPECT_TRUE(std::isnan(set.sideNormalZ[3 * t + k]));
                continue;
            }
            Point a = set.PointAt(corner[k]), b = set.PointAt(corner[(k + 1) % 3]);
            // The ends of a side come in the triangle's own winding, which need not be the order
            // in which the edge was stored. The flag says when they must change places, and
            // without the swap the ordering checks on the ends would fail.
            if (tris[t].owns & (BvhTriangle::kEdgeReversed << k)) std::swap(a, b);
            all.push_back({a, b, set.sideNormalZ[3 * t + k]});
        }
    }
    return all;
}

// The entry range [first, end) below each slot of every node of a tree; an
// unused slot gets (0, 0). Children follow their parent in pre-order, so a
// backward pass finishes them first.
using SlotRange = std::array<std::pair<int, int>, BvhNode::kWidth>;

std::vector<SlotRange> SlotRanges(const std::vector<BvhNode>& nodes)
{
    std::vector<SlotRange> ranges(nodes.size());
    // The index is compared before it is lowered, so the loop ends after node 0 without the
    // unsigned counter wrapping around. Going backwards means that the ranges of a child are
    // filled before its parent reads them.
    for (std::size_t i = nodes.size(); i-- > 0;)
        for (int k = 0; k < BvhNode::kWidth; ++k) {
            const BvhNode& n = nodes[i];
            if (n.IsLeaf(k)) {
                ranges[i][k] = {n.child[k], n.child[k] + n.count[k]};
            } else if (n.IsNode(k)) {
                // The leaves below a node hold neighbouring entries, so the range goes from the
                // start of the first slot to the end of the last used one: slots (0, 16), (16, 32)
                // and an unused (0, 0) give (0, 32). This needs slot 0 to be used, which holds
                // because used slots come first.
                const SlotRange& below = ranges[n.child[k]];
                int first = below[0].first, end = below[0].second;
                for (const auto& r : below)
                    if (r.second > r.first) end = r.second;
                ranges[i][k] = {first, end};
            } else {
                ranges[i][k] = {0, 0};
            }
        }
    return ranges;
}

// The leaves' entry counts in pre-order.
void LeafSizes(const std::vector<BvhNode>& nodes, int index, std::vector<int>& out)
{
    // Follows the slots in order and goes down into a child node before the next slot, so the
    // sizes come out in the order in which the entries are stored. The node at index must exist,
    // so this is not for an empty tree.
    const BvhNode& n = nodes[index];
    for (int k = 0; k < BvhNode::kWidth; ++k) {
        if (n.IsLeaf(k)) out.push_back(n.count[k]);
        if (n.IsNode(k)) LeafSizes(nodes, n.child[k], out);
    }
}

} // namespace

// ---- construction ---------------------------------------------------------------

TEST(BvhTree, LeavesSplitAtTheMedianOfTheLongerSide)
{
    struct Case
    {
        std::string name;
        int columns, rows;       // points on a grid
        double dx, dy;           // grid spacing
        std::vector<int> leaves; // leaf sizes in pre-order
        int splitAxis;           // of the whole set: 0 x, 1 y, -1 no split
        int rootChildren;
        std::size_t nodes;
    };
    const std::vector<Case> cases = {
        {"24 entries: the root's only child is a leaf", 6, 4, 1.0, 1.0, {24}, -1, 1, 1},
        {"25 entries: two leaves of 12 and 13", 5, 5, 1.0, 1.0, {12, 13}, 0, 2, 1},
        {"square box splits on x, its halves on y", 8, 8, 1.0, 1.0, {16, 16, 16, 16}, 0, 4, 1},
        {"wider in x splits on x", 10, 3, 1.0, 1.0, {15, 15}, 0, 2, 1},
        {"taller in y splits on y", 3, 10, 1.0, 1.0, {15, 15}, 1, 2, 1},
        {"three levels: the root holds two nodes of four leaves",
         16,
         8,
         1.0,
         1.0,
         {16, 16, 16, 16, 16, 16, 16, 16},
         0,
         2,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pointf> pts;
        std::vector<BvhVertex> verts;
        for (int j = 0; j < c.rows; ++j)
            for (int i = 0; i < c.columns; ++i) {
                verts.push_back({static_cast<std::uint32_t>(pts.size()), 0.5f});
                // The heights repeat a pattern of 0 to 4 that has nothing to do with the order in
                // plan, so a split by z would show up as wrong leaves.
                pts.emplace_back(float(i * c.dx), float(j * c.dy), float((i * 7 + j * 3) % 5));
            }
        // The last argument is the largest leaf allowed. 25 points are one too many and split into
        // 12 and 13, while 128 points halve to 64, 32 and then 16, which gives eight leaves.
        const Bvh2d<BvhVertex> tree(verts, pts, 24);
        std::vector<int> leaves;
        LeafSizes(tree.Nodes(), 0, leaves);
        EXPECT_EQ(leaves, c.leaves);
        const BvhNode& root = tree.Nodes()[0];
        // A negative count marks an unused slot, so the loop counts the children of the root.
        int used = 0;
        while (used < BvhNode::kWidth && root.count[used] >= 0) ++used;
        EXPECT_EQ(used, c.rootChildren);
        EXPECT_EQ(tree.Nodes().size(), c.nodes);
        if (c.splitAxis < 0) {
            EXPECT_TRUE(root.IsLeaf(0));
            continue;
        }
        // The first half of the split comes first.
        ASSERT_GE(used, 2);
        // Compares the first slot with the last used one and not with the next. With four
        // children, slots 0 and 1 come from the same half and differ along the other axis. The
        // sums of the box limits are twice the centres, which is enough for comparing them.
        const BvhBox l = root.Box(0), r = root.Box(used - 1);
        if (c.splitAxis == 0)
            EXPECT_LT(l.xmin + l.xmax, r.xmin + r.xmax);
        else
            EXPECT_LT(l.ymin + l.ymax, r.ymin + r.ymax);
    }
}

TEST(BvhTree, InvariantsHoldOnARandomMesh)
{
    std::mt19937 rng(3);
    const tl::cl_objects objects = Objects(HeightField(30, -10.0, 0.7, rng, 2.0));
    const cam::BvhDropCutterTarget target(objects);
    const BvhTreeSet& set = target.GetSet(0);
    // Runs the same checks on trees of vertices, edges and triangles. An empty tree must have no
    // nodes at all, and the early return is needed because the walk starts at node 0.
    auto check = [&](const auto& tree, std::size_t expectedEntries) {
        const auto& nodes = tree.Nodes();
        const auto& entries = tree.Entries();
        ASSERT_EQ(entries.size(), expectedEntries);
        if (entries.empty()) {
            EXPECT_TRUE(nodes.empty());
            return;
        }
        std::vector<int> owner(entries.size(), 0);
        int nextLeaf = 0; // leaves follow each other in pre-order
        std::vector<int> order;
        // The walk calls itself, which a lambda held in auto could not do by name, hence
        // std::function. It records the nodes in the order it meets them, and that list is
        // compared with 0, 1, 2 and so on afterwards.
        std::function<void(int)> walk = [&](int i) {
            order.push_back(i);
            const BvhNode& n = nodes[i];
            for (int k = 0; k < BvhNode::kWidth; ++k) {
                if (k > 0 && n.count[k - 1] < 0) {
                    EXPECT_LT(n.count[k], 0) << "used slots come first";
                }
                if (n.count[k] < 0) {
                    EXPECT_EQ(n.topZ[k], -std::numeric_limits<float>::infinity());
                    continue;
                }
                const BvhBox box = n.Box(k);
                if (n.IsNode(k)) {
                    const BvhNode& c = nodes[n.child[k]];
                    // The top of an inner slot must equal the highest top among the used slots of
                    // its child exactly. A value that is too low could hide a contact from a
                    // search that skips slots by height.
                    double top = -std::numeric_limits<double>::infinity();
                    for (int j = 0; j < BvhNode::kWidth; ++j) {
                        if (c.count[j] < 0) continue;
                        top = std::max(top, c.topZ[j]);
                        const BvhBox b = c.Box(j);
                        EXPECT_TRUE(box.xmin <= b.xmin && b.xmax <= box.xmax && box.ymin <= b.ymin &&
                                    b.ymax <= box.ymax);
                    }
                    EXPECT_EQ(n.topZ[k], top);
                    walk(n.child[k]);
                    continue;
                }
                EXPECT_LE(n.count[k], 24);
                // Each leaf must begin where the one before it ended. SlotRanges depends on this
                // when it describes everything below an inner slot by a single range.
                EXPECT_EQ(n.child[k], nextLeaf);
                nextLeaf = n.child[k] + n.count[k];
                // The entries of a leaf are sorted by falling top, so the first one gives the top
                // of the whole leaf. The check further down compares each entry with the one
                // before it.
                EXPECT_EQ(n.topZ[k], PrimitiveTopZ(entries[n.child[k]], set.points.data()));
                for (int e = n.child[k]; e < n.child[k] + n.count[k]; ++e) {
                    ++owner[e];
                    const BvhBox b = PrimitiveBox(entries[e], set.points.data());
                    EXPECT_TRUE(box.xmin <= b.xmin && b.xmax <= box.xmax && box.ymin <= b.ymin &&
                                b.ymax <= box.ymax);
                    if (e > n.child[k]) {
                        EXPECT_GE(PrimitiveTopZ(entries[e - 1], set.points.data()),
                                  PrimitiveTopZ(entries[e], set.points.data()));
                    }
                }
            }
        };
        walk(0);
        // Every node is reached once, in the order the nodes are stored.
        std::vector<int> stored(nodes.size());
        for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<int>(i);
        EXPECT_EQ(order, stored);
        // Counts the entries that exactly one leaf covers. If one were missed or lay in two
        // leaves, the count would fall short of the number of entries.
        EXPECT_EQ(std::count(owner.begin(), owner.end(), 1), static_cast<long>(owner.size()));
    };
    // 31 x 31 shared corners and 3 edges per cell plus the two borders,
    // each kept by one of the triangles, none left over for the vertex and
    // edge trees.
    check(set.vertices, 0);
    check(set.edges, 0);
    check(set.triangles, 2 * 30 * 30);
    EXPECT_EQ(set.points.size(), 31u * 31u);
    const std::vector<StoredEdge> stored = StoredEdges(set);
    // Each of the 900 cells brings its lower side, its left side and its diagonal, and the top and
    // right borders add 30 each: 2700 + 60 = 2760 edges. Counted face by face, before merging,
    // there are 5400.
    EXPECT_EQ(stored.size(), 3u * 30u * 30u + 2u * 30u);
    std::vector<std::pair<Point, Point>> ends;
    for (const StoredEdge& e : stored) ends.emplace_back(e.p0, e.p1);
    auto less = [](const Point& a, const Point& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    // The ends of a stored edge are ordered by x, then y, then z. With one fixed direction, the
    // same edge given both ways becomes the same pair, so sorting and looking for equal neighbours
    // is enough to find a duplicate.
    for (const auto& [p0, p1] : ends) EXPECT_TRUE(less(p0, p1));
    std::sort(ends.begin(), ends.end(), [&](const auto& a, const auto& b) {
        return less(a.first, b.first) || (a.first == b.first && less(a.second, b.second));
    });
    EXPECT_EQ(std::adjacent_find(ends.begin(), ends.end()), ends.end());
    const std::vector<Point> corners = StoredCorners(set);
    EXPECT_EQ(corners.size(), 31u * 31u);
    std::set<std::tuple<double, double, double>> distinct;
    for (const Point& c : corners) distinct.insert({c.x, c.y, c.z});
    EXPECT_EQ(distinct.size(), corners.size());

    // A side two triangles of one leaf share names the other one, and only
    // such a side names one.
    int linked = 0;
    for (const BvhNode& n : set.triangles.Nodes()) {
        for (int slot = 0; slot < BvhNode::kWidth; ++slot) {
            if (!n.IsLeaf(slot)) continue;
            const int first = n.child[slot], count = n.count[slot];
            for (int i = first; i < first + count; ++i) {
                const BvhTriangle& t = set.triangles.Entries()[i];
                const std::uint32_t ct[3] = {t.p0, t.p1, t.p2};
                for (int k = 0; k < 3; ++k) {
                    // A set of the two point indices ignores direction, which matters because two
                    // neighbouring triangles of the grid run along their common side in opposite
                    // directions.
                    const std::set<std::uint32_t> side = {ct[k], ct[(k + 1) % 3]};
                    int other = static_cast<int>(BvhTriangle::kNoNeighbour);
                    for (int j = first; j < first + count; ++j) {
                        const BvhTriangle& u = set.triangles.Entries()[j];
                        const std::uint32_t cu[3] = {u.p0, u.p1, u.p2};
                        // The place of a neighbour is counted from the first entry of the leaf and
                        // not from the start of the tree. The test of j against i in the loop
                        // condition keeps a triangle from being found as its own neighbour.
                        for (int m = 0; m < 3 && j != i; ++m)
                            if (side == std::set<std::uint32_t>{cu[m], cu[(m + 1) % 3]}) other = j - first;
                    }
                    EXPECT_EQ(t.Neighbour(k), static_cast<std::uint32_t>(other))
                        << "triangle " << i << " side " << k;
                    linked += other != static_cast<int>(BvhTriangle::kNoNeighbour);
                }
            }
        }
    }
    // A shared side counts twice, once from each triangle. The limit of 1800 equals the number of
    // triangles, so on average each one must have more than one neighbour within its leaf.
    EXPECT_GT(linked, 2 * 30 * 30);
}

TEST(BvhTree, SharedVerticesAndEdgesAreStoredOnce)
{
    // Two faces sharing the edge (0,0,0)-(2,2,1); the second is steeper.
    const Point a(0, 0, 0), b(2, 0, 0), c(2, 2, 1), d(0, 2, 3);
    tl::cl_objects o = Objects({{a, b, c}, {a, c, d}});
    // The shared edge once more with its ends given the other way round.
    o.lines.emplace_back(c, a, Point(0, 0, 1), 1e-6);
    // A lone edge that is no side of either face.
    o.lines.emplace_back(b, d, Point(0, 0, 1), 1e-6);
    // A point that is no corner of either face.
    o.points.emplace_back(Point(5, 5, 5), Point(0, 0, 1));
    const cam::BvhDropCutterTarget target(o);
    const BvhTreeSet& set = target.GetSet(0);
    ASSERT_EQ(set.vertices.Entries().size(), 1u);
    EXPECT_EQ(set.PointAt(set.vertices.Entries()[0].point), Point(5, 5, 5));
    // The faces have five different sides, which the triangles keep, and only the line from b to d
    // is left for the edge tree. That makes the six stored edges expected below. The reversed copy
    // of the shared side must not add a seventh.
    EXPECT_EQ(set.edges.Entries().size(), 1u);
    EXPECT_EQ(set.triangles.Entries().size(), 2u);
    EXPECT_EQ(set.points.size(), 5u);
    EXPECT_EQ(StoredCorners(set).size(), 5u);

    // The faces have normals with z of 4 / sqrt(20) = 0.894 and 4 / sqrt(68) = 0.485. The corners
    // a and c belong to both and must carry the larger value, b belongs only to the first face and
    // d only to the second.
    const float nz1 = std::fabs(o.triangles[0].normal_.z), nz2 = std::fabs(o.triangles[1].normal_.z);
    ASSERT_GT(nz1, nz2);
    for (std::size_t i = 0; i < set.points.size(); ++i) {
        const Point p = set.PointAt(static_cast<std::uint32_t>(i));
        const float expected = p == Point(5, 5, 5) ? 1.0f : p == d ? nz2 : nz1; // a, c shared: the larger
        EXPECT_EQ(set.vertexNormalZ[i], expected) << p.x << " " << p.y;
    }
    const std::vector<StoredEdge> stored = StoredEdges(set);
    EXPECT_EQ(stored.size(), 6u);
    for (const StoredEdge& e : stored) {
        const Point& p0 = e.p0;
        const Point& p1 = e.p1;
        EXPECT_TRUE(p0.x < p1.x || (p0.x == p1.x && (p0.y < p1.y || (p0.y == p1.y && p0.z < p1.z))));
        if (p0 == a && p1 == c) {
            // Three copies of this edge were given, with normals of 0.894, 0.485 and 1 in z. The
            // merged edge keeps the largest, even though that copy had its ends the other way
            // round.
            EXPECT_EQ(e.normalZ, 1.0f); // the extra copy's normal is straight up
        }
    }
}

TEST(BvhTree, ObjectsAreSortedIntoSetsByTheirFlags)
{
    std::mt19937 rng(5);
    tl::cl_objects o = Objects(HeightField(4, 0.0, 1.0, rng, 1.0));
    AddFace(o, {Point(10, 10, 0), Point(11, 10, 0), Point(10, 11, 5)}, true);
    // Temporary objects reach no tree.
    o.points.emplace_back(Point(50, 50, 50), Point(0, 0, 1));
    o.points.back().SetTemporary(true);
    o.lines.emplace_back(Point(50, 50, 50), Point(60, 50, 50), Point(0, 0, 1), 1e-6);
    o.lines.back().SetTemporary(true);
    o.triangles.emplace_back(Point(50, 50, 50), Point(60, 50, 50), Point(50, 60, 50));
    o.triangles.back().SetTemporary(true);

    const cam::BvhDropCutterTarget target(o);
    EXPECT_EQ(StoredCorners(target.GetSet(0)).size(), 25u);
    EXPECT_EQ(target.GetSet(0).triangles.Entries().size(), 32u);
    EXPECT_EQ(StoredCorners(target.GetSet(1)).size(), 3u);
    EXPECT_EQ(StoredEdges(target.GetSet(1)).size(), 3u);
    EXPECT_EQ(target.GetSet(1).triangles.Entries().size(), 1u);
    // The temporary objects all lie at z = 50, while the field stays within 1.5 of zero and the
    // support face ends at 5. A stored point at 50 or higher would therefore have come from a
    // temporary object.
    for (int s = 0; s < 2; ++s)
        for (const Pointf& p : target.GetSet(s).points) EXPECT_LT(p.z, 50.0f);

    const cam::BvhDropCutterTarget modelOnly(Objects(HeightField(4, 0.0, 1.0, rng, 1.0)));
    const BvhTreeSet& struts = modelOnly.GetSet(1);
    EXPECT_TRUE(struts.vertices.Nodes().empty() && struts.edges.Nodes().empty() &&
                struts.triangles.Nodes().empty());
}

TEST(BvhTree, MemoryUse)
{
    const cam::BvhDropCutterTarget empty{tl::cl_objects{}};
    // A target without objects gives the fixed part of the memory count, so the sum below only has
    // to add what grows with the mesh. The mesh there has no supports, so set 1 adds nothing.
    const std::int64_t block = empty.MemoryUse();
    EXPECT_GT(block, 0);
    for (int s = 0; s < 2; ++s) EXPECT_TRUE(empty.GetSet(s).vertices.Nodes().empty());

    std::mt19937 rng(9);
    const cam::BvhDropCutterTarget target(Objects(HeightField(20, 0.0, 1.0, rng, 1.0)));
    const BvhTreeSet& s = target.GetSet(0);
    const std::int64_t expected =
        block +
        static_cast<std::int64_t>(
            s.points.size() * sizeof(Pointf) +
            (s.sideNormalZ.size() + s.vertexNormalZ.size()) * sizeof(float) +
            s.leafGrid.cells.size() * sizeof(std::uint32_t) +
            s.vertices.Entries().size() * sizeof(BvhVertex) + s.edges.Entries().size() * sizeof(BvhEdge) +
            s.triangles.Entries().size() * sizeof(BvhTriangle) +
            (s.vertices.Nodes().size() + s.edges.Nodes().size() + s.triangles.Nodes().size()) *
                (sizeof(BvhNode) + sizeof(BvhPlaneTilt)));
    EXPECT_EQ(target.MemoryUse(), expected);
    // Well under 100 bytes per triangle for the mesh copy and its trees.
    EXPECT_LT(target.MemoryUse(), 100 * static_cast<std::int64_t>(s.triangles.Entries().size()));
}

// Whether the closed triangle covers (x, y) in XY.
bool Covers(const Point& a, const Point& b, const Point& c, double x, double y)
{
    // Each value tells on which side of one edge the point lies. Accepting three values of either
    // sign makes the winding irrelevant, and accepting zero includes the border: for (0, 0), (2,
    // 0), (0, 2) and the point (1, 1) they are 2, 0 and 2, so the point on the long side counts as
    // covered.
    const double u = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const double v = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
    const double w = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
    return (u >= 0.0 && v >= 0.0 && w >= 0.0) || (u <= 0.0 && v <= 0.0 && w <= 0.0);
}

// Every cell of the guess grid names a triangle over the cell's centre, by
// its leaf and its place there, and a cell whose centre no triangle covers
// names none; the grid covers the tree's box and nothing outside it.
TEST(BvhTree, LeafGridCellsNameATriangleOverTheirCentre)
{
    std::mt19937 rng(21);
    std::vector<Tri> faces = HeightField(16, -3.0, 0.75, rng, 2.0);
    // A hole, and a tall thin triangle well apart from the rest.
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [](const Tri& t) {
                                   // Faces whose centroid lies within 2 of (3, 3) are removed. The
                                   // hole and the wide gap before the thin triangle at x = 20 make
                                   // sure that some cells are empty, so both outcomes of the loop
                                   // below are exercised.
                                   const double cx = (t[0].x + t[1].x + t[2].x) / 3.0;
                                   const double cy = (t[0].y + t[1].y + t[2].y) / 3.0;
                                   return std::hypot(cx - 3.0, cy - 3.0) < 2.0;
                               }),
                faces.end());
    faces.push_back({Point(20, -3, 0), Point(20.2, -3, 0), Point(20.1, 9, 1)});
    const cam::BvhDropCutterTarget target(Objects(faces));
    const BvhTreeSet& s = target.GetSet(0);
    const BvhLeafGrid& grid = s.leafGrid;
    ASSERT_GT(grid.nx, 0);
    ASSERT_GT(grid.ny, 0);
    ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(grid.nx) * grid.ny);
    int named = 0, empty = 0;
    for (std::int32_t j = 0; j < grid.ny; ++j)
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            // The value perCell is the number of cells per unit of length, so dividing by it turns
            // cell numbers into distances. The half puts the point in the middle of the cell,
            // clear of the borders where rounding could choose a neighbour.
            const double cx = grid.x0 + (i + 0.5) / grid.perCell, cy = grid.y0 + (j + 0.5) / grid.perCell;
            const std::uint32_t cell = grid.At(cx, cy);
            EXPECT_EQ(cell, grid.cells[static_cast<std::size_t>(j) * grid.nx + i]);
            // Tries the faces of the mesh directly and without the tree, so an empty cell is
            // checked against a separate answer.
            bool covered = false;
            for (const Tri& t : faces) covered = covered || Covers(t[0], t[1], t[2], cx, cy);
            if (cell == BvhLeafGrid::kNoLeaf) {
                ++empty;
                EXPECT_FALSE(covered) << cx << " " << cy;
                continue;
            }
            ++named;
            const std::uint32_t leaf = BvhLeafGrid::Leaf(cell);
            // A leaf is named by one number, the node index times the slots per node plus the
            // slot, and the division and the remainder take it apart again. The access through
            // at() throws if the node does not exist.
            const BvhNode& n = s.triangles.Nodes().at(leaf / BvhNode::kWidth);
            const int slot = static_cast<int>(leaf % BvhNode::kWidth);
            ASSERT_TRUE(n.IsLeaf(slot));
            ASSERT_LT(BvhLeafGrid::Place(cell), static_cast<std::uint32_t>(n.count[slot]));
            const BvhTriangle& t = s.triangles.Entries()[n.child[slot] + BvhLeafGrid::Place(cell)];
            EXPECT_TRUE(Covers(s.PointAt(t.p0), s.PointAt(t.p1), s.PointAt(t.p2), cx, cy)) << cx << " " << cy;
        }
    EXPECT_GT(named, 0);
    EXPECT_GT(empty, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The grid includes its lower borders and excludes its upper ones, so a point exactly on the
    // far side is outside. NaN and 1e300 must also be answered with no leaf, and neither can be
    // converted to a cell number first.
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{grid.x0 - 1e-9, grid.y0},
                                                {grid.x0, grid.y0 - 1e-9},
                                                {grid.x0 + grid.nx / grid.perCell, grid.y0},
                                                {grid.x0, grid.y0 + grid.ny / grid.perCell},
                                                {nan, 0.0},
                                                {0.0, nan},
                                                {1e300, 0.0}})
        EXPECT_EQ(grid.At(x, y), BvhLeafGrid::kNoLeaf) << x << " " << y;
}

TEST(BvhTreeDeathTest, TemporaryObjectsAreNotSupported)
{
    cam::BvhDropCutterTarget target{tl::cl_objects{}};
    // GoogleTest runs the statement of a death test in a child process, so the target here is
    // still alive for the second check.
    EXPECT_DEATH(target.AddTemporaryObjects(), "BvhDropCutterTarget::AddTemporaryObjects is not implemented");
    EXPECT_DEATH(target.ClearTemporaryObjects(),
                 "BvhDropCutterTarget::ClearTemporaryObjects is not implemented");
}

// These three overloads give the point indices of any kind of entry, so one generic check can
// serve the trees of vertices, edges and triangles.
std::vector<std::uint32_t> Corners(const BvhVertex& v)
{
    return {v.point};
}
std::vector<std::uint32_t> Corners(const BvhEdge& e)
{
    return {e.p0, e.p1};
}
std::vector<std::uint32_t> Corners(const BvhTriangle& t)
{
    return {t.p0, t.p1, t.p2};
}

TEST(BvhTree, NodePlanesBoundEveryPointBelowThemAndFollowASlope)
{
    std::mt19937 rng(5);
    std::vector<Tri> tilted;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            // The points lie on z = 0.5 x - 0.25 y with a spacing of 0.6, so at(1, 1) has z = 0.3
            // - 0.15 = 0.15. The slopes expected further down are these two factors.
            auto at = [](int a, int b) { return Point(0.6 * a, 0.6 * b, 0.5 * 0.6 * a - 0.25 * 0.6 * b); };
            tilted.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            tilted.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    struct Case
    {
        std::string name;
        std::vector<Tri> faces;
        bool tilted; // one plane holds every point
    };
    const std::vector<Case> cases = {
        {"random height field", HeightField(30, -10.0, 0.7, rng, 2.0), false},
        {"terraces, cliffs, a steep slope, spikes and walls", RuggedField(30, -10.0, 0.7, rng), false},
        {"tilted plane", tilted, true},
    };
    for (const Case& c : cases) {
        const cam::BvhDropCutterTarget target(Objects(c.faces));
        const BvhTreeSet& set = target.GetSet(0);
        auto check = [&](const auto& tree, const char* kind) {
            SCOPED_TRACE(c.name + ", " + kind);
            const auto& nodes = tree.Nodes();
            const auto& entries = tree.Entries();
            const std::vector<SlotRange> range = SlotRanges(nodes);
            for (std::size_t i = 0; i < nodes.size(); ++i)
                for (int k = 0; k < BvhNode::kWidth; ++k) {
                    const BvhNode& n = nodes[i];
                    if (n.count[k] < 0) continue;
                    ASSERT_TRUE(std::isfinite(n.planeZ[k]));
                    // The plane of a slot is anchored at the middle of its box: planeZ is its
                    // height there, and the slopes apply to distances from that point. The cast
                    // makes the sum a double, so the middle is not rounded to float before it is
                    // used.
                    const double cx = (static_cast<double>(n.xmin[k]) + n.xmax[k]) * 0.5;
                    const double cy = (static_cast<double>(n.ymin[k]) + n.ymax[k]) * 0.5;
                    double gap = std::numeric_limits<double>::infinity();
                    for (int e = range[i][k].first; e < range[i][k].second; ++e)
                        for (std::uint32_t pi : Corners(entries[e])) {
                            const Pointf& p = set.points[pi];
                            // The distance from a point up to the plane. It is compared with zero
                            // without a tolerance, because a search that trusts the plane as an
                            // upper bound would lose a contact even if a point stood out only
                            // slightly. The range covers everything below the slot, also for inner
                            // nodes.
                            const double below =
                                n.planeZ[k] + n.slopeX[k] * (p.x - cx) + n.slopeY[k] * (p.y - cy) - p.z;
                            ASSERT_GE(below, 0.0) << "node " << i << ", slot " << k << ", point " << pi;
                            gap = std::min(gap, below);
                        }
                    // For points in one plane the bound must also be tight: the slopes have to
                    // match and the nearest point must lie within 1e-4. A level plane over the top
                    // would pass the first check but not this one.
                    if (c.tilted) {
                        EXPECT_NEAR(n.slopeX[k], 0.5, 1e-4) << "node " << i << ", slot " << k;
                        EXPECT_NEAR(n.slopeY[k], -0.25, 1e-4) << "node " << i << ", slot " << k;
                        EXPECT_LT(gap, 1e-4) << "node " << i << ", slot " << k;
                    }
                }
        };
        check(set.vertices, "vertices");
        check(set.edges, "edges");
        check(set.triangles, "triangles");
    }
}

// ---- drops ------------------------------------------------------------------------

TEST(BvhDrop, MatchesABruteForceDropOverEveryPrimitive)
{
    std::mt19937 rng(21);
    std::vector<std::pair<std::string, tl::cl_objects>> meshes;
    meshes.emplace_back("height field", Objects(HeightField(24, -8.0, 0.7, rng, 1.5)));
    meshes.emplace_back("triangle soup", Objects(Soup(150, rng)));
    tl::cl_objects withStruts = Objects(HeightField(12, -6.0, 1.0, rng, 1.0));
    // Six support faces stand 2 apart, with tips from 4.0 to 4.5, while the field ends at 1.5.
    // They are well above the model, so a contact on a support rarely comes near a tie with it.
    for (int k = 0; k < 6; ++k) {
        const double x = -5 + 2 * k;
        AddFace(withStruts, {Point(x, -1, -1), Point(x + 0.5, 1, -1), Point(x + 0.2, 0, 4 + k * 0.1)}, true);
    }
    meshes.emplace_back("height field with support struts", std::move(withStruts));
    // Edges whose ends are no vertices: their contacts must include the ends.
    tl::cl_objects noCorners = Objects(HeightField(16, -7.0, 0.9, rng, 1.5));
    noCorners.points.clear();
    meshes.emplace_back("height field without its corner points", std::move(noCorners));
    // Faces alone: no side is an edge, and nothing may guess from one.
    tl::cl_objects noEdges = Objects(HeightField(16, -7.0, 0.9, rng, 1.5));
    noEdges.lines.clear();
    meshes.emplace_back("height field without its edges", std::move(noEdges));
    std::mt19937 ruggedRng(22);
    meshes.emplace_back("terraces, cliffs, a steep slope, spikes and walls",
                        Objects(RuggedField(24, -8.0, 0.7, ruggedRng)));
    meshes.emplace_back("smooth dome", Objects(Dome(32, -9.6, 0.6)));

    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto& [meshName, objects] : meshes) {
        const cam::BvhDropCutterTarget target(objects);
        for (const CutterCase& c : Cutters()) {
            SCOPED_TRACE(meshName + ", " + c.name);
            // Every third drop starts at -50, below the whole mesh, and the others start between
            // -2 and 2, where some are already above each contact and must stay as they are. One
            // in four leaves the supports out.
            for (int i = 0; i < 120; ++i) {
                // The point holds floats: drop from exactly what it holds.
                const double x = float(8 * u(rng)), y = float(8 * u(rng)),
                             z = float(i % 3 == 0 ? -50.0 : 2.0 * u(rng));
                const bool skip = i % 4 == 1;
                const Brute brute = BruteDrop(objects, c.cutter, x, y, z, skip);
                const DropContact got = TreeDrop(target, c.cutter, x, y, z, skip);
                ASSERT_NEAR(got.z, brute.z, 1e-9) << "at " << x << ", " << y << " from " << z;
                // Both builds of the search give the same bits.
                const DropContact portable = TreeDrop(target, c.cutter, x, y, z, skip, true);
                // Comparing the bytes is stricter than comparing the values, since it also tells
                // 0.0 from -0.0.
                EXPECT_EQ(std::memcmp(&portable.z, &got.z, sizeof got.z), 0) << x << ", " << y;
                EXPECT_EQ(portable.normalZ, got.normalZ);
                EXPECT_EQ(portable.kind, got.kind);
                EXPECT_EQ(portable.setIndex, got.setIndex);
                // Only the presence of a contact is compared, not its kind. The plain search tries
                // vertices before edges and faces, whereas the tree tries the facet of a triangle
                // before the edges and corners it keeps, so equal heights can be reported as
                // different kinds.
                ASSERT_EQ(got.kind != 0, brute.kind != 0);
                if (brute.kind != 0) {
                    EXPECT_EQ(got.setIndex == 1, brute.support);
                }

                tl::cl_point p(Point(x, y, z));
                const tl::cl_point before = p;
                const bool raised = target.Drop(p, c.cutter, skip);
                ASSERT_EQ(raised, got.kind != 0);
                if (!raised) {
                    // A drop that finds nothing higher must leave the point untouched, including
                    // its flags, so the whole object is compared and not only its z.
                    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
                    continue;
                }
                // The search works with the offset taken off, and Drop adds it back before
                // rounding to float. Doing the same sum here gives the same float, so an exact
                // comparison is possible.
                EXPECT_EQ(p.z, static_cast<float>(got.z + Profile(c.cutter).offset_));
                EXPECT_EQ(p.flags.contact, static_cast<std::uint32_t>(got.kind));
                EXPECT_EQ(p.IsMarked(), got.setIndex == 1);
                EXPECT_FALSE(p.IsHeightUnset());
            }
        }
    }
}

// A drop starts its search just below a first guess of the contact; that
// must only save work. Started anywhere below its answer, a drop gives the
// same answer: for the parts whose contacts do not depend on a floor
// (flat, ball, cone) the same contact, ties included, and for a bull nose,
// whose edge search ends on the floor, the same height within 1e-9.
TEST(BvhDrop, StartingCloserBelowTheContactGivesTheSameAnswer)
{
    std::mt19937 rng(31);
    std::vector<std::pair<std::string, tl::cl_objects>> meshes;
    meshes.emplace_back("height field", Objects(HeightField(24, -8.0, 0.7, rng, 1.5)));
    // An amplitude of 0 puts the whole field at one height, so faces, edges and vertices under a
    // flat cutter give equal contacts. This is where a different starting height could change
    // which of them is reported.
    meshes.emplace_back("level plateau, where contacts tie", Objects(HeightField(20, -7.0, 0.7, rng, 0.0)));
    meshes.emplace_back("triangle soup", Objects(Soup(150, rng)));
    meshes.emplace_back("terraces, cliffs, a steep slope, spikes and walls",
                        Objects(RuggedField(24, -8.0, 0.7, rng)));
    meshes.emplace_back("smooth dome", Objects(Dome(32, -9.6, 0.6)));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto& [meshName, objects] : meshes) {
        const cam::BvhDropCutterTarget target(objects);
        for (const CutterCase& c : Cutters()) {
            SCOPED_TRACE(meshName + ", " + c.name);
            const tl::cutter_profile profile = Profile(c.cutter);
            // True unless the cutter has a corner around a flat, which is the torus case of
            // BruteDrop.
            const bool floorFree = !(profile.hasCorner_ && profile.flatRadius_ > 0.0);
            for (int i = 0; i < 60; ++i) {
                const double x = float(8 * u(rng)), y = float(8 * u(rng));
                const DropContact cold = TreeDrop(target, c.cutter, x, y, -50.0, false);
                if (cold.kind == 0) continue;
                for (const double below : {1.0, 1e-3, 1e-7}) {
                    // The offset is added because TreeDrop takes it off again. With a contact at
                    // 1.5, an offset of 0.3 and a distance of 0.001, the drop starts at 1.799 and
                    // searches from 1.499.
                    const double z = cold.z + profile.offset_ - below;
                    // Confirms that adding and removing the offset has not rounded away the
                    // smallest distance of 1e-7. A start at the contact itself would find nothing,
                    // since a contact has to be higher than the start.
                    ASSERT_LT(z - profile.offset_, cold.z);
                    const DropContact warm = TreeDrop(target, c.cutter, x, y, z, false);
                    if (floorFree) {
                        ASSERT_EQ(warm.z, cold.z) << "at " << x << ", " << y << " from " << below << " below";
                        EXPECT_EQ(warm.kind, cold.kind);
                        EXPECT_EQ(warm.normalZ, cold.normalZ);
                        EXPECT_EQ(warm.setIndex, cold.setIndex);
                    } else {
                        ASSERT_NEAR(warm.z, cold.z, 1e-9)
                            << "at " << x << ", " << y << " from " << below << " below";
                    }
                }
            }
        }
    }
}

TEST(BvhDrop, ContactCases)
{
    const Point up(0, 0, 1);
    // A level square at z = 1 (two faces) under everything below.
    const std::vector<Tri> ground = {{Point(-10, -10, 1), Point(10, -10, 1), Point(10, 10, 1)},
                                     {Point(-10, -10, 1), Point(10, 10, 1), Point(-10, 10, 1)}};
    const tl::drop_cutter flat(2, 2, 0, 5, 2, 0);
    const tl::drop_cutter taperedFlat(3, 1, 0, 4, 3, 0);
    const tl::drop_cutter wideShank(1, 1, 0, 2, 3, 0);

    tl::cl_objects groundOnly = Objects(ground);
    tl::cl_objects withStrut = Objects(ground);
    // The tip of the strut is only 0.1 from the axis of a drop at (-3, 3), inside the flat cutter
    // of radius 2, so that cutter stops on it at z = 6. Its height is well above the ground at 1.
    AddFace(withStrut, {Point(-3.5, 2.6, 0.5), Point(-2.6, 3.5, 0.5), Point(-3.1, 3.0, 6)}, true);
    tl::cl_objects lonePoint;
    // The point lies 2.5 from an axis at the origin: outside the cutter of radius 1 but under the
    // shank of radius 3, which starts 2 above the tip, so the tip ends at 3 - 2 = 1. From x = -1
    // the distance is 3.5 and the point is missed.
    lonePoint.points.emplace_back(Point(2.5, 0, 3), up);

    struct Case
    {
        std::string name;
        const tl::cl_objects* objects;
        tl::drop_cutter cutter;
        double x, y, z;
        bool skipSupports;
        bool raised;
        float expectedZ;
        int kind;
        // The cases that are not raised expect true, because a fresh point comes marked and with
        // its height unset, and a drop without a contact leaves both as they were.
        bool marked;
    };
    // The square is cut by the diagonal from (-10, -10) to (10, 10). A drop at (9, 9) has the
    // corner at a distance of 1.41 within its radius of 2, while at (-3, 3) the diagonal is 4.24
    // away and only the facet can be reached.
    const std::vector<Case> cases = {
        {"a point above every contact keeps its z", &groundOnly, flat, 0, 0, 5, false, false, 5.0f, 0, true},
        // On the level square vertices, edges and the facet all give z = 1;
        // the first found is reported: a triangle tries its facet before
        // the edges and corners it keeps.
        {"equal contacts: the facet is found first", &groundOnly, flat, 9, 9, -5, false, true, 1.0f, 3,
         false},
        {"the facet alone when no vertex or edge is in reach", &groundOnly, flat, -3, 3, -5, false, true,
         1.0f, 3, false},
        {"on the diagonal edge a triangle's facet comes before the edges it keeps", &groundOnly, flat, 0, 0,
         -5, false, true, 1.0f, 3, false},
        {"a higher strut raises the point and marks it", &withStrut, flat, -3, 3, -5, false, true, 6.0f, 1,
         true},
        {"left out, the strut does not", &withStrut, flat, -3, 3, -5, true, true, 1.0f, 3, false},
        {"tapered cutter without corner stands on its cone's bottom disc", &groundOnly, taperedFlat, -3, 3,
         -5, false, true, 1.0f, 3, false},
        {"a vertex under the wide shank lifts the tip by the flute length", &lonePoint, wideShank, 0, 0, -5,
         false, true, 1.0f, 1, false},
        {"the same vertex outside the shank", &lonePoint, wideShank, -1, 0, -5, false, false, -5.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cam::BvhDropCutterTarget target(*c.objects);
        tl::cl_point p(Point(c.x, c.y, c.z));
        EXPECT_EQ(target.Drop(p, c.cutter, c.skipSupports), c.raised);
        EXPECT_FLOAT_EQ(p.z, c.expectedZ);
        EXPECT_EQ(p.flags.contact, static_cast<std::uint32_t>(c.kind));
        EXPECT_EQ(p.IsMarked(), c.marked);
        EXPECT_EQ(p.IsHeightUnset(), !c.raised);
    }

    // A drop whose final contact is the model clears the mark of a point
    // that an earlier drop had marked.
    const cam::BvhDropCutterTarget target(withStrut);
    // The strut stands around (-3, 3), far from this drop at (3, -3), so the contact is the
    // ground. The mark is set by hand first to show that the drop actively removes it.
    tl::cl_point p(Point(3, -3, -5));
    p.SetMarked(true);
    ASSERT_TRUE(target.Drop(p, flat, false));
    EXPECT_FALSE(p.IsMarked());
}

TEST(BvhDrop, SteepEdgeExactlyAtTheReachGivesTheExactHeight)
{
    const tl::cl_objects objects =
        Objects({{Point(100, 203, 0), Point(100 + 0x1p-10, 203, 100), Point(100, 210, 0)}});
    const cam::BvhDropCutterTarget target(objects);
    struct Case
    {
        std::string name;
        tl::drop_cutter cutter;
        double expected;
    };
    const std::vector<Case> cases = {
        {"ball", tl::drop_cutter(3, 3, 3, 10, 3, 0), 47.0},
        {"flat", tl::drop_cutter(3, 3, 0, 10, 3, 0), 50.0},
        {"bull nose", tl::drop_cutter(3, 3, 1, 10, 3, 0), 49.0},
    };
    // The drop is exactly 3 away from the edge, which is the radius of the cutters, and halfway
    // along it, where the edge is at z = 50. The rim of the flat touches there at its own level,
    // the ball has risen by 3 and the bull nose by its corner of 1, hence 50, 47 and 49. The
    // powers of two keep the coordinates exact in float.
    const double x = 100 + 0x1p-11, y = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TreeDrop(target, c.cutter, x, y, -50, false).z, c.expected, 1e-9);
        tl::cl_point p(Point(x, y, -50));
        ASSERT_TRUE(target.Drop(p, c.cutter, false));
        EXPECT_EQ(p.z, static_cast<float>(c.expected));
        EXPECT_EQ(p.flags.contact, 2u);
    }
}

TEST(BvhDrop, SharedVertexReportsTheMostUpwardNormal)
{
    // A tent: two faces meeting at a ridge; the vertex at the apex is
    // shared by a steep face and a gentle one.
    const Point apex(0, 0, 2);
    const tl::cl_objects o =
        Objects({{Point(-1, -3, 1.5), Point(-1, 3, 1.5), apex}, {Point(3, -3, 0), apex, Point(3, 3, 0)}});
    // The faces have normals of 6 / sqrt(45) = 0.894 and 18 / sqrt(468) = 0.832 in z. The absolute
    // value is needed because their winding makes both components negative.
    const float gentle = std::max(std::fabs(o.triangles[0].normal_.z), std::fabs(o.triangles[1].normal_.z));
    const cam::BvhDropCutterTarget target(o);
    // A flat cutter centred on the apex rests on it: a vertex contact.
    tl::cl_point p(Point(0, 0, -10));
    ASSERT_TRUE(target.Drop(p, tl::drop_cutter(0.5, 0.5, 0, 3, 0.5, 0), false));
    EXPECT_EQ(p.flags.contact, 1u);
    EXPECT_EQ(p.z, 2.0f);
    // After a drop, GetHeight is expected to give the z of the contact's normal, here 0.894, and
    // not the height of the point, which is p.z.
    EXPECT_NEAR(p.GetHeight(), gentle, 1e-5);
}

// A dropped cutter never cuts into the surface: no point of the mesh (its
// corners and a dense sample of every face) lies above the cutter's lower
// surface, and the cutter does rest on something.
TEST(BvhDrop, NeverGougesASphereAConeOrASharpBox)
{
    std::vector<std::pair<std::string, std::vector<Tri>>> shapes;
    {
        std::vector<Tri> sphere;
        // The lambda below repeats these numbers as 24 and 12 in its divisors, so they have to be
        // changed together. The angle ph ends at 90 degrees, so the shape is the upper half of a
        // sphere of radius 5.
        const int n = 24, m = 12;
        auto at = [](int i, int j) {
            const double th = 2 * M_PI * i / 24, ph = M_PI / 2 * j / 12;
            return Point(5 * std::cos(th) * std::cos(ph), 5 * std::sin(th) * std::cos(ph), 5 * std::sin(ph));
        };
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i) {
                sphere.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                // In the last row the two upper points of a cell both fall on the pole, and the
                // second triangle would have no area. The first one closes the cap alone.
                if (j + 1 < m) sphere.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        shapes.emplace_back("sphere", sphere);
    }
    {
        std::vector<Tri> cone;
        // The tip is off the middle, so the flanks differ in steepness around the cone and the
        // drops do not repeat each other by symmetry.
        const Point top(0.3, -0.2, 4.0);
        for (int i = 0; i < 20; ++i) {
            const double a = 2 * M_PI * i / 20, b = 2 * M_PI * (i + 1) / 20;
            cone.push_back({Point(5 * std::cos(a), 5 * std::sin(a), 0),
                            Point(5 * std::cos(b), 5 * std::sin(b), 0), top});
        }
        shapes.emplace_back("cone", cone);
    }
    {
        // A box with sharp vertical walls and a level top, on a level floor.
        const double h = 2.0;
        const Point f0(-8, -8, 0), f1(8, -8, 0), f2(8, 8, 0), f3(-8, 8, 0);
        const Point b0(-3, -2, 0), b1(3, -2, 0), b2(3, 2, 0), b3(-3, 2, 0);
        const Point t0(-3, -2, h), t1(3, -2, h), t2(3, 2, h), t3(-3, 2, h);
        shapes.emplace_back("sharp box", std::vector<Tri>{{f0, f1, f2},
                                                          {f0, f2, f3},
                                                          {t0, t1, t2},
                                                          {t0, t2, t3},
                                                          {b0, b1, t1},
                                                          {b0, t1, t0},
                                                          {b1, b2, t2},
                                                          {b1, t2, t1},
                                                          {b2, b3, t3},
                                                          {b2, t3, t2},
                                                          {b3, b0, t0},
                                                          {b3, t0, t3}});
    }

    for (auto& [shapeName, faces] : shapes) {
        // The target holds floats: sample the faces it holds.
        for (Tri& t : faces)
            for (Point& p : t) p = Point(AsFloat(p.x), AsFloat(p.y), AsFloat(p.z));
        const tl::cl_objects objects = Objects(faces);
        const cam::BvhDropCutterTarget target(objects);
        std::vector<std::vector<Point>> samples; // per face
        for (const Tri& t : faces) {
            samples.emplace_back();
            const int n = 16;
            // Both indices count sixteenths along two sides, and the limit on their sum keeps the
            // samples inside the triangle: 17 + 16 + ... + 1 = 153 points, corners included.
            for (int i = 0; i <= n; ++i)
                for (int j = 0; i + j <= n; ++j)
                    samples.back().push_back(t[0] + (t[1] - t[0]) * (double(i) / n) +
                                             (t[2] - t[0]) * (double(j) / n));
            for (int k = 0; k < 3; ++k) {
                const Point e = t[(k + 1) % 3] - t[k];
                // The sides get extra samples at most 0.04 apart in plan, because a cutter often
                // rests on an edge between the coarse samples. A side 0.5 long gives 12.5 and so
                // 13 pieces. An upright side has no length in plan, so m is 0 and nothing is
                // added.
                const int m = static_cast<int>(std::ceil(std::hypot(e.x, e.y) / 0.04));
                for (int i = 1; i < m; ++i) samples.back().push_back(t[k] + e * (double(i) / m));
            }
        }
        for (const CutterCase& c : Cutters()) {
            SCOPED_TRACE(shapeName + ", " + c.name);
            const tl::cutter_profile prof = Profile(c.cutter);
            const double reach = std::max(prof.radius_, prof.shankRadius_);
            for (double y = -6.0; y <= 6.0; y += 0.9)
                for (double x = -6.0; x <= 6.0; x += 0.7) {
                    const DropContact d = TreeDrop(target, c.cutter, x, y, -20.0, false);
                    // The largest distance by which a sample stands above the cutter's surface. It
                    // should end near 0: clearly negative means that the cutter hangs in the air.
                    double touch = kNone;
                    for (std::size_t f = 0; f < faces.size(); ++f) {
                        const Tri& t = faces[f];
                        const double fx0 = std::min({t[0].x, t[1].x, t[2].x}),
                                     fx1 = std::max({t[0].x, t[1].x, t[2].x});
                        const double fy0 = std::min({t[0].y, t[1].y, t[2].y}),
                                     fy1 = std::max({t[0].y, t[1].y, t[2].y});
                        // Skips faces whose box in plan is out of reach. The margin of 0.1 is
                        // wider than the 0.05 allowed for samples below, so no sample that would
                        // count is lost.
                        if (fx0 > x + reach + 0.1 || fx1 < x - reach - 0.1 || fy0 > y + reach + 0.1 ||
                            fy1 < y - reach - 0.1)
                            continue;
                        // The face's point under the axis, where a pointed tip rests.
                        const Point n = (t[1] - t[0]).Cross(t[2] - t[0]);
                        // The test for a zero z in the normal keeps upright faces out of the
                        // division below, which solves the plane of the face for its height under
                        // the axis.
                        if (n.z != 0.0 && PointInTriangleXY(t[0], t[1], t[2], x, y)) {
                            const double z = t[0].z - (n.x * (x - t[0].x) + n.y * (y - t[0].y)) / n.z;
                            ASSERT_LE(z, d.z + 1e-9);
                            touch = std::max(touch, z - d.z);
                        }
                        for (const Point& s : samples[f]) {
                            const double r = std::hypot(s.x - x, s.y - y);
                            // Samples up to 0.05 outside the cutter are kept for the resting check
                            // but not for the gouge check. For a flat of radius 1.5, a sample at
                            // 1.53 level with the tip is no gouge, yet the surface is read at
                            // 1.48, where it is 0, and the sample counts as touched.
                            if (r > reach + 0.05) continue;
                            if (r <= reach) { // d.z is the tip of the grown cutter
                                ASSERT_LE(s.z, d.z + CutterSurface(prof, r) + 1e-9)
                                    << "gouge at " << x << ", " << y;
                            }
                            // Resting on a step of the profile (the flat's rim, the
                            // shank's) touches a point that samples only come near.
                            touch = std::max(touch, s.z - d.z - CutterSurface(prof, std::max(0.0, r - 0.05)));
                        }
                    }
                    // Samples only come close to the true contact, so a gap of up to 0.1 is
                    // accepted. Without a contact the cutter stayed at its start height of -20,
                    // and nothing is expected to touch it.
                    if (d.kind != 0) {
                        EXPECT_GT(touch, -0.1) << "floating at " << x << ", " << y;
                    }
                }
        }
    }
}

TEST(BvhDrop, ThreadsGiveTheSameHeights)
{
    std::mt19937 rng(17);
    const cam::BvhDropCutterTarget target(Objects(HeightField(40, -10.0, 0.5, rng, 2.0)));
    const tl::drop_cutter cutter(1.5, 1.5, 0.5, 6.0, 1.5, 0.1);
    const int side = 60;
    auto grid = [&](bool parallel) {
        std::vector<tl::cl_point> pts;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) pts.emplace_back(Point(-9 + 0.3 * i, -9 + 0.3 * j, -30));
        // Each index writes only its own point, while the target and the cutter are shared and
        // only read. The order in which the ranges are worked off therefore cannot matter,
        // provided that a drop keeps no state in the target.
        auto rows = [&](std::int32_t b, std::int32_t e) {
            for (std::int32_t k = b; k < e; ++k) target.Drop(pts[k], cutter, false);
        };
        if (parallel)
            tl::parallel_for(static_cast<std::int32_t>(pts.size()), rows, 7);
        else
            rows(0, static_cast<std::int32_t>(pts.size()));
        return pts;
    };
    const std::vector<tl::cl_point> serial = grid(false), threaded = grid(true);
    // The heights must be exactly equal and not merely close, because each drop is the same
    // calculation whichever thread runs it.
    EXPECT_EQ(Heights(serial), Heights(threaded));
}
