#pragma once
/// What the hole-list commands (capping, drilling) share while the hole
/// dialog is up: the preview shapes of the listed holes and the polling
/// loop that keeps the interface alive beside the modeless dialog.
///
/// Lengths are in millimetres in the model's frame.
/// Thread rules: user-interface thread.

#include "camlib/geometry/hole.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <functional>
#include <vector>

class dlgHoles;

/// The preview of the holes that are enabled or in the selected row: per
/// hole a vertical line from `topZ` down to `bottomZ`, and a closed cylinder
/// of 0.95 times the hole's radius with `segments` sides from `rise` above
/// the hole's top down to its bottom, the selected row's apart from the
/// others'.
struct HolePreview
{
    std::vector<CPolylinef> lines;
    std::vector<CFace2> selected;
    std::vector<CFace2> others;
};

HolePreview MakeHolePreview(const std::vector<hole>& holes, int selectedRow, double topZ, double bottomZ,
                            double rise, int segments);

/// Shows `dialog` (its `ShowModal` fills the list and returns at once) and
/// handles events every 30 ms until the dialog is hidden or has a return
/// code (OK, Cancel or the close box), calling `redraw`
/// and clearing the dialog's `changed` flag after every change. When the
/// main window is no longer shown or `stopping` answers true, the dialog is
/// hidden and the result is wxID_CANCEL; otherwise the dialog's return code.
int RunHoleDialog(dlgHoles& dialog, const std::function<bool()>& stopping,
                  const std::function<void()>& redraw);
