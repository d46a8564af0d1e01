/*
 * Lets the user place support struts between the part and the stock with the mouse. `Run` computes
 * the part's outlines from above, asks for the strut dimensions, then shows a prompt and stays in
 * an interaction loop while `OnMouse` handles the pointer. Each mouse event finds the nearest
 * outline point, draws a guide line to it and, on a click, adds or removes a strut. Every such
 * change is committed at once and makes the operations stale. The outlines, stock box, pick plane
 * and model must be set before the interaction starts, since `OnMouse` works from them.
 */
#include "commands/CCMDMoveSupports.h"

#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgAddSupports.h"
#include "dialogs/CdlgSupportDimensions.h"
#include "platform/TranslatedText.h"
#include "view/GLEngine.h"
#include "view/Scene.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/ModelOutline.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonSupport.h"

#include "camlib/tools/Stock.h"
#include "tl/core/str.h"

#include <wx/busyinfo.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <limits>

namespace {

constexpr const char* kWidthKey = "SupportWidth";
constexpr const char* kHeightKey = "SupportHeight";
constexpr const char* kPositionKey = "SupportZ";
// Cells along the larger side of the part for the outline's height map.
constexpr int kOutlineResolution = 8000;

// The one overlay: the guide line from the pointer to the outline.
constexpr std::size_t kGuide = 0;

CCMDMoveSupports* g_instance = nullptr;
const CCMDMoveSupports g_moveSupports;

} // namespace

// Returns the distance to the closest outline and its point in `nearest`, at Z = 0. For a square
// from 0 to 10 and a pointer at (14, 5) that is 4 and (10, 5, 0). If there is no outline with
// points the result is -1 and `nearest` is left as it was.
double NearestOutlinePoint(const std::vector<CPolyline2d>& outlines, const Point2d& pointer, Point& nearest)
{
    double best = -1.0;
    for (const CPolyline2d& outline : outlines) {
        if (outline.Size() == 0) continue;
        // The outlines do not repeat their first point; the closing edge is
        // as much part of the silhouette as any other.
        CPolyline2d closed = outline;
        closed.Close();
        const Point2d n = closed.NearestPoint(pointer);
        const double d = n.Distance(pointer);
        // A negative `best` means nothing found yet. On equal distances the earlier outline wins.
        if (best < 0 || d < best) {
            best = d;
            nearest = Point(n.x, n.y, 0);
        }
    }
    return best;
}

// Shortens the line from `r` to the outline point `p` so that `r` moves onto the side of the box
// it lies beyond. With a maximum x of 100, `p` at (90, 50) and `r` at (140, 70), the factor is 10
// / 50 = 0.2 and `r` becomes (100, 54). The direction is kept, and the strict comparisons keep the
// divisors from being zero.
Point ClipSupportStart(Point r, const Point& p, const tl::Bounds& box)
{
    const Point mn = box.GetMin();
    const Point mx = box.GetMax();
    if (r.x > mx.x && mx.x > p.x) r = p + (r - p) * ((mx.x - p.x) / (r.x - p.x));
    if (mn.x > r.x && p.x > mn.x) r = r + (p - r) * ((mn.x - r.x) / (p.x - r.x));
    // Works on `r` as the x tests left it; moving it further towards `p` cannot carry it back out
    // across an x side.
    if (r.y > mx.y && mx.y > p.y) r = p + (r - p) * ((mx.y - p.y) / (r.y - p.y));
    if (mn.y > r.y && p.y > mn.y) r = r + (p - r) * ((mn.y - r.y) / (p.y - r.y));
    return r;
}

CCMDMoveSupports::CCMDMoveSupports() : CInteractiveCommand(15, "MoveSupports")
{
    g_instance = this;
}

CCMDMoveSupports::~CCMDMoveSupports()
{
    // Clears the pointer only if it still names this object, so a later instance stays reachable.
    if (g_instance == this) g_instance = nullptr;
}

CCMDMoveSupports* CCMDMoveSupports::Instance()
{
    return g_instance;
}

