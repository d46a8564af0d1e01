#pragma once
/// The tool editor laid out in XRC ("img/edittool.xrc", dialog object
/// "ID_EDIT_TOOL_DIALOG"): kind, unit, description and number, geometry and
/// the default cutting data of one tool. The tool list opens it through
/// `EditTool` to add, to edit and to copy tools, with the current machine's
/// limits. The rules live in EditToolDialogRules.h; this class moves them
/// between the controls and the working copy.
///
/// Ownership: the controls belong to the dialog window; the tool is the
/// caller's and is written only after OK with every check passed.
/// Thread rules: user-interface thread only; the dialog is modal.

#include "dialogs/EditToolDialogRules.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

class CTool;

/// The last check of OK, after every range passed: the tool as OK would
/// write it. A message refuses it (the tool list's own rule, such as a tool
/// number another cutter carries); empty accepts it.
using EditToolAcceptance = std::function<std::wstring(const CTool& edited)>;
class wxCheckBox;
class wxChoice;
class wxStaticBitmap;
class wxTextCtrl;

class EditToolDialog : public wxDialog
{
public:
    /// Loads the layout into this dialog as a child of `parent`; see
    /// IsLoaded.
    explicit EditToolDialog(wxWindow* parent);
    ~EditToolDialog() override;

    /// False when the layout or one of its controls could not be found; the
    /// dialog must then not be shown.
    bool IsLoaded() const { return m_loaded; }

    /// The working copy; set it before Run.
    EditToolValues& Values() { return m_values; }
    /// The machine limits the checks of OK add to the fixed ranges; none
    /// until set.
    void SetMachineLimits(const EditToolMachineLimits& limits) { m_limits = limits; }
    /// The tool the working copy came from and the check OK makes last on it
    /// with the working copy written in; none until set.
    void SetAcceptance(const CTool& original, EditToolAcceptance accept);

    /// Opens on the working copy's kind (a bull nose stays an end mill with
    /// its corner radius) and shows the dialog modally. True when it ended
    /// with OK and the values passed their checks.
    bool Run();

    /// Working copy to controls.
    void TransferToControls();
    /// Controls to working copy, then, when `check`, the checks of OK and
    /// the acceptance; a refusal is shown and its field (the tool number for
    /// the acceptance's) focused with its text selected.
    bool ReadControls(bool check);
    bool CheckValues() { return ReadControls(true); }
    /// Reads and checks, as OK does (so does the toolkit's own transfer).
    bool TransferDataFromWindow() override;
    /// Shows `type`'s picture and enables its fields; `chosen`: the user
    /// picked it, so an end mill type starts with a corner radius of 0.
    void SetToolType(int type, bool chosen);
    /// The five cutting fields are disabled while automatic.
    void EnableCuttingFields(bool automatic);

private:
    void InitWidgetsFromXRC(wxWindow* parent);
    wxWindow* FieldControl(EditToolField field) const;

    EditToolValues m_values;
    EditToolMachineLimits m_limits;
    std::shared_ptr<const CTool> m_original;
    EditToolAcceptance m_accept;
    bool m_loaded = false;
    bool m_checked = false;

    wxTextCtrl* m_description = nullptr;
    wxTextCtrl* m_toolNumber = nullptr;
    wxTextCtrl* m_overallLength = nullptr;
    wxTextCtrl* m_shaftDiameter = nullptr;
    wxTextCtrl* m_fluteDiameter = nullptr;
    wxTextCtrl* m_fluteLength = nullptr;
    wxTextCtrl* m_cornerRadius = nullptr;
    wxTextCtrl* m_taperAngle = nullptr;
    wxChoice* m_numFlutes = nullptr;
    wxTextCtrl* m_feedrate = nullptr;
    wxTextCtrl* m_plungeRate = nullptr;
    wxTextCtrl* m_rpm = nullptr;
    wxTextCtrl* m_stepover = nullptr;
    wxTextCtrl* m_stepDown = nullptr;
    wxCheckBox* m_automatic = nullptr;
    wxChoice* m_toolType = nullptr;
    wxChoice* m_units = nullptr;
    wxStaticBitmap* m_toolImage = nullptr;
};

/// Edits `tool` in the XRC tool editor over `parent`, OK checking the fixed
/// ranges narrowed by `machine`, then `accept` when there is one. False at
/// once for an empty pointer; false, with an error shown, when the layout is
/// missing; false after Cancel or the close box, the tool unchanged. True
/// after OK, with every value written into this very tool object.
bool EditTool(const std::shared_ptr<CTool>& tool, wxWindow* parent, const EditToolMachineLimits& machine = {},
              EditToolAcceptance accept = {});
