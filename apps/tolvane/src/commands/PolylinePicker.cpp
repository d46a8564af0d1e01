/*
 * Picking works on one vector of candidates, copied from the model's edges when the picker is
 * made. Mouse events and the dialog's row actions both change the flags in that vector, after
 * which the list and the overlays are rebuilt from it, so the two views agree. The vector's order
 * matters: it sets the hit priority, the dialog's rows and the order of the result. A run ends
 * through Finish or the destructor, and the done flag lets only one of them report to the owner.
 */
#include "commands/PolylinePicker.h"

#include "commands/InteractiveCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/UIScale.h"
#include "view/Scene.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonEdge.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/GuiPlatform.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const scene2::color kRed(1, 0, 0, 1);
const scene2::color kMagenta(1, 0, 1, 1);

// The picker's overlays in its host's interaction: the polyline under the
// mouse, the selected ones and their preview paths.
constexpr std::size_t kHover = 0;
constexpr std::size_t kSelected = 1;
constexpr std::size_t kOffset = 2;

} // namespace

// ---- PolylinePicker ---------------------------------------------------------

PolylinePicker::PolylinePicker(CInteractiveCommand& hostCommand, const std::vector<ContourRef>& contours,
                               std::function<void(bool)> onDoneCallback, double distance,
                               const CTolvaneDoc* doc)
    : host(hostCommand), onDone(std::move(onDoneCallback)), offset(distance)
{
    // Comes before the dialog, whose list is filled from the candidates. Without a polygon model
    // the list is simply empty.
    CollectCandidates(contours, candidates, offset, doc);
    auto* selectDialog = new SelectDialog(GetShellWindow(), this);
    dialog = selectDialog;
    FillList();
    host.ShowPrompt(selectDialog, true);
    UpdateOverlays();
}

PolylinePicker::~PolylinePicker()
{
    if (SelectDialog* selectDialog = Dialog()) {
        // Detached before it is closed, so that an event arriving during the teardown cannot reach
        // a half-destroyed picker.
        selectDialog->Detach();
        // The picker may be deleted from inside the dialog's own handler.
        if (host.GetPromptWindow() == selectDialog)
            host.ClosePrompt();
        else
            selectDialog->Destroy();
    }
    dialog = nullptr;
    // True when Finish has already reported; otherwise the owner hears of a cancel here.
    if (!done) {
        done = true;
        if (onDone) onDone(false);
    }
    // Finish removes only the selection overlays, so the hover highlight is released here.
    host.SetOverlay(kHover, nullptr);
    ClearSelectionOverlays();
}

SelectDialog* PolylinePicker::Dialog() const
{
    // The cast holds because the constructor is the only place that sets the reference to a
    // dialog, and it sets a SelectDialog.
    return static_cast<SelectDialog*>(dialog.get());
}

bool PolylinePicker::CollectCandidates(const std::vector<ContourRef>& contours,
                                       std::vector<Candidate>& candidates, double offset,
                                       const CTolvaneDoc* doc)
{
    // Emptied before the checks, so a failure leaves no candidates from an earlier call.
    candidates.clear();
    if (!doc) doc = GetController()->GetDoc();
    const auto model = doc ? std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry()) : nullptr;
    if (!model) {
        GuiPlatform::Get().Error(L"Contour toolpaths require a polygon geometry");
        return false;
    }
    for (int i = 0; i < model->GetObjectCount(); ++i) {
        const PolygonEdgeListPtr edges = model->GetObject(i)->GetEdgeList();
        for (const PolygonEdge& edge : *edges) {
            // Only the polyline part of the edge is copied; its id is carried over separately, as
            // later matching goes by id.
            Candidate candidate{static_cast<const CPolylinef&>(edge)};
            candidate.ref.m_uuid = edge.id;
            // Taken before the push, so the first polyline gets 0. Later sorting moves the
            // candidate but not this number, which keeps its name in the list steady.
            candidate.index = static_cast<int>(candidates.size());
            candidate.pickable = edge.Size() >= 3;
            candidates.push_back(std::move(candidate));
        }
    }
    for (const ContourRef& contour : contours) {
        auto match = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.ref.m_uuid == contour.m_uuid; });
        // A contour whose id is gone from the model, or whose outline has fewer than 3 points, is
        // dropped without a message.
        if (match == candidates.end() || !match->pickable) continue;
        match->selected = true;
        match->ref.m_flip = contour.m_flip;
        // Must follow the flip, which decides the side the preview lies on. The order stays 0, so
        // preselected outlines sort behind clicked ones.
        match->ref.Offset(offset);
    }
    return true;
}

