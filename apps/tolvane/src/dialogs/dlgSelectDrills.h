#pragma once
/// The drill list dialog: one row per drill size the drill command found,
/// where the user sets per size whether it is drilled and with which tool
/// number, tip angle, extra depth, plunge rate and spindle speed. It edits
/// the caller's groups in place (a row's values reach its group when the
/// row is left or on OK); the caller uses them only after wxID_OK.
///
/// Lengths are kept in millimetres (plunge rate in millimetres per minute)
/// and shown in the display unit. The row's checks and what is stored are
/// plain functions below, usable without a window.
///
/// Thread rules: user-interface thread only.

#include "camlib/ops/DrillGroup.h"

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <vector>

class ToolLibrary;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

/// The values of the row being edited. `extraDepth` is the break-through
/// depth, or the spot-drill depth for the spot-drill group.
struct DrillRowValues
{
    double diameter = 0;
    int toolNumber = 0;
    double tipAngle = 0;
    double extraDepth = 0;
    double plungeRate = 0;
    int rpm = 0;
    bool enabled = false;
};

/// The values of `group`'s row.
DrillRowValues DrillRowFromGroup(const DrillGroup& group);

/// The translated message of the last failing test (tool number, tip
/// angle, diameter, plunge rate, RPM, in that order), or an empty text when
/// the values pass.
std::wstring DrillRowCheckMessage(const DrillRowValues& values);

/// The texts of the row's number fields as they stand.
struct DrillRowTexts
{
    std::wstring diameter;
    std::wstring toolNumber;
    std::wstring extraDepth;
    std::wstring plungeRate;
    std::wstring rpm;
};

/// Why a field's text cannot be read: the field and the translated message.
struct DrillRowRefusal
{
    std::wstring DrillRowTexts::*field;
    std::wstring message;
};

/// The refusal of the first field, in the dialog's order, whose text holds
/// no value, or none: a length without a leading number (tlGUI::
/// HasLeadingNumber) gets "{} must be a number"; the tool number and the
/// RPM are whole numbers (tlGUI::ReadWholeNumber, blanks around them
/// ignored) and any other text gets tlGUI::IntEntryMessage's answer with
/// the lowest value the checks take and the int range's top. Each field is
/// named as its label reads; the extra depth is "Max Drill Depth" for the
/// spot drill's row (`spotDrill`), else "Extra Breakthru". Numbers are
/// left to DrillRowCheckMessage.
std::optional<DrillRowRefusal> DrillRowEntryRefusal(const DrillRowTexts& texts, bool spotDrill);

/// Stores `values` into `group`: the enabled flag and tip angle always,
/// each other value only when it passes its check (so a refused value keeps
/// the group's), the extra depth into the spot-drill depth of the spot-drill
/// group and the break-through depth of any other.
void StoreDrillRow(const DrillRowValues& values, DrillGroup& group);

/// The list text of a group: "Spot Drill", or the diameter in the display
/// unit with 3 decimals.
std::wstring DrillRowLabel(const DrillGroup& group, bool metric);

/// Why OK is refused for `clash` among `groups`: the rows by their list
/// text, and the job's cutters and the library's tool with that number
/// described as the program describes them, lengths in the display unit.
/// Translated.
std::wstring DrillNumberClashMessage(const DrillNumberClash& clash, const std::vector<DrillGroup>& groups,
                                     bool metric);

/// The tip angle items, in order: "flat", "90", "118", "135".
const std::vector<std::wstring>& DrillTipAngleItems();
/// The item shown for a tip angle: "flat" for 0, the item equal to the
/// angle rounded to a whole degree, else "118".
int DrillTipAngleIndex(double tipAngle);
/// The angle of an item's text; 0 for a text that is not a number ("flat").
double DrillTipAngleOf(const std::wstring& item);

class dlgSelectDrills : public wxDialog
{
public:
    dlgSelectDrills();
    dlgSelectDrills(wxWindow* parent, wxWindowID id = 10195,
                    const wxString& caption = wxGetTranslation("Select Drills"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = 10195,
                const wxString& caption = wxGetTranslation("Select Drills"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    /// Lists the groups and shows the dialog; wxID_CANCEL at once, without a
    /// window, when there are no groups.
    int ShowModal() override;

    /// Leaves the current row (checked and stored) and loads `row`; false,
    /// staying on the current row, when the row being left fails its checks
    /// or holds text without a value.
    bool SelectRow(int row);
    /// Checks the edited values; shows the failing test's message.
    bool CheckValues();
    /// Writes the edited values into the current group.
    void StoreRow();
    /// Refuses, as the checks do, the first field whose text holds no value
    /// (DrillRowEntryRefusal), its text selected and focused; true when
    /// every field can be read.
    bool CheckTexts();
    /// Reads the diameter, extra depth and plunge rate from the display
    /// unit, and the tool number and RPM, into the edited values; a field
    /// whose text CheckTexts refuses keeps its value. Always true.
    bool ReadFields();
    void WriteFields();

    /// OK's work: validates, refuses text that holds no value (CheckTexts),
    /// reads, checks, stores the current row, then
    /// refuses a tool number that two different drills of the list, or a
    /// drill and a different cutter of `cutters` or of `library`, would
    /// share (FindDrillNumberClash: a library tool of the drill's size is
    /// no different cutter). False, with the reason shown, when the dialog
    /// is to stay open.
    bool AcceptValues();

    int GetCurrentRow() const { return currentRow; }

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// Set by the caller: the display unit is millimetres.
    bool metric = true;
    /// Set by the caller; not owned; edited in place.
    std::vector<DrillGroup>* groups = nullptr;
    /// Set by the caller: the cutters of the job's operations, whose tool
    /// numbers the drills must not take; not owned; may stay null.
    const std::vector<ToolUse>* cutters = nullptr;
    /// Set by the caller: the tool library, whose numbers the drills must
    /// not take from cutters of another size; not owned; may stay null.
    const ToolLibrary* library = nullptr;
    /// Set by the caller: the document's unit (0 inch, 1 millimetre) the
    /// drills are made in, so that they compare with `cutters` as they will
    /// be.
    int units = 1;

private:
    void Init();
    void CreateControls();
    void OnListItemSelected(wxListEvent& event);
    void OnListItemDeselected(wxListEvent& event);
    void OnTipAngleChoice(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxListCtrl* listCtrl = nullptr;
    wxTextCtrl* diameterText = nullptr;
    wxStaticText* diameterUnit = nullptr;
    wxTextCtrl* toolNumberText = nullptr;
    wxChoice* tipAngleChoice = nullptr;
    wxStaticText* extraLabel = nullptr;
    wxTextCtrl* extraText = nullptr;
    wxStaticText* extraUnit = nullptr;
    wxTextCtrl* plungeRateText = nullptr;
    wxStaticText* plungeRateUnit = nullptr;
    wxTextCtrl* rpmText = nullptr;
    wxCheckBox* enabledBox = nullptr;

    DrillRowValues values;
    int currentRow = -1;

    wxDECLARE_DYNAMIC_CLASS(dlgSelectDrills);
    wxDECLARE_EVENT_TABLE();
};
