/*
 * Turns clicks in the 3-D view into closed outlines on a horizontal plane and appends them to one
 * of the job's two region lists. Run sets up the plane and the overlays, then Loop asks for a
 * shape kind and opens the view to the mouse. OnMouse collects points in m_first or m_polygon, and
 * a complete shape goes through AddRegion, which stores it and calls Loop again from inside the
 * mouse handler. Because of this nesting, callers must expect a new cycle or an ended interaction
 * when such a call returns. m_cycle tells prompt handlers whether they still belong to the current
 * shape.
 */
#include "commands/CCMDDefineBoundary.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgButtonDialog.h"
#include "dialogs/dlgSelectRegionType.h"
#include "platform/TranslatedText.h"
#include "view/GLEngine.h"
#include "view/Scene.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/tools/Stock.h"

#include <wx/button.h>
#include <wx/event.h>
#include <wx/listbox.h>

#include <cassert>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Set by the constructor of the object below. The null is a constant initialiser, so it is in
// place before that constructor runs and cannot overwrite the pointer later.
CCMDDefineBoundary* g_instance = nullptr;
CCMDDefineBoundary g_defineBoundary;

// Shared by the stored circle and the drawn one, which use the same number of points but a
// different angle step.
constexpr int kCirclePoints = 100;
// Half the length of the marker strokes around a polygon's first point, mm.
constexpr double kMarker = 0.25;

const scene2::color kShapeColor{1.0f, 0.0f, 1.0f, 1.0f};
const scene2::color kGuideColor{1.0f, 0.0f, 0.0f, 1.0f};
// The overlays: the shape and the guide line to the mouse.
constexpr std::size_t kShape = 0;
constexpr std::size_t kGuide = 1;

// Each of these tests accepts both the machining and the keep-out code of a shape, so drawing and
// clicking work alike for the two. Only m_keepOut separates them, when the shape is stored.
bool IsPolygonKind(int kind)
{
    return kind == kRegionPolygon || kind == kRegionExcludePolygon;
}

bool IsCenterRectangleKind(int kind)
{
    return kind == kRegionRectCenter || kind == kRegionExcludeRectCenter;
}

bool IsCornerRectangleKind(int kind)
{
    return kind == kRegionRectCorners || kind == kRegionExcludeRectCorners;
}

bool IsCircleKind(int kind)
{
    return kind == kRegionCircle || kind == kRegionExcludeCircle;
}

/// The prompt text for a shape code; null for a code that is no shape.
const char* PromptFor(int code)
{
    switch (code) {
    case kRegionRectCenter:
    case kRegionExcludeRectCenter:
        return "Click on center and corner";
    case kRegionRectCorners:
    case kRegionExcludeRectCorners:
        return "Click on two corners";
    case kRegionCircle:
    case kRegionExcludeCircle:
        return "Click on center and edge";
    case kRegionPolygon:
    case kRegionExcludePolygon:
        return "Click on each point.  Right click to end polyline.";
    default:
        return nullptr;
    }
}

/// `count` points about `c` at radius |e - c| from angle 0 in steps of
/// 2 pi / `divisions`.
CPolyline Ring(const Point& c, const Point& e, int count, int divisions)
{
    // A length in three dimensions. It equals the horizontal radius because both clicks are picked
    // on the same horizontal plane.
    const double r = (e - c).Length();
    CPolyline ring;
    ring.Reserve(count);
    for (int i = 0; i < count; ++i) {
        // With 100 points, 100 divisions step by 3.6 degrees and end at 356.4, leaving the closing
        // edge implied. With 99 divisions the last point is at 360 degrees, on top of the first.
        const double a = i * 2.0 * std::numbers::pi / divisions;
        ring.AddPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
    }
    return ring;
}

} // namespace

// For a = (0, 0, 5) and b = (10, 4, 5) the corners are (0, 0), (10, 0), (10, 4) and (0, 4), all at
// z 5. Differences keep their sign, so b may lie on any side of a, and the direction of travel
// then changes with it.
std::array<Point, 4> RectangleFromCorners(const Point& a, const Point& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return {a, a + Point(dx, 0, 0), b, a + Point(0, dy, 0)};
}

