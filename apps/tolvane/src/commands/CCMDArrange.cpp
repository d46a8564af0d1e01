/*
 * Runs the arrange interaction from start to finish. `Run` fills the members, shows the dialog and
 * stays in a nested event loop, while mouse, key and dialog calls change the selection and the
 * objects' pending placements. A non-null `model` means that an arrangement is running, and the
 * handlers return early without it. The paths out lead through `Finish(bool)`, which bakes or
 * drops the placements, hands accepted ones to `RecordArrangement` for the undo step, and clears
 * `model`.
 */
#include "commands/CCMDArrange.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"
#include "view/DrawPrimitives.h"
#include "view/GLEngine.h"
#include "view/Scene.h"

#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "camlib/tools/Stock.h"

#include <wx/event.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

CCMDArrange* g_instance = nullptr;
const CCMDArrange g_arrange;

constexpr int kDialogId = 10000;
constexpr double kMarkerEdge = 3.0;
// The one overlay: the starting square, then the selection's marker.
constexpr std::size_t kMarker = 0;

// Compares exactly, without a tolerance, so a placement with even a tiny remainder counts as
// changed and is baked with an undo step.
bool IsIdentity(const ObjectTransform& t)
{
    return t.scale == 1.0 && t.scale2 == 1.0 && t.rotX == 0.0 && t.rotY == 0.0 && t.rotZ == 0.0 &&
           t.translation == Point();
}

double Volume(const tl::Bounds& box)
{
    const Point size = box.GetSize();
    return size.x * size.y * size.z;
}

} // namespace

// Narrows the range [tmin, tmax] of ray parameters axis by axis; the box is met if something of
// the range is left after all three. Example: origin (5, 5, 100), direction (0, 0, -1), box from 0
// to 10 on each axis: X and Y leave the range unlimited, Z gives 90 to 100, so the ray hits.
bool RayHitsBox(const Point& origin, const Point& direction, const tl::Bounds& box)
{
    if (!box.IsValid()) return false;
    double tmin = -std::numeric_limits<double>::infinity();
    double tmax = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // A zero component gives an infinite inverse. With the origin between the two planes the
        // parameters become minus and plus infinity and limit nothing; with the origin outside,
        // both have the same sign and the range closes.
        const double inv = 1.0 / direction.Coord(axis);
        double t1 = (box.GetMin().Coord(axis) - origin.Coord(axis)) * inv;
        double t2 = (box.GetMax().Coord(axis) - origin.Coord(axis)) * inv;
        // A negative direction meets the maximum plane first, so the two are swapped to keep t1 as
        // the entry and t2 as the exit.
        if (inv < 0) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        // Equal ends count as a miss, so a ray that only grazes an edge of the box does not meet
        // it.
        if (tmax <= tmin) return false;
    }
    return true;
}

int ObjectUnderRay(const std::vector<std::shared_ptr<tlPolygonObject>>& objects, const Point& origin,
                   const Point& direction)
{
    int best = -1;
    double bestVolume = 0.0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const tl::Bounds box = objects[i]->GetBounds();
        if (!RayHitsBox(origin, direction, box)) continue;
        const double volume = Volume(box);
        // Preferring the smaller box keeps a small object selectable when it sits inside the box
        // of a large one: with volumes 1000 and 8 under the ray, the second wins. The test for -1
        // lets the first hit in whatever its volume.
        if (best < 0 || volume < bestVolume) {
            best = static_cast<int>(i);
            bestVolume = volume;
        }
    }
    return best;
}

ArrangeKeyStep KeyToArrangeStep(int keyCode, int unicodeKey, bool shift, bool displayMM)
{
    ArrangeKeyStep step;
    const double length = displayMM ? 5.0 : 6.35;
    switch (keyCode) {
    case WXK_RIGHT:
        step.move.x += length;
        break;
    case WXK_LEFT:
        step.move.x -= length;
        break;
    case WXK_UP:
        step.move.y += length;
        break;
    case WXK_DOWN:
        step.move.y -= length;
        break;
    default:
        break;
    }
    // Without Shift a letter is lowered whichever case it arrives in, so 'X' becomes 'x' and turns
    // by +45; with Shift it stays 'X' and turns by -45. Values outside 0 to 127 bypass
    // `std::tolower`, which is undefined for arguments that do not fit an unsigned char.
    const int c = shift || unicodeKey < 0 || unicodeKey > 127 ? unicodeKey : std::tolower(unicodeKey);
    switch (c) {
    case 'x':
        step.rotX = 45.0f;
        break;
    case 'X':
        step.rotX = -45.0f;
        break;
    case 'y':
        step.rotY = 45.0f;
        break;
    case 'Y':
        step.rotY = -45.0f;
        break;
    case 'z':
        step.rotZ = 45.0f;
        break;
    case 'Z':
        step.rotZ = -45.0f;
        break;
    default:
        break;
    }
    return step;
}

