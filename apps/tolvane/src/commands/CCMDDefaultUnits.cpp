// "SetDefaultUnits": asks once, on the first start, in which unit lengths
// are shown, and remembers the answer in "DisplayMM".
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include <wx/choicdlg.h>

namespace {

// The toolkit's choice dialog keeps its list's scroll bar always shown, but
// sizes the list to its two rows: shorter than the scroll bar's own minimum,
// which GTK reports as a critical error every time the dialog opens. Two
// rows never need scrolling, so the list shows a scroll bar only if needed.
class UnitsDialog : public wxSingleChoiceDialog
{
public:
    UnitsDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                const wxArrayString& choices)
    {
        // Made in two steps so that the list comes from this class's
        // CreateList, not from the base's while it is being constructed.
        Create(parent, message, caption, choices);
    }

protected:
    wxListBoxBase* CreateList(int n, const wxString* choices, long styleLbox) override
    {
        return wxSingleChoiceDialog::CreateList(n, choices, (styleLbox & ~wxLB_ALWAYS_SB) | wxLB_NEEDED_SB);
    }
};

class CCMDDefaultUnits : public CCAMCommand
{
public:
    CCMDDefaultUnits() : CCAMCommand(kAvailableAlways, "SetDefaultUnits", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        Preferences* prefs = GetPreferences();
        prefs->SetDefaultBool("DID_SET_DEFAULT_UNITS", false);
        bool answered = false;
        prefs->GetBool("DID_SET_DEFAULT_UNITS", answered);
        if (answered) return Result::Ok();

        wxArrayString choices;
        choices.Add(wxString(tlGUI::Translate("MM")));
        choices.Add(wxString(tlGUI::Translate("Inch")));
        UnitsDialog dialog(GetShellWindow(), wxString(tlGUI::Translate("What units would you like to use?")),
                           wxString(tlGUI::Translate("Select Units")), choices);
        dialog.SetSelection(0);
        if (dialog.ShowModal() != wxID_CANCEL) {
            SetDisplayMM(*prefs, dialog.GetSelection() == 0);
            prefs->SetBool("DID_SET_DEFAULT_UNITS", true);
        }
        return Result::Ok();
    }
};

const CCMDDefaultUnits g_defaultUnits;

} // namespace
