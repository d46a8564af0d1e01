#pragma once
/// "SetJobType": how the part is machined. A three-axis job has one setup; a
/// flip job has two, the part turned over about X between them; both are
/// rebuilt around a stock that fits the geometry exactly, with program zero
/// at the stock's top corner of minimum X and Y and the maximum depth at the
/// stock's height. A quick-flip choice hands over to "QuickFlip". Reliefs
/// and models made from 2-D drawings always become three-axis jobs.
///
/// Nothing asks before the operations are dropped, and no undo entry is
/// made.
///
/// Thread rules: user-interface thread.

#include "controller/CAMCommand.h"

class CTolvaneDoc;

class CCMDSetJobType : public CCAMCommand
{
public:
    CCMDSetJobType();

    /// Rebuilds the document's job as a three-axis job around its geometry
    /// (supports left out); the machine regions, keep-outs, tolerance,
    /// margin, whole-stock flag and retract height stay. False, with nothing
    /// changed, when the document has no geometry.
    static bool MakeThreeAxisJob(CTolvaneDoc* doc);
    /// The same with the two setups of a flip job, both given the depth
    /// measured in the top setup's frame.
    static bool MakeFlipJob(CTolvaneDoc* doc);
    /// Repaints the main window, rebuilds its menus (which commands are
    /// available depends on the job type) and redraws the 3-D view; nothing
    /// without a main window.
    static void RefreshAfterChange();

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};
