#pragma once
/// `InspectTarget`: what the inspection dialog reads and acts on, implemented
/// by the inspection session, which owns the inspected job, the overlays,
/// the estimates and the simulated stock. The dialog keeps none of that: it
/// shows what the target holds and hands every click on at once.
///
/// Units: times in minutes.
/// Thread rules: user-interface thread; every action is done when it
/// returns (those that calculate or simulate pump the progress window
/// meanwhile). An action throws nothing: a failure is told to the user and
/// the inspection goes on.

#include <memory>
#include <vector>

class CJob;
class CMachineOp;

class InspectTarget
{
public:
    virtual ~InspectTarget() = default;

    /// The job inspected; null once the inspection ended.
    virtual const std::shared_ptr<CJob>& GetJob() const = 0;
    /// Minutes per operation: one vector per setup in job order, one entry
    /// per operation of that setup in its order.
    virtual const std::vector<std::vector<double>>& GetOpMinutes() const = 0;
    virtual bool GetShowGeometry() const = 0;
    virtual bool GetShowRapids() const = 0;
    /// True while a simulated stock is shown.
    virtual bool IsSimulationShown() const = 0;
    /// The index of the setup shown; one not below the setup count stands
    /// for the first.
    virtual int GetSelectedSetup() const = 0;

    /// Shows setup `index`: estimates the times again, drops a shown
    /// simulation, draws the part again and shows the setup's toolpaths.
    virtual void SelectSetup(int index) = 0;
    /// Shows or hides the part, or the simulated stock while one is shown.
    virtual void SetShowGeometry(bool show) = 0;
    /// Shows or hides the rapid-move overlays.
    virtual void SetShowRapids(bool show) = 0;
    /// Shows or hides `op`'s toolpath (its visibility flag) and draws the
    /// overlays again.
    virtual void SetOperationShown(const std::shared_ptr<CMachineOp>& op, bool shown) = 0;
    /// Removes a shown simulated stock, or simulates the selected setup and
    /// shows the resulting stock. True when a simulated stock is shown
    /// afterwards.
    virtual bool SimulateCallback() = 0;
    /// Writes G-code for the job as the document holds it now; a setup
    /// without a ticked operation that cuts gets no file.
    virtual void SaveToolpaths() = 0;
    /// Done: shows every operation again, removes the simulated stock and
    /// every overlay and ends the inspection. The dialog destroys itself
    /// afterwards.
    virtual void OnDone() = 0;
};