Result CCMDMoveSupports::Run(CTolvane*, CTolvaneDoc* doc, const json_value&)
{
    Preferences* prefs = CTolvane::GetPreferences();
    // The members' present values serve as defaults, so they are registered before the
    // `GetDimension` calls below.
    prefs->SetDefaultDimension(kWidthKey, m_width);
    prefs->SetDefaultDimension(kHeightKey, m_height);
    prefs->SetDefaultDimension(kPositionKey, m_position);

    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
    const std::shared_ptr<CPolygonModel2> model = std::dynamic_pointer_cast<CPolygonModel2>(geometry);
    if (!model) return Result::Error("Supports can only be added to a polygon job");
    const std::shared_ptr<CJob> job = doc->GetJob();
    const std::shared_ptr<const CStock> stock = job ? job->GetStock() : nullptr;
    if (!stock) return Result::Error("The job has no stock.");
    m_stockBox = stock->GetBounds();

    // Seconds on a large part: on a worker, behind the busy window, so the
    // window stays alive. The model is only read meanwhile.
    const std::vector<std::shared_ptr<tlPolygonObject>> objects = model->GetObjectList();
    std::vector<CPolyline2d> outlines;
    RunWithBusyInfo([&outlines, &objects] { outlines = ComputeModelOutlines(objects, kOutlineResolution); },
                    toNarrow(tlGUI::Translate("Calculating outlines...")));
    // Moved into the member only once the worker has ended, because `OnMouse` reads `m_outlines`
    // on this thread.
    m_outlines = std::move(outlines);
    if (m_outlines.empty()) return Result::Error("No outlines found");
    m_units = doc->GetUnits();
    const bool docMM = m_units == 1;

    if (model->GetSupportCount() > 0) {
        wxMessageDialog ask(GetDialogParent(),
                            wxString(tlGUI::Translate("Do you want to delete existing supports?")),
                            wxString(), wxYES_NO);
        // Any answer but yes keeps the supports and goes on. A deletion is committed here, so it
        // stands even if the dimensions dialog is then cancelled.
        if (ask.ShowModal() == wxID_YES) {
            model->ClearSupports();
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
            RedrawView();
        }
    }

    ShowViewFromAbove();

    const bool displayMM = GetDisplayMM(*prefs);
    prefs->GetDimension(kWidthKey, m_width);
    prefs->GetDimension(kHeightKey, m_height);
    prefs->GetDimension(kPositionKey, m_position);
    // The dialog works in the display unit, while `top` and `bottom` below are given in the
    // document's unit.
    m_width.ConvertTo(displayMM);
    m_height.ConvertTo(displayMM);
    m_position.ConvertTo(displayMM);

    const tl::Bounds partBox = model->GetBounds(CTransform(), true);
    const Dimension top(docMM ? Dimension::MM : Dimension::INCH, partBox.GetMax().z);
    const Dimension bottom(docMM ? Dimension::MM : Dimension::INCH, partBox.GetMin().z);
    {
        CdlgSupportDimensions dialog(GetDialogParent(), CdlgSupportDimensions::ID_DIALOG,
                                     wxString(tlGUI::Translate("Support Dimensions")), wxDefaultPosition,
                                     wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
        // Cancelling leaves before the preferences are written and before any interaction state
        // needs taking down.
        if (dialog.Run(m_width, m_height, m_position, top, bottom) != wxID_OK) return Result::Cancelled();
    }
    prefs->SetDimension(kWidthKey, m_width);
    prefs->SetDimension(kHeightKey, m_height);
    prefs->SetDimension(kPositionKey, m_position);
    // Read in the document's unit, like the width and height in `AddSupportBetween`, so for an
    // inch document it is not millimetres.
    m_positionMM = m_position.Get(docMM);
    m_stockBox = stock->GetBounds();
    m_plane.N = Point(0, 0, 1);
    // A level plane halfway up the stock: for stock from Z = 0 to 20 it lies at 10. Only x and y
    // of a pick are used for a strut.
    m_plane.P = Point(0, 0, (m_stockBox.GetMin().z + m_stockBox.GetMax().z) / 2);

    // A set `m_model` is what tells `OnMouse` and `AddSupportBetween` that placing is under way,
    // so it is stored before the interaction starts.
    m_model = model;
    m_document = doc->shared_from_this();
    StartInteraction(false);
    ShowPrompt(new CdlgAddSupports(GetShellWindow(), 10016, wxString(tlGUI::Translate("Add Supports")),
                                   wxDefaultPosition, wxSize(400, 300),
                                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP),
               true);
    TakeViewInput();

    // "Done" and the close box only hide the prompt.
    const bool finished = RunInteraction([this] {
        const CdlgAddSupports* prompt = GetPrompt();
        return prompt && prompt->IsShown();
    });
    // Needed on both outcomes. Struts already placed stay in the model even when the result is
    // cancelled.
    EndPlacing();
    return finished ? Result::Ok() : Result::Cancelled();
}

void CCMDMoveSupports::EndPlacing()
{
    EndInteraction();
    // Drops this command's share of the model and the document, after which a late mouse event or
    // a call to add a strut does nothing.
    m_model.reset();
    m_document.reset();
}

CdlgAddSupports* CCMDMoveSupports::GetPrompt() const
{
    // Null when no prompt is open or the window is of another type; the loop in `Run` takes that
    // as the end.
    return dynamic_cast<CdlgAddSupports*>(GetPromptWindow());
}

const tl::scene_object* CCMDMoveSupports::GetPreview() const
{
    return GetOverlay(kGuide).get();
}

bool CCMDMoveSupports::OnMouse(const UIMouseInfo& event)
{
    if (!m_model) return true;

    // A pick that finds no point on the plane (a view looking along it)
    // leaves `r` not a number, so nothing is placed at a made-up point.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    Point r(kNaN, kNaN, kNaN);
    const CGLEngine* engine = ViewEngine();
    const bool picked =
        engine && engine->PickOnPlane(static_cast<int>(event.x), static_cast<int>(event.y), m_plane, r) &&
        std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z);

    if (picked) {
        Point p;
        const double best = NearestOutlinePoint(m_outlines, Point2d(r.x, r.y), p);
        // No outline, or an outline point outside the stock: the last guide line is left standing
        // and the buttons are not looked at.
        if (best < 0 || !m_stockBox.ContainsXY(p)) return true;
        // At distance 0 the pointer is on the outline point, which has just passed the box test,
        // so there is nothing to clip.
        if (best > 0) r = ClipSupportStart(r, p, m_stockBox);

        CPolylinef line;
        line.push_back(Pointf(r));
        line.push_back(Pointf(p));
        std::shared_ptr<tl::scene_object> preview =
            tl::scene::Get().AddPolylines(line, scene2::color(1, 0, 0, 1));
        // Drawn without the depth test so that the part does not hide the line.
        preview->SetDepthTest(false);
        SetOverlay(kGuide, std::move(preview));

        if (event.leftDown) {
            // Both ends go to the chosen support height, which makes the strut level. The guide
            // line was built from copies and does not move.
            r.z = m_positionMM;
            p.z = m_positionMM;
            AddSupportBetween(r, p);
            RedrawView();
            return true;
        }
    } else if (event.leftDown) {
        // Refused: there is no point to start the strut from.
        return true;
    }

    // Removes the support added last, also when the pick failed: of three, index 2 goes. Supports
    // kept from an earlier run can be removed this way too, and the count test keeps the index
    // from falling below zero.
    if (event.rightDown && m_model->GetSupportCount() > 0) {
        m_model->RemoveSupport(m_model->GetSupportCount() - 1);
        InvalidateOperations();
        RedrawView();
        return true;
    }
    return false;
}

// `direction` receives a point, not a vector: `OnMouse` passes the clipped pointer position as the
// start and the outline point here, both in the document's unit.
void CCMDMoveSupports::AddSupportBetween(const Point& start, const Point& direction)
{
    if (!m_model) return;
    wxBusyInfo busy(wxString(tlGUI::Translate("Building Support")));
    const bool docMM = m_units == 1;
    PolygonSupport strut;
    strut.SetFixed(start, direction);
    strut.SetSize(m_width.Get(docMM), m_height.Get(docMM));
    m_model->AddSupport(strut, m_stockBox);
    InvalidateOperations();
}

void CCMDMoveSupports::InvalidateOperations()
{
    // Supports change the model the operations were calculated on, so all of them are marked
    // stale.
    if (m_document) m_document->Commit(CTolvaneDoc::Stale::AllOperations);
}
