#pragma once
/// The machine definition dialog: edits one `MachineDefinition` (name,
/// spindle power, speed range and rounding step, maximum feed rate and the
/// three travels). Lengths and the feed are shown and typed in the display
/// unit and kept in millimetres; OK closes the dialog only when every value
/// lies in its range. Storing the record is the caller's business; the
/// company, tool diameter, id and preset flag pass through unchanged.
///
/// What the entries show and how their texts are read and checked are plain
/// functions below, usable without a window.
///
/// Thread rules: user-interface thread only.

#include "camlib/tools/MachineDefinition.h"

#include <wx/dialog.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

class wxStaticText;
class wxTextCtrl;

/// The texts of the dialog's entries, in layout order.
struct MachineConfigTexts
{
    std::wstring name;
    std::wstring power;
    std::wstring minRPM;
    std::wstring maxRPM;
    std::wstring roundRPM;
    std::wstring feed;
    std::wstring x;
    std::wstring y;
    std::wstring z;
};

/// The checked entries, in the order they are checked.
enum class MachineConfigField
{
    Power,
    MinRPM,
    MaxRPM,
    RoundRPM,
    Feed,
    X,
    Y,
    Z,
};

struct MachineConfigFailure
{
    MachineConfigField field;
    /// The translated message: the range, or what is wrong with the text.
    std::wstring message;
};

/// What the entries show for `machine`: the power with 3 decimals, speeds
/// as integers, the feed and travels in the display unit (3 decimals in
/// millimetres, 4 in inches).
MachineConfigTexts MachineConfigShow(const MachineDefinition& machine, bool displayMM);

/// Reads the texts into `machine` without checking them: numbers with '.'
/// or ',' (no number reads as 0), speeds as whole numbers with blanks around
/// them allowed (tlGUI::ReadWholeNumber; any other text, 12.5 and 12abc
/// among them, reads as 0), lengths from the display unit into millimetres.
/// The other fields are untouched.
void MachineConfigRead(const MachineConfigTexts& texts, bool displayMM, MachineDefinition& machine);

/// The first refused value, in check order, or nothing. With `texts` (those
/// the values were read from) each field's text is checked first: text
/// without a number is refused with "{} must be a number" and a speed that
/// is not a whole number with "{} must be a whole number", so neither is
/// answered with a range it may well hold. Then the range: the power's
/// fraction is dropped before its check; feed and travels are compared in
/// the display unit against limits of their own per unit.
std::optional<MachineConfigFailure> MachineConfigCheck(const MachineDefinition& machine, bool displayMM,
                                                       const MachineConfigTexts* texts = nullptr);

class dlgMachineConfig : public wxDialog
{
public:
    dlgMachineConfig();
    dlgMachineConfig(wxWindow* parent, wxWindowID id = 10000,
                     const wxString& caption = wxGetTranslation("Machine Configuration"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                  wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = 10000,
                const wxString& caption = wxGetTranslation("Machine Configuration"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    /// Fills the entries from `machine` and `displayMM`, then runs the modal
    /// loop: wxID_OK after an OK whose checks passed, wxID_CANCEL otherwise.
    int ShowModal() override;

    /// Reads every entry into `machine` and checks it; on the first failure
    /// reports it, selects and focuses that entry and returns false.
    bool ReadAndCheck();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    MachineDefinition machine{std::string()};
    bool displayMM = true;

private:
    void Init();
    void CreateControls();
    void OnOK(wxCommandEvent& event);
    wxTextCtrl* Entry(MachineConfigField field) const;
    /// Each entry with the text it shows, in layout order.
    std::array<std::pair<wxTextCtrl*, std::wstring MachineConfigTexts::*>, 9> EntryTexts() const;

    wxTextCtrl* nameEntry = nullptr;
    wxTextCtrl* powerEntry = nullptr;
    wxTextCtrl* minRPMEntry = nullptr;
    wxTextCtrl* maxRPMEntry = nullptr;
    wxTextCtrl* roundRPMEntry = nullptr;
    wxTextCtrl* feedEntry = nullptr;
    wxStaticText* feedUnit = nullptr;
    wxTextCtrl* xEntry = nullptr;
    wxStaticText* xUnit = nullptr;
    wxTextCtrl* yEntry = nullptr;
    wxStaticText* yUnit = nullptr;
    wxTextCtrl* zEntry = nullptr;
    wxStaticText* zUnit = nullptr;

    wxDECLARE_DYNAMIC_CLASS(dlgMachineConfig);
    wxDECLARE_EVENT_TABLE();
};
