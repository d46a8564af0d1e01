/*
 * Wraps the Clipper library for boolean operations, offsets and comparisons of flat regions.
 * Outlines are range-checked, scaled to integers by a thousand and oriented on the way in, and
 * scaled back and closed on the way out. A region is a list of paths whose direction tells outers
 * from holes, and the boolean operations fill them by the even-odd rule. Most queries are built on
 * those operations: containment, overlap and equality each ask whether a result is empty. Outlines
 * or offsets out of range are logged and refused before they reach the library.
 */
#include "tl/geometry/clipper_poly2.h"

#include "tl/core/log.h"
#include "tl/geometry/coordinate_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

constexpr double kScale = 1000.0;
// In integer path units, so about 0.0014 in the units of the outlines.
constexpr double kCleanDistance = 1.415;
// The offsets here use round joins, which a miter limit does not affect.
constexpr double kMiterLimit = 2.0;
// How far an arc's chords may stray from the true arc, in integer path units; OffsetInward sets
// its own value.
constexpr double kArcTolerance = 0.25;

// The largest coordinate or offset the region layer takes, with room for
// stock margins and offsets around the largest part. Far below what the
// integer paths hold (about 4.6e15 mm), so nothing accepted can overflow
// them or make the library throw.
constexpr double kMaxRegionMM = 2.0 * tl::kMaxCoordinateMM;

bool FitsRegion(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxRegionMM;
}

// Works for 2D and 3D outlines alike: z is tested where the point type has one.
template <typename Poly>
bool OutlineFitsRegion(const Poly& polyline)
{
    for (int i = 0; i < polyline.Size(); ++i) {
        const auto& p = polyline[i];
        if (!FitsRegion(p.x) || !FitsRegion(p.y)) return false;
        if constexpr (requires { p.z; })
            if (!FitsRegion(p.z)) return false;
    }
    return true;
}

void LogRefused(const char* what)
{
    logError(fmt::format("Region: {} beyond {} mm (or not a number) was refused", what, kMaxRegionMM));
}

template <typename Poly>
bool OffsetFitsRegion(const Poly& polyline, double d)
{
    if (!FitsRegion(d)) {
        LogRefused("an offset");
        return false;
    }
    if (!OutlineFitsRegion(polyline)) {
        LogRefused("an outline with a coordinate");
        return false;
    }
    return true;
}

// Truncation toward zero, never rounding: stored regions and callers' area
// thresholds depend on it.
cInt ToInt(double v, double scale = kScale)
{
    // For example, 1.9999 becomes 1999 and -1.9999 becomes -1999.
    return static_cast<cInt>(v * scale);
}

IntPoint ToIntPoint(const Point& p)
{
    return {ToInt(p.x), ToInt(p.y), ToInt(p.z)};
}

IntPoint ToIntPoint(const Point2d& p)
{
    return {ToInt(p.x), ToInt(p.y), 0};
}

Point ToPoint(const IntPoint& p, double scale = kScale)
{
    return {static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale,
            static_cast<double>(p.Z) / scale};
}

Point2d ToPoint2d(const IntPoint& p, double scale = kScale)
{
    return {static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale};
}

// A refused outline gives an empty path, which callers must expect.
template <typename Poly>
Path ScaledPath(const Poly& polyline)
{
    if (!OutlineFitsRegion(polyline)) {
        LogRefused("an outline with a coordinate");
        return {};
    }
    Path path;
    path.reserve(static_cast<std::size_t>(polyline.Size()));
    for (int i = 0; i < polyline.Size(); ++i) path.push_back(ToIntPoint(polyline[i]));
    return path;
}

// Outers end up with Orientation true and holes with false. GetPolyline reads the hole flag back
// from this direction, so a path stored the other way round would change its role.
void Orient(Path& path, bool hole)
{
    if (ClipperLib::Orientation(path) == hole) ClipperLib::ReversePath(path);
}

// The Push overloads hide that the polyline types append under different names, so PathToPolyline
// can serve them all.
void Push(CPolyline& polyline, const Point& p)
{
    polyline.push_back(p);
}

void Push(CPolyline2d& polyline, const Point2d& p)
{
    polyline.AddPoint(p);
}

void Push(CPolylinef& polyline, const Pointf& p)
{
    polyline.push_back(p);
}