void PolylinePicker::KeepModelOutlines(std::vector<ContourRef>& contours, const CTolvaneDoc& doc)
{
    constexpr double kSamePointMM = 0.001;
    const auto model = std::dynamic_pointer_cast<CPolygonModel2>(doc.GetGeometry());
    // Points are compared by position in the sequence, so the same shape started at another corner
    // counts as different. The tolerance holds for each axis: points 0.0008 mm apart in both x and
    // y still match, though their distance is about 0.0011 mm.
    const auto sameOutline = [](const CPolylinef& a, const CPolylinef& b) {
        if (a.Size() != b.Size()) return false;
        for (int i = 0; i < a.Size(); ++i) {
            const Pointf p = a.GetPoint(i);
            const Pointf q = b.GetPoint(i);
            if (std::abs(p.x - q.x) > kSamePointMM || std::abs(p.y - q.y) > kSamePointMM ||
                std::abs(p.z - q.z) > kSamePointMM)
                return false;
        }
        return true;
    };
    const auto inModel = [&](const ContourRef& contour) {
        // Without a polygon model the loop never starts, the answer is false and every contour is
        // erased.
        for (int i = 0; model && i < model->GetObjectCount(); ++i) {
            const PolygonEdgeListPtr edges = model->GetObject(i)->GetEdgeList();
            if (!edges) continue;
            for (const PolygonEdge& edge : *edges)
                if (edge.id == contour.m_uuid) return sameOutline(edge, contour.m_path);
        }
        return false;
    };
    std::erase_if(contours, [&](const ContourRef& contour) { return !inModel(contour); });
}

// The first hit in vector order wins, so where outlines overlap, the most recently picked one is
// found first. The pointer refers into the vector and names another candidate once that is sorted.
PolylinePicker::Candidate* PolylinePicker::HitCandidate()
{
    const double tol = GetUIScaleFactor();
    for (Candidate& candidate : candidates)
        if (candidate.pickable && PolylineHit(candidate.ref.m_path, tol)) return &candidate;
    return nullptr;
}

bool PolylinePicker::OnHover()
{
    // Cleared before the test, so the highlight goes when the mouse leaves a polyline.
    host.SetOverlay(kHover, nullptr);
    const Candidate* hit = HitCandidate();
    if (!hit) return false;
    host.SetOverlay(kHover, tl::scene::Get().AddPolylines(hit->ref.m_path, kRed));
    return true;
}

bool PolylinePicker::OnClick()
{
    Candidate* hit = HitCandidate();
    if (!hit) return false;
    hit->selected = !hit->selected;
    if (hit->selected) {
        hit->ref.Offset(offset);
        int highest = 0;
        for (const Candidate& c : candidates) highest = std::max(highest, c.order);
        // One above the highest order puts the new pick in front. With A, B, C collected, clicking
        // B gives it 1 and the order B, A, C; clicking C gives it 2 and the order C, B, A. The
        // sort is stable, so unpicked candidates keep their relative places.
        hit->order = highest + 1;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.order > b.order; });
    } else {
        // The candidate keeps its place in the vector until the next selecting click sorts again.
        hit->order = 0;
    }
    FillList();
    UpdateOverlays();
    return true;
}

void PolylinePicker::UpdateOverlays()
{
    std::vector<CPolylinef> paths;
    std::vector<CPolylinef> offsets;
    for (const Candidate& c : candidates) {
        if (!c.selected) continue;
        paths.push_back(c.ref.m_path);
        offsets.insert(offsets.end(), c.ref.m_offset.begin(), c.ref.m_offset.end());
    }
    host.SetOverlay(kSelected, tl::scene::Get().AddPolylines(paths, kRed));
    host.SetOverlay(kOffset, tl::scene::Get().AddPolylines(offsets, kMagenta));
}

void PolylinePicker::ClearSelectionOverlays()
{
    host.SetOverlay(kSelected, nullptr);
    host.SetOverlay(kOffset, nullptr);
}

void PolylinePicker::TakeSelection(std::vector<ContourRef>& contours) const
{
    contours.clear();
    for (const Candidate& c : candidates)
        if (c.selected) contours.push_back(c.ref);
}

