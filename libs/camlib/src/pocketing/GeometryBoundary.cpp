/*
 * Grows or shrinks a set of closed outlines by a given distance, using integer polygon clipping.
 * Build cleans copies of the outlines, XORs them with a huge square frame so that inside and
 * outside swap places, and passes the polygons of one parity to OffsetRegion, which shrinks them
 * and adds the finished loops to polylines. GetRegions nests those loops into contours with holes
 * on demand, so Build has to run first. OffsetOutline2d is a separate route for one flat outline
 * and touches no object state.
 */
#include "camlib/pocketing/GeometryBoundary.h"

#include "camlib/pocketing/pocketsort2.h"
#include "clipper.hpp"
#include "tl/core/assert.h"
#include "tl/core/progress.h"
#include "tl/geometry/clipper_poly2.h"

#include <cstdlib>
#include <type_traits>
#include <utility>

using ClipperLib::cInt;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

constexpr double kScale = 1000.0;
// The frame reaches 20,000 drawing units from the origin on each side, and loops starting at
// 10,000 or more in X are thrown away, so real geometry has to stay well inside that.
constexpr cInt kFrame = 20000000;
// Anything starting this far out is what remains of the frame.
constexpr cInt kFrameRemains = 10000000;
constexpr double kMiterLimit = 4.0;

// Truncates toward zero instead of rounding: 1.2345 becomes 1234 and -1.2345 becomes -1234.
cInt ToInt(double v)
{
    return static_cast<cInt>(v * kScale);
}

template <typename Poly>
Path ToPath(const Poly& polyline)
{
    Path path;
    path.reserve(static_cast<std::size_t>(polyline.Size()));
    for (int i = 0; i < polyline.Size(); ++i)
        path.emplace_back(ToInt(polyline[i].x), ToInt(polyline[i].y), 0);
    return path;
}

Path FramePath()
{
    return {{-kFrame, -kFrame, 0}, {kFrame, -kFrame, 0}, {kFrame, kFrame, 0}, {-kFrame, kFrame, 0}};
}

// Shared finishing of an offset result: start near the lower-left corner,
// simplify, close and orient (outer loops of the offset clockwise).
template <typename Poly>
Poly FinishLoop(Poly loop, bool positive, double simplifyTolerance)
{
    const Point lowerLeft = loop.GetBounds().GetMin();
    if constexpr (std::is_same_v<Poly, CPolyline>)
        loop.SetStartIndex(loop.NearestIndexXY(lowerLeft));
    else
        loop.SetStartIndex(loop.NearestIndex(lowerLeft.x, lowerLeft.y));
    loop.Simplify(simplifyTolerance);
    loop.Close();
    if (positive)
        loop.MakeCW();
    else
        loop.MakeCCW();
    loop.Simplify(simplifyTolerance);
    return loop;
}

// The first vertex is enough to tell: after an inset of 5 the frame's corners still lie at
// 19,995,000. An empty path counts as frame too, which keeps front() from being read on nothing.
bool IsFrameRemains(const Path& path)
{
    return path.empty() || std::llabs(path.front().X) >= kFrameRemains;
}

} // namespace

GeometryBoundary::GeometryBoundary(double toleranceIn) : tolerance(toleranceIn) {}

GeometryBoundary::~GeometryBoundary() = default;

void GeometryBoundary::AddOutline(const CPolyline2d& outline)
{
    outlines.push_back(outline);
}

void GeometryBoundary::ClearOutlines()
{
    outlines.clear();
}

int GeometryBoundary::GetOutlineCount() const
{
    return static_cast<int>(outlines.size());
}

const CPolyline2d& GeometryBoundary::GetOutline(int i) const
{
    TL_ASSERT(i >= 0 && i < GetOutlineCount());
    return outlines[static_cast<std::size_t>(i)];
}

void GeometryBoundary::SetSharpCorners(bool sharp)
{
    sharpCorners = sharp;
}

void GeometryBoundary::ClearResults()
{
    regions.clear();
    polylines.clear();
}

