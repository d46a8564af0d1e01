#pragma once
/// What the facing and stock-edge preparation dialogs share: the window
/// (tool label, "Select Tool", speeds and feeds, stepover shown as a
/// percentage of the tool diameter, step down, one distance of the dialog's
/// own and the maximum depth), showing and reading the values, OK's checks
/// and the tool choice. Each dialog derives from it, keeps its own settings
/// record (millimetres and millimetres per minute) and says which distance
/// it edits; the caller copies the record back after `Run` returned true.
///
/// Ownership: the record's tool is shared with the document's tool library.
/// Thread rules: user-interface thread only; modal.

#include "camlib/ops/StockPassOp.h"

#include <wx/dialog.h>

#include <array>
#include <memory>

class MachineDefinition;
class Material;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class StockPassDialog : public wxDialog
{
public:
    static constexpr int ID_MAX_DEPTH = 10000;
    static constexpr int ID_RPM = 10004;
    static constexpr int ID_UNITS = 10092;
    static constexpr int ID_TOOL_LABEL = 11004;
    static constexpr int ID_SELECT_TOOL = 11005;
    static constexpr int ID_STEPDOWN = 11006;
    static constexpr int ID_STEPOVER = 11007;
    static constexpr int ID_FEEDRATE = 11008;
    static constexpr int ID_PLUNGE_RATE = 11009;
    static constexpr int ID_DISTANCE = 11011;

    ~StockPassDialog() override;

    /// Creates the window the common way and builds the controls; called by
    /// the derived constructors.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Shows the record, runs the dialog modally; true when closed with OK.
    bool Run();
    /// Writes the record into the controls.
    void UpdateControls();
    /// Reads the controls into the record; with `report` also checks them
    /// (ReadStockPassEntries) and reports the first refusal. A refusal for
    /// want of a tool reads nothing.
    bool ValidateValues(bool report);
    /// "Select Tool": the controller's tool picker, then TakeTool with its
    /// answer and the controller's current machine and document material.
    void OnSelectTool();
    /// A picked tool: an empty one changes nothing. Otherwise it becomes
    /// the tool, the fields are read (so the typed distance and depth stay),
    /// the proposal for it on `machine` in `material` replaces rates, speed,
    /// step down and stepover, and the controls are rewritten.
    void TakeTool(std::shared_ptr<CTool> tool, const MachineDefinition& machine, const Material& material);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    /// True: millimetres are shown; false: inches.
    bool displayMM = true;

protected:
    StockPassDialog();

    /// The record being edited.
    virtual StockPassSettings& PassSettings() = 0;
    /// The dialog's own distance as shown, mm.
    virtual double ShownDistance() = 0;
    /// Stores the distance read back, mm.
    virtual void StoreDistance(double mm) = 0;
    /// The distance field's label and its name in range messages
    /// (untranslated).
    virtual const char* DistanceName() const = 0;
    /// The rule the operation stores its steps under.
    virtual const LengthRule& StepRule() const = 0;

    void OnIdle(wxIdleEvent& event);
    void OnButtonPassOn(wxCommandEvent& event);

private:
    void Init();
    void BindButtons();
    std::array<wxTextCtrl*, 7> Fields() const;

    wxStaticText* m_toolLabel = nullptr;
    wxButton* m_selectTool = nullptr;
    wxTextCtrl* m_feedrate = nullptr;
    wxTextCtrl* m_plungeRate = nullptr;
    wxTextCtrl* m_rpm = nullptr;
    wxTextCtrl* m_stepover = nullptr;
    wxTextCtrl* m_stepdown = nullptr;
    wxStaticText* m_distanceLabel = nullptr;
    wxTextCtrl* m_distance = nullptr;
    wxTextCtrl* m_maxDepth = nullptr;
    wxStaticText* m_unitsLabel = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
