#include "camlib/ops/tlOpRough.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>

tlOpRough::tlOpRough()
    : MachineOpCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                     Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                     ToolRule::IgnoreEmpty}),
      m_stepover(Dimension::INCH, 0.1), m_stepdown(Dimension::INCH, 0.01),
      m_stockToLeave(Dimension::INCH, 0.01)
{}

std::shared_ptr<CMachineOp> tlOpRough::Create()
{
    return std::make_shared<tlOpRough>();
}

bool tlOpRough::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Roughing Pass", "Parallel Rough");
}

std::wstring tlOpRough::GetDefaultName() const
{
    return GetTranslatedText("Rough Operation");
}

void tlOpRough::ClearResults()
{
    m_moves.clear();
    SetDirty();
}

std::shared_ptr<CMachineOp> tlOpRough::Clone() const
{
    auto copy = std::make_shared<tlOpRough>(*this);
    copy->ClearResults();
    return copy;
}

void tlOpRough::SetStepover(Dimension stepover)
{
    StoreLength(m_stepover, stepover, kStepRule);
    SetDirty();
}

void tlOpRough::SetStepdown(Dimension stepdown)
{
    StoreLength(m_stepdown, stepdown, kStepRule);
    SetDirty();
}

void tlOpRough::SetStockToLeave(Dimension stockToLeave)
{
    StoreLength(m_stockToLeave, stockToLeave, LengthRule::AnyLength());
    SetDirty();
}

void tlOpRough::SetMillType(int32_t millType)
{
    m_millType = millType;
    SetDirty();
}

void tlOpRough::SetConformal(bool conformal)
{
    m_conformal = conformal;
    SetDirty();
}

void tlOpRough::SetContourPath(bool contourPath)
{
    m_contourPath = contourPath;
    SetDirty();
}

void tlOpRough::SetEntryAngle(double degrees)
{
    if (!std::isfinite(degrees)) return;
    degrees = std::max(std::min(degrees, 89.0), 1.0);
    if (degrees == m_entryAngle) return;
    m_entryAngle = degrees;
    SetDirty();
}

void tlOpRough::SetEnableRamping(bool enable)
{
    if (enable == m_enableRamping) return;
    m_enableRamping = enable;
    SetDirty();
}

bool tlOpRough::SetRegion(const MachineRegion::Polylines& region)
{
    m_ownRegion = region;
    SetDirty();
    return true;
}

void tlOpRough::ClearRegion()
{
    m_ownRegion.Clear();
    SetDirty();
}

json_value tlOpRough::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    value["stepover"].set_double(m_stepover.GetMM());
    value["stockToLeave"].set_double(m_stockToLeave.GetMM());
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["entryAngle"].set_double(m_entryAngle);
    value["enableRamping"].set_bool(m_enableRamping);
    value["conformal"].set_bool(m_conformal);
    value["contourPath"].set_bool(m_contourPath);
    value["millType"].set_uint(m_millType != 0 ? 1u : 0u);
    return value;
}

bool tlOpRough::FromJson(const json_value& value)
{
    bool ok = ReadCommonMembers(value, CommonForm{true, false, true});
    auto readLength = [&](const char* key, auto set) {
        double mm = 0.0;
        if (value.get(key).get_double(mm, true))
            set(Dimension::FromMM(mm));
        else
            ok = false;
    };
    readLength("stepover", [this](Dimension d) { SetStepover(d); });
    readLength("stockToLeave", [this](Dimension d) { SetStockToLeave(d); });
    readLength("stepdown", [this](Dimension d) { SetStepdown(d); });

    SetEnableRamping(false);
    SetEntryAngle(3.0);
    double angle = 0.0;
    if (value.get("entryAngle").get_double(angle, true)) SetEntryAngle(angle);
    bool ramping = false;
    if (value.get("enableRamping").get_bool(ramping, true)) SetEnableRamping(ramping);

    bool flag = false;
    if (value.get("conformal").get_bool(flag, false))
        SetConformal(flag);
    else
        ok = false;
    if (value.get("contourPath").get_bool(flag, false))
        SetContourPath(flag);
    else
        ok = false;

    m_tool = ReadStoredTool(value);

    uint32_t millType = 0;
    if (!value.get("millType").get_uint(millType, true)) ok = false;
    SetMillType(millType != 0 ? 1 : 0);
    return ok;
}