// Counts down over selected candidates only. For row 1 with the flags yes, no, yes, the first
// lowers row to 0, the second is skipped and the third is returned. A row past the end gives null.
PolylinePicker::Candidate* PolylinePicker::RowCandidate(int row)
{
    if (row < 0) return nullptr;
    for (Candidate& c : candidates)
        if (c.selected && row-- == 0) return &c;
    return nullptr;
}

void PolylinePicker::FillList()
{
    if (SelectDialog* selectDialog = Dialog()) selectDialog->FillList(candidates);
}

void PolylinePicker::SetFlip(int row, bool flip)
{
    // The list is rebuilt only on a real change.
    if (Candidate* c = RowCandidate(row); c && c->ref.m_flip != flip) {
        c->ref.m_flip = flip;
        // The preview depends on the flip, so it is computed anew for the other side.
        c->ref.Offset(offset);
        FillList();
    }
    UpdateOverlays();
}

void PolylinePicker::ToggleFlip(int row)
{
    if (Candidate* c = RowCandidate(row)) {
        c->ref.m_flip = !c->ref.m_flip;
        c->ref.Offset(offset);
        FillList();
    }
    UpdateOverlays();
}

void PolylinePicker::Deselect(int row)
{
    if (Candidate* c = RowCandidate(row)) {
        c->selected = false;
        FillList();
    }
    UpdateOverlays();
}

void PolylinePicker::Finish(bool ok)
{
    ClearSelectionOverlays();
    if (done) return;
    // Set before the report: if the owner deletes the picker inside it, the destructor must not
    // report a cancel as well.
    done = true;
    // Last: the owner deletes the picker inside the report.
    if (onDone) onDone(ok);
}

// ---- SelectDialog -----------------------------------------------------------

SelectDialog::SelectDialog(wxWindow* parent, PolylinePicker* picker)
{
    InitWidgetsFromXRC(parent, picker);
}

void SelectDialog::InitWidgetsFromXRC(wxWindow* parent, PolylinePicker* picker)
{
    m_picker = picker;
    // When the layout does not load, list stays null and no handler is bound; FillList and
    // SelectedRow check for that.
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "SELECT_CONTOURS")) return;
    list = XRCCTRL(*this, "idList", wxCheckListBox);
    if (list) {
        // A row's check mark stands for its flip, not for being selected; every row listed is a
        // selected polyline.
        list->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
            const int row = event.GetInt();
            if (m_picker) m_picker->SetFlip(row, list->IsChecked(static_cast<unsigned>(row)));
        });
    }
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (const int row = SelectedRow(); row >= 0 && m_picker) m_picker->ToggleFlip(row);
        },
        XRCID("idFlip"));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (const int row = SelectedRow(); row >= 0 && m_picker) m_picker->Deselect(row);
        },
        XRCID("idDelete"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); }, wxID_CANCEL);
    // The event is not skipped, so closing the window runs only this cancel path and the picker
    // decides when the dialog is destroyed.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(false); });
}

int SelectDialog::SelectedRow() const
{
    return list ? list->GetSelection() : wxNOT_FOUND;
}

void SelectDialog::Finish(bool ok)
{
    // Hidden first, because the call below may delete the picker and schedule this dialog for
    // destruction.
    Hide();
    // The picker's owner deletes the picker, and with it this dialog (later,
    // through the toolkit), inside this call.
    if (m_picker) m_picker->Finish(ok);
}

void SelectDialog::FillList(const std::vector<PolylinePicker::Candidate>& candidates)
{
    if (!list) return;
    // Read before Clear, which loses the selection.
    const int remembered = list->GetSelection();
    list->Clear();
    for (const PolylinePicker::Candidate& c : candidates) {
        if (!c.selected) continue;
        const unsigned row =
            list->Append(wxString::Format("Polyline %d %s", c.index, c.ref.m_flip ? "(FLIPPED)" : ""));
        list->Check(row, c.ref.m_flip);
    }
    const int rows = static_cast<int>(list->GetCount());
    // With row 2 of three selected and one row removed, two rows remain and row 1 becomes
    // selected, so repeated deletes need no new click.
    if (rows > 0 && remembered != wxNOT_FOUND) list->SetSelection(remembered < rows ? remembered : rows - 1);
}
