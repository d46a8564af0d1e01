/*
 * Carries four settings from their store into a modal dialog's controls and, on OK, back again.
 * The constructor builds the controls, reads the settings into `m_settings` and ties the three
 * check boxes to its fields by validators, while the units choice is copied by hand in both
 * directions. OK pulls the controls into `m_settings`, applies them and only then closes and
 * redraws the view. `m_settings` is the one copy between controls and store, so leaving by Cancel
 * simply drops it.
 */
#include "dialogs/CdlgPrefs.h"

#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgYesNoDontAsk.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"
#include "view/DrawPrimitives.h"

#include "tolvane/model/PolygonEdge.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

namespace {
// Reading and storing share this key; a different spelling in one of them would lose the setting
// between runs.
constexpr const char* kFullProgramZeroKey = "ShowFullProgramZero";
}

PrefsSettings ReadPrefsSettings(const Preferences& prefs)
{
    PrefsSettings settings;
    settings.showGeometryEdges = GetFindPolygonEdges();
    settings.showThickLines = GetDisplayThickLines(prefs);
    // Set before the lookup, whose result is ignored, so a missing key leaves the marker shown in
    // full.
    settings.showFullProgramZero = true;
    prefs.GetBool(kFullProgramZeroKey, settings.showFullProgramZero);
    settings.displayMM = GetDisplayMM(prefs);
    return settings;
}

void ApplyPrefsSettings(Preferences& prefs, const PrefsSettings& settings)
{
    prefs.SetBool(kFullProgramZeroKey, settings.showFullProgramZero);
    // Storing the preference does not by itself change the marker in view, so the view's own
    // switch is set as well.
    SetShowFullProgramZero(settings.showFullProgramZero);
    SetFindPolygonEdges(settings.showGeometryEdges);
    SetDisplayThickLines(prefs, settings.showThickLines);
    SetDisplayMM(prefs, settings.displayMM);
}

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgPrefs, wxDialog)
    EVT_BUTTON(CdlgPrefs::ID_OK, CdlgPrefs::OnOK)
    EVT_BUTTON(CdlgPrefs::ID_RESET_DONT_ASK, CdlgPrefs::OnResetDontAsk)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgPrefs::CdlgPrefs(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, tlGUI::Translate("Preferences"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    CreateControls(true, true);
    CentreOnParent();
    // The controls must exist by now, because `FindWindow` looks them up by id. The validators
    // keep pointers into `m_settings`, so it has to be a member; they fill the check boxes when
    // the dialog is initialised for showing.
    m_settings = ReadPrefsSettings(*GetPreferences());
    FindWindow(ID_GEOMETRY_EDGES)->SetValidator(wxGenericValidator(&m_settings.showGeometryEdges));
    FindWindow(ID_THICK_LINES)->SetValidator(wxGenericValidator(&m_settings.showThickLines));
    FindWindow(ID_FULL_PROGRAM_ZERO)->SetValidator(wxGenericValidator(&m_settings.showFullProgramZero));
    // `wxGenericValidator` ties a `wxChoice` to an int or a string, not to a bool, so this control
    // is set here and read back in `OnOK`.
    tlGUI::SetChoiceBool(static_cast<wxChoice*>(FindWindow(ID_UNITS)), m_settings.displayMM);
}

CdlgPrefs::~CdlgPrefs() = default;

wxSizer* CdlgPrefs::CreateControls(bool fit, bool setSizer)
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* graphics = new wxStaticBoxSizer(wxVERTICAL, this, tlGUI::Translate("Graphics Preferences"));
    graphics->Add(
        new wxCheckBox(graphics->GetStaticBox(), ID_GEOMETRY_EDGES, tlGUI::Translate("Show Geometry Edges")),
        0, wxEXPAND | wxALL, border);
    graphics->Add(
        new wxCheckBox(graphics->GetStaticBox(), ID_THICK_LINES, tlGUI::Translate("Show Thick Lines")), 0,
        wxEXPAND | wxALL, border);
    top->Add(graphics, 0, wxEXPAND | wxALL, border);

    auto* geometry = new wxStaticBoxSizer(wxVERTICAL, this, tlGUI::Translate("Geometry Preferences"));
    geometry->Add(new wxCheckBox(geometry->GetStaticBox(), ID_FULL_PROGRAM_ZERO,
                                 tlGUI::Translate("Show Full Program Zero")),
                  0, wxALL, border);
    top->Add(geometry, 0, wxEXPAND | wxALL, border);

    auto* global = new wxStaticBoxSizer(wxVERTICAL, this, tlGUI::Translate("Global Preferences"));
    auto* unitsRow = new wxBoxSizer(wxHORIZONTAL);
    unitsRow->Add(
        new wxStaticText(global->GetStaticBox(), ID_UNITS_LABEL, tlGUI::Translate("User Interface Units")), 0,
        wxEXPAND | wxALL, border);
    // The bool helpers receive only the control and a bool, so the list itself decides which entry
    // means millimetres: keep inch first and mm second.
    wxArrayString units;
    units.Add(tlGUI::Translate("Inch"));
    units.Add(tlGUI::Translate("mm"));
    unitsRow->Add(new wxChoice(global->GetStaticBox(), ID_UNITS, wxDefaultPosition, wxDefaultSize, units), 0,
                  wxEXPAND | wxALL, border);
    global->Add(unitsRow, 0, wxEXPAND | wxALL, border);
    global->Add(new wxButton(global->GetStaticBox(), ID_RESET_DONT_ASK,
                             tlGUI::Translate("Reset \"Don't Ask Again\" settings")),
                0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    top->Add(global, 0, wxEXPAND | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_OK, tlGUI::Translate("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 border);
    buttons->Add(new wxButton(this, wxID_CANCEL, tlGUI::Translate("Cancel")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    // `SetSizeHints` also makes the fitted size the dialog's minimum. Without `setSizer`, `fit`
    // has no effect.
    if (setSizer) {
        SetSizer(top);
        if (fit) top->SetSizeHints(this);
    }
    return top;
}

void CdlgPrefs::OnOK(wxCommandEvent&)
{
    // `ID_OK` is not `wxID_OK`, so wxDialog's own validate-and-transfer step does not run for this
    // button and is done here. A failure leaves the dialog open with nothing applied.
    if (!Validate() || !TransferDataFromWindow()) return;
    tlGUI::GetChoiceBool(static_cast<wxChoice*>(FindWindow(ID_UNITS)), m_settings.displayMM);
    ApplyPrefsSettings(*GetPreferences(), m_settings);
    // `EndModal` only asks the modal loop to stop, so the redraw below still runs before
    // `ShowModal` returns, with the new settings already applied.
    EndModal(1);
    RefreshShellView();
}

void CdlgPrefs::OnResetDontAsk(wxCommandEvent&)
{
    ResetDontAskAgain();
    FindWindow(ID_RESET_DONT_ASK)->Disable();
}