bool GeometryBoundary::Build(double offsetIn, std::shared_ptr<tl::progress> progress)
{
    ClearResults();
    // The sign picks which polygons are offset, and the magnitude is kept apart because
    // OffsetRegion shrinks its polygon in both cases.
    sign = offsetIn < 0.0 ? -1 : 1;
    offset = offsetIn < 0.0 ? -offsetIn : offsetIn;

    std::vector<CPolyline> work;
    work.reserve(outlines.size());
    for (const CPolyline2d& outline : outlines) work.emplace_back(outline);

    if (!progress) progress = tl::make_progress();
    const std::shared_ptr<tl::progress> cleaning = progress->add_child();
    const std::shared_ptr<tl::progress> adding = progress->add_child();
    const std::shared_ptr<tl::progress> clipping = progress->add_child();

    // This works on copies, so the stored outlines stay as they were added and Build can be
    // repeated with another offset.
    CleanPocketContours(work, cleaning);

    ClipperLib::Clipper clipper;
    clipper.AddPath(FramePath(), ClipperLib::ptClip, true);
    adding->set_steps(static_cast<int>(work.size()));
    for (const CPolyline& polyline : work) {
        adding->step();
        clipper.AddPath(ToPath(polyline), ClipperLib::ptSubject, true);
    }
    adding->finish();

    clipping->set_steps(1);
    ClipperLib::PolyTree tree;
    // The frame becomes the outermost contour, the outlines become its holes, and islands within
    // them become contours again.
    clipper.Execute(ClipperLib::ctXor, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    clipping->finish();

    const double simplifyTolerance = tolerance / 3.0;
    const auto toPolyline = [simplifyTolerance](const Path& path) {
        CPolyline polyline = ToPolyline(path, true);
        polyline.Simplify(simplifyTolerance);
        return polyline;
    };
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        // A positive offset takes the non-hole polygons, which are the surroundings of the
        // outlines; a negative one takes the holes, which are the outlines themselves. Shrinking
        // the surroundings of a 10 by 10 square by 2 enlarges it to 14 by 14, while an offset of
        // -2 shrinks the square to 6 by 6.
        if (node->IsHole() == (sign > 0)) continue;
        const CPolyline contour = toPolyline(node->Contour);
        std::vector<CPolyline> holes;
        holes.reserve(node->Childs.size());
        for (const ClipperLib::PolyNode* child : node->Childs) holes.push_back(toPolyline(child->Contour));
        OffsetRegion(contour, holes);
    }

    progress->finish();
    return true;
}

void GeometryBoundary::OffsetRegion(const CPolyline& contour, const std::vector<CPolyline>& holes)
{
    Paths paths;
    paths.reserve(holes.size() + 1);
    paths.push_back(ToPath(contour));
    // The contour must run positive and the holes negative, so that one negative delta pulls the
    // contour in and widens the holes.
    if (!ClipperLib::Orientation(paths.back())) ClipperLib::ReversePath(paths.back());
    for (const CPolyline& hole : holes) {
        paths.push_back(ToPath(hole));
        if (ClipperLib::Orientation(paths.back())) ClipperLib::ReversePath(paths.back());
    }

    ClipperLib::ClipperOffset offsetter(2.0, 0.25);
    offsetter.MiterLimit = kMiterLimit;
    // Arc tolerance is in integer units: a tolerance of 0.03 gives 5.
    offsetter.ArcTolerance = tolerance / 6.0 * kScale;
    offsetter.AddPaths(paths, sharpCorners ? ClipperLib::jtMiter : ClipperLib::jtRound,
                       ClipperLib::etClosedPolygon);
    Paths result;
    offsetter.Execute(result, -offset * kScale);

    const double simplifyTolerance = tolerance / 3.0;
    for (const Path& path : result) {
        if (IsFrameRemains(path)) continue;
        polylines.push_back(
            FinishLoop(ToPolyline(path, true), ClipperLib::Orientation(path), simplifyTolerance));
    }
}

const std::vector<GeometryBoundary::Region>& GeometryBoundary::GetRegions()
{
    // Built from polylines on the first call and reused until ClearResults empties it, which Build
    // does at its start. The returned reference is to this member, so its content changes then.
    if (!regions.empty()) return regions;
    ClipperLib::Clipper clipper;
    for (const CPolyline& polyline : polylines)
        clipper.AddPath(ToPath(polyline), ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctXor, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);

    // Holes are skipped for both signs of the offset: a region is always an
    // outer contour with its holes, which is what the machining region wants.
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        if (node->IsHole()) continue;
        Region region;
        region.contour = ToPolyline(node->Contour, true);
        for (const ClipperLib::PolyNode* child : node->Childs)
            region.holes.push_back(ToPolyline(child->Contour, true));
        regions.push_back(std::move(region));
    }
    return regions;
}

// Appends to results without clearing them. The path is forced positive, so a positive offset
// shrinks the outline here, the reverse of Build, and a negative one grows it.
void OffsetOutline2d(double offset, double tolerance, CPolyline2d outline, std::vector<CPolyline2d>& results)
{
    if (outline.Size() < 2) return;
    outline.Simplify(tolerance / 10.0);
    Path path = ToClipperPath(outline, kScale);
    if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);

    ClipperLib::ClipperOffset offsetter(2.0, 0.25);
    offsetter.ArcTolerance = tolerance / 6.0 * kScale;
    offsetter.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths result;
    offsetter.Execute(result, -offset * kScale);

    const double simplifyTolerance = tolerance / 3.0;
    for (const Path& loop : result) {
        if (IsFrameRemains(loop)) continue;
        results.push_back(
            FinishLoop(ToPolyline2d(loop, true), ClipperLib::Orientation(loop), simplifyTolerance));
    }
}
