#pragma once
/// "DefineBoundary": the user draws machining regions and keep-out regions
/// on the top face of the stock. Each cycle asks for a shape kind in the
/// modal region-type dialog (whose list also deletes regions), then takes
/// the 3-D view's mouse until the shape is complete, while a small modeless
/// prompt says what to click; the shape goes to the end of the job's
/// machining-region or keep-out list and the next cycle begins. Every change
/// of the lists pushes one "Undo Remove Region" entry and marks the job's
/// operations for recalculation.
///
/// Units: world millimetres; every stored point lies on the picking plane.
/// Thread rules: user-interface thread only; `Run` waits in a nested event
/// loop until "Done", the dialog's close box or Escape ends the interaction.

#include "commands/InteractiveCommand.h"

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <array>
#include <cstdint>
#include <memory>

class CGeometry;
class CJob;
class dlgButtonDialog;
class wxListBox;

/// The corners a, a + (dx, 0, 0), b, a + (0, dy, 0) of the axis-aligned
/// rectangle with opposite corners `a` and `b` (dx, dy from a to b; z of a).
std::array<Point, 4> RectangleFromCorners(const Point& a, const Point& b);
/// The axis-aligned rectangle centred on `c` with the corner `k`: starts at
/// the corner opposite `k`, the third corner is `k`.
std::array<Point, 4> RectangleFromCenter(const Point& c, const Point& k);
/// The stored circle about `c` through `e`: 100 distinct points
/// counter-clockwise from above, the first on the +X side at c.z; the first
/// is not repeated.
CPolyline CircleRegion(const Point& c, const Point& e);

/// What the view shows while a shape is drawn: the shape (magenta) and the
/// guide line to the mouse (red), as line strips in world millimetres.
struct RegionPreview
{
    CPolylinef shape;
    CPolylinef guide;
};
/// The preview of shape kind `kind` (1-4 regions, 6-9 keep-outs) with the
/// polygon points clicked so far, the first click of a rectangle or circle
/// (when `firstSet`) and the point under the mouse. Both lines are empty for
/// any other kind and before a rectangle's or circle's first click.
RegionPreview PreviewRegion(int kind, const CPolyline& polygon, bool firstSet, const Point& first,
                            const Point& current);

/// Fills the region-type dialog's list: "Region 1", "Region 2" ... for the
/// job's machining regions, then "Exclude 1" ... for its keep-out regions
/// (translated). Row r is then machining region r below their count n, else
/// keep-out region r - n.
void FillRegionList(wxListBox* list, CTolvaneDoc* doc);

class CCMDDefineBoundary : public CInteractiveCommand
{
public:
    CCMDDefineBoundary();
    ~CCMDDefineBoundary() override;
    /// The one command object.
    static CCMDDefineBoundary* Instance();

    /// Picks on the top face of the stock while a shape kind is chosen;
    /// always true, so buttons never move the camera meanwhile.
    bool OnMouse(const UIMouseInfo& event) override;
    /// False: the wheel still zooms.
    bool OnMouseWheel(wxMouseEvent& event) override;
    /// Escape (pressed or released) ends the command; other keys go on.
    bool OnKey(wxKeyEvent& event, bool keyDown) override;

    /// One cycle: asks for the next shape kind, then waits for the view or
    /// the prompt; "Done" or closing the dialog ends the interaction.
    void Loop();
    /// Ends the interaction: no view callback, prompt or overlays remain; a
    /// shape in progress is dropped, stored regions stay.
    void Finish();
    /// Stores a finished shape in the list of the current kind (one undo
    /// entry), marks the operations for recalculation and begins the next
    /// cycle.
    void AddRegion(const CPolyline& region);
    /// Removes list row `row` (see `FillRegionList`) with one undo entry and
    /// marks the operations for recalculation; nothing for a row that does
    /// not exist.
    void DeleteRegion(int row);
    /// Empties both lists with one undo entry (also when they were empty)
    /// and marks the operations for recalculation.
    void ClearAllRegions();
    /// Pushes the undo entry that comes before every change of the lists.
    void SaveRegionsForUndo();

    void AddCenterRectangle(const Point& centre, const Point& corner);
    void AddCornerRectangle(const Point& corner, const Point& opposite);
    void AddCircle(const Point& centre, const Point& edge);
    /// Stores the polygon when it has more than 2 points; otherwise it stays
    /// in progress.
    void FinishPolygon();
    /// Rebuilds both overlays from the shape in progress and redraws; while
    /// the interaction is not running it only releases them.
    void UpdateOverlay();

    /// 0 none; 1-4 a machining-region shape, 6-9 the same as a keep-out.
    int GetShapeKind() const { return m_shapeKind; }
    bool IsActive() const { return IsInteracting(); }
    std::uint64_t GetCycle() const { return m_cycle; }
    /// The prompt of the current cycle; null when there is none.
    dlgButtonDialog* GetPrompt() const;
    /// The horizontal plane through the top of the stock.
    const Plane& GetPickingPlane() const { return m_plane; }
    const CPolyline& GetPolygonPoints() const { return m_polygon; }
    bool HasShapeOverlay() const;
    bool HasGuideOverlay() const;

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
    /// The program shuts down: the same as `Finish`.
    void CancelInteraction() override;

private:
    /// The point of the main view's pixel (x, y) on the picking plane.
    bool Pick(double x, double y, Point& out) const;
    /// A handler of the prompt of cycle `cycle`: back to the region-type
    /// dialog unless that cycle is over.
    void CancelShape(std::uint64_t cycle);

    int32_t m_shapeKind = 0;
    bool m_inputBlocked = true;
    Plane m_plane;
    CTolvaneDoc* m_doc = nullptr;
    std::shared_ptr<CGeometry> m_geometry;
    CPolyline m_polygon;
    Point m_first;
    Point m_current;
    int32_t m_firstSet = 0;
    std::shared_ptr<CJob> m_job;
    bool m_keepOut = false;
    std::uint64_t m_cycle = 0;
};
