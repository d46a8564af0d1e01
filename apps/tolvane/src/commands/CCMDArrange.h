#pragma once
/// "arrange": the user rearranges the mesh objects of a polygon model in the
/// 3-D view. A click selects an object by its box, the arrow keys move the
/// selection, X, Y and Z turn it by 45 degrees, and the modeless `dlgArrange`
/// flips it or sets it on the stock's bottom or top. Every move goes into
/// the objects' pending placements, which the view draws at once; finishing
/// bakes them into the triangles as one undo step, cancelling drops them.
///
/// Units: millimetres, degrees, window pixels (y downward).
/// Thread rules: GUI thread only; the view's callbacks and the dialog's
/// actions arrive from the command's own event loop.

#include "commands/InteractiveCommand.h"
#include "dialogs/dlgArrange.h"

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <memory>
#include <vector>

class CPolygonModel2;
class CTolvaneDoc;
class tlPolygonObject;

/// Whether the ray from `origin` along `direction` meets `box` (slab test).
/// The whole line counts: a box behind the origin is met too.
bool RayHitsBox(const Point& origin, const Point& direction, const tl::Bounds& box);
/// The index of the object under the ray: of those whose stored box (the
/// placement left out) the ray meets, the one with the smallest box volume,
/// the first on a tie; -1 when the ray meets none.
int ObjectUnderRay(const std::vector<std::shared_ptr<tlPolygonObject>>& objects, const Point& origin,
                   const Point& direction);

/// What one key stroke does to the selected objects: a move in millimetres
/// and turns in degrees about X, Y and Z.
struct ArrangeKeyStep
{
    Point move;
    float rotX = 0.0f;
    float rotY = 0.0f;
    float rotZ = 0.0f;
    /// True when the key neither moves nor turns anything.
    bool IsNone() const { return rotX == 0 && rotY == 0 && rotZ == 0 && move.IsNear(Point()); }
};
/// The step of a key: the arrows move by 5 mm with millimetre display and a
/// quarter inch otherwise; x, y and z turn by +45 degrees, with Shift by -45.
/// `keyCode` is the toolkit's key code, `unicodeKey` the character.
ArrangeKeyStep KeyToArrangeStep(int keyCode, int unicodeKey, bool shift, bool displayMM);
/// How far an object whose placed box is `placed` moves in Z: onto the
/// stock's bottom plus `offset`, or below the stock's top by `offset`.
double AlignDeltaZ(const tl::Bounds& stock, const tl::Bounds& placed, bool toStockBottom, double offset);

class CCMDArrange : public CInteractiveCommand, public dlgArrangeTarget
{
public:
    CCMDArrange();
    ~CCMDArrange() override;
    /// The one command object.
    static CCMDArrange* Instance();

    bool OnMouse(const UIMouseInfo& event) override;
    bool OnKey(wxKeyEvent& event, bool keyDown) override;

    void Flip() override;
    void AlignZ(bool toStockBottom, double offset) override;
    /// Accepts: the same as `Finish(true)`.
    void Finish() override;
    /// Clears every object's hover and selection, bakes (`accept`) or drops
    /// every placement and ends the interaction (the dialog, the overlay and
    /// the view's callback go). Accepting a changed arrangement puts one undo
    /// step on the document's list, announces the changed geometry and marks
    /// every operation for recalculation. Nothing when no arrangement runs.
    void Finish(bool accept);

    /// The open dialog, null when none.
    dlgArrange* GetDialog() const;
    /// True while the selection marker or the starting square is shown.
    bool IsShowingOverlay() const;
    /// The box of the shown overlay; empty when none.
    tl::Bounds GetOverlayBounds() const;

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
    /// The application closes: nothing the user did not accept is kept.
    void CancelInteraction() override;

private:
    void RecordArrangement(std::vector<std::shared_ptr<tlPolygonObject>> placed,
                           std::vector<std::shared_ptr<tlPolygonObject>> before);
    /// The union of the placed boxes of the selected objects.
    tl::Bounds SelectionBounds() const;

    CPolygonModel2* model = nullptr;
    tl::Bounds geometryBounds;
    tl::Bounds stockBounds;
    CTolvaneDoc* m_doc = nullptr;
    CTolvane* m_controller = nullptr;
};
