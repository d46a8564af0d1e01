#pragma once
/// "drill": adds drilling operations for the round holes of a polygon
/// model. The holes of every mesh object are found and measured, listed in
/// the hole dialog beside a 3-D preview, grouped by diameter with a spot
/// drill in front, shown in the drill dialog with each size's settings from
/// the preference object "drills", and on OK one drilling operation per
/// enabled size with holes is added to the job. No edit mode, no undo step;
/// a cancel at any point leaves the job as it was.
///
/// Units: millimetres, the document's unit.
/// Thread rules: user-interface thread; the measuring runs there too, under
/// a busy window.

#include "app/CAMCommand.h"

#include <memory>
#include <vector>

class dlgHoles;
namespace tl {
class scene_object;
}

class CCMDDrill : public CCAMCommand
{
public:
    CCMDDrill();
    ~CCMDDrill() override;
    /// The one command object.
    static CCMDDrill* Instance();

    /// Ends the hole dialog's polling loop as a cancel.
    void Stop() override;

    /// Replaces the preview by one for the hole dialog's holes that are
    /// enabled or selected: one white overlay of vertical lines through the
    /// stock's height, then cylinders of 0.95 times the hole's radius from
    /// the hole's bottom to `previewRise` above its top, grey for the others
    /// and red-brown for the selected row. Nothing without an open dialog.
    void UpdatePreview();

    /// The hole dialog while it is up, else null.
    dlgHoles* GetHoleDialog() const { return holeDialog; }
    /// The preview overlays; empty while no preview is shown.
    const std::vector<std::shared_ptr<tl::scene_object>>& GetPreviewObjects() const { return previewObjects; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    double previewBottomZ = 0.0;
    double previewTopZ = 0.0;
    double previewRise = 20.0;
    dlgHoles* holeDialog = nullptr;
    std::vector<std::shared_ptr<tl::scene_object>> previewObjects;
};
