#pragma once
/// `CJob`: the machining job of the document. Its type (0 a one-sided
/// 3-axis job, 1 a flip job machined from the top and then, turned over
/// about the X axis, from the bottom, 2 a quick-flip job with the same two
/// setups), the one or two setups that the type implies, the machine
/// boundary and keep-out polylines, the rule that places program zero on the
/// stock, and the job-wide settings it pushes into its setups (tolerance,
/// margin, whole-stock flag) plus the retract height used when a setup is
/// written.
///
/// Units and frame: millimetres, world coordinates unless a program-zero
/// frame is named. The retract height is measured above the top of the
/// stock.
///
/// Ownership: held through std::shared_ptr by the document; shares its
/// setups with whoever copied the setup list (a running calculation, the
/// views, the job-file writer); owns its region lists.
///
/// Thread rules: a non-recursive mutex guards the setups vector only; it is
/// never held while a setup is calculated or written, and no operation takes
/// it twice. Everything else is changed on the user-interface thread while no
/// calculation runs; `Calculate` may run on a worker thread while the
/// user-interface thread only reads.

#include "tl/core/json_value.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Transform.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CGeometry;
class CMachineOp;
class COutput;
class CStock;
class cam_setup;
class tlProgressBar;

namespace tl {
class progress;
} // namespace tl

class CJob
{
public:
    /// Type 0, no regions, modes (0, 0, 1), retract height -1, tolerance
    /// 0.025, margin 8, whole stock off, not modified; then the setup of a
    /// 3-axis job ("Top Setup", maximum depth 12.7).
    CJob();
    virtual ~CJob();
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;

    static std::shared_ptr<CJob> Create();

    // ---- calculation and output ----

    /// Calculates the setups in turn in the calling thread on `progress`
    /// (regions installed first; the bottom setup of a flip job gets them
    /// mirrored). False with "No machine setups" or "No machine operations
    /// enabled" (translated) in `error` before anything is calculated; false
    /// when a setup calculation failed or was cancelled, with the setup's
    /// message where it has one. The second setup is calculated also when the
    /// first failed. `geometry` is the document's geometry.
    virtual bool Calculate(const std::shared_ptr<CGeometry>& geometry,
                           const std::shared_ptr<tl::progress>& progress, std::wstring& error);
    /// The same, each setup through the threaded driver with `bar`. Runs on
    /// the user-interface thread.
    virtual bool CalculateWithDriver(const std::shared_ptr<CGeometry>& geometry,
                                     const std::shared_ptr<tlProgressBar>& bar, std::wstring& error);
    /// One output file is written per setup.
    virtual unsigned GetOutputCount() const;
    /// Writes setup `index` (0 or 1) to `out` with the retract plane of its
    /// frame, the header when the output wants one and no 4th-axis indexing.
    /// False for another index or when the writer fails.
    virtual bool Output(unsigned index, COutput* out, const std::shared_ptr<tl::progress>& progress);
    virtual bool Output(unsigned index, COutput* out, tl::progress* progress);
    /// True when `Output` of setup `index` would write a cut (a visible,
    /// enabled operation with a tool and a cutting move); false for an index
    /// `Output` refuses.
    virtual bool HasCutToWrite(unsigned index) const;
    /// The description of setup 0 or 1; empty for another index.
    virtual std::wstring GetOutputName(unsigned index) const;

    // ---- setups ----

    virtual unsigned GetSetupCount() const;
    /// The setup at `index`; an empty pointer past the end.
    virtual std::shared_ptr<cam_setup> GetSetup(unsigned index) const;
    virtual std::vector<std::shared_ptr<cam_setup>> GetSetups() const;
    /// "Two-Side Milling Job" for a flip job, "3-Axis Job" otherwise
    /// (translated).
    virtual std::wstring GetTitle() const;
    /// The first setup's stock; empty without setups.
    virtual std::shared_ptr<const CStock> GetStock() const;
    /// False for every text.
    virtual bool QueryText(std::string text) const;
    /// True.
    virtual bool CanChangeProgramZero() const;
    /// 0 without setups, else `GetRetractZ` of the first setup's frame.
    virtual double GetSafeHeight() const;

    // ---- settings pushed into the setups ----

    /// Stores the tolerance, gives it to every operation, marks all dirty.
    virtual void SetTolerance(double toleranceMM);
    virtual double GetTolerance() const;
    virtual void InvalidateAll();
    virtual void ClearMachineOps();
    /// False: the retract plane of a job has no fixed base height.
    virtual bool GetRetractBase(double& base) const;
    virtual double GetMargin() const;
    /// Nothing happens for the stored value (NaN always differs); else stores
    /// it, marks all dirty and pushes the settings.
    virtual void SetMargin(double marginMM);
    virtual bool GetWholeStock() const;
    /// Stores the flag (true also sets the margin to 0), marks all dirty and
    /// pushes the settings.
    virtual void SetWholeStock(bool wholeStock);
    /// The retract plane in `zero`'s frame: the top of the stock's box in that
    /// frame plus the retract height; -1 without a stock.
    virtual double GetRetractZ(CProgramZero zero) const;
    /// {"JOB_TYPE", "RETRACT_HEIGHT", "STOCK", "SETUP", "ZERO", "TOOLPATHS"},
    /// after `EnsureSetupAndStock`. Makes `value` an object and returns it.
    virtual json_value& ToJson(json_value& value);

