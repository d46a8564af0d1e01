// "ScaleGeometry" multiplies the part by three factors from the scale
// dialog, warning when it would outgrow the machine; "SetGeometrySize"
// scales it uniformly to a length typed for one axis. Both record one undo
// entry and refit the stock.
#include "commands/CCMDScale.h"

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgScale.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/tools/MachineDefinition.h"
#include "tl/core/file_utils.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <string>

tl::Bounds ScaledBox(const Point& min, const Point& max, double sx, double sy, double sz)
{
    tl::Bounds box;
    // Feeding both products to Extend sorts the ends, so neither corner has to stay the smaller
    // one. With X from -1 to 3 and a factor of -2 the products are 2 and -6, and the box runs from
    // -6 to 2.
    box.Extend(Point(min.x * sx, min.y * sy, min.z * sz));
    box.Extend(Point(max.x * sx, max.y * sy, max.z * sz));
    return box;
}

std::optional<double> SizeFactor(double current, double wanted)
{
    // The finite test is needed beside the sign test because a NaN compares false with 0 and would
    // otherwise pass.
    if (!std::isfinite(current) || current <= 0.0) return std::nullopt;
    // A part 20 long that should be 50 gets 2.5. `wanted` is not checked for sign, so a caller
    // that passes zero or a negative length gets a zero or negative factor back.
    const double factor = wanted / current;
    if (!std::isfinite(factor)) return std::nullopt;
    return factor;
}

// The 0 for an empty box or unknown axis is a value SizeFactor turns into nothing, so
// "SetGeometrySize" ends in kNoExtent and never divides by it.
double ExtentAlong(const tl::Bounds& box, int axis)
{
    if (!box.IsValid()) return 0.0;
    const Point size = box.GetSize();
    switch (axis) {
    case 0:
        return size.x;
    case 1:
        return size.y;
    case 2:
        return size.z;
    default:
        return 0.0;
    }
}

namespace {

constexpr const char* kNoStock = "The job has no stock to fit to the part.";
constexpr const char* kNoExtent = "The geometry has no extent along the chosen axis, so it cannot be sized.";

/// The change shared by both commands: scale, record, mark every operation
/// for recalculation.
void ScaleAndRecord(CTolvaneDoc* doc, double sx, double sy, double sz)
{
    // Without an entry nothing is committed, yet the undo menu is still updated and the job still
    // invalidated. Callers must have checked that the document has geometry and a stock, since
    // neither is tested here.
    if (auto entry = document_actions::ScaleGeometry(doc->shared_from_this(), sx, sy, sz))
        doc->Commit(CTolvaneDoc::Stale::AllOperations, entry);
    if (ControllerShell* frame = GetWindowShell()) frame->UpdateUndoMenu();
    doc->GetJob()->InvalidateAll();
}

class CCMDScale : public CCAMCommand
{
public:
    CCMDScale() : CCAMCommand(kAvailableAlways, "ScaleGeometry", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        if (!doc->GetJob()->GetStock()) return Result::Error(kNoStock);

        CdlgScale dialog(GetDialogParent());
        Point min, max;
        geometry->CalcMinMax(min, max);
        dialog.SetModelCorners(min, max);
        // The corners are measured once, before the loop, and nothing is scaled until the loop
        // ends, so each pass applies the dialog's factors to the original size and they never
        // compound. A part from 0 to 100 tried at 3 and then at 2 is tested as 300 and then as
        // 200.
        for (;;) {
            if (dialog.ShowModal() != 1) return Result::Cancelled();
            const tl::Bounds box = ScaledBox(min, max, dialog.scaleX, dialog.scaleY, dialog.scaleZ);
            if (controller->GetMachineStore().GetCurrentMachine().FitsTravel(box, doc->GetUnits())) break;
            const int answer = wxMessageBox(
                wxString(tlGUI::Translate("The geometry will be larger than your machine.  Continue?")),
                wxString(tlGUI::Translate("Warning")), wxYES_NO, GetDialogParent());
            // No goes back to the same dialog for other factors; Yes accepts the oversized part
            // and falls through to the scaling.
            if (answer != wxNO) break;
        }

        ScaleAndRecord(doc, dialog.scaleX, dialog.scaleY, dialog.scaleZ);
        RefreshShellView();
        return Result::Ok();
    }
};

class CCMDSetGeometrySize : public CCAMCommand
{
public:
    CCMDSetGeometrySize() : CCAMCommand(kAvailableAlways, "SetGeometrySize", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        if (!doc->GetJob()->GetStock()) return Result::Error(kNoStock);

        wxMessageDialog question(GetDialogParent(), wxString(tlGUI::Translate("Select axis to set")),
                                 wxString(tlGUI::Translate("Set Geometry Size")),
                                 wxYES_NO | wxCANCEL | wxCENTRE);
        // The standard buttons are relabelled as axes, so the codes in the switch below must be
        // read that way: Yes is X, No is Y and Cancel is Z.
        question.SetYesNoCancelLabels(wxString(tlGUI::Translate("X")), wxString(tlGUI::Translate("Y")),
                                      wxString(tlGUI::Translate("Z")));
        int axis = 0;
        switch (question.ShowModal()) {
        case wxID_YES:
            axis = 0;
            break;
        case wxID_NO:
            axis = 1;
            break;
        case wxID_CANCEL:
            axis = 2;
            break;
        default:
            return Result::Cancelled();
        }

        const tl::Bounds bounds = geometry->GetBounds(true);
        const double current = ExtentAlong(bounds, axis);
        // A trial with a length of 1 finds out whether the axis can be sized at all, before the
        // user is asked for a number.
        if (!SizeFactor(current, 1.0)) return Result::Error(kNoExtent);

        static const char* const kAxisNames[] = {"(X)", "(Y)", "(Z)"};
        // Each axis label is exactly three plain characters, which is what the fixed end of +3
        // relies on; a longer label would be cut off.
        const std::wstring prompt =
            tlGUI::Translate("Set new size ") + std::wstring(kAxisNames[axis], kAxisNames[axis] + 3);
        // Starts as the present extent and is replaced by the user's answer, still to be divided
        // by `current` below.
        double length = current;
        if (!controller->AskLength(prompt, length, 0.01, 10000.0, 0.001, 1000.0)) return Result::Cancelled();
        // The trial above does not cover this division: for an extent of 1e-306 a length of 1
        // gives a finite 1e306, while 10000 overflows to infinity and is refused here.
        const std::optional<double> factor = SizeFactor(current, length);
        if (!factor) return Result::Error(kNoExtent);
        // A tiny extent sized up could carry the part beyond the range its
        // coordinates are stored in.
        const double factors[3] = {*factor, *factor, *factor};
        if (const auto refusal = CheckScaleFactors(factors, bounds.GetMin(), bounds.GetMax()))
            return Result::Error(wideToUtf8(refusal->message));

        ScaleAndRecord(doc, *factor, *factor, *factor);
        ControllerShell* frame = GetWindowShell();
        if (wxWindow* window = frame ? frame->GetWindow() : nullptr) {
            // CallAfter runs this from the event loop after Run has returned, so the lambda copies
            // the two pointers instead of referring to locals. It does not keep their objects
            // alive.
            window->CallAfter([frame, controller] {
                frame->FitToWindow();
                frame->RefreshView();
                controller->QueueCommand("FitToWindow");
            });
        }
        return Result::Ok();
    }
};

// File-scope objects like these are constructed during static initialization, so their
// constructors pass on constants only and must not reach for the controller or a window.
const CCMDScale g_scale;
const CCMDSetGeometrySize g_setGeometrySize;

} // namespace