bool tlOpRough::LevelHeights(double low, double high, double stepdown, std::vector<double>& heights,
                             double& dz)
{
    heights.clear();
    dz = 0.0;
    const double range = high - low;
    if (!(range > 0.0)) return true;
    const double count = std::ceil(range / stepdown);
    if (!std::isfinite(count) || count < 1.0 || count > static_cast<double>(INT_MAX)) return false;
    const int n = static_cast<int>(count);
    dz = range / n;
    heights.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) heights.push_back(i + 1 == n ? low : std::max(high - (i + 1) * dz, low));
    return true;
}

bool tlOpRough::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                          const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                          const MachineRegion::Polylines& region, Point,
                          const std::shared_ptr<tl::progress>& progressIn)
{
    SetDirty();
    const std::shared_ptr<tl::progress> progress = progressIn ? progressIn : tl::make_progress();
    progress->reset();
    const auto netProgress = progress->add_child(GetTranslatedText("Offsetting Surface"));
    const auto levelProgress = progress->add_child(GetTranslatedText("Roughing Toolpath"));

    m_toleranceMM = m_tolerance.GetMM();
    m_region = region;
    m_box = box;

    // A default-constructed tool (what a stored form without a readable tool
    // gives) has a diameter of 0: cutting with it would ignore the cutter's
    // size everywhere, so it fails here like a missing tool.
    if (!m_tool || !m_tool->IsValid()) {
        logError("CParallelFinish3::Calculate() - Invalid tool");
        return false;
    }
    if (!geometry || !net || !box.IsValid()) {
        logError("Roughing: no geometry, net or machining box to work on; nothing calculated");
        return false;
    }

    const double stock = m_stockToLeave.GetMM();
    m_cutter = m_tool->MakeDropCutter(1, stock);
    const double minStep = m_toleranceMM / CalcSettings::GetStepDivisor();
    m_netStep = std::max(m_cutter.ScallopStep(m_toleranceMM) / std::sqrt(2.0), 2.0 * minStep);
    // The stock to leave is kept within the tolerance: the net's profile
    // takes half of it, the simplification of the traced area and of the
    // paths the rest (RoughLevel).
    if (!net->Build(geometry, box, m_netStep, minStep, m_cutter, box.GetMin().z, 0.5 * m_toleranceMM,
                    netProgress) ||
        progress->is_killed())
        return false;

    m_moves.clear();
    m_net = net;
    m_target = geometry;
    const bool ok = CalculateLevels(levelProgress);
    m_net.reset();
    m_target.reset();
    // A cancelled or failed run keeps what its finished levels produced, but
    // stays dirty so that the setup computes it again before writing it.
    if (!ok || progress->is_killed()) return false;
    progress->finish();
    ClearDirty();
    return true;
}

bool tlOpRough::CalculateLevels(const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(m_net && m_target);
    double low = m_box.GetMin().z;
    double netLow = 0.0, netHigh = 0.0;
    if (m_net->GetZRange(netLow, netHigh, false, m_box)) low = std::max(low, netLow);
    low += m_toleranceMM;
    const double high = m_box.GetMax().z;

    std::vector<double> heights;
    double dz = 0.0;
    if (!LevelHeights(low, high, m_stepdown.GetMM(), heights, dz)) {
        logError(fmt::format("Roughing: {} mm down in steps of {} mm is too many levels; nothing calculated",
                             high - low, m_stepdown.GetMM()));
        return false;
    }
    if (heights.empty()) {
        progress->finish();
        return true;
    }
    // Conformal levels follow the surface with a cutter grown by a little
    // more than the net's error, so that they stay clear of the walls the
    // next level cleans up. The last level has none below it: its paths
    // must come down to the foot of every wall, where the traced boundary
    // lies on the edge of the drop (within the net's step and the area's
    // simplification, less than half the tolerance), so its cutter is
    // shrunk by half the tolerance to fall off that edge.
    const double stock = m_stockToLeave.GetMM();
    const tl::drop_cutter grown =
        m_conformal ? m_tool->MakeDropCutter(1, 3.0 * m_toleranceMM + stock) : m_cutter;
    const tl::drop_cutter lastCutter =
        m_conformal ? m_tool->MakeDropCutter(1, stock - 0.5 * m_toleranceMM) : m_cutter;
    const int n = static_cast<int>(heights.size());
    progress->split(n);
    for (int i = 0; i < n; ++i) {
        const auto child = progress->child(i);
        const bool last = i == n - 1;
        if (!RoughLevel(*m_target, last ? lastCutter : grown, heights[static_cast<std::size_t>(i)], *m_net,
                        dz, dz + 10.0 * m_toleranceMM, m_toleranceMM, last, child))
            return false;
        child->finish();
        if (progress->is_killed()) return false;
    }
    return true;
}