template <typename Poly, typename Convert>
Poly PathToPolyline(const Path& path, bool close, Convert convert)
{
    Poly polyline;
    polyline.Reserve(static_cast<int>(path.size()) + 1);
    for (const IntPoint& p : path) Push(polyline, convert(p));
    // Clipper's paths leave the closing edge implied, while a closed polyline repeats its first
    // point. Two points or fewer enclose nothing and are not closed.
    if (close && polyline.Size() > 2) Push(polyline, polyline.GetPoint(0));
    return polyline;
}

} // namespace

// Builds a new polyline at each dereference, so keep the result instead of dereferencing twice.
CPolyline2d clipper_poly2::const_iterator::operator*() const
{
    CPolyline2d polyline;
    m_region->GetPolyline(m_index, polyline);
    return polyline;
}

clipper_poly2::clipper_poly2(const CPolyline& polyline)
{
    Add(polyline);
}

clipper_poly2::clipper_poly2(const CPolyline2d& polyline)
{
    Add(polyline);
}

clipper_poly2::clipper_poly2(const Path& path) : m_paths{path} {}

// Takes the paths as they are, without a range check or reorientation; it is meant for what
// Clipper itself returned.
clipper_poly2 clipper_poly2::FromPaths(Paths&& paths)
{
    clipper_poly2 region;
    region.m_paths = std::move(paths);
    return region;
}

// A refused outline is stored as an empty path, and the result is true either way. So one call
// adds exactly one path, which ClipPolyline counts on.
bool clipper_poly2::Add(const CPolyline& polyline, bool hole)
{
    m_paths.push_back(ToClipperPath(polyline, hole));
    return true;
}

bool clipper_poly2::Add(const CPolyline2d& polyline, bool hole)
{
    m_paths.push_back(ToClipperPath(polyline, hole));
    return true;
}

bool clipper_poly2::GetPolyline(int i, CPolyline& polyline, bool& hole) const
{
    if (i < 0 || i >= Size()) return false;
    const Path& path = m_paths[static_cast<std::size_t>(i)];
    polyline = ToPolyline(path, true);
    hole = !ClipperLib::Orientation(path);
    return true;
}

// Goes through the 2D form, so the heights in the path are not carried over, unlike in the
// overload with a hole flag.
bool clipper_poly2::GetPolyline(int i, CPolyline& polyline) const
{
    if (i < 0 || i >= Size()) return false;
    polyline = CPolyline(ToPolyline2d(m_paths[static_cast<std::size_t>(i)], true));
    return true;
}

bool clipper_poly2::GetPolyline(int i, CPolyline2d& polyline, bool& hole) const
{
    if (i < 0 || i >= Size()) return false;
    // Passing the address selects the overload that reports the hole; a bool there would mean
    // close, and a double would mean scale.
    polyline = ToPolyline2d(m_paths[static_cast<std::size_t>(i)], &hole);
    return true;
}

bool clipper_poly2::GetPolyline(int i, CPolyline2d& polyline) const
{
    if (i < 0 || i >= Size()) return false;
    polyline = ToPolyline2d(m_paths[static_cast<std::size_t>(i)], true);
    return true;
}

// Sums signed areas, so holes count against outers. The unit is the square of the integer unit: a
// 10 by 10 outer with a 2 by 2 hole gives 100e6 - 4e6 = 96e6.
double clipper_poly2::Area() const
{
    double area = 0.0;
    for (const Path& p : m_paths) area += ClipperLib::Area(p);
    return area;
}

double clipper_poly2::PathArea(int i) const
{
    if (i < 0 || i >= Size()) return 0.0;
    return ClipperLib::Area(m_paths[static_cast<std::size_t>(i)]);
}

