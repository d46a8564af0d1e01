/*
 * Keeps the stock, program zero, limits and region outlines shared by a list of machining
 * operations, and calculates the toolpaths of those operations. Changing a shared input marks the
 * stored operations dirty, and a calculation works on the ones that are enabled and dirty.
 * Calculate wraps CalculateStages, which brings geometry and stock into the program-zero frame,
 * builds one drop target for the pending operations, then the machining region, and then runs the
 * operations in list order until one fails. m_opsMutex guards the list; a calculation takes a copy
 * of the pointers, so the list can change meanwhile while the operation objects stay shared.
 */
#include "camlib/setup/cam_setup.h"

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/geometry/CAMGeometry.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/pocketing/GeometryBoundary.h"
#include "camlib/setup/SetupRegion.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/Exception.h"
#include "tl/core/assert.h"
#include "tl/core/dimension.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <stdexcept>

namespace {

bool Differs(double a, double b)
{
    // Ordered comparison: a NaN on either side counts as a change.
    return !(a == b);
}

/// The union of the region entries moved by -origin (a shift only: the
/// frame's axes are not applied).
clipper_poly2 UniteShifted(const std::vector<NamedPolyline>& entries, const Point& origin)
{
    // Starts empty and grows by union, so overlapping entries merge into one area and an empty
    // list gives an empty area.
    clipper_poly2 all;
    for (const NamedPolyline& entry : entries) {
        CPolyline shifted = entry.GetPolyline();
        shifted.Translate(Point(0, 0, 0) - origin);
        all = all.Union(clipper_poly2(shifted));
    }
    return all;
}

// A null list drops that kind of path. Passing the same list twice collects outer contours and
// holes together, as BuildRegion does for the keep-outs.
void AppendPaths(const clipper_poly2& area, std::vector<CPolylinef>* outers, std::vector<CPolylinef>* inners)
{
    for (int i = 0; i < area.Size(); ++i) {
        CPolyline path;
        bool hole = false;
        if (!area.GetPolyline(i, path, hole)) continue;
        std::vector<CPolylinef>* list = hole ? inners : outers;
        if (list) list->emplace_back(path);
    }
}

} // namespace

// The setup starts with a 20 x 20 x 20 block because SetStock and CalculateStages dereference
// m_stock without a null test.
cam_setup::cam_setup(std::wstring description)
    : m_stock(CRectStock::Make(Point(0, 0, 0), Point(20, 20, 20))), m_description(std::move(description))
{}

cam_setup::~cam_setup() = default;

std::shared_ptr<const CStock> cam_setup::GetStock() const
{
    return m_stock;
}

// Writes the limits, the description and the operations. Stock, program zero and region outlines
// are not part of the value, so whoever saves a setup has to store them elsewhere.
json_value& cam_setup::ToJson(json_value& value) const
{
    value.set_object();
    value["maxDepth"].set_double(m_maxDepth);
    value["machineMargin"].set_double(m_margin);
    value["machineEntireStock"].set_bool(m_wholeStock);
    value["description"].set_wstring(m_description);
    json_value& toolpaths = value["toolpaths"];
    toolpaths.set_array();
    // GetMachineOps hands back a copy, so m_opsMutex is free again while the operations write
    // themselves.
    for (const auto& op : GetMachineOps()) toolpaths.push_back(op->ToJson());
    return value;
}

// There is no test for an unchanged zero: setting the same one again still makes the operations
// dirty.
void cam_setup::SetProgramZero(const CProgramZero& zero)
{
    m_programZero = zero;
    MarkAllOpsDirty();
}

void cam_setup::SetMaxDepth(double depth)
{
    if (!Differs(depth, m_maxDepth)) return;
    m_maxDepth = depth;
    MarkAllOpsDirty();
}

void cam_setup::SetMargin(double margin)
{
    if (!Differs(margin, m_margin)) return;
    m_margin = margin;
    MarkAllOpsDirty();
}