// Example with stock from Z 0 to 20, an object from 5 to 12 and offset 1: to the bottom gives 0 -
// 5 + 1 = -4, so the object starts at 1; to the top gives 20 - 12 - 1 = 7, so it ends at 19. A
// positive offset therefore moves inward from either face.
double AlignDeltaZ(const tl::Bounds& stock, const tl::Bounds& placed, bool toStockBottom, double offset)
{
    if (toStockBottom) return stock.GetMin().z - placed.GetMin().z + offset;
    return stock.GetMax().z - placed.GetMax().z - offset;
}

CCMDArrange::CCMDArrange() : CInteractiveCommand(kAvailableAlways, "arrange")
{
    g_instance = this;
}

CCMDArrange::~CCMDArrange()
{
    // Cleared only if the pointer still refers to this object, so another instance that registered
    // later keeps its place.
    if (g_instance == this) g_instance = nullptr;
}

CCMDArrange* CCMDArrange::Instance()
{
    return g_instance;
}

void CCMDArrange::CancelInteraction()
{
    Finish(false);
}

Result CCMDArrange::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    const auto polygons = std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    if (!polygons)
        return Result::Error(
            wideToUtf8(tlGUI::Translate("The Arrange command is only valid for Polygon Models")));
    // A plain pointer is enough here: the local `polygons` holds the model until this function
    // returns, and the event loop runs inside it.
    model = polygons.get();
    m_doc = doc;
    m_controller = controller;

    StartInteraction(true);
    // Two triangles that share a diagonal form the red starting square, 100 by 100 at Z 0. It
    // stays until the first click on an object replaces or clears the overlay.
    std::vector<CFace2> square;
    square.emplace_back(Point(0, 0, 0), Point(100, 0, 0), Point(0, 100, 0), Point(0, 0, 1));
    square.emplace_back(Point(100, 100, 0), Point(100, 0, 0), Point(0, 100, 0), Point(0, 0, -1));
    SetOverlay(kMarker, tl::scene::Get().AddTriangles(square, scene2::color(1, 0, 0, 1)));
    TakeViewInput();

    geometryBounds = model->GetBounds(true);
    // Reset first, so that the stock of an earlier run does not linger. With no job or no stock
    // the box stays empty and `AlignZ` does nothing.
    stockBounds = tl::Bounds();
    if (const std::shared_ptr<CJob> job = doc->GetJob())
        if (const std::shared_ptr<const CStock> stock = job->GetStock()) stockBounds = stock->GetBounds();

    auto* dialog = new dlgArrange(
        GetShellWindow(), kDialogId, wxString(tlGUI::Translate("Arrange Objects")), wxDefaultPosition,
        wxSize(400, 300), wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    // The dialog's buttons reach the command through this pointer; `Finish` sets it back to null.
    dialog->target = this;
    dialog->SetSelectedCount(0);
    ShowPrompt(dialog, false);

    // Blocks here while the dialog exists. If a key or button has already finished the
    // arrangement, `model` is null and the call to `Finish` after the loop does nothing.
    RunInteraction([this] { return GetDialog() != nullptr; });
    // Ended other than through the dialog or the keys (the main window took
    // the dialog down): nothing the user did not accept is kept.
    Finish(false);
    // Kept until after the loop, because an accepting `Finish` commits through the document and
    // `OnKey` asks the controller for the display unit.
    m_doc = nullptr;
    m_controller = nullptr;
    return Result::Ok();
}

