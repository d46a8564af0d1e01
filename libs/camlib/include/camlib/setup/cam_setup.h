#pragma once
/// `cam_setup`: one clamping of the stock on the machine. It holds the
/// program-zero frame, the stock, the maximum depth and the machining
/// margin, the boundary and keep-out regions that apply to it and the
/// ordered list of operations that are calculated and written together.
/// `C3AxisSetup` (camlib/setup/C3AxisSetup.h) is the class jobs create; it
/// also holds the threaded calculation driver and the toolpath writer.
///
/// Units and frame: lengths in millimetres; regions in world coordinates;
/// the program-zero frame maps the setup's frame to the world.
///
/// Ownership: held through std::shared_ptr. The setup shares its stock and
/// its operations with whoever holds their pointers (job file, views, a
/// running calculation); it owns its regions, description and frame.
///
/// Thread rules: one non-recursive mutex guards the operations vector only;
/// every operation on the list locks it for its own duration and never while
/// an operation is calculated or written (calculation and output work on a
/// copy). The other fields are changed only by the user-interface thread
/// while no calculation of the setup runs; a calculation reads them from its
/// worker thread.

#include "camlib/paths/MachineRegion.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Transform.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAMGeometry;
class CMachineOp;
class CStock;

namespace tl {
class progress;
} // namespace tl

class cam_setup
{
public:
    /// Result codes of `Calculate`, written through its code pointer.
    enum ResultCode : int
    {
        kSuccess = 0,
        kOutOfMemory = 1,
        kNoOperations = 2,
        /// Nothing needed calculating, the calculation was cancelled, or an
        /// operation failed.
        kOther = 3,
    };

    /// Identity frame at the origin, no regions, the block (0, 0, 0) to
    /// (20, 20, 20), margin 0, whole stock, no operations. The maximum depth
    /// is 0 until the creator sets it.
    explicit cam_setup(std::wstring description);
    virtual ~cam_setup();
    cam_setup(const cam_setup&) = delete;
    cam_setup& operator=(const cam_setup&) = delete;

    /// A copy of the stock pointer; never empty.
    virtual std::shared_ptr<const CStock> GetStock() const;
    /// {"maxDepth", "machineMargin", "machineEntireStock", "description",
    /// "toolpaths": every operation's `ToJson` in list order}. Makes `value`
    /// an object and returns it.
    virtual json_value& ToJson(json_value& value) const;

    std::wstring GetDescription() const { return m_description; }
    CProgramZero GetProgramZero() const { return m_programZero; }
    /// Stores the frame and marks every operation dirty, always.
    void SetProgramZero(const CProgramZero& zero);
    double GetMaxDepth() const { return m_maxDepth; }
    /// Marks every operation dirty only when the value differs (NaN always
    /// differs).
    void SetMaxDepth(double depth);
    double GetMargin() const { return m_margin; }
    /// As `SetMaxDepth`.
    void SetMargin(double margin);
    bool GetWholeStock() const { return m_wholeStock; }
    /// Marks every operation dirty only when the flag changes.
    void SetWholeStock(bool wholeStock);
    /// Gives every operation the tolerance as a millimetre length (which marks
    /// each dirty in its own setter).
    void SetTolerance(double toleranceMM);
    /// Keeps the old stock when `stock` equals it, else stores `stock` and
    /// marks every operation dirty. `stock` must not be empty. Always true.
    bool SetStock(std::shared_ptr<const CStock> stock);
    /// Replaces both region lists by new entries (fresh ids) made from the
    /// polylines and marks every operation dirty, also when nothing changed.
    void SetRegions(const std::vector<CPolyline>& boundaries, const std::vector<CPolyline>& keepOuts);
    const std::vector<NamedPolyline>& GetBoundaries() const { return m_boundaries; }
    const std::vector<NamedPolyline>& GetKeepOuts() const { return m_keepOuts; }

    /// Appends `op`. False, with the list unchanged, when the very object is
    /// listed already, or when an operation with the same uuid is: that one
    /// then takes `op`'s id, name and dirty flag. Marks nothing dirty.
    bool AddMachineOp(const std::shared_ptr<CMachineOp>& op);
    /// Removes every entry pointing to `op`; true when one was removed.
    bool RemoveMachineOp(const std::shared_ptr<CMachineOp>& op);
    void ClearMachineOps();
    /// Moves the operation at `from` to just before the entry now at `to`
    /// (`to` equal to the count: the end). False when nothing moves or an
    /// index is out of range. Marks nothing dirty.
    bool MoveMachineOp(int from, int to);
    std::size_t GetMachineOpCount() const;
    /// The entry at `index`, or an empty pointer past the end.
    std::shared_ptr<CMachineOp> GetMachineOp(std::size_t index) const;
    /// A copy of the list in order, enabled or not.
    std::vector<std::shared_ptr<CMachineOp>> GetMachineOps() const;
    void MarkAllOpsDirty();

    /// Calculates the dirty, enabled operations in list order (see the .cpp
    /// for the stages). `geometry` is a fresh source made from the document's
    /// geometry for this one call: it is moved into the setup's frame.
    /// `root` is reset and given three stages ("Analyzing Geometry",
    /// "Calculating Boundary", "Toolpath Operations") and is complete when the
    /// call returns, on every path. `*code` receives a `ResultCode`; `error`,
    /// when given, receives the text of an exception an operation or a
    /// builder threw (code 3). True when every called operation succeeded
    /// (or nothing needed calculating) and the tree was not killed. Never
    /// throws. Any thread; the caller's.
    bool Calculate(std::shared_ptr<CAMGeometry> geometry, const std::shared_ptr<tl::progress>& root,
                   int* code, std::string* error = nullptr);

    /// Appends the region around the part's outline at height `z` (the
    /// outline grown by the margin) to the two lists: outer contours to
    /// `outers`, their holes to `inners`. `progress` is set to 100 steps
    /// named "Calculating Geometry Bounds" (translated) and finished.
    void BuildOutlineRegion(const std::shared_ptr<CAMGeometry>& geometry, double tolerance, double z,
                            const std::shared_ptr<tl::progress>& progress, std::vector<CPolylinef>& outers,
                            std::vector<CPolylinef>& inners) const;

private:
    bool CalculateStages(const std::shared_ptr<CAMGeometry>& geometry,
                         const std::shared_ptr<tl::progress>& root, int* code, std::string* error);
    MachineRegion::Polylines BuildRegion(const std::shared_ptr<CAMGeometry>& geometry,
                                         const tl::Bounds& stockBox, double tolerance, bool any3D,
                                         const std::shared_ptr<tl::progress>& progress) const;

    std::vector<std::shared_ptr<CMachineOp>> m_ops;
    mutable std::mutex m_opsMutex;
    CProgramZero m_programZero;
    std::vector<NamedPolyline> m_boundaries;
    std::vector<NamedPolyline> m_keepOuts;
    std::shared_ptr<const CStock> m_stock;
    double m_maxDepth = 0.0;
    double m_margin = 0.0;
    bool m_wholeStock = true;
    std::wstring m_description;
};
