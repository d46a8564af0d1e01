#pragma once
/// "capholes": closes the round holes of a polygon model. The holes are
/// found, measured and picked through the hole flow (`HoleFlow`), and on OK
/// every hole left enabled is filled with flat triangles, all of them one
/// new cap object (type 5) that "removecaps" takes away again. No undo step
/// is recorded; the job's operations go stale.
///
/// Units: millimetres, the document's unit.
/// Thread rules: user-interface thread; the finding and measuring run on a
/// worker behind the busy window.

#include "commands/HoleFlow.h"
#include "controller/CAMCommand.h"

#include "camlib/geometry/hole.h"
#include "tolvane/model/PolygonObject.h"

#include <memory>
#include <vector>

/// The object type of caps.
inline constexpr int kCapObjectType = 5;

/// The cap of every profile of every enabled hole, tessellated with the odd
/// winding rule, each triangle turned to face +Z: one object of type 5
/// (possibly without triangles). Uses the process-wide tessellator:
/// user-interface thread only.
std::shared_ptr<tlPolygonObject> MakeHoleCaps(const std::vector<hole>& holes);

class CCMDCapHoles : public CCAMCommand
{
public:
    CCMDCapHoles();
    ~CCMDCapHoles() override;
    /// The one command object.
    static CCMDCapHoles* Instance();

    /// Ends the hole list without capping.
    void Stop() override;

    /// The hole flow. Its preview draws white vertical lines through the
    /// stock's height and cylinders of 100 sides rising above the holes
    /// (20 in a millimetre job, else 1), pale grey for the others and red
    /// for the selected row, both see-through.
    const HoleFlow& GetHoleFlow() const { return holeFlow; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    HoleFlow holeFlow;
};