// For c = (5, 5) and k = (8, 7), dx is 3 and dy is 2, so the corners are (2, 3), (8, 3), (8, 7)
// and (2, 7). All four take their z from c.
std::array<Point, 4> RectangleFromCenter(const Point& c, const Point& k)
{
    const double dx = k.x - c.x;
    const double dy = k.y - c.y;
    const Point o = c - Point(dx, 0, 0) - Point(0, dy, 0);
    const Point second = o + Point(2 * dx, 0, 0);
    return {o, second, second + Point(0, 2 * dy, 0), o + Point(0, 2 * dy, 0)};
}

CPolyline CircleRegion(const Point& c, const Point& e)
{
    // Equal count and divisions leave out the repeated end point, unlike the ring drawn in the
    // preview.
    return Ring(c, e, kCirclePoints, kCirclePoints);
}

// Works from its arguments alone and touches no view or command state, so it can be called for any
// combination of kind and points. The caller turns the two lines into overlays.
RegionPreview PreviewRegion(int kind, const CPolyline& polygon, bool firstSet, const Point& first,
                            const Point& current)
{
    RegionPreview preview;
    auto shape = [&preview](const Point& p) { preview.shape.push_back(Pointf(p)); };
    auto guide = [&preview](const Point& p) { preview.guide.push_back(Pointf(p)); };
    if (IsPolygonKind(kind)) {
        const int n = polygon.Size();
        // A single point has no edge to draw, so strokes 0.5 mm long in X and Y mark it until the
        // second click.
        if (n == 1) {
            const Point p = polygon[0];
            shape(p - Point(kMarker, 0, 0));
            shape(p + Point(kMarker, 0, 0));
            shape(p - Point(0, kMarker, 0));
            shape(p + Point(0, kMarker, 0));
            guide(p);
            guide(current);
        } else if (n == 2) {
            shape(polygon[0]);
            shape(polygon[1]);
            guide(polygon[1]);
            guide(current);
        } else if (n > 2) {
            // The outline is left open here. The guide runs from the last point through the mouse
            // to the first, showing how the polygon would close if the next click fell there.
            for (int i = 0; i < n; ++i) shape(polygon[i]);
            guide(polygon.Back());
            guide(current);
            guide(polygon.Front());
        }
    } else if (firstSet && (IsCenterRectangleKind(kind) || IsCornerRectangleKind(kind))) {
        const std::array<Point, 4> corners = IsCenterRectangleKind(kind)
                                                 ? RectangleFromCenter(first, current)
                                                 : RectangleFromCorners(first, current);
        for (const Point& corner : corners) shape(corner);
        // The first corner is repeated because the line strip does not close by itself.
        shape(corners[0]);
    } else if (firstSet && IsCircleKind(kind)) {
        // The drawn ring closes on itself: its last point is its first.
        const CPolyline ring = Ring(first, current, kCirclePoints, kCirclePoints - 1);
        for (int i = 0; i < ring.Size(); ++i) shape(ring[i]);
    }
    return preview;
}

void FillRegionList(wxListBox* list, CTolvaneDoc* doc)
{
    if (!list) return;
    // Cleared before the document is checked, so without a document or job the list ends up empty
    // instead of showing old rows.
    list->Clear();
    if (!doc || !doc->GetJob()) return;
    const std::shared_ptr<CJob> job = doc->GetJob();
    // Machining regions must come first and keep-outs second, because DeleteRegion turns a row
    // number back into an index by the same order.
    const std::size_t regions = job->GetMachineBoundary().size();
    for (std::size_t i = 0; i < regions; ++i)
        list->Append(wxString(tlGUI::Translate("Region ")) + std::to_string(i + 1));
    const std::size_t keepOuts = job->GetMachineExclusion().size();
    for (std::size_t i = 0; i < keepOuts; ++i)
        list->Append(wxString(tlGUI::Translate("Exclude ")) + std::to_string(i + 1));
}

CCMDDefineBoundary::CCMDDefineBoundary() : CInteractiveCommand(kAvailableAlways, "DefineBoundary")
{
    g_instance = this;
}

CCMDDefineBoundary::~CCMDDefineBoundary()
{
    // Clears the pointer only if it still refers to this object, so destroying one instance cannot
    // drop another that registered later.
    if (g_instance == this) g_instance = nullptr;
}

CCMDDefineBoundary* CCMDDefineBoundary::Instance()
{
    return g_instance;
}