void cam_setup::SetWholeStock(bool wholeStock)
{
    if (wholeStock == m_wholeStock) return;
    m_wholeStock = wholeStock;
    MarkAllOpsDirty();
}

void cam_setup::SetTolerance(double toleranceMM)
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    // MarkAllOpsDirty must not be called inside this loop's lock: it takes m_opsMutex too, and a
    // std::mutex cannot be locked twice by one thread.
    for (const auto& op : m_ops) op->SetTolerance(Dimension::FromMM(toleranceMM));
}

bool cam_setup::SetStock(std::shared_ptr<const CStock> stock)
{
    TL_ASSERT(stock);
    // An equal stock keeps the stored object and leaves finished toolpaths valid. The answer is
    // true in both cases, so it does not tell whether anything changed.
    if (m_stock->Equals(stock)) return true;
    m_stock = std::move(stock);
    MarkAllOpsDirty();
    return true;
}

// Replaces both lists. Empty boundaries mean that the stock rectangle with its margin is the
// limit, not that nothing may be machined.
void cam_setup::SetRegions(const std::vector<CPolyline>& boundaries, const std::vector<CPolyline>& keepOuts)
{
    m_boundaries.clear();
    m_keepOuts.clear();
    MarkAllOpsDirty();
    for (const CPolyline& p : boundaries) m_boundaries.emplace_back(p);
    for (const CPolyline& p : keepOuts) m_keepOuts.emplace_back(p);
}

// Returns true only when the list grows. An operation already stored, recognised by its pointer or
// by its uuid, is not added a second time.
bool cam_setup::AddMachineOp(const std::shared_ptr<CMachineOp>& op)
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    for (const auto& stored : m_ops) {
        if (stored == op) return false;
        if (stored->GetUuid() == op->GetUuid()) {
            static_cast<CMachineOp&>(*stored) = *op;
            return false;
        }
    }
    m_ops.push_back(op);
    return true;
}

bool cam_setup::RemoveMachineOp(const std::shared_ptr<CMachineOp>& op)
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    // Compares pointers, so a different object with the same uuid does not remove the stored one.
    const auto removed = std::erase(m_ops, op);
    return removed > 0;
}

void cam_setup::ClearMachineOps()
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    m_ops.clear();
}

// The target is a position in the list as it stands before the move, and the count itself means
// the end. With A, B, C, moving 0 to 2 gives B, A, C, and moving 0 to 3 gives B, C, A. Moving an
// entry to the place right after itself would change nothing and answers false.
bool cam_setup::MoveMachineOp(int from, int to)
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    const int count = static_cast<int>(m_ops.size());
    if (from == to || from < 0 || to < 0 || from >= count || to > count) return false;
    if (to == from + 1) return false;
    const std::shared_ptr<CMachineOp> moved = m_ops[from];
    if (to < from) {
        // Moving forward in the list erases first: the gap lies behind the target, so the target
        // index still holds.
        m_ops.erase(m_ops.begin() + from);
        m_ops.insert(m_ops.begin() + to, moved);
    } else {
        // Moving back inserts first: the new entry lies behind the old one, so the index of the
        // old one still holds for the erase.
        m_ops.insert(m_ops.begin() + to, moved);
        m_ops.erase(m_ops.begin() + from);
    }
    return true;
}

std::size_t cam_setup::GetMachineOpCount() const
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    return m_ops.size();
}

std::shared_ptr<CMachineOp> cam_setup::GetMachineOp(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    // Another thread may have shortened the list since the caller asked for the count, so an index
    // past the end answers null.
    if (index >= m_ops.size()) return nullptr;
    return m_ops[index];
}

std::vector<std::shared_ptr<CMachineOp>> cam_setup::GetMachineOps() const
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    return m_ops;
}

// The caller must not hold m_opsMutex, which is locked here.
void cam_setup::MarkAllOpsDirty()
{
    std::lock_guard<std::mutex> lock(m_opsMutex);
    for (const auto& op : m_ops) op->SetDirty();
}

