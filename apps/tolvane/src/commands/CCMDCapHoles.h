#pragma once
/// "capholes": closes the round holes of a polygon model. The holes of every
/// mesh object are found and measured, listed in the hole dialog beside a
/// 3-D preview, and on OK every hole left enabled is filled with flat
/// triangles, all of them one new cap object (type 5) that "removecaps"
/// takes away again. No undo step is recorded; the job's operations go
/// stale.
///
/// Units: millimetres, the document's unit.
/// Thread rules: user-interface thread; the measuring runs there too, under
/// a busy window.

#include "app/CAMCommand.h"

#include "camlib/geometry/hole.h"
#include "tolvane/model/PolygonObject.h"

#include <memory>
#include <vector>

class dlgHoles;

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

    /// Ends the dialog's polling loop without capping.
    void Stop() override;

    /// Replaces the preview by one for the dialog's holes that are enabled
    /// or selected: a white vertical line per hole through the stock's
    /// height and a cylinder of 0.95 times the hole's radius from the hole's
    /// bottom to `previewRise` above its rim, red for the selected row, pale
    /// grey for the rest. Nothing without an open dialog.
    void DrawPreview();
    /// Removes every preview object from the view.
    void ClearPreview();

    /// The open dialog while the user edits the list, else null.
    dlgHoles* GetDialog() const { return dialog; }
    const std::vector<int>& GetPreviewHandles() const { return previewHandles; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    double bottomZ = 0.0;
    double topZ = 0.0;
    double previewRise = 20.0;
    dlgHoles* dialog = nullptr;
    std::vector<int> previewHandles;
};
