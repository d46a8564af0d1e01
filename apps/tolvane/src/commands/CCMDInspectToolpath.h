#pragma once
/// "InspectToolpath": the road from a configured job to its results. It
/// checks that there is something to machine, offers to widen the machining
/// margin to the largest tool, calculates every stale operation on the
/// worker thread under a progress window, estimates each operation's
/// machining time, shows one setup's toolpaths in the 3-D view and keeps the
/// modeless inspection dialog open until the user is done. From the dialog
/// the user picks the setup, hides operations, simulates the cut and writes
/// G-code. This is the one place where operations are calculated.
///
/// The command object keeps the state of the current inspection; every `Run`
/// re-initialises it and the dialog's handlers read and change it while the
/// inspection lasts.
///
/// Units: lengths and rates in millimetres (per minute), times in minutes.
///
/// Thread rules: user-interface thread, except `SimulateSetup`, which runs on
/// the worker thread of `CCAMCommand::RunWithProgress` while the
/// user-interface thread only pumps the progress window.

#include "app/CAMCommand.h"

#include <cstdint>
#include <memory>
#include <vector>

class CJob;
class InspectDialog;
class cam_setup;

class CCMDInspectToolpath : public CCAMCommand
{
public:
    CCMDInspectToolpath();
    ~CCMDInspectToolpath() override;
    /// The one command object, through which the dialog's handlers act.
    static CCMDInspectToolpath* Instance();

    /// Ends the dialog loop; `Run` then removes the dialog and leaves the
    /// overlays and the operations' visibility as they are.
    void Stop() override;

    /// Fills the machining-time estimate of every operation of every setup
    /// of the held job, enabled or not, each measured on its own from the
    /// retract height, on a worker behind a busy box.
    void CalcMachiningTime();
    /// Done: shows every operation again, removes the simulated stock and
    /// every overlay, redraws, releases the job and the document and ends
    /// the loop. The caller destroys the dialog afterwards.
    void OnDone();

    /// Replaces the overlays by those of the selected setup: per enabled and
    /// visible operation one green feed overlay and, while rapids are shown,
    /// one red rapid overlay, placed by the setup's program zero. Draws from
    /// the moves already computed; requests no redraw.
    void ShowSetupToolpaths();
    /// Shows setup `index`: re-estimates the times, drops a shown simulation,
    /// draws the part again and shows the setup's toolpaths.
    void SelectSetup(int index);
    /// Shows or hides the part, or the simulated stock while one is shown.
    void SetShowGeometry(bool show);
    /// Shows or hides the rapid-move overlays.
    void SetShowRapids(bool show);

    /// Removes a shown simulated stock, or simulates the selected setup and
    /// shows the resulting stock. True when a simulated stock is shown
    /// afterwards.
    bool SimulateCallback();
    /// The simulation task for `setup` on `progress`. Worker thread.
    void SimulateSetup(std::shared_ptr<tl::progress> progress, std::shared_ptr<cam_setup> setup);

    /// Calculates every stale operation of the held job under the progress
    /// window: ok, cancelled by the user, or an error with its reason (not
    /// yet shown).
    Result CalculateStale();
    /// Makes the inspection show the document as it is now: when its job or
    /// revision changed since the inspection calculated, or an operation is
    /// stale, takes the document's job, calculates what is stale,
    /// re-estimates the times and redraws. False, with the reason shown,
    /// when the calculation failed or was cancelled.
    bool BringUpToDate();
    /// Writes G-code for the held document and job (`WriteFiles`), after
    /// `BringUpToDate`; nothing when that fails.
    void SaveToolpaths();
    /// For every setup of `job`: lets the user choose a post processor and a
    /// file, then writes the setup's moves there. Refuses with a message,
    /// writing nothing, while an enabled operation is stale: its moves would
    /// not match its settings or its tool.
    void WriteFiles(CTolvaneDoc* doc, std::shared_ptr<CJob> job);

    // ---- the state of the current inspection, for the dialog and tests ----

    CTolvane* GetController() const { return m_controller; }
    CTolvaneDoc* GetDoc() const { return m_doc; }
    const std::shared_ptr<CJob>& GetJob() const { return m_job; }
    bool GetShowGeometry() const { return m_showGeometry; }
    bool GetShowRapids() const { return m_showRapids; }
    /// Minutes per operation: one vector per setup in job order, one entry
    /// per operation of that setup in its order.
    const std::vector<std::vector<double>>& GetOpMinutes() const { return m_opMinutes; }
    /// The index of the shown setup; one not below the setup count counts
    /// as 0 wherever it is used.
    int GetSelectedSetup() const { return m_selectedSetup; }
    /// The document revision the shown toolpaths were calculated for.
    std::uint64_t GetCalculatedRevision() const { return m_revision; }
    bool IsDialogOpen() const { return m_dialogOpen; }
    /// Scene handle of the simulated stock mesh; -1 when none is shown.
    int GetSimMeshHandle() const { return m_simMeshHandle; }
    const std::vector<int>& GetFeedOverlays() const { return m_feedOverlays; }
    const std::vector<int>& GetRapidOverlays() const { return m_rapidOverlays; }
    /// The open inspection dialog; null when there is none.
    InspectDialog* GetDialog() const { return m_dialog; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    // The estimate's work for CalcMachiningTime; touches no window.
    void CalcMachiningTime(const std::vector<std::shared_ptr<cam_setup>>& setups, int units,
                           const std::shared_ptr<tl::progress>& root);

    CTolvane* m_controller = nullptr;
    CTolvaneDoc* m_doc = nullptr;
    std::shared_ptr<CJob> m_job;
    bool m_showGeometry = true;
    bool m_showRapids = true;
    std::vector<std::vector<double>> m_opMinutes;
    int m_selectedSetup = 0;
    bool m_dialogOpen = false;
    int m_simMeshHandle = -1;
    std::vector<int> m_feedOverlays;
    std::vector<int> m_rapidOverlays;
    InspectDialog* m_dialog = nullptr;
    std::uint64_t m_revision = 0;
};
