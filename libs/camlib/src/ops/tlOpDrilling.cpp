#include "camlib/ops/tlOpDrilling.h"

#include "tl/geometry/coordinate_limits.h"

#include "camlib/paths/CMove.h"
#include "camlib/paths/MachineRegion.h"
#include "camlib/tools/CTool.h"
#include "tl/core/assert.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/Transform.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace {

// How far from the setup's Z axis the model's Z axis may lean, as a
// direction's sideways part, and still be the same axis: rounding only.
constexpr double kDrillingAxisSlack = 1e-9;

double DistanceXY(const Point& a, const Point& b)
{
    return Point2d(a.x, a.y).Distance(Point2d(b.x, b.y));
}

// Starts at the hole that no other lies strictly below and not to the right
// of, then puts after each hole the nearest of those that follow it; ties
// never swap. False when the tree was killed meanwhile.
bool OrderHoles(std::vector<Point>& w, tl::progress& progress)
{
    const std::size_t n = w.size();
    if (n < 2) return true;
    std::size_t best = 0;
    for (std::size_t j = 1; j < n; ++j)
        if (w[best].x >= w[j].x && w[best].y > w[j].y) best = j;
    if (best != 0) std::swap(w[0], w[best]);

    // A swap at k only permutes the holes after k - 1, so every earlier
    // position stays settled: settling each position in turn gives the same
    // order as rescanning from the start after every swap. After a swap with
    // l, no hole up to l is nearer than the new distance, so the scan goes
    // on past l instead of starting over: one pass per position.
    for (std::size_t k = 1; k < n; ++k) {
        if (progress.is_killed()) return false;
        double d = DistanceXY(w[k - 1], w[k]);
        for (std::size_t l = k + 1; l < n; ++l) {
            const double dl = DistanceXY(w[k - 1], w[l]);
            if (dl < d) {
                std::swap(w[k], w[l]);
                d = dl;
            }
        }
    }
    return true;
}

// True when the setup's cutter comes down the model's Z axis: the model's
// +Z seen in `frame` is the frame's own +Z.
bool DrillingAxisIsModelZ(const CTransform& frame)
{
    const Point up = frame.ApplyInverse(frame.GetOrigin() + Point(0, 0, 1));
    return up.z > 0.0 && std::hypot(up.x, up.y) <= kDrillingAxisSlack * up.z;
}

} // namespace

tlOpDrilling::tlOpDrilling()
    : MachineOpCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                     Dimension(Dimension::INCH, 0.001), 5000, nullptr, ToolRule::StoreAny})
{}

std::shared_ptr<CMachineOp> tlOpDrilling::Create()
{
    return std::make_shared<tlOpDrilling>();
}

bool tlOpDrilling::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Drilling", m_spotDrill ? "Spot Drilling" : "Drilling");
}

std::wstring tlOpDrilling::GetDefaultName() const
{
    if (m_spotDrill) return GetTranslatedText("Spot Drill");
    if (!m_tool) return GetTranslatedText("Drill");
    const std::string name = fmt::format("{:.3f} Drill", m_tool->GetShaftDiameter());
    return std::wstring(name.begin(), name.end());
}

void tlOpDrilling::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpDrilling::Clone() const
{
    auto copy = std::make_shared<tlOpDrilling>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpDrilling::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Number, false);
    value["spotDrill"].set_bool(m_spotDrill);
    json_value& locations = value["locations"];
    locations.set_array();
    for (const DrillLocation& l : m_locations) locations.push_back(json_value(Point(l.x, l.y, l.z)));
    return value;
}

bool tlOpDrilling::FromJson(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{true, true, false});

    // Assigned directly: the stored spindle speed wins over the tool's.
    bool read = false;
    auto tool = ReadStoredTool(value, &read);
    if (read) {
        m_tool = tool;
        SetDirty();
    }

    bool flag = false;

    if (value.get("spotDrill").get_bool(flag, true)) SetSpotDrill(flag);
    const json_value& stored = value.get("locations");
    if (stored.is_array()) {
        std::vector<DrillLocation> locations;
        for (int i = 0; i < stored.size(); ++i) {
            Point p;
            if (!stored.item(i).get_point(p)) continue;
            if (!tl::IsInCoordinateRange(p.x) || !tl::IsInCoordinateRange(p.y) ||
                !tl::IsInCoordinateRange(p.z))
                continue;
            locations.push_back({p.x, p.y, p.z});
        }
        m_locations = std::move(locations);
        SetDirty();
    }
    return true;
}

bool tlOpDrilling::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                             const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                             const MachineRegion::Polylines& region, Point zero,
                             const std::shared_ptr<tl::progress>& progress)
{
    CTransform frame;
    frame.SetOrigin(zero);
    return CalculateInFrame(geometry, net, box, region, frame, progress);
}

bool tlOpDrilling::CalculateInFrame(const std::shared_ptr<tl::cl_geometry>&,
                                    const std::shared_ptr<tl::cl_net>&, tl::Bounds,
                                    const MachineRegion::Polylines& region, const CTransform& frame,
                                    const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress);
    SetDirty();
    m_moves.clear();
    // Resetting the steps clears the node's killed mark, so a cancel that
    // came before the start is taken here.
    if (progress->is_killed()) return false;
    progress->set_steps(static_cast<int>(m_locations.size()),
                        GetTranslatedText("Offsetting Drill Locations"));

    // Every location is the bottom of a cycle straight down the model's Z,
    // in a hole the hole finder saw open upwards. A setup whose cutter comes
    // down another axis has none of them open towards it: turned over, a
    // blind hole's cycle would plunge into solid material and a through
    // hole's through the air above it. A through hole does open there, but
    // the top setup's copy of this operation drills it through, with its
    // break-through, before the stock is turned.
    const bool opensTowardsCutter = DrillingAxisIsModelZ(frame);
    std::vector<Point> work;
    work.reserve(m_locations.size());
    for (const DrillLocation& l : m_locations) {
        if (!progress->step()) return false;
        if (!opensTowardsCutter) continue;
        const Point v = frame.ApplyInverse(Point(l.x, l.y, l.z));
        if (region.Inside(v)) work.push_back(v);
    }
    if (!OrderHoles(work, *progress)) return false;

    std::vector<std::shared_ptr<CMove>> moves;
    moves.reserve(work.size() * 3);
    for (const Point& v : work) {
        moves.push_back(CXYRapidMove::Make(Pointf(v)));
        moves.push_back(CDrillMove::Make(v.z));
        moves.push_back(CRetractMove::Make());
    }
    progress->finish();
    // A cancel that arrives after the last check still leaves the operation
    // dirty, so the next setup calculation redoes it.
    if (progress->is_killed()) return false;
    m_moves = std::move(moves);
    ClearDirty();
    return true;
}

bool tlOpDrilling::SetRegion(const MachineRegion::Polylines&)
{
    return true;
}

void tlOpDrilling::AddLocation(double x, double y, double z)
{
    m_locations.push_back({x, y, z});
    SetDirty();
}

void tlOpDrilling::SetSpotDrill(bool spotDrill)
{
    m_spotDrill = spotDrill;
    SetDirty();
}
