/*
 * Faces the stock by filling the box's XY rectangle with paths from a FacePocketJob and repeating
 * them at levels from the box's top downwards. Calculate keeps the flat paths in m_passes and the
 * finished moves in m_moves, which Output hands on. The settings shared with other stock passes
 * are read, written and exchanged through the base class, and this class adds its own lengths to
 * them.
 */
#include "camlib/ops/tlOpFace.h"

#include "camlib/paths/CMove.h"
#include "camlib/pocketing/FacingPocket.h"
#include "camlib/tools/CTool.h"
#include "ops/CutStepover.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>
#include <utility>

tlOpFace::tlOpFace() : StockPassOp(FaceSettings(), kStepRule) {}

std::shared_ptr<CMachineOp> tlOpFace::Create()
{
    return std::make_shared<tlOpFace>();
}

bool tlOpFace::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Facing", "Facing");
}

std::wstring tlOpFace::GetDefaultName() const
{
    return GetTranslatedText("Face");
}

void tlOpFace::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpFace::Clone() const
{
    auto copy = std::make_shared<tlOpFace>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpFace::ToJson() const
{
    json_value value = WritePassMembers();
    value["extraDistance"].set_double(m_extraDistance);
    value["maxDepth"].set_double(m_maxDepth);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpFace::FromJson(const json_value& value)
{
    ReadPassMembers(value);
    double number = 0.0;
    if (value.get("extraDistance").get_double(number, false))
        StoreLengthMM(m_extraDistance, Dimension::FromMM(number), LengthRule::AnyLength());

    bool read = false;
    auto tool = ReadStoredTool(value, &read);
    // The read flag decides, not the returned pointer: without a stored tool the operation falls
    // back to the default facing tool.
    m_tool = read ? tool : CTool::MakeFacingDefault();

    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpFace::Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    progress->split(1);

    if (!op2d::HasUsableTool(*this, m_tool)) return false;

    const Point lo = box.GetMin();
    const Point hi = box.GetMax();
    CPolyline outline;
    // Runs counterclockwise from the low corner at height 0, since the cutting heights are only
    // worked out further down.
    outline.Add(lo.x, lo.y, 0.0).Add(hi.x, lo.y, 0.0).Add(hi.x, hi.y, 0.0).Add(lo.x, hi.y, 0.0);

    FacePocketJob job({outline});
    job.settings.stepover = CutStepoverMM(m_stepover, *m_tool);
    job.progress = progress;
    if (!job.Run()) {
        ClearResults();
        return false;
    }
    m_passes = job.paths;

    const double top = hi.z;
    double bottom = top - m_maxDepth;
    // Keeps the cut inside the box: with the top at 20 and the underside at 0, a depth of 5 ends
    // at 15, while a depth of 30 would give -10 and ends at 0.
    if (bottom < lo.z) bottom = lo.z;
    const int levels = op2d::PassCount(top - bottom, m_stepdown);

    std::vector<std::shared_ptr<CMove>> moves;
    // Each call gets one path with the full number of levels, so a path's levels stay together in
    // the move list.
    for (const CPolyline& pass : m_passes) op2d::AppendFlatPasses(moves, pass, top, bottom, levels);
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

FaceSettings tlOpFace::GetSettings() const
{
    FaceSettings settings;
    GetPassSettings(settings);
    settings.extraDistance = m_extraDistance;
    return settings;
}

void tlOpFace::SetSettings(const FaceSettings& settings)
{
    StoreLengthMM(m_extraDistance, Dimension::FromMM(settings.extraDistance), LengthRule::AnyLength());
    SetPassSettings(settings);
}
