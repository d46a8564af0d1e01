/*
 * Cuts a rectangle around the stock box in flat passes, with the cutter overlapping the edge by a
 * margin. Calculate derives the rectangle and the depth from the box, the margins and the tool,
 * and stores the passes in m_moves for Output. Stepdown, depth and the other pass settings come
 * from the StockPassOp base; the margins are kept here and may be set directly, through the
 * settings struct or from JSON.
 */
#include "camlib/ops/tlOpStockEdgePrep.h"

#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>
#include <utility>

tlOpStockEdgePrep::tlOpStockEdgePrep() : StockPassOp(StockEdgePrepSettings(), kStepRule) {}

std::shared_ptr<CMachineOp> tlOpStockEdgePrep::Create()
{
    return std::make_shared<tlOpStockEdgePrep>();
}

bool tlOpStockEdgePrep::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Stock Edge Prep", "Stock Edge Prep");
}

std::wstring tlOpStockEdgePrep::GetDefaultName() const
{
    return GetTranslatedText("Stock Edge Prep");
}

void tlOpStockEdgePrep::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpStockEdgePrep::Clone() const
{
    auto copy = std::make_shared<tlOpStockEdgePrep>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpStockEdgePrep::ToJson() const
{
    json_value value = WritePassMembers();
    value["xMargin"].set_double(m_xMargin);
    value["yMargin"].set_double(m_yMargin);
    value["maxDepth"].set_double(m_maxDepth);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpStockEdgePrep::FromJson(const json_value& value)
{
    ReadPassMembers(value);
    // Starting from the current margins means that a key which yields no number leaves its margin
    // as it was.
    double x = m_xMargin;
    double y = m_yMargin;
    value.get("xMargin").get_double(x, false);
    value.get("yMargin").get_double(y, false);
    SetMargins(x, y);

    m_tool = ReadStoredTool(value);
    SetDirty();

    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpStockEdgePrep::Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    if (!op2d::HasUsableTool(*this, m_tool)) return false;

    // The path is that of the tool centre, so it lies one radius outside the margin line. With a
    // box from 0 to 100, a margin of 2 and a 6 mm tool it runs from -1 to 101, and the cutter's
    // edge reaches 2 and 98.
    const double r = m_tool->GetDiameterMM() / 2.0;
    const Point lo = box.GetMin();
    const Point hi = box.GetMax();
    const double x0 = lo.x + m_xMargin - r;
    const double y0 = lo.y + m_yMargin - r;
    const double x1 = hi.x - m_xMargin + r;
    const double y1 = hi.y - m_yMargin + r;
    m_rectangle.Clear();
    // The first corner is repeated to close the loop. The heights stay 0 because the depth of each
    // pass comes from top and bottom below.
    m_rectangle.Add(x0, y0, 0.0).Add(x1, y0, 0.0).Add(x1, y1, 0.0).Add(x0, y1, 0.0).Add(x0, y0, 0.0);

    const double top = hi.z;
    double bottom = top - m_maxDepth;
    // A maximum depth greater than the box would cut below it, so the box bottom is the limit: 30
    // mm in a 20 mm box gives 20 mm.
    if (bottom < lo.z) bottom = lo.z;
    // PassCount needs a positive step. A stepdown of zero, below zero or NaN fails the comparison
    // and becomes 1.0.
    const double step = m_stepdown > 0.0 ? m_stepdown : 1.0;
    const int passes = op2d::PassCount(top - bottom, step);

    std::vector<std::shared_ptr<CMove>> moves;
    op2d::AppendFlatPasses(moves, m_rectangle, top, bottom, passes);
    // Nothing here stops midway, but a run the user cancelled must not be
    // reported as done.
    if (progress->is_killed()) return false;
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpStockEdgePrep::SetMargins(double x, double y)
{
    // Each margin is checked by itself, so a bad x does not stop a good y from being stored.
    if (std::isfinite(x)) m_xMargin = x;
    if (std::isfinite(y)) m_yMargin = y;
    SetDirty();
}

StockEdgePrepSettings tlOpStockEdgePrep::GetSettings() const
{
    StockEdgePrepSettings settings;
    GetPassSettings(settings);
    settings.xMargin = m_xMargin;
    settings.yMargin = m_yMargin;
    return settings;
}

void tlOpStockEdgePrep::SetSettings(const StockEdgePrepSettings& settings)
{
    if (std::isfinite(settings.xMargin)) m_xMargin = settings.xMargin;
    if (std::isfinite(settings.yMargin)) m_yMargin = settings.yMargin;
    SetPassSettings(settings);
}

void tlOpStockEdgePrep::SetEntryAngle(double degrees)
{
    if (!std::isfinite(degrees)) return;
    m_entryAngle = degrees;
    SetDirty();
}
