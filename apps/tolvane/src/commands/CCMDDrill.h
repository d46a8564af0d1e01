#pragma once
/// "drill": adds drilling operations for the round holes of a polygon
/// model. The holes are found, measured and picked through the hole flow
/// (`HoleFlow`), grouped by diameter with a spot drill in front, shown in
/// the drill dialog with each size's settings from the preference object
/// "drills", and on OK one drilling operation per enabled size with holes
/// is added to the job. No edit mode, no undo step; a cancel at any point
/// leaves the job as it was.
///
/// Units: millimetres, the document's unit.
/// Thread rules: user-interface thread; the finding and measuring run on a
/// worker behind the busy window.

#include "commands/HoleFlow.h"
#include "controller/CAMCommand.h"

class CCMDDrill : public CCAMCommand
{
public:
    CCMDDrill();
    ~CCMDDrill() override;
    /// The one command object.
    static CCMDDrill* Instance();

    /// Ends the hole list as a cancel.
    void Stop() override;

    /// The hole flow. Its preview draws white vertical lines through the
    /// stock's height and cylinders of 120 sides rising 20 above the holes,
    /// grey for the others and red-brown for the selected row.
    const HoleFlow& GetHoleFlow() const { return holeFlow; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    HoleFlow holeFlow;
};
