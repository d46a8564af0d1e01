/*
 * Lets the user turn a freshly loaded polygon model by choosing which side faces up, showing each
 * choice in the document at once. Run keeps an untouched clone, suggests a side from its extents
 * and waits in a loop while the dialog is shown. The dialog calls back through ChooseSide and
 * Flip, which change the side and lead to UpdatePreview. That method starts from the clone each
 * time, so the side number alone determines the result.
 */
#include "commands/CCMDOrientGeometry.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/OrientDialog.h"
#include "dialogs/dlgRotateGeometry.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include <wx/app.h>
#include <wx/busyinfo.h>

namespace {

CCMDOrientGeometry* g_instance = nullptr;
const CCMDOrientGeometry g_orientGeometry;

} // namespace

int SuggestOrientSide(const Point& size)
{
    // Two ratios above 1 mean Z is strictly the smallest extent: 100 x 50 x 20 gives 5 and 2.5, so
    // 0. For 40 x 60 x 80 they are 0.5 and 0.75, so 4. Ties fall to 2, as does a size of all
    // zeros, whose NaN ratios fail every comparison.
    const double rx = size.x / size.z;
    const double ry = size.y / size.z;
    if (rx > 1 && ry > 1) return 0;
    return ry > rx ? 4 : 2;
}

int FlipOrientSide(int side)
{
    return side % 2 == 0 ? side + 1 : side - 1;
}

void RotateToSide(CGeometry& geometry, const Point& centre, int side)
{
    // A side without angles leaves the geometry as it is. X is turned before Y, and the order
    // matters because rotations do not commute.
    const std::optional<RotationAngles> angles = SideToMachineAngles(side);
    if (!angles) return;
    if (angles->x != 0.0) geometry.RotateXAndNotify(centre, angles->x);
    if (angles->y != 0.0) geometry.RotateYAndNotify(centre, angles->y);
}

CCMDOrientGeometry::CCMDOrientGeometry() : CCAMCommand(15, "orientgeometry", false)
{
    g_instance = this;
}

CCMDOrientGeometry::~CCMDOrientGeometry()
{
    if (g_instance == this) g_instance = nullptr;
}

CCMDOrientGeometry* CCMDOrientGeometry::Instance()
{
    return g_instance;
}

Result CCMDOrientGeometry::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    if (!std::dynamic_pointer_cast<CPolygonModel2>(geometry) || geometry->IsEmpty())
        return Result::Error("No file loaded.");
    m_controller = controller;
    // Shared ownership keeps the document alive while the loop below handles events.
    m_document = doc->shared_from_this();
    m_loaded = geometry->Clone();
    const tl::Bounds bounds = m_loaded->GetBounds(false);
    m_side = SuggestOrientSide(bounds.GetSize());

    m_dialog = new OrientDialog(GetShellWindow(), *this);
    m_dialog->Show();
    m_dialog->UpdateFromDoc(m_document.get(), m_side);
    UpdatePreview();

    RunModalLoop([this] { return !m_done && m_dialog->IsShown(); });
    if (m_done) return Result::Cancelled();
    m_dialog->Hide();
    m_dialog->Destroy();
    m_dialog = nullptr;
    m_document.reset();
    return Result::Ok();
}

void CCMDOrientGeometry::UpdatePreview()
{
    if (!IsRunning() || !m_document || !m_loaded) return;
    const std::shared_ptr<CGeometry> copy = m_loaded->Clone();
    if (!copy) return;
    const tl::Bounds bounds = copy->GetBounds(false);
    RotateToSide(*copy, (bounds.GetMin() + bounds.GetMax()) / 2, m_side);
    // Asked again so that a command that has ended in the meantime does not touch the document.
    if (!IsRunning()) return;
    // Choosing the side is still part of opening the file: a file just
    // opened stays unmodified, and the stock fits are not undo steps.
    const bool justOpened = !m_document->IsModified();
    m_document->Apply(
        [this, &copy] {
            m_document->SetGeometry(copy);
            document_actions::FitStockToGeometry(m_document);
            return std::shared_ptr<undo::tlUndo>();
        },
        CTolvaneDoc::Stale::AllOperations);
    // Has to follow Apply, whose commit marks the document modified.
    if (justOpened) m_document->ClearModified();
    if (ControllerShell* frame = GetWindowShell()) {
        frame->FitToWindow();
        frame->RefreshView();
    }
    if (m_dialog) m_dialog->UpdateFromDoc(m_document.get(), m_side);
}

void CCMDOrientGeometry::PreviewWithBusyInfo()
{
    wxBusyInfo busy(wxString(tlGUI::Translate("Orienting Geometry")), m_dialog);
    // Lets the busy box paint before the rebuild blocks this thread.
    if (wxTheApp) wxTheApp->Yield(true);
    UpdatePreview();
}

void CCMDOrientGeometry::ChooseSide(int side)
{
    m_side = side;
    PreviewWithBusyInfo();
}

void CCMDOrientGeometry::Flip()
{
    m_side = FlipOrientSide(m_side);
    PreviewWithBusyInfo();
}