bool CCMDArrange::OnMouse(const UIMouseInfo& event)
{
    if (!model) return false;
    // The right button cancels the whole arrangement. `model` is null afterwards, so nothing below
    // may run.
    if (event.rightDown) {
        Finish(false);
        return false;
    }
    CGLEngine* engine = ViewEngine();
    if (!engine) return false;
    Point origin, direction;
    engine->GetPickRay(event.x, event.y, origin, direction);

    const std::vector<std::shared_ptr<tlPolygonObject>> objects = model->GetObjects();
    const int under = ObjectUnderRay(objects, origin, direction);
    bool changed = false;
    // Every object is visited, not just the one under the pointer, so the previously hovered one
    // loses its mark. `changed` records whether a redraw is needed at all.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const bool hovered = static_cast<int>(i) == under;
        if (objects[i]->IsHovered() != hovered) changed = true;
        objects[i]->SetHovered(hovered);
    }

    if (event.leftDown && under >= 0) {
        const std::shared_ptr<tlPolygonObject>& picked = objects[static_cast<std::size_t>(under)];
        // A click toggles one object and leaves the others alone, so a selection is built up click
        // by click.
        picked->SetSelected(!picked->IsSelected());
        changed = true;
        // Taken after the toggle: the marker sits at the centre of everything now selected, and
        // disappears when the click has deselected the last object.
        const tl::Bounds selected = SelectionBounds();
        if (selected.IsValid()) {
            std::vector<CFace2> cube;
            AddCube(selected.GetCenter(), kMarkerEdge, cube);
            SetOverlay(kMarker, tl::scene::Get().AddTriangles(cube, scene2::color(0, 0, 1, 1)));
        } else {
            SetOverlay(kMarker, nullptr);
        }
    }
    // Counted after the click, so the dialog's boxes follow the selection
    // the click made.
    if (dlgArrange* dialog = GetDialog()) {
        int count = 0;
        for (const auto& object : objects)
            if (object->IsSelected()) ++count;
        dialog->SetSelectedCount(count);
    }

    const Point normal(0, 0, 1);
    // Zero when the ray runs parallel to the horizontal plane; the test below keeps it from
    // becoming a divisor.
    const double across = normal.Dot(direction);
    if (geometryBounds.IsValid() && across != 0.0) {
        const Point onPlane(0, 0, geometryBounds.GetMin().z);
        // Distance along the ray to the plane through the geometry's lowest Z. From Z 100 with
        // direction Z -1 and a lowest Z of 0 it is -100 / -1 = 100. The resulting point is only
        // logged.
        const float t = static_cast<float>(normal.Dot(onPlane - origin) / across);
        if (t != 0.0f) {
            const Point hit = origin + direction * static_cast<double>(t);
            logInfo("Plane Inter {:.2f},{:.2f},{:.2f}", hit.x, hit.y, hit.z);
        }
    }
    if (changed) RedrawView();
    return under >= 0;
}

bool CCMDArrange::OnKey(wxKeyEvent& event, bool keyDown)
{
    // Auto-repeat is ignored, so a key held down makes a single step.
    if (!model || !keyDown || event.IsAutoRepeat()) return false;
    const int code = event.GetKeyCode();
    if (code == WXK_ESCAPE || code == WXK_BACK) {
        Finish(false);
        return true;
    }
    if (code == WXK_RETURN) {
        Finish(true);
        return true;
    }
    const bool displayMM = m_controller ? m_controller->IsDisplayMM() : true;
    const ArrangeKeyStep step =
        KeyToArrangeStep(code, static_cast<int>(event.GetUnicodeKey()), event.ShiftDown(), displayMM);
    if (step.IsNone()) return false;
    for (const auto& object : model->GetObjects()) {
        if (!object->IsSelected()) continue;
        // The step is added to the placement already pending, so successive keys accumulate and
        // the triangles stay unchanged until `Finish`.
        ObjectTransform placement = object->GetTransform();
        placement.AddRotation(step.rotX, step.rotY, step.rotZ);
        placement.AddTranslation(step.move);
        object->SetTransform(placement);
    }
    RedrawView();
    return true;
}

void CCMDArrange::Flip()
{
    // An empty selection box means that nothing is selected, and the redraw is spared.
    if (!model || !SelectionBounds().IsValid()) return;
    for (const auto& object : model->GetObjects()) {
        if (!object->IsSelected()) continue;
        ObjectTransform placement = object->GetTransform();
        placement.AddRotation(180.0, 0.0, 0.0);
        object->SetTransform(placement);
    }
    RedrawView();
}

void CCMDArrange::AlignZ(bool toStockBottom, double offset)
{
    if (!model || !stockBounds.IsValid()) return;
    for (const auto& object : model->GetObjects()) {
        if (!object->IsSelected()) continue;
        // The box includes the pending moves and turns, so the object is aligned as it is shown.
        // Each selected object gets its own delta: objects at different heights all end on the
        // same level instead of keeping their spacing.
        const tl::Bounds placed = object->GetTransformedBounds();
        if (!placed.IsValid()) continue;
        ObjectTransform placement = object->GetTransform();
        placement.AddTranslation(0.0, 0.0, AlignDeltaZ(stockBounds, placed, toStockBottom, offset));
        object->SetTransform(placement);
    }
    RedrawView();
}

void CCMDArrange::Finish()
{
    Finish(true);
}