void CCMDDefineBoundary::CancelInteraction()
{
    Finish();
}

Result CCMDDefineBoundary::Run(CTolvane*, CTolvaneDoc* doc, const json_value&)
{
    // Held in a member because OnMouse ignores the mouse while it is null. The error returns below
    // that follow a successful fetch reset it again.
    m_geometry = doc->GetGeometry();
    if (!m_geometry) return Result::Error("No valid geometry.");
    m_job = doc->GetJob();
    // The assert stops debug builds only; with NDEBUG the test below turns a missing job into an
    // error result.
    assert(m_job && "job_");
    if (!m_job) {
        m_geometry.reset();
        return Result::Error("No valid geometry.");
    }
    if (m_geometry->IsEmpty()) {
        m_geometry.reset();
        return Result::Error("No file loaded.");
    }
    m_doc = doc;
    StartInteraction(true);

    // Without a stock the picking plane stays at z = 0.
    double top = 0.0;
    if (const std::shared_ptr<const CStock> stock = m_job->GetStock()) top = stock->GetBounds().GetMax().z;
    m_plane.N = Point(0, 0, 1);
    m_plane.P = Point(0, 0, top);

    // Stays set until Loop has a shape kind and its prompt on screen, so earlier mouse events
    // cannot add points.
    m_inputBlocked = true;
    m_firstSet = 0;
    m_polygon.Clear();
    SetOverlay(kShape, tl::scene::Get().AddPolylines(CPolylinef(), kShapeColor));
    SetOverlay(kGuide, tl::scene::Get().AddPolylines(CPolylinef(), kGuideColor));

    // Loop returns either with a prompt waiting for clicks or with the interaction already ended
    // by Finish, for instance when the first dialog is closed.
    Loop();
    RunInteraction();
    return Result::Ok();
}

