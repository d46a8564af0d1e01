#pragma once
/// The hole flow of the commands that work on a polygon model's round holes
/// (drilling, capping), written once: the holes of every mesh object are
/// found and measured on a worker behind the busy window (`Find`), then
/// listed in the hole dialog beside a preview in the 3-D view that follows
/// the list's changes until the user answers (`ShowList`). What a command
/// does with the holes left enabled it keeps to itself.
///
/// Lengths are in the model's unit (millimetres in a job), in the model's
/// frame.
/// Ownership: the flow holds the found holes until the next `Find`; the
/// dialog lives inside `ShowList`, and the preview's overlays (handles of
/// the scene2 registry) are removed before `ShowList` returns, an exception
/// included.
/// Thread rules: user-interface thread; only the finding and measuring run
/// on a worker, which touches no window.

#include "view/Scene2.h"

#include "camlib/geometry/hole.h"
#include "tolvane/model/HoleProbe.h"

#include <functional>
#include <vector>

class CJob;
class CPolygonModel2;
class GuiPlatform;
class dlgHoles;

/// How a command looks for holes: the edge-loop fit's tolerance and the
/// cutters that measure each loop.
struct HoleSearch
{
    double fitTolerance = 0.0;
    HoleProbe probe;
};

/// How a command previews the listed holes: cylinders with `segments`
/// sides rising `rise` above each hole's top, one colour for the selected
/// row and one for the other holes; the vertical lines are white.
struct HolePreviewStyle
{
    double rise = 0.0;
    int segments = 0;
    scene2::color others;
    scene2::color selected;
};

class HoleFlow
{
public:
    /// What `Find` came to: no round loop at all, loops the model could not
    /// measure (no extents, no drop target; the loops are kept as found), or
    /// measured holes (possibly none, when every loop was a boss).
    enum class Found
    {
        None,
        Unmeasured,
        Measured,
    };

    HoleFlow() = default;
    HoleFlow(const HoleFlow&) = delete;
    HoleFlow& operator=(const HoleFlow&) = delete;

    /// Finds the round loops of `model` with `search`'s tolerance and
    /// measures them with its probe, both on a worker behind the busy window
    /// "Analyzing Geometry"; takes the model's and, with `job`'s stock, the
    /// view's heights for the list and the preview. With no loop found,
    /// tells "No holes were detected" through `reports` (an information, titled
    /// "Tolvane") and returns `None`.
    Found Find(CPolygonModel2& model, const CJob& job, const HoleSearch& search, GuiPlatform& reports);

    /// Lists the found holes in the hole dialog "Hole Locations" (lengths in
    /// millimetres when `displayMM`, else inches) beside a preview drawn
    /// with `style` of the holes that are enabled or selected, and redraws
    /// it after every change of the list until the user answers. When the
    /// main window is no longer shown or `stopping` answers true, the list
    /// ends as a cancel. Returns the dialog's code: wxID_OK, wxID_CANCEL, or
    /// 0 for the close box or Escape. The holes' enabled flags are the
    /// list's afterwards.
    int ShowList(bool displayMM, const HolePreviewStyle& style, const std::function<bool()>& stopping);

    /// Ends an open list as a cancel; nothing without one.
    void Stop();

    /// The holes of the last `Find`, with the list's enabled flags once it
    /// was shown.
    const std::vector<hole>& GetHoles() const { return m_holes; }
    /// The hole dialog while the list is up, else null.
    dlgHoles* GetDialog() const { return m_dialog; }
    /// The preview while the list is up, as three slots in drawing order:
    /// the lines, the other holes' cylinders and the selected row's, a slot
    /// -1 while it has no cylinder. Empty while no preview is shown.
    const std::vector<int>& GetPreviewSlots() const { return m_previewSlots; }
    /// The handles of the preview's objects in the registry (the slots that
    /// hold one); empty while no preview is shown.
    std::vector<int> GetPreviewHandles() const;

private:
    void DrawPreview();
    void ClearPreview();
    int RunList(dlgHoles& dialog, const std::function<bool()>& stopping);

    std::vector<hole> m_holes;
    double m_modelTopZ = 0.0;
    double m_modelBottomZ = 0.0;
    double m_viewTopZ = 0.0;
    double m_viewBottomZ = 0.0;
    HolePreviewStyle m_style;
    dlgHoles* m_dialog = nullptr;
    std::vector<int> m_previewSlots;
};