// Both operands are filled even-odd, so where two paths of the same region overlap, the overlap
// counts as outside. Neither operand changes.
clipper_poly2 clipper_poly2::Boolean(const clipper_poly2& other, ClipperLib::ClipType type) const
{
    ClipperLib::Clipper clipper(0);
    clipper.AddPaths(m_paths, ClipperLib::ptSubject, true);
    clipper.AddPaths(other.m_paths, ClipperLib::ptClip, true);
    Paths result;
    clipper.Execute(type, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return FromPaths(std::move(result));
}

clipper_poly2 clipper_poly2::Union(const clipper_poly2& other) const
{
    return Boolean(other, ClipperLib::ctUnion);
}

clipper_poly2 clipper_poly2::Intersection(const clipper_poly2& other) const
{
    return Boolean(other, ClipperLib::ctIntersection);
}

clipper_poly2 clipper_poly2::Difference(const clipper_poly2& other) const
{
    return Boolean(other, ClipperLib::ctDifference);
}

clipper_poly2 clipper_poly2::Xor(const clipper_poly2& other) const
{
    return Boolean(other, ClipperLib::ctXor);
}

clipper_poly2 clipper_poly2::Intersection(const CPolyline& a, const CPolyline& b)
{
    return clipper_poly2(a).Intersection(clipper_poly2(b));
}

clipper_poly2 clipper_poly2::Intersection(const CPolyline2d& a, const CPolyline2d& b)
{
    return clipper_poly2(a).Intersection(clipper_poly2(b));
}

clipper_poly2 clipper_poly2::Union(const CPolyline& a, const CPolyline& b)
{
    return clipper_poly2(a).Union(clipper_poly2(b));
}

clipper_poly2 clipper_poly2::Union(const CPolyline2d& a, const CPolyline2d& b)
{
    return clipper_poly2(a).Union(clipper_poly2(b));
}

clipper_poly2 clipper_poly2::Xor(const CPolyline& a, const CPolyline& b)
{
    return clipper_poly2(a).Xor(clipper_poly2(b));
}

clipper_poly2 clipper_poly2::Xor(const CPolyline2d& a, const CPolyline2d& b)
{
    return clipper_poly2(a).Xor(clipper_poly2(b));
}

// True when nothing of other is left outside this region; an empty other is therefore contained.
bool clipper_poly2::Contains(const clipper_poly2& other) const
{
    return other.Difference(*this).IsEmpty();
}

// Asks for shared area, so regions that merely touch along an edge do not count as intersecting.
bool clipper_poly2::Intersects(const clipper_poly2& other) const
{
    return !Intersection(other).IsEmpty();
}

// Compares the covered area, so the order of paths and the vertex they start from make no
// difference.
bool clipper_poly2::IsEqual(const clipper_poly2& other) const
{
    return Xor(other).IsEmpty();
}

// Works on a copy, whereas Simplify changes the region itself.
clipper_poly2 clipper_poly2::Clean() const
{
    clipper_poly2 copy(*this);
    ClipperLib::CleanPolygons(copy.m_paths, kCleanDistance);
    return copy;
}

// Splits self-crossing paths into simple ones under the even-odd rule, so the number of paths can
// change and earlier path indices no longer hold.
void clipper_poly2::Simplify()
{
    ClipperLib::SimplifyPolygons(m_paths, ClipperLib::pftEvenOdd);
}

clipper_poly2 clipper_poly2::MakeSimple(const CPolyline& polyline)
{
    clipper_poly2 region(polyline);
    region.Simplify();
    return region;
}

clipper_poly2 clipper_poly2::MakeSimple(const CPolyline2d& polyline)
{
    clipper_poly2 region(polyline);
    region.Simplify();
    return region;
}

clipper_poly2 clipper_poly2::GetOuters() const
{
    clipper_poly2 outers;
    CPolyline polyline;
    for (int i = 0; i < Size(); ++i) {
        bool hole = false;
        GetPolyline(i, polyline, hole);
        if (!hole) outers.Add(polyline);
    }
    return outers;
}

namespace {

// Near-duplicate vertices go first, so that they do not produce tiny extra pieces when the outline
// is split at its crossings.
template <typename Poly>
clipper_poly2 CleanAndSimplify(const Poly& polyline)
{
    clipper_poly2 region = clipper_poly2(polyline).Clean();
    region.Simplify();
    return region;
}

template <typename Poly>
clipper_poly2 LargestPartOf(const Poly& polyline)
{
    clipper_poly2 region = CleanAndSimplify(polyline);
    if (region.Size() <= 1) return region;
    int best = 0;
    double bestArea = 0.0;
    for (int i = 0; i < region.Size(); ++i) {
        // Holes have negative area, hence the absolute value. On a tie the earlier path wins, and
        // path 0 stands if no area is above zero.
        const double area = std::fabs(region.PathArea(i));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return clipper_poly2(region.GetPaths()[static_cast<std::size_t>(best)]);
}

} // namespace

// Splits the outline into simple pieces and unites those that reach minArea, which is given in the
// squared units of the outline.
clipper_poly2 clipper_poly2::CleanRegion(const CPolyline& polyline, double minArea)
{
    clipper_poly2 region = CleanAndSimplify(polyline);
    // A lone piece is returned whatever its size; minArea weeds pieces only when there are
    // several.
    if (region.Size() <= 1) return region;
    clipper_poly2 result;
    CPolyline2d piece;
    for (int i = 0; i < region.Size(); ++i) {
        region.GetPolyline(i, piece);
        const clipper_poly2 part(piece);
        // A 2 by 3 piece measures 6e6 in integer units, which becomes 6 here, so a minArea of 7
        // drops it.
        if (minArea > part.Area() / 1e6) continue;
        result = result.Union(part);
    }
    return result;
}

clipper_poly2 clipper_poly2::LargestPart(const CPolyline& polyline)
{
    return LargestPartOf(polyline);
}

clipper_poly2 clipper_poly2::LargestPart(const CPolyline2d& polyline)
{
    return LargestPartOf(polyline);
}

// Returns the stretches of an open line that lie inside the region. Add may reverse the line to
// orient it, so the pieces need not run in the direction of the input.
std::vector<CPolyline2d> clipper_poly2::ClipPolyline(const CPolyline2d& polyline) const
{
    clipper_poly2 subject;
    subject.Add(polyline);
    ClipperLib::Clipper clipper(0);
    // The false marks the subject as open; as a closed path it would be clipped as an area.
    clipper.AddPath(subject.m_paths.front(), ClipperLib::ptSubject, false);
    clipper.AddPaths(m_paths, ClipperLib::ptClip, true);
    // Clipper hands out open paths through a PolyTree, not through a plain list of paths.
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    Paths open;
    ClipperLib::OpenPathsFromPolyTree(tree, open);
    std::vector<CPolyline2d> pieces;
    pieces.reserve(open.size());
    for (const Path& p : open) pieces.push_back(ToPolyline2d(p, false));
    return pieces;
}

// A positive d grows the region and a negative one shrinks it. An offset that is refused gives an
// empty region.
clipper_poly2 clipper_poly2::Offset(double d) const
{
    if (!FitsRegion(d)) {
        LogRefused("an offset");
        return {};
    }
    ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
    offset.AddPaths(m_paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths result;
    // Rounds to the nearest integer unit, unlike the truncated coordinates: 0.0126 becomes 13 and
    // -0.0126 becomes -13.
    offset.Execute(result, std::floor(d * kScale + 0.5));
    return FromPaths(std::move(result));
}

namespace {

// The input is thinned first so that near-duplicate vertices do not make
// the library emit tiny spurious arcs.
template <typename Poly>
Paths OffsetInward(const Poly& polyline, double d)
{
    Poly copy(polyline);
    copy.Simplify(1.0 / 3000.0);
    // The overload with a scale keeps the direction of the input, so the outline is turned to an
    // outer on the next line.
    Path path = ToClipperPath(copy, kScale);
    if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
    ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
    offset.ArcTolerance = 1.0 / 6.0;
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths result;
    // The sign is flipped, so a positive d shrinks the outline and a negative one grows it.
    offset.Execute(result, -(d * kScale));
    return result;
}

} // namespace

// Appends to out without clearing it. False means the input was refused and out is untouched; true
// with nothing appended means the outline vanished under the offset.
bool clipper_poly2::OffsetPolyline(const CPolylinef& polyline, std::vector<CPolylinef>& out, double d)
{
    if (!OffsetFitsRegion(polyline, d)) return false;
    const Paths result = OffsetInward(polyline, d);
    // The loops come out flat, at the lowest z of the input.
    const double z = polyline.GetBounds().GetMin().z;
    for (const Path& p : result) {
        CPolylinef loop = ToPolylinef(p, kScale);
        loop.SetZ(z);
        out.push_back(std::move(loop));
    }
    return true;
}

bool clipper_poly2::OffsetPolyline(const CPolyline2d& polyline, std::vector<CPolyline2d>& out, double d)
{
    if (!OffsetFitsRegion(polyline, d)) return false;
    const Paths result = OffsetInward(polyline, d);
    for (const Path& p : result) out.push_back(ToPolyline2d(p, kScale));
    return true;
}

// Classifies how two outlines lie: 4 for the same area, 3 when b is inside a, 2 when a is inside
// b, 0 for a partial overlap, and 1 when they are apart, when one is empty or when the union
// allows no clearer answer. The paths are taken by value because their Z is overwritten with a tag
// naming the input each vertex came from.
int clipper_poly2::GetOrientation(Path a, Path b)
{
    if (a.empty() || b.empty()) return 1;
    for (IntPoint& p : a) p.Z = 1;
    for (IntPoint& p : b) p.Z = 2;

    Paths result;
    {
        ClipperLib::Clipper clipper(0);
        clipper.AddPath(a, ClipperLib::ptSubject, true);
        clipper.AddPath(b, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctXor, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }
    // Equality is settled first, since the union of two equal outlines would look like
    // containment.
    if (result.empty()) return 4;

    result.clear();
    {
        ClipperLib::Clipper clipper(0);
        clipper.AddPath(a, ClipperLib::ptSubject, true);
        clipper.AddPath(b, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }
    if (result.size() == 1) {
        // Intersection vertices get z 0 (no z-fill callback), so a single
        // outline made only of one input's vertices means containment.
        const Path& u = result.front();
        const auto allZ = [&u](cInt z) {
            return std::all_of(u.begin(), u.end(), [z](const IntPoint& p) { return p.Z == z; });
        };
        // A 2 by 2 square b well inside a 10 by 10 square a leaves a's outline as the union, with
        // tag 1 on its four vertices.
        if (allZ(1)) return 3;
        if (allZ(2)) return 2;
        return 0;
    }
    if (result.size() == 2) return 1;

    // Diagnostics for an unexpected number of outlines: logs the pieces of an input that crosses
    // itself. The answer stays 1.
    for (const Path* input : {&a, &b}) {
        Paths pieces;
        ClipperLib::SimplifyPolygon(*input, pieces, ClipperLib::pftEvenOdd);
        if (pieces.size() <= 1) continue;
        for (const Path& piece : pieces)
            logInfo("clipper_poly2::GetOrientation() bad poly area: {}", ClipperLib::Area(piece));
    }
    return 1;
}

namespace {

// Bounds of a path, started inside out so that the first point sets both ends. An empty path stays
// inside out and so counts as flat.
struct PathBox
{
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();

    explicit PathBox(const Path& path)
    {
        for (const IntPoint& p : path) {
            minX = std::min(minX, static_cast<double>(p.X));
            minY = std::min(minY, static_cast<double>(p.Y));
            maxX = std::max(maxX, static_cast<double>(p.X));
            maxY = std::max(maxY, static_cast<double>(p.Y));
        }
    }
    bool IsFlat() const { return maxX - minX <= 0.0 || maxY - minY <= 0.0; }
};

bool BoxesOverlap(const Path& a, const Path& b)
{
    const PathBox ba(a), bb(b);
    if (ba.IsFlat() || bb.IsFlat()) return false;
    // Boxes that just touch count as overlapping, which leaves the decision to the exact test.
    return ba.maxX >= bb.minX && ba.minX <= bb.maxX && ba.maxY >= bb.minY && ba.minY <= bb.maxY;
}

template <typename Poly>
int OrientationOf(const Poly& a, const Poly& b, bool boxTest)
{
    if (a.Size() == 0 || b.Size() == 0) return 1;
    Path pa = ToClipperPath(a);
    Path pb = ToClipperPath(b);
    // With boxTest set, distant outlines are told apart without running a boolean operation; flat
    // ones also end here with 1.
    if (boxTest && !BoxesOverlap(pa, pb)) return 1;
    return clipper_poly2::GetOrientation(std::move(pa), std::move(pb));
}

} // namespace

int clipper_poly2::GetOrientation(const CPolyline& a, const CPolyline& b, bool boxTest)
{
    return OrientationOf(a, b, boxTest);
}

int clipper_poly2::GetOrientation(const CPolyline2d& a, const CPolyline2d& b, bool boxTest)
{
    return OrientationOf(a, b, boxTest);
}

// Tests each vertex b against its neighbours a and c, wrapping around the end of the path. It
// answers false when b lies on the segment a-c or when two of the three nearly coincide; paths of
// two points or fewer are skipped.
bool clipper_poly2::HasNoCollinearPoints() const
{
    for (const Path& path : m_paths) {
        const std::size_t n = path.size();
        if (n <= 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const auto at = [&path, n](std::size_t k) {
                const IntPoint& p = path[k % n];
                return Point2d(static_cast<double>(p.X), static_cast<double>(p.Y));
            };
            const Point2d a = at(i), b = at(i + 1), c = at(i + 2);
            // Comes before the projection, which divides by the squared length of a-c.
            if (a.IsNear(b) || b.IsNear(c) || a.IsNear(c)) return false;
            const Point2d ac = c - a;
            const double t = (b - a).Dot(ac) / ac.LengthSquared();
            // t is where b projects onto a-c. For (0, 0), (5, 0), (10, 0) it is 50 / 100 = 0.5 at
            // distance 0, so the answer is false. A spike whose tip lies beyond a or c has t
            // outside 0..1 and passes.
            if (t >= 0.0 && t <= 1.0 && b.Distance(a + ac * t) < 1e-7) return false;
        }
    }
    return true;
}

Path ToClipperPath(const CPolyline& polyline)
{
    return ToClipperPath(polyline, false);
}

Path ToClipperPath(const CPolyline2d& polyline)
{
    return ToClipperPath(polyline, false);
}

Path ToClipperPath(const CPolyline& polyline, bool hole)
{
    Path path = ScaledPath(polyline);
    Orient(path, hole);
    return path;
}

Path ToClipperPath(const CPolyline2d& polyline, bool hole)
{
    Path path = ScaledPath(polyline);
    Orient(path, hole);
    return path;
}

// Unlike the overloads with a hole flag, this one keeps the direction of the input and repeats the
// first vertex at the end.
Path ToClipperPath(const CPolyline2d& polyline, double scale)
{
    if (!OutlineFitsRegion(polyline)) {
        LogRefused("an outline with a coordinate");
        return {};
    }
    Path path;
    path.reserve(static_cast<std::size_t>(polyline.Size()) + 1);
    for (int i = 0; i < polyline.Size(); ++i)
        path.emplace_back(ToInt(polyline[i].x, scale), ToInt(polyline[i].y, scale), 0);
    if (path.size() > 2) path.push_back(path.front());
    return path;
}

Path ToClipperPath(const CPolylinef& polyline, double scale)
{
    if (!OutlineFitsRegion(polyline)) {
        LogRefused("an outline with a coordinate");
        return {};
    }
    Path path;
    path.reserve(static_cast<std::size_t>(polyline.Size()) + 1);
    for (int i = 0; i < polyline.Size(); ++i) {
        const Point p(polyline[i]);
        path.emplace_back(ToInt(p.x, scale), ToInt(p.y, scale), ToInt(p.z, scale));
    }
    if (path.size() > 2) path.push_back(path.front());
    return path;
}

CPolyline ToPolyline(const Path& path, bool close)
{
    return PathToPolyline<CPolyline>(path, close, [](const IntPoint& p) { return ToPoint(p); });
}

CPolyline2d ToPolyline2d(const Path& path, bool close)
{
    return PathToPolyline<CPolyline2d>(path, close, [](const IntPoint& p) { return ToPoint2d(p); });
}

// The flag comes from the direction that Orient gave the path; hole must not be null.
CPolyline2d ToPolyline2d(const Path& path, bool* hole)
{
    *hole = !ClipperLib::Orientation(path);
    return ToPolyline2d(path, true);
}

// The scale must be the one the path was made with, or the outline comes back at another size. The
// result is closed.
CPolyline2d ToPolyline2d(const Path& path, double scale)
{
    return PathToPolyline<CPolyline2d>(path, true,
                                       [scale](const IntPoint& p) { return ToPoint2d(p, scale); });
}

CPolylinef ToPolylinef(const Path& path, double scale)
{
    return PathToPolyline<CPolylinef>(path, true,
                                      [scale](const IntPoint& p) { return Pointf(ToPoint(p, scale)); });
}
