// "SmoothBitmap": smooths the relief's heights with the smoothing
// operation under a progress dialog and records the change as one undoable
// entry, "Smooth Relief"; a cancelled run leaves the relief as it was and
// records nothing.

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "dialogs/CdlgSmoothBitmap.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"
#include "relief/RopSmoothRelief.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"

#include "tl/core/assert.h"
#include "tl/core/progress.h"

#include <memory>
#include <vector>

namespace {

constexpr int kSmoothBitmapId = 10041;

/// The smoothing's window side: its level dialog over the main window, and
/// the main window's focus and redraws, asked from any thread.
class SmoothReliefWindows : public SmoothReliefUi
{
public:
    bool AskLevel(int& level) override
    {
        CdlgSmoothBitmap dialog(GetShellWindow(), kSmoothBitmapId,
                                wxString(tlGUI::Translate("Smooth Bitmap")), wxDefaultPosition,
                                wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.level = level;
        if (dialog.ShowModal() != wxID_OK) return false;
        level = dialog.level;
        return true;
    }
    void FocusMainFrame() override
    {
        if (wxWindow* window = GetShellWindow()) window->CallAfter([window] { window->SetFocus(); });
    }
    void RefreshView() override { RefreshShellView(); }
};

class CCMDSmoothBitmap : public CCAMCommand
{
public:
    CCMDSmoothBitmap() : CCAMCommand(kAvailableAlways & ~kAvailableMesh, "SmoothBitmap", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const auto relief = std::dynamic_pointer_cast<tlReliefModel>(doc->GetGeometry());
        if (!relief) return Result::Error("Geometry is not bitmap or relief");

        auto smooth = std::make_shared<tlRopSmoothRelief>(50, -1);
        smooth->SetUi(std::make_shared<SmoothReliefWindows>());
        std::shared_ptr<undo::tlUndo> parameters;
        if (!smooth->EditParameters(relief.get(), parameters)) return Result::Cancelled();

        std::shared_ptr<undo::tlUndo> undo;
        bool smoothed = false;
        const wxString title(tlGUI::Translate("Smooth Relief"));
        const bool cancelled = RunWithProgress(
            [&](std::shared_ptr<tl::progress> progress) {
                smoothed = smooth->SilentExecute(relief.get(), undo, std::move(progress));
            },
            title);
        if (cancelled) {
            // The smoothing stops between iterations with the relief half
            // way; the user asked for no such relief.
            if (undo) undo->Undo();
            RefreshShellView();
            return Result::Cancelled();
        }
        if (!smoothed) return Result::Error("Error smooting relief.");

        TL_ASSERT(undo.get());
        doc->Commit(
            CTolvaneDoc::Stale::AllOperations,
            tlUndoVec::Create(title.ToStdWstring(), std::vector<std::shared_ptr<undo::tlUndo>>{undo}));
        // The surface under every toolpath changed.
        if (const auto job = doc->GetJob()) job->InvalidateAll();
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDSmoothBitmap g_smoothBitmap;

} // namespace
