// "SetDefaultUnits": asks once, on the first start, in which unit lengths
// are shown, and remembers the answer in "DisplayMM".
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/ShortChoiceDialog.h"
#include "platform/TranslatedText.h"

namespace {

// Two preferences work together here: one holds the unit and the other records that the question
// was answered. Only the second decides whether the dialog appears.
class CCMDDefaultUnits : public CCAMCommand
{
public:
    CCMDDefaultUnits() : CCAMCommand(kAvailableAlways, "SetDefaultUnits", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        Preferences* prefs = GetPreferences();
        // Sets the fallback before the read below, and `answered` starts as false as well, so a
        // first start leads to the question.
        prefs->SetDefaultBool("DID_SET_DEFAULT_UNITS", false);
        bool answered = false;
        prefs->GetBool("DID_SET_DEFAULT_UNITS", answered);
        if (answered) return Result::Ok();

        wxArrayString choices;
        // The order of the entries matters: index 0 is read back below as millimetres and index 1
        // as inches.
        choices.Add(wxString(tlGUI::Translate("MM")));
        choices.Add(wxString(tlGUI::Translate("Inch")));
        ShortChoiceDialog dialog(GetDialogParent(),
                                 wxString(tlGUI::Translate("What units would you like to use?")),
                                 wxString(tlGUI::Translate("Select Units")), choices);
        dialog.SetSelection(0);
        // Cancel writes neither preference, so the next run asks again.
        if (dialog.ShowModal() != wxID_CANCEL) {
            SetDisplayMM(*prefs, dialog.GetSelection() == 0);
            prefs->SetBool("DID_SET_DEFAULT_UNITS", true);
        }
        return Result::Ok();
    }
};

const CCMDDefaultUnits g_defaultUnits;

} // namespace
