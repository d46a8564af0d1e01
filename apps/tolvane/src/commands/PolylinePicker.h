#pragma once
/// `PolylinePicker`: lets the user choose closed outlines of the polygon
/// model in the 3-D view for a 2-D operation, inside the interaction of the
/// command that runs it (its host). While it lives it takes the view's mouse
/// events (as a `Pickable`): the polyline under the mouse is highlighted, a
/// left click adds or removes it, and every selected polyline is drawn with
/// its preview path offset by the owner's distance (inside, or outside when
/// flipped). Its modeless `SelectDialog`, the interaction's prompt, lists
/// the selection and flips or removes entries; OK or Cancel there reports
/// completion to the owner, which takes the selection back.
///
/// Ownership: the host command owns the picker (for as long as the picking
/// lasts) and, through its interaction, the picker's dialog and overlays;
/// the picker releases both when it goes, and the host when its interaction
/// ends. The dialog is destroyed through the toolkit (it may be inside its
/// own handler).
/// Units: millimetres (document lengths).
/// Thread rules: user-interface thread only.

#include "view/Pickable.h"

#include "camlib/ops/MachineOpBases.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

class CInteractiveCommand;
class CTolvaneDoc;
class SelectDialog;
class wxCheckListBox;
class wxWindow;

class PolylinePicker : public Pickable
{
public:
    struct Candidate
    {
        explicit Candidate(const CPolylinef& path) : ref(path) {}
        ContourRef ref;
        /// Picking order of a selecting click; 0 otherwise.
        int order = 0;
        /// Position when collected; the number shown in the list.
        int index = 0;
        bool selected = false;
        /// False for a polyline of fewer than 3 points.
        bool pickable = true;
    };

    /// Collects the model's polylines, preselects those of `contours` (by
    /// edge id), shows the dialog as the prompt of `host`'s interaction (at
    /// the main window's top-left corner) and starts taking mouse events.
    /// `onDone` receives true for OK, false for Cancel, once. `offset`:
    /// preview distance, mm. `doc`: the document whose model is picked from
    /// (borrowed; null: the controller's).
    PolylinePicker(CInteractiveCommand& host, const std::vector<ContourRef>& contours,
                   std::function<void(bool)> onDone, double offset, const CTolvaneDoc* doc = nullptr);
    /// Destroys the dialog, reports Cancel when nothing was reported yet,
    /// removes the overlays and stops taking mouse events.
    ~PolylinePicker() override;

    bool OnClick() override;
    bool OnHover() override;

    /// Replaces `contours` by copies of the selected references, in the
    /// order of the candidates (the newest pick first).
    void TakeSelection(std::vector<ContourRef>& contours) const;
    /// Fills `candidates` from the document's polygon model and preselects
    /// the references of `contours` with previews at `offset`. False, with an
    /// error shown and no candidates, when the geometry is no polygon model.
    static bool CollectCandidates(const std::vector<ContourRef>& contours, std::vector<Candidate>& candidates,
                                  double offset, const CTolvaneDoc* doc = nullptr);
    /// Keeps of `contours` only the outlines `doc`'s polygon model still
    /// has: an edge polyline of the same id with the same points (within
    /// 0.001 mm). Outlines kept from an operation made on another part, or
    /// on this one before it changed, name no outline here. Without a
    /// polygon model none are kept.
    static void KeepModelOutlines(std::vector<ContourRef>& contours, const CTolvaneDoc& doc);
    void UpdateOverlays();

    /// Row actions of the dialog; a row is the n-th selected candidate.
    void SetFlip(int row, bool flip);
    void ToggleFlip(int row);
    void Deselect(int row);
    /// Ends picking: removes the selection overlays and reports `ok` once.
    /// The owner may delete the picker inside the report, so nothing of the
    /// picker is touched afterwards.
    void Finish(bool ok);

    const std::vector<Candidate>& GetCandidates() const { return candidates; }

private:
    Candidate* HitCandidate();
    Candidate* RowCandidate(int row);
    void FillList();

    SelectDialog* Dialog() const;
    /// Releases the selected polylines' overlays.
    void ClearSelectionOverlays();

    CInteractiveCommand& host;
    /// Cleared by the toolkit when the dialog's parent takes it down first.
    wxWeakRef<wxDialog> dialog;
    std::vector<Candidate> candidates;
    std::function<void(bool)> onDone;
    double offset = 0.0;
    bool done = false;
};

/// The picker's list of selected polylines, layout "SELECT_CONTOURS".
class SelectDialog : public wxDialog
{
public:
    /// Loads the layout with `parent` and routes its controls to `picker`.
    SelectDialog(wxWindow* parent, PolylinePicker* picker);
    void InitWidgetsFromXRC(wxWindow* parent, PolylinePicker* picker);

    /// Rebuilds the rows from the selected entries of `candidates`, keeping
    /// the selected row where it still exists (else the last one).
    void FillList(const std::vector<PolylinePicker::Candidate>& candidates);
    /// The picker is gone: the controls do nothing from now on.
    void Detach() { m_picker = nullptr; }

private:
    /// The selected row, or -1; a row action without one does nothing.
    int SelectedRow() const;
    void Finish(bool ok);

    wxCheckListBox* list = nullptr;
    PolylinePicker* m_picker = nullptr;
};