    // ---- job type ----

    /// Type 0 and one setup "Top Setup" keeping the maximum depth.
    void MakeThreeAxisSetups();
    /// Type 1 and "Top Setup" and "Bottom Setup" (turned over about X),
    /// keeping the maximum depth and the stock.
    void MakeFlipSetups();
    /// `MakeFlipSetups`, then type 2.
    void MakeQuickFlipSetups();
    int GetJobType() const { return m_jobType; }
    bool IsThreeAxis() const { return m_jobType == 0; }
    bool IsFlipJob() const { return m_jobType == 1; }
    bool IsWholeStock() const { return GetWholeStock(); }

    // ---- stock, program zero, depth, retract height ----

    /// Gives `stock` to every setup, places program zero again from the
    /// stored modes and posts stock-changed. Always true.
    bool SetStock(std::shared_ptr<const CStock> stock);
    /// Program zero of the first setup at `point` (identity axes), modes
    /// (3, 3, 3); a flip job's bottom frame is mirrored from it.
    void SetProgramZero(const Point& point);
    /// The origin of the first setup's frame; (0, 0, 0) without setups.
    Point GetProgramZero() const;
    /// Places program zero on the stock box per axis: 0 minimum, 1 maximum,
    /// 2 middle, 3 keep the current coordinate (other values: minimum), then
    /// stores the modes. False, with nothing changed, without a stock or a
    /// setup.
    bool SetProgramZeroModes(int x, int y, int z);
    void GetProgramZeroModes(int& x, int& y, int& z) const;
    void SetRetractHeight(double heightMM) { m_retractHeight = heightMM; }
    double GetRetractHeight() const { return m_retractHeight; }
    /// Gives |depth| to every setup.
    void SetMaxDepth(double depthMM);
    /// The first setup's maximum depth; 0 without setups.
    double GetMaxDepth() const;

    // ---- operations and regions ----

    /// Gives `op` the job tolerance, adds it to the first setup and a clone
    /// to every further setup, pushes the settings and sets the modified
    /// flag. False when a setup refused it (already listed).
    bool AddMachineOp(const std::shared_ptr<CMachineOp>& op);
    /// Removes that very object from every setup; sets the modified flag
    /// when something was removed.
    bool RemoveMachineOp(const std::shared_ptr<CMachineOp>& op);
    std::vector<CPolyline>& GetMachineBoundary() { return m_boundary; }
    const std::vector<CPolyline>& GetMachineBoundary() const { return m_boundary; }
    std::vector<CPolyline>& GetMachineExclusion() { return m_exclusion; }
    const std::vector<CPolyline>& GetMachineExclusion() const { return m_exclusion; }
    void ClearRegions();
    /// Tolerance, whole-stock flag and margin into every setup.
    void PushSettingsToSetups();
    /// A 3-axis setup when there is none; the block (0, 0, 0)-(1, 1, 1)
    /// when there is no stock.
    void EnsureSetupAndStock();
    /// True when an enabled operation of some setup must be calculated
    /// again (disabled ones are neither calculated nor written).
    bool HasStaleOperations() const;
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

private:
    /// Installs the regions (mirrored for the bottom setup) and calculates
    /// each setup with `calculate`.
    template <class CalculateOne>
    bool CalculateSetups(std::wstring& error, CalculateOne calculate);

    int m_jobType = 0;
    std::vector<CPolyline> m_boundary;
    std::vector<CPolyline> m_exclusion;
    std::vector<std::shared_ptr<cam_setup>> m_setups;
    mutable std::mutex m_setupsMutex;
    int m_zeroModeX = 0;
    int m_zeroModeY = 0;
    int m_zeroModeZ = 1;
    double m_retractHeight = -1.0;
    double m_tolerance = 0.025;
    double m_margin = 8.0;
    bool m_wholeStock = false;
    bool m_modified = false;
};

/// The first operation, setups in order, whose uuid is `uuid`; empty when
/// none is.
std::shared_ptr<CMachineOp> FindMachineOpByUuid(const std::shared_ptr<CJob>& job, const std::string& uuid);
/// Makes every operation of every setup visible.
void ShowAllMachineOps(const std::shared_ptr<CJob>& job);
/// 2.54 (0.1 inch in millimetres), whatever the job.
double GetDefaultClearanceMM(const std::shared_ptr<CJob>& job);
