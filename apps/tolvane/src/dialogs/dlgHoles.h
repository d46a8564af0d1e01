#pragma once
/// The hole list dialog: one row per detected hole, where the user chooses
/// the holes that take part (capping, drilling) by double click or through
/// a context menu. It is shown without a modal loop: the caller keeps the
/// interface alive in its own polling loop, redraws its 3-D preview while
/// `changed` is set (and clears it), and reads the enabled flags and the
/// return code once the dialog is hidden. The dialog changes nothing of the
/// holes but `enabled`.
///
/// Lengths are held in millimetres and shown in the display unit. The
/// texts and the menu's rules are plain functions below, usable without a
/// window.
///
/// Thread rules: user-interface thread only.

#include "camlib/geometry/hole.h"

#include <wx/colour.h>
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxStaticText;

/// Row backgrounds of an enabled and of a disabled hole.
extern const wxColour kHoleEnabledColour;
extern const wxColour kHoleDisabledColour;

/// Menu ids of the context menu's items.
enum HoleMenuId
{
    kHoleMenuEnableAll = 20515,
    kHoleMenuDisableAll = 20516,
    kHoleMenuEnable = 20517,
    kHoleMenuDisable = 20518,
    kHoleMenuDisableDiameter = 20519,
    kHoleMenuEnableDiameter = 20520,
};

/// One context-menu item: its id and its untranslated text.
struct HoleMenuItem
{
    int id;
    const char* text;
};

/// The items of the context menu for `count` holes of which `enabled` are
/// enabled, in menu order: "Enable All", "Disable All", "Enable This
/// Diameter", "Disable This Diameter", "Enable", "Disable", each enabling
/// item only when some hole is disabled and each disabling item only when
/// some hole is enabled.
std::vector<HoleMenuItem> HoleMenuItems(std::size_t count, std::size_t enabled);

/// The text of column `column` (1 "Diameter", 2 "Location (X,Y)", 3 "Depth"
/// below `topZ`, 4 "Type") of `h`'s row, lengths in millimetres when
/// `displayMM`, else inches, 3 decimals; column 0 and others give "".
/// The type names are translated; an unknown type gives "".
std::wstring HoleCellText(const hole& h, int column, double topZ, bool displayMM);

/// The translated count label: "<enabled> of <all> Holes Selected".
std::wstring HoleCountText(const std::vector<hole>& holes);

/// The indices of the holes whose diameter differs from `diameter` by less
/// than `tolerance`.
std::vector<std::size_t> HolesOfDiameter(const std::vector<hole>& holes, double diameter, double tolerance);

class dlgHoles : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgHoles);

public:
    /// No window; `Create` makes it.
    dlgHoles();
    dlgHoles(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
             long style);
    ~dlgHoles() override;

    /// Creates the window named "dialog", builds the controls, fits the
    /// dialog to them and centres it.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Fills the list from `holes` (every row enabled and marked "X"),
    /// clears `selectedRow` and the return code, shows the dialog and
    /// returns at once with the result of showing it (true as an int).
    /// The dialog is hidden by "OK" (return code wxID_OK), "Cancel",
    /// Escape or the close box (return code left 0).
    int ShowModal() override;

    /// Enables or disables row `row` (colour, "X" mark, the hole's flag);
    /// rows outside the list are ignored.
    void SetRowEnabled(long row, bool enabled);
    /// Rewrites the count label from the enabled flags.
    void UpdateCount();
    /// What a right click on `row` does before the menu pops up: replaces
    /// `popupMenu` by a new menu of `HoleMenuItems`, makes `row` (when it is
    /// one) the selected row and its diameter `rowDiameter`, and sets
    /// `changed`.
    void PrepareContextMenu(long row);

    /// Filled by the caller before `ShowModal`; the dialog writes only
    /// `enabled`.
    std::vector<hole> holes;
    /// The menu of the last right click, kept until the next one.
    std::shared_ptr<wxMenu> popupMenu;
    /// The row last selected, activated or right-clicked, or -1.
    int selectedRow = -1;
    /// `selectedRow` under its second name.
    int& selectedHole = selectedRow;
    /// Diameter of the row last activated or right-clicked (millimetres).
    double rowDiameter = 0.0;
    /// Holes within less than this of `rowDiameter` count as that diameter.
    double diameterTolerance = 0.005;
    /// The model's highest and lowest Z (millimetres); "Depth" is measured
    /// down from `topZ`.
    double topZ = 0.0;
    double bottomZ = 0.0;
    /// Set by every list and menu action; the caller clears it.
    bool changed = false;
    /// Lengths in millimetres when true, else inches.
    bool displayMM = true;
    wxListCtrl* listCtrl = nullptr;
    wxStaticText* countLabel = nullptr;

private:
    void OnSelected(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnRightClick(wxListEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnDisable(wxCommandEvent& event);
    void OnEnable(wxCommandEvent& event);
    void OnDisableAll(wxCommandEvent& event);
    void OnEnableAll(wxCommandEvent& event);
    void OnEnableDiameter(wxCommandEvent& event);
    void OnDisableDiameter(wxCommandEvent& event);

    void FillRow(long row);
    void SetAllEnabled(bool enabled);
    void SetDiameterEnabled(bool enabled);
    void AfterEnableAction();

    wxDECLARE_EVENT_TABLE();
};
