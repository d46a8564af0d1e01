// "SmoothBitmap": smooths the relief's heights with the smoothing
// operation under a progress dialog and records the change as one undoable
// entry, "Smooth Relief"; a cancelled or failed run leaves the relief as it
// was and records nothing.

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/ExceptionText.h"
#include "dialogs/CdlgSmoothBitmap.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"
#include "relief/RopSmoothRelief.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"

#include "tl/core/assert.h"
#include "tl/core/progress.h"

#include <wx/timer.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int kSmoothBitmapId = 10041;
// How often the smoothing asks for a redraw at most.
constexpr int kRedrawMilliseconds = 100;

/// The smoothing's window side: its level dialog over the main window, and
/// the main window's focus and redraws, asked from any thread.
class SmoothReliefWindows : public SmoothReliefUi
{
public:
    bool AskLevel(int& level) override
    {
        CdlgSmoothBitmap dialog(GetDialogParent(), kSmoothBitmapId,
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

/// The latest heights the smoothing's worker reached, waiting for the
/// user-interface thread: the view draws the relief there, so only that
/// thread puts them into the relief.
class SmoothedHeightsBox
{
public:
    /// Keeps `grid` in place of one not yet taken.
    void Put(std::shared_ptr<ReliefGrid> grid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_grid = std::move(grid);
    }
    /// The grid waiting, if any.
    std::shared_ptr<ReliefGrid> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_grid, nullptr);
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<ReliefGrid> m_grid;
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

        // The worker smooths heights of its own and hands them over; this
        // thread, which draws the relief, puts them in as often as the
        // smoothing asks for a redraw, so the relief never changes under
        // the view.
        SmoothedHeightsBox box;
        smooth->SetGridHandOver([&box](std::shared_ptr<ReliefGrid> grid) { box.Put(std::move(grid)); });
        wxTimer collect;
        collect.Bind(wxEVT_TIMER, [&box, &relief](wxTimerEvent&) {
            if (std::shared_ptr<ReliefGrid> heights = box.Take()) {
                relief->ReplaceGrid(std::move(heights));
                RefreshShellView();
            }
        });
        collect.Start(kRedrawMilliseconds);
        std::shared_ptr<undo::tlUndo> undo;
        bool smoothed = false;
        const wxString title(tlGUI::Translate("Smooth Relief"));
        // A smoothing that stops part way leaves the relief half smoothed,
        // which the user never asked for.
        const auto putBack = [&] {
            collect.Stop();
            box.Take();
            if (undo) undo->Undo();
            RefreshShellView();
        };
        bool cancelled = false;
        try {
            cancelled = RunWithProgress(
                [&](std::shared_ptr<tl::progress> progress) {
                    smoothed = smooth->SilentExecute(relief.get(), undo, std::move(progress));
                },
                title);
        } catch (...) {
            // Memory running out on a large relief, say: the relief goes
            // back to where it was, so the program can go on.
            putBack();
            return Result::Error("Error smooting relief.\n" + CurrentExceptionText());
        }
        if (cancelled) {
            putBack();
            return Result::Cancelled();
        }
        collect.Stop();
        const std::shared_ptr<ReliefGrid> last = box.Take();
        if (!smoothed) return Result::Error("Error smooting relief.");
        if (last) relief->ReplaceGrid(last);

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