bool cam_setup::Calculate(std::shared_ptr<CAMGeometry> geometry, const std::shared_ptr<tl::progress>& root,
                          int* code, std::string* error)
{
    // A null code pointer is replaced by this local, so the code below and CalculateStages can
    // write through it without a test.
    int localCode = kOther;
    if (!code) code = &localCode;
    *code = kOther;
    bool ok = false;
    // A failure of any kind ends as a failed calculation with its text; only
    // running out of memory gets its own code. Nothing escapes to end the
    // calling thread.
    auto fail = [&](const std::string& text) {
        ok = false;
        *code = kOther;
        if (error) *error = text;
    };
    try {
        ok = CalculateStages(geometry, root, code, error);
    } catch (const std::bad_alloc&) {
        ok = false;
        *code = kOutOfMemory;
    } catch (const std::length_error&) {
        // A container asked to grow past its maximum size throws length_error; that counts as
        // running out of memory.
        ok = false;
        *code = kOutOfMemory;
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (const tl::Exception& e) {
        fail(e.message);
    } catch (const char* text) {
        fail(text ? text : "");
    } catch (...) {
        fail("Unknown error");
    }
    // Whatever happened, the tree reads complete, so a display polling it
    // never waits for a fraction that will not come.
    root->mark_complete();
    // Tested after the stages have ended, so a cancel that arrives during the last step still
    // turns a success into a failure.
    if (root->is_killed()) {
        ok = false;
        if (*code == kSuccess) *code = kOther;
    }
    return ok;
}

// Runs the stages in a fixed order, since each feeds the next. The code stays at kOther until an
// exhausted memory or a full success replaces it, so a plain early return of false reports kOther.
bool cam_setup::CalculateStages(const std::shared_ptr<CAMGeometry>& geometry,
                                const std::shared_ptr<tl::progress>& root, int* code, std::string* error)
{
    const std::vector<std::shared_ptr<CMachineOp>> ops = GetMachineOps();
    if (ops.empty()) {
        *code = kNoOperations;
        root->finish();
        return false;
    }
    *code = kOther;
    root->reset();
    const auto analyzing = root->add_child(L"Analyzing Geometry");
    const auto boundary = root->add_child(L"Calculating Boundary");
    const auto operations = root->add_child(L"Toolpath Operations");

    const CTransform frame = m_programZero.GetTransform();
    geometry->Transform(frame, false);
    // Taken in the same frame as the geometry, so that the box, the region and the part can be
    // compared with one another.
    const tl::Bounds stockBox = m_stock->GetBounds(frame);

    // Which operations need calculating, and what the shared drop target
    // must serve: the finest tolerance, the smallest cutter and the largest.
    double tolerance = 0.25;
    std::shared_ptr<CTool> largestTool;
    std::shared_ptr<CTool> smallestTool;
    Dimension largest = Dimension::FromInch(0.0);
    Dimension smallest;
    bool haveSmallest = false;
    bool any3D = false;
    bool anyWork = false;
    for (const auto& op : ops) {
        if (!op->IsEnabled()) continue;
        const std::shared_ptr<CTool> tool = op->GetTool();
        // An operation left out here has no say in the drop target. The loop over the operations
        // further down tests only enabled and dirty, so it still calls such an operation when
        // another one has work.
        if (!tool || !op->IsDirty()) continue;
        const Dimension diameter(static_cast<Dimension::Units>(tool->GetUnits()), tool->GetDiameter());
        if (!(diameter > Dimension::FromInch(0.0))) continue;
        anyWork = true;
        if (op->Is3D()) any3D = true;
        // Diameters are compared as Dimension values because the tools may use different units.
        if (diameter > largest) {
            largest = diameter;
            largestTool = tool;
        }
        if (!haveSmallest || smallest > diameter) {
            smallest = diameter;
            smallestTool = tool;
            haveSmallest = true;
        }
        tolerance = std::min(tolerance, op->GetTolerance().GetMM());
    }
    // Nothing pending is a success; the stored toolpaths stay as they are.
    if (!anyWork) {
        root->mark_complete();
        return true;
    }

    // Together with the starting value this holds the tolerance between 0.0025 and 0.25 mm:
    // operations at 0.5 and 0.01 give 0.01, and one at 0.001 gives 0.0025.
    tolerance = std::max(tolerance, 0.0025);
    const auto net = std::make_shared<tl::cl_net>(0.001);
    // Holds because anyWork is set only after a diameter above zero was found, which also makes
    // both tool pointers non-null.
    TL_ASSERT(smallest.GetMM() > 0);
    const tl::drop_cutter cutter = smallestTool->MakeDropCutter(1, 0.0);
    // The shaft can be wider than the cutting part: a 3 mm cutter on a 6 mm shaft asks for a
    // target built for 6 mm.
    const double cutterSize = std::max(largestTool->GetDiameterMM(), largestTool->GetShaftDiameterMM());
    std::shared_ptr<tl::cl_geometry> target;
    // Both handlers leave the target null, so the test after them ends the run with the code set
    // here still in place.
    try {
        const double step = cutter.ScallopStep(tolerance);
        target = geometry->BuildDropTarget(cutterSize, step / 3.0, tolerance, analyzing);
        if (target) std::cout << "CLGeometry memory use: " << target->MemoryUse() / 1048576.0 << "MB\n";
    } catch (const std::bad_alloc&) {
        *code = kOutOfMemory;
        target.reset();
    } catch (const std::length_error&) {
        *code = kOutOfMemory;
        target.reset();
    }
    analyzing->mark_complete();
    if (!target || root->is_killed()) return false;

    const MachineRegion::Polylines region = BuildRegion(geometry, stockBox, tolerance, any3D, boundary);
    boundary->mark_complete();
    if (root->is_killed()) return false;

    // Split by the full count, skipped operations included, so that child i belongs to operation
    // i. A skipped one finishes its node at once.
    operations->split(static_cast<int>(ops.size()));
    const Point origin = m_programZero.GetOrigin();
    const Point lo = stockBox.GetMin();
    const Point hi = stockBox.GetMax();
    // Grows sideways by the margin but not upwards, and reaches down from the stock top by the
    // maximum depth. A stock from 0 to 20 with margin 5 and depth 8 gives x from -5 to 25 and z
    // from 12 to 20.
    const tl::Bounds box(Point(lo.x - m_margin, lo.y - m_margin, hi.z - m_maxDepth),
                         Point(hi.x + m_margin, hi.y + m_margin, hi.z));
    bool success = true;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::shared_ptr<CMachineOp>& op = ops[i];
        const auto node = operations->child(static_cast<int>(i));
        if (!op->IsEnabled() || !op->IsDirty()) {
            node->finish();
            continue;
        }
        // Old moves go first, so an operation that fails does not keep a toolpath from earlier
        // inputs.
        op->ClearResults();
        // The exceptions listed here become a failed result instead of leaving the loop, so that
        // the operation is marked dirty before the run stops.
        try {
            // 3D operations share the drop target, net and region; 2D ones need just the box and
            // the origin. An operation of neither kind fails the run.
            if (auto* op3D = dynamic_cast<CMachineOp3D*>(op.get())) {
                if (!op3D->CalculateInFrame(target, net, box, region, frame, node)) success = false;
            } else if (auto* op2D = dynamic_cast<CMachineOp2D*>(op.get())) {
                if (!op2D->Calculate(box, origin, node)) success = false;
            } else {
                success = false;
            }
        } catch (const std::bad_alloc&) {
            *code = kOutOfMemory;
            success = false;
        } catch (const std::length_error&) {
            *code = kOutOfMemory;
            success = false;
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            success = false;
        } catch (const tl::Exception& e) {
            if (error) *error = e.message;
            success = false;
        } catch (const char* text) {
            if (error) *error = text ? text : "";
            success = false;
        }
        node->mark_complete();
        // A calculation interrupted by a cancel may have stored part of its
        // moves; it must be calculated again whatever it answered.
        if (!success || root->is_killed()) {
            op->SetDirty();
            success = false;
        }
        if (!success || operations->is_killed()) break;
    }
    root->mark_complete();
    if (success) *code = kSuccess;
    return success;
}

