/*
 * Cuts along the stored contours: each is offset by the tool's radius, shifted so that zero
 * becomes the origin, and repeated in passes from the box's top down to the loop's lowest point.
 * Calculate leaves the result in m_moves, which Output hands on. Changed settings and loaded JSON
 * mark the operation dirty, and here only a completed Calculate clears that mark.
 */
#include "camlib/ops/tlOpContour.h"

#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>
#include <utility>

tlOpContour::tlOpContour()
    : MachineOp2DCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                       Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty})
{}

std::shared_ptr<CMachineOp> tlOpContour::Create()
{
    return std::make_shared<tlOpContour>();
}

bool tlOpContour::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Contour", "Contour");
}

std::wstring tlOpContour::GetDefaultName() const
{
    return GetTranslatedText("Contour");
}

void tlOpContour::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpContour::Clone() const
{
    auto copy = std::make_shared<tlOpContour>(*this);
    // The copied list would point to the same CMove objects as the source, so the copy starts
    // without moves and needs its own Calculate.
    copy->ClearResults();
    return copy;
}

json_value tlOpContour::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Number, true);
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["entryAngle"].set_double(m_entryAngle);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpContour::FromJson(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{false, true, true});
    double number = 0.0;
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("entryAngle").get_double(number, true)) SetEntryAngle(number);

    m_tool = ReadStoredTool(value);
    SetDirty();

    // Emptied first, so that contours from before the load don't stay beside the stored ones.
    ClearContours();
    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpContour::Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    // Setting the steps clears the node's killed mark: read a cancel that came
    // first before it.
    const bool cancelledBefore = progress->is_killed();
    progress->set_steps(static_cast<int>(m_contours.size()), GetTranslatedText("Offsetting Slot Locations"));

    if (!op2d::HasUsableTool(*this, m_tool)) return false;

    const double r = m_tool->GetDiameterMM() / 2.0;
    for (ContourRef& contour : m_contours) contour.Offset(r);

    const Pointf offset(zero * -1.0);
    std::vector<CPolylinef> work;
    for (const ContourRef& contour : m_contours) {
        for (const CPolylinef& loop : contour.m_offset) {
            // Works on a copy, so m_offset keeps its unshifted coordinates; with zero at (10, 0,
            // 5) the copy moves by (-10, 0, -5).
            CPolylinef path = loop;
            path.Translate(offset);
            path.Simplify(0.004);
            work.push_back(std::move(path));
            progress->step();
        }
        progress->step();
    }

    // Compared below with heights already shifted by zero, so the box has to be measured from zero
    // as well.
    const double top = box.GetMax().z;
    const double step = m_stepdown.GetMM();
    std::vector<std::shared_ptr<CMove>> moves;
    for (const CPolylinef& path : work) {
        if (path.Size() < 2) continue;
        const double bottom = path.GetBounds().GetMin().z;
        const int passes = op2d::PassCount(top - bottom, step);
        for (int i = 1; i <= passes; ++i) {
            const double z = op2d::PassHeight(top, bottom, i, passes);
            CPolylinef cut = path;
            cut.RaiseZ(static_cast<float>(z));
            // Closes the loop after the height is set, so that the added point lies at the pass's
            // height: corners A, B, C, D become A, B, C, D, A, while a path that already ends at
            // its start gets no second copy.
            if (Point(cut.Front()).Differs(Point(cut.Back()))) cut.push_back(cut.Front());
            op2d::AppendPass(moves, cut.Front(), cut.Front().z, CPolyline(cut));
        }
    }
    // Nothing here stops midway, but a run the user cancelled must not be
    // reported as done.
    if (cancelledBefore || progress->is_killed()) return false;
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpContour::SetStepdown(Dimension stepdown)
{
    StoreLength(m_stepdown, stepdown, kStepdownRule);
    SetDirty();
}

void tlOpContour::SetEntryAngle(double degrees)
{
    // NaN and infinity leave the angle and the dirty mark as they were; a finite value is stored
    // as given, even a negative one.
    if (!std::isfinite(degrees)) return;
    m_entryAngle = degrees;
    SetDirty();
}
