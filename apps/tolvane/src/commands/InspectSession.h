#pragma once
/// `InspectSession`: one inspection of a job's toolpaths, from the checks
/// and the calculation to Done. It holds the inspected document and job, the
/// time estimates, the chosen setup, the flags of the dialog, the overlays
/// and the simulated stock, and it is the `InspectTarget` the inspection
/// dialog acts on. The inspection command owns one session and opens it
/// again at every run; what an inspection ended other than by Done leaves
/// drawn stays until the next one replaces it.
///
/// Units: lengths in millimetres, times in minutes.
/// Thread rules: user-interface thread; the calculation, the estimate and
/// the simulation run on workers while this thread pumps their windows.

#include "commands/MachiningTimeEstimate.h"
#include "commands/SimulatedStock.h"
#include "commands/ToolpathOverlays.h"
#include "controller/Result.h"
#include "dialogs/InspectTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCAMCommand;
class CJob;
class CTolvane;
class CTolvaneDoc;
class InspectDialog;

class InspectSession : public InspectTarget
{
public:
    /// `owner` is the command whose hide-geometry flag the view reads; not
    /// owned, it outlives the session.
    explicit InspectSession(CCAMCommand& owner);
    InspectSession(const InspectSession&) = delete;
    InspectSession& operator=(const InspectSession&) = delete;

    /// Starts an inspection of `doc`'s job: refuses a document without a
    /// part, a job without setups and a first setup without operations;
    /// when an enabled operation is stale, offers to widen the machining
    /// margin to the largest tool and calculates what is stale; then
    /// estimates every operation's time, shows every operation and draws the
    /// first setup's toolpaths. An error or a cancel opens nothing.
    Result Open(CTolvane* controller, CTolvaneDoc* doc);

    /// Hands the session the dialog just made for it (not owned: the
    /// toolkit deletes it). The dialog is open until it is closed, destroyed
    /// or hidden, Done is pressed, or `EndDialog` is called.
    void AttachDialog(InspectDialog* dialog);
    /// True while the attached dialog is open and shown.
    bool IsDialogShown() const;
    /// Ends the dialog's time as open (the program stops); the dialog stays
    /// until `ReleaseDialog`.
    void EndDialog() { m_dialogOpen = false; }
    /// Destroys a dialog that was closed other than through Done (the
    /// toolkit only hid it) and forgets it.
    void ReleaseDialog();

    /// Makes the inspection show the document as it is now: when its job or
    /// revision changed since the inspection calculated, or an operation is
    /// stale, takes the document's job, calculates what is stale,
    /// re-estimates the times, removes a shown simulation (the part comes
    /// back unless the user hid it), shows the job and its times in the
    /// dialog and redraws. False, with the reason shown, when the
    /// calculation failed or was cancelled. May throw (a failing estimate).
    bool BringUpToDate();

    // ---- InspectTarget ----------------------------------------------------
    const std::shared_ptr<CJob>& GetJob() const override { return m_job; }
    const std::vector<std::vector<double>>& GetOpMinutes() const override { return m_opMinutes; }
    bool GetShowGeometry() const override { return m_showGeometry; }
    bool GetShowRapids() const override { return m_showRapids; }
    bool IsSimulationShown() const override { return m_simulated.IsShown(); }
    int GetSelectedSetup() const override { return m_selectedSetup; }
    void SelectSetup(int index) override;
    void SetShowGeometry(bool show) override;
    void SetShowRapids(bool show) override;
    void SetOperationShown(const std::shared_ptr<CMachineOp>& op, bool shown) override;
    bool SimulateCallback() override;
    /// Writes G-code for the held document and job, after `BringUpToDate`;
    /// nothing when that fails. What the writing throws is shown in an
    /// error box, as for every action of the dialog.
    void SaveToolpaths() override;
    /// Also releases the job and the document and redraws; the session then
    /// holds no dialog.
    void OnDone() override;

    /// Replaces the overlays by those of the selected setup (the first when
    /// the index is past the end). Requests no redraw.
    void ShowSetupToolpaths();

    // ---- The state of the current inspection, for tests ---------------------
    CTolvaneDoc* GetDoc() const { return m_doc; }
    /// The document revision the shown toolpaths were calculated for.
    std::uint64_t GetCalculatedRevision() const { return m_revision; }
    bool IsDialogOpen() const { return m_dialogOpen; }
    /// The open inspection dialog; null when there is none.
    InspectDialog* GetDialog() const { return m_dialog; }
    /// Scene handle of the simulated stock mesh; -1 when none is shown.
    int GetSimMeshHandle() const { return m_simulated.GetHandle(); }
    const std::vector<int>& GetFeedOverlays() const { return m_overlays.GetFeedOverlays(); }
    const std::vector<int>& GetRapidOverlays() const { return m_overlays.GetRapidOverlays(); }
    /// True while the inspection runs and keeps the part out of the view.
    bool IsHidingGeometry() const;

private:
    /// Runs `action`, one of the dialog's; when it throws, shows `failure`
    /// (translated) and the exception's text in an error box, and the
    /// inspection goes on. False after a failure.
    bool Attempt(const char* failure, const std::function<void()>& action);
    void EstimateTimes();
    // Removes a shown simulated stock and draws the part again, unless the
    // user hid it.
    void DropSimulation();

    CCAMCommand& m_owner;
    CTolvane* m_controller = nullptr;
    CTolvaneDoc* m_doc = nullptr;
    std::shared_ptr<CJob> m_job;
    bool m_showGeometry = true;
    bool m_showRapids = true;
    MachiningMinutes m_opMinutes;
    int m_selectedSetup = 0;
    bool m_dialogOpen = false;
    InspectDialog* m_dialog = nullptr;
    std::uint64_t m_revision = 0;
    ToolpathOverlays m_overlays;
    SimulatedStock m_simulated;
};