// Without 3D work, or for the whole stock, the region is the stock rectangle cut to the
// boundaries. Otherwise it follows the outline of the part, clipped to that area and with the
// keep-outs taken out.
MachineRegion::Polylines cam_setup::BuildRegion(const std::shared_ptr<CAMGeometry>& geometry,
                                                const tl::Bounds& stockBox, double tolerance, bool any3D,
                                                const std::shared_ptr<tl::progress>& progress) const
{
    const Point lo = stockBox.GetMin();
    const Point hi = stockBox.GetMax();
    CPolyline rectangle;
    // Four quarter arcs run counterclockwise from the lower left corner, and their ends are joined
    // by the straight sides. A margin of 0 gives the plain rectangle.
    AppendCornerArc(Point(lo.x, lo.y, lo.z), m_margin, 180, 270, 25, rectangle);
    AppendCornerArc(Point(hi.x, lo.y, lo.z), m_margin, 270, 360, 25, rectangle);
    AppendCornerArc(Point(hi.x, hi.y, lo.z), m_margin, 0, 90, 25, rectangle);
    AppendCornerArc(Point(lo.x, hi.y, lo.z), m_margin, 90, 180, 25, rectangle);
    rectangle.Simplify(1e-8);
    clipper_poly2 area(rectangle);

    const Point origin = m_programZero.GetOrigin();
    // The test is needed: the union of no boundaries is empty, and intersecting with it would
    // leave no region.
    if (!m_boundaries.empty()) area = UniteShifted(m_boundaries, origin).Intersection(area);

    std::vector<CPolylinef> outers;
    std::vector<CPolylinef> inners;
    if (m_wholeStock || !any3D) {
        AppendPaths(area, &outers, &inners);
        return MachineRegion::Polylines(std::move(outers), std::move(inners));
    }

    const clipper_poly2 keepOut = UniteShifted(m_keepOuts, origin);
    if (!m_keepOuts.empty()) area = area.Difference(keepOut);
    AppendPaths(keepOut, &inners, &inners);
    // The holes cut by the keep-outs are closed again. Left open, they would make the last
    // clipping step remove the keep-out outlines just added to the inner paths.
    area = area.GetOuters();
    BuildOutlineRegion(geometry, tolerance, hi.z - m_maxDepth, progress, outers, inners);
    for (CPolylinef& p : outers) p.Simplify(tolerance);
    for (CPolylinef& p : inners) p.Simplify(tolerance);
    // Outer contours lose the parts inside keep-outs. Inner ones are clipped with an empty cut,
    // since cutting them by the keep-outs would delete the keep-outs themselves.
    ClipPolylinesToRegion(outers, area, keepOut);
    ClipPolylinesToRegion(inners, area, clipper_poly2());
    return MachineRegion::Polylines(std::move(outers), std::move(inners));
}

// Appends to both lists without clearing them, because the keep-outs are already among the inner
// paths. The height z is the deepest level allowed, the stock top less the maximum depth.
void cam_setup::BuildOutlineRegion(const std::shared_ptr<CAMGeometry>& geometry, double tolerance, double z,
                                   const std::shared_ptr<tl::progress>& progress,
                                   std::vector<CPolylinef>& outers, std::vector<CPolylinef>& inners) const
{
    progress->set_steps(100, GetTranslatedText("Calculating Geometry Bounds"));
    GeometryBoundary boundary(tolerance);
    // Each outline is a copy, so simplifying it leaves the geometry untouched.
    for (CPolyline2d outline : geometry->GetOutline(z)) {
        outline.Simplify(tolerance);
        boundary.AddOutline(outline);
    }
    boundary.Build(m_margin, progress->silent_child());
    for (const GeometryBoundary::Region& r : boundary.GetRegions()) {
        outers.emplace_back(r.contour);
        for (const CPolyline& hole : r.holes) inners.emplace_back(hole);
    }
    progress->mark_complete();
}
