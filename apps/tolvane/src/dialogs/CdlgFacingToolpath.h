#pragma once
/// The facing operation's dialog: tool, speeds and feeds, stepover (shown as
/// a percentage of the tool diameter, stored as a length), step down, the
/// distance machined around the stock and the maximum depth. It edits a
/// copy of the operation's `FaceSettings` in millimetres and millimetres
/// per minute; the caller copies it back after `Run` returned true.
///
/// Ownership: `settings.tool` is shared with the document's tool library.
/// Thread rules: user-interface thread only; modal.

#include "dialogs/EntryFailure.h"

#include "camlib/ops/tlOpFace.h"

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <string>

struct FeedsAndSpeeds;
class MachineDefinition;
class Material;
class wxButton;
class wxStaticText;
class wxTextCtrl;

/// The entry fields, in the order of `FacingTexts`.
enum FacingField
{
    kFacingFeedrate,
    kFacingPlungeRate,
    kFacingRpm,
    kFacingStepoverPercent,
    kFacingStepdown,
    kFacingExtraDistance,
    kFacingMaxDepth
};
using FacingTexts = std::array<std::wstring, 7>;

/// The stepover as the dialog shows it: percent of the tool diameter,
/// limited to 1..100; 50 without a tool (or with a tool of no diameter).
double FacingStepoverPercent(const FaceSettings& settings);

/// Reads the typed texts into `settings`. With `report` and no tool:
/// "No tool selected" (no field) and nothing read. Otherwise lengths and
/// rates go from the display unit to mm; the RPM is the integer the text
/// begins with (a text that begins with none leaves `rpm` as it was and,
/// with `report`, is refused with the RPM range message); the
/// stepover is the tool diameter times the percentage / 100 (kept as it was
/// without a tool). With `report` the values are then checked in the order
/// RPM 100..100000, Stepover 1..100 %, Step Down 0..50 mm (0..2 in), Feedrate
/// 1..10000 mm/min (0.1..1000 in/min), Plunge Rate 0..10000 mm/min
/// (0..1000 in/min), Distance Around Stock 0..200 mm (0..8 in), Max Depth
/// 0..75 mm (0..3 in); a text without a number is refused with its range
/// message rather than read as 0. The first refusal is returned.
EntryFailure ReadFacingEntries(const FacingTexts& texts, bool isMM, bool report, FaceSettings& settings);

/// Takes the proposal for a newly picked tool: rates, spindle speed
/// (truncated), step down, and the stepover limited to 1..100 % of the
/// tool's diameter. The tool is `settings.tool`, which must be set.
void ApplyFacingFeedsAndSpeeds(const FeedsAndSpeeds& proposal, FaceSettings& settings);

class CdlgFacingToolpath : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgFacingToolpath);
    wxDECLARE_EVENT_TABLE();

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
    static constexpr int ID_EXTRA_DISTANCE = 11011;

    /// No window (creation by class name).
    CdlgFacingToolpath();
    /// Builds the window and its controls, centred on `parent`.
    CdlgFacingToolpath(wxWindow* parent, wxWindowID id = 11000,
                       const wxString& caption = _("Facing Toolpath"), const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(400, 300),
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~CdlgFacingToolpath() override;

    bool Create(wxWindow* parent, wxWindowID id = 11000, const wxString& caption = _("Facing Toolpath"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Shows `settings`, runs the dialog modally; true when closed with OK.
    bool Run();
    /// Writes `settings` into the controls.
    void UpdateControls();
    /// Reads the controls into `settings`; with `report` also checks them
    /// (ReadFacingEntries) and reports the first refusal.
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
    FaceSettings settings;

private:
    void Init();
    void BindButtons();
    std::array<wxTextCtrl*, 7> Fields() const;
    void OnIdle(wxIdleEvent& event);
    void OnButtonPassOn(wxCommandEvent& event);

    wxStaticText* m_toolLabel = nullptr;
    wxButton* m_selectTool = nullptr;
    wxTextCtrl* m_feedrate = nullptr;
    wxTextCtrl* m_plungeRate = nullptr;
    wxTextCtrl* m_rpm = nullptr;
    wxTextCtrl* m_stepover = nullptr;
    wxTextCtrl* m_stepdown = nullptr;
    wxStaticText* m_extraDistanceLabel = nullptr;
    wxTextCtrl* m_extraDistance = nullptr;
    wxTextCtrl* m_maxDepth = nullptr;
    wxStaticText* m_unitsLabel = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