void CCMDDefineBoundary::Loop()
{
    if (!IsInteracting() || !m_doc) return;
    // Raising the number first makes the handlers of the previous prompt stale, so a late Cancel
    // or close event from it cannot start another cycle.
    ++m_cycle;
    m_shapeKind = 0;
    // The view's mouse is given back before the modal dialog opens and taken again only after a
    // shape has been chosen.
    ReleaseViewInput();
    m_polygon.Clear();
    m_inputBlocked = true;
    ClosePrompt();

    // Allocated on the heap and released with Destroy, so both ways out of this method below must
    // call it.
    auto* dialog = new dlgSelectRegionType(GetDialogParent(), dlgSelectRegionType::ID_DIALOG,
                                           tlGUI::Translate("Select Region Type"));
    // Bound on the button, not passed on: "Clear All" works in place and the
    // dialog stays open.
    dialog->m_btnClearAll->Bind(wxEVT_BUTTON, [this, dialog](wxCommandEvent&) {
        ClearAllRegions();
        FillRegionList(dialog->m_listRegions, m_doc);
    });
    dialog->Bind(EVT_DELETE_REGION, [this, dialog](wxCommandEvent& event) {
        DeleteRegion(event.GetInt());
        FillRegionList(dialog->m_listRegions, m_doc);
    });
    FillRegionList(dialog->m_listRegions, m_doc);

    m_shapeKind = 0;
    // The modal result is itself the shape code. PromptFor doubles as the check: a code without a
    // prompt text, such as that of a closed dialog, ends the command.
    const int code = dialog->ShowModal();
    const char* prompt = PromptFor(code);
    // The dialog's list handlers may have run the interaction to its end.
    if (!prompt || !IsInteracting()) {
        Finish();
        dialog->Destroy();
        return;
    }
    m_shapeKind = code;
    // Relies on the numbering: machining shapes use 1 to 4 and keep-outs 6 to 9, so everything
    // above the last machining shape is a keep-out. A new shape kind has to respect this split.
    m_keepOut = code > kRegionPolygon;

    TakeViewInput();

    auto* shapePrompt = new dlgButtonDialog(
        GetShellWindow(), dlgButtonDialog::kDefaultId, tlGUI::Translate("Generic Dialog"), wxDefaultPosition,
        wxSize(400, 300), wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    shapePrompt->SetText(wxString(tlGUI::Translate("Create Region")), wxString(tlGUI::Translate(prompt)));
    // Copied by value into both handlers, so that each prompt remembers the cycle it was made for
    // while m_cycle moves on.
    const std::uint64_t cycle = m_cycle;
    shapePrompt->AddButton(wxString(tlGUI::Translate("Cancel")), [this, cycle] { CancelShape(cycle); });
    // While the prompt is current, its close box acts like Cancel and the event is not skipped,
    // since Loop closes the prompt itself. Once its cycle is over, the event goes on to the
    // default handling.
    shapePrompt->Bind(wxEVT_CLOSE_WINDOW, [this, cycle](wxCloseEvent& event) {
        if (cycle == m_cycle && IsInteracting() && m_doc)
            CancelShape(cycle);
        else
            event.Skip();
    });
    ShowPrompt(shapePrompt, true);

    // Unblocked only now, after the kind, the keep-out flag and the prompt are in place; OnMouse
    // depends on the first two.
    m_inputBlocked = false;
    m_firstSet = 0;
    m_polygon.Clear();
    dialog->Destroy();
}

void CCMDDefineBoundary::CancelShape(std::uint64_t cycle)
{
    if (IsInteracting() && m_doc && cycle == m_cycle) Loop();
}

void CCMDDefineBoundary::Finish()
{
    // Makes the handlers of an open prompt stale before the document pointer goes away. The
    // editing methods also test m_doc, so calls that arrive later do nothing.
    ++m_cycle;
    m_shapeKind = 0;
    m_doc = nullptr;
    m_geometry.reset();
    m_inputBlocked = true;
    EndInteraction();
}

dlgButtonDialog* CCMDDefineBoundary::GetPrompt() const
{
    return dynamic_cast<dlgButtonDialog*>(GetPromptWindow());
}

bool CCMDDefineBoundary::HasShapeOverlay() const
{
    return GetOverlay(kShape) != nullptr;
}

bool CCMDDefineBoundary::HasGuideOverlay() const
{
    return GetOverlay(kGuide) != nullptr;
}

void CCMDDefineBoundary::SaveRegionsForUndo()
{
    if (!m_doc) return;
    m_doc->Commit(CTolvaneDoc::Stale::AllOperations,
                  document_actions::UndoRemoveRegion(m_doc->shared_from_this()));
}

void CCMDDefineBoundary::AddRegion(const CPolyline& region)
{
    if (!m_doc || !m_job) return;
    // Must run before the list changes, so that the undo entry is made while the old regions are
    // still there.
    SaveRegionsForUndo();
    (m_keepOut ? m_job->GetMachineExclusion() : m_job->GetMachineBoundary()).push_back(region);
    ClearOverlays();
    m_job->InvalidateAll();
    // `region` may be m_polygon itself, passed in by FinishPolygon, and Loop clears that. It was
    // copied into the list above and must not be read after this call.
    Loop();
}

void CCMDDefineBoundary::DeleteRegion(int row)
{
    if (!m_doc || !m_job || row < 0) return;
    std::vector<CPolyline>& regions = m_job->GetMachineBoundary();
    std::vector<CPolyline>& keepOuts = m_job->GetMachineExclusion();
    const auto index = static_cast<std::size_t>(row);
    // Rows count through both lists. With 2 machining regions and 3 keep-outs, row 1 is the second
    // region, row 3 is keep-out index 1 and row 5 does not exist. The undo entry is made inside
    // the branches, so a row out of range leaves none behind.
    if (index < regions.size()) {
        SaveRegionsForUndo();
        regions.erase(regions.begin() + row);
    } else if (index - regions.size() < keepOuts.size()) {
        SaveRegionsForUndo();
        keepOuts.erase(keepOuts.begin() + static_cast<std::ptrdiff_t>(index - regions.size()));
    } else {
        return;
    }
    // Toolpaths calculated for the old regions would otherwise be kept.
    m_job->InvalidateAll();
}

void CCMDDefineBoundary::ClearAllRegions()
{
    if (!m_doc || !m_job) return;
    SaveRegionsForUndo();
    m_job->GetMachineBoundary().clear();
    m_job->GetMachineExclusion().clear();
    m_job->InvalidateAll();
}

void CCMDDefineBoundary::AddCenterRectangle(const Point& centre, const Point& corner)
{
    const std::array<Point, 4> corners = RectangleFromCenter(centre, corner);
    CPolyline region;
    for (const Point& p : corners) region.AddPoint(p);
    AddRegion(region);
}

void CCMDDefineBoundary::AddCornerRectangle(const Point& corner, const Point& opposite)
{
    const std::array<Point, 4> corners = RectangleFromCorners(corner, opposite);
    CPolyline region;
    for (const Point& p : corners) region.AddPoint(p);
    AddRegion(region);
}

void CCMDDefineBoundary::AddCircle(const Point& centre, const Point& edge)
{
    AddRegion(CircleRegion(centre, edge));
}

void CCMDDefineBoundary::FinishPolygon()
{
    // Two points enclose no area, so a right click then changes nothing and further points can
    // follow. The stored polygon does not repeat its first point; the closing edge is implied.
    if (m_polygon.Size() > 2) AddRegion(m_polygon);
}

void CCMDDefineBoundary::UpdateOverlay()
{
    // A shape may end the interaction from inside the mouse handler: then
    // nothing of it may stay in the view.
    if (!IsInteracting()) {
        ClearOverlays();
        RedrawView();
        return;
    }
    // Both overlays are rebuilt from the current state every time, so an empty preview also
    // replaces whatever a finished shape had drawn.
    const RegionPreview preview = PreviewRegion(m_shapeKind, m_polygon, m_firstSet != 0, m_first, m_current);
    SetOverlay(kShape, tl::scene::Get().AddPolylines(preview.shape, kShapeColor));
    SetOverlay(kGuide, tl::scene::Get().AddPolylines(preview.guide, kGuideColor));
    RedrawView();
}

bool CCMDDefineBoundary::Pick(double x, double y, Point& out) const
{
    const CGLEngine* engine = ViewEngine();
    // Without a view engine this reports a miss, which OnMouse treats like a click that does not
    // hit the plane.
    if (!engine) return false;
    return engine->PickOnPlane(static_cast<int>(x), static_cast<int>(y), m_plane, out);
}

bool CCMDDefineBoundary::OnMouse(const UIMouseInfo& event)
{
    if (!IsRunning() || !m_geometry || m_inputBlocked) return true;
    Point hit;
    if (event.leftDown) {
        if (IsPolygonKind(m_shapeKind)) {
            // A click that misses the plane is swallowed without adding a point.
            if (!Pick(event.x, event.y, hit)) return true;
            m_polygon.AddPoint(hit);
            m_current = hit;
            UpdateOverlay();
            return true;
        }
        // This is the second click, which completes a rectangle or circle. A miss leaves the first
        // point in place, so the user can click again.
        if (m_firstSet) {
            if (!Pick(event.x, event.y, hit)) return true;
            if (IsCenterRectangleKind(m_shapeKind))
                AddCenterRectangle(m_first, hit);
            else if (IsCornerRectangleKind(m_shapeKind))
                AddCornerRectangle(m_first, hit);
            else if (IsCircleKind(m_shapeKind))
                AddCircle(m_first, hit);
            // The call above has already gone through Loop and the next dialog. By now either a
            // new shape has begun with nothing clicked, giving an empty preview, or the
            // interaction has ended and the overlays are released.
            UpdateOverlay();
            return true;
        }
        if (!Pick(event.x, event.y, hit)) return true;
        m_first = hit;
        m_firstSet = 1;
        // Starts the preview at zero size on the first click instead of stretching it to an older
        // mouse position.
        m_current = m_first;
        UpdateOverlay();
        return true;
    }
    if (event.rightDown) {
        // May store the polygon and run the next cycle's dialog before returning, so the overlay
        // update that follows can meet a new shape or an ended interaction.
        if (IsPolygonKind(m_shapeKind)) FinishPolygon();
        UpdateOverlay();
        return true;
    }
    // Plain movement: a miss keeps the last good point, so the guide stays where it was.
    if (Pick(event.x, event.y, hit)) {
        m_current = hit;
        RedrawView();
    }
    UpdateOverlay();
    return true;
}

bool CCMDDefineBoundary::OnMouseWheel(wxMouseEvent&)
{
    return false;
}

bool CCMDDefineBoundary::OnKey(wxKeyEvent& event, bool)
{
    if (event.GetKeyCode() != WXK_ESCAPE) return false;
    Finish();
    return true;
}
