#pragma once
/// The code-built tool editor, registered for creation by class name: the
/// type (end, bull-nose or ball mill), geometry, number, spindle speed and
/// default cutting data of one tool, every length in inches or millimetres
/// with buttons that convert them all, and a tapered tool's shank and flute
/// length kept consistent as the user moves between fields. OK runs the
/// tool editor's one set of checks (`EditTool`, which the tool list uses for
/// adding, editing and copying) with the current machine. The rules live in
/// CdlgEditToolRules.h.
///
/// Ownership: the controls belong to the dialog window; the tool is the
/// caller's and is written only after OK with every check passed.
/// Thread rules: user-interface thread only; the dialog is modal.

#include "dialogs/CdlgEditToolRules.h"

#include "camlib/tools/MachineDefinition.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <memory>
#include <optional>

class CTool;
class wxButton;
class wxFlexGridSizer;
class wxIdleEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxUpdateUIEvent;

class CdlgEditTool : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgEditTool);
    wxDECLARE_EVENT_TABLE();

public:
    /// Creates no window (for creation by class name; call Create later).
    CdlgEditTool();
    /// `size` in device-independent pixels.
    CdlgEditTool(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                 const wxSize& size, long style);
    ~CdlgEditTool() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Loads `tool`, shows the dialog modally and, after OK with every check
    /// passed, writes the values back into this very tool. True when it did.
    bool Run(const std::shared_ptr<CTool>& tool);

    /// The ball mill picture for "Images/ballmill.xpm", else a null bitmap.
    wxBitmap GetBitmapResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    void SetBallmill(wxCommandEvent& event);
    void SetEndmill(wxCommandEvent& event);
    void SetBullmill(wxCommandEvent& event);
    void OnUseInch(wxCommandEvent& event);
    void OnUseMM(wxCommandEvent& event);
    void OnPasteTool(wxCommandEvent& event);
    void OnShaftDiameterUpdateUI(wxUpdateUIEvent& event);
    void OnFluteLengthUpdateUI(wxUpdateUIEvent& event);
    void OnTaperAngleUpdateUI(wxUpdateUIEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

    /// Moves the fields into the values and runs the checks of OK; a refusal
    /// is shown and its field focused with its text selected.
    bool TransferDataFromWindow() override;

    /// The values the fields are bound to.
    CdlgEditToolValues& Values() { return m_values; }
    /// The machine whose limits OK checks; the controller's current machine
    /// when none is set.
    void SetMachine(const MachineDefinition& machine) { m_machine = machine; }

private:
    void Init();
    void ApplyType(int type);
    void ConvertUnits(bool mm);
    void WatchFocus(wxTextCtrl* field, bool& hadFocus, TaperField recompute);

    wxStaticBitmap* m_toolBitmap = nullptr;
    wxStaticText* m_toolTypeLabel = nullptr;
    wxButton* m_pasteToolButton = nullptr;
    wxFlexGridSizer* m_dimensionsGrid = nullptr;
    wxTextCtrl* m_shaftDiameterCtrl = nullptr;
    wxTextCtrl* m_fluteDiameterCtrl = nullptr;
    wxTextCtrl* m_fluteLengthCtrl = nullptr;
    wxStaticText* m_cornerRadiusLabel = nullptr;
    wxTextCtrl* m_cornerRadiusCtrl = nullptr;
    wxStaticText* m_taperAngleLabel = nullptr;
    wxTextCtrl* m_taperAngleCtrl = nullptr;
    wxTextCtrl* m_toolNumberCtrl = nullptr;
    wxTextCtrl* m_rpmCtrl = nullptr;

    CdlgEditToolValues m_values;
    wxString m_toolNumberText;
    bool m_taperAngleHadFocus = false;
    bool m_fluteLengthHadFocus = false;
    bool m_shaftDiameterHadFocus = false;
    bool m_checked = false;
    std::optional<MachineDefinition> m_machine;
    /// The tool of the running `Run`, for the checks of the fields this
    /// dialog does not show; null outside it.
    std::shared_ptr<const CTool> m_tool;
};