void CCMDArrange::Finish(bool accept)
{
    // Makes a second call harmless, which `Run` relies on when it calls this again after its loop.
    if (!model) return;
    std::vector<std::shared_ptr<tlPolygonObject>> placed;
    std::vector<std::shared_ptr<tlPolygonObject>> before;
    for (const auto& object : model->GetObjects()) {
        object->SetSelected(false);
        object->SetHovered(false);
        if (!accept) {
            object->SetTransform(ObjectTransform());
            continue;
        }
        // Objects that were not moved are left out, so accepting an unchanged arrangement records
        // no undo step and leaves the toolpaths valid.
        if (IsIdentity(object->GetTransform())) continue;
        // The copy has to be taken before `ApplyTransform` changes the triangles. With its
        // placement reset, it is the object as it stood before the arrangement, ready for undo.
        std::shared_ptr<tlPolygonObject> copy = object->Clone();
        copy->SetTransform(ObjectTransform());
        object->ApplyTransform();
        placed.push_back(object);
        before.push_back(std::move(copy));
    }
    // The dialog is destroyed later: its buttons must not reach a finished
    // arrangement meanwhile.
    if (dlgArrange* dialog = GetDialog()) dialog->target = nullptr;
    // Must come before `model` is cleared, since `RecordArrangement` still uses it.
    // `EndInteraction` comes last, so a call that returns here during the teardown finds no
    // running arrangement.
    if (!placed.empty()) RecordArrangement(std::move(placed), std::move(before));
    model = nullptr;
    EndInteraction();
}

// `placed` and `before` run in parallel: entry i of one is the baked object, entry i of the other
// its earlier copy.
void CCMDArrange::RecordArrangement(std::vector<std::shared_ptr<tlPolygonObject>> placed,
                                    std::vector<std::shared_ptr<tlPolygonObject>> before)
{
    model->ObjectsChanged();
    CEventWatcher::PostGeometryChanged();
    if (!m_doc) return;
    // The toolpaths were made for the objects where they stood.
    if (const std::shared_ptr<CJob> job = m_doc->GetJob()) job->InvalidateAll();
    // The undo step sits on the document's own list, so a strong pointer back to the document
    // would keep it alive in a cycle.
    const std::weak_ptr<CTolvaneDoc> weakDoc = m_doc->shared_from_this();
    const std::weak_ptr<CGeometry> weakModel = m_doc->GetGeometry();
    m_doc->Commit(
        CTolvaneDoc::Stale::AllOperations,
        tlUndoFunction::Create(tlGUI::Translate("Arrange Objects"),
                               [weakDoc, weakModel, placed = std::move(placed), before = std::move(before)] {
                                   const std::shared_ptr<CTolvaneDoc> doc = weakDoc.lock();
                                   const std::shared_ptr<CGeometry> geometry = weakModel.lock();
                                   // The step applies only to the model it was recorded for. If
                                   // the document is gone or holds other geometry, it reports
                                   // false and changes nothing.
                                   if (!doc || !geometry || doc->GetGeometry() != geometry) return false;
                                   auto* polygons = dynamic_cast<CPolygonModel2*>(geometry.get());
                                   if (!polygons) return false;
                                   for (std::size_t i = 0; i < placed.size(); ++i)
                                       polygons->ReplaceObject(placed[i], before[i]);
                                   CEventWatcher::PostGeometryChanged();
                                   // Undo moves the geometry again, so toolpaths calculated since
                                   // the arrangement no longer fit either.
                                   if (const std::shared_ptr<CJob> job = doc->GetJob()) job->InvalidateAll();
                                   return true;
                               }));
}

// Uses the placed boxes, so pending moves count. The result is empty when nothing is selected,
// which callers use as their test for a selection.
tl::Bounds CCMDArrange::SelectionBounds() const
{
    tl::Bounds box;
    if (!model) return box;
    for (const auto& object : model->GetObjects())
        if (object->IsSelected()) box.ExtendBounds(object->GetTransformedBounds());
    return box;
}

dlgArrange* CCMDArrange::GetDialog() const
{
    // The cast gives null both without a prompt window and for one of another type.
    return dynamic_cast<dlgArrange*>(GetPromptWindow());
}

bool CCMDArrange::IsShowingOverlay() const
{
    return GetOverlay(kMarker) != nullptr;
}

tl::Bounds CCMDArrange::GetOverlayBounds() const
{
    const std::shared_ptr<tl::scene_object> overlay = GetOverlay(kMarker);
    return overlay ? overlay->GetBounds() : tl::Bounds();
}
