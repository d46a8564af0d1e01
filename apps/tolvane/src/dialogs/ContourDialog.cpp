/*
 * Shows and reads the values of a contour or pocket operation, with isPocket choosing the form.
 * The constructor loads the layout once; each Execute then adapts title, stepover and polyline
 * count before the modal loop. Range entries and the data of a picked tool are delegated to
 * ContourRules, which works on the ContourValues part of this object. isPocket and polylineCount
 * must be set before Execute.
 */
#include "dialogs/ContourDialog.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

ContourDialog::ContourDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void ContourDialog::InitWidgetsFromXRC()
{
    LoadLayout("CONTOUR_TOOLPATH_DIALOG");
    stepoverCtrl = Find<wxTextCtrl>("idStepover", "stepoverCtrl");
    stepdownCtrl = Find<wxTextCtrl>("idDepthPerPass", "stepdownCtrl");
    stepoverLabel = Find<wxStaticText>("idStepoverLabel", "stepoverLabel");
    polylineLabel = Find<wxStaticText>("idPolylineLabel", "polylineLabel");
    Find<wxButton>("idSelectPolylines", "Select Polylines")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The values are read before the loop ends, so that what was typed is in the members when
        // the caller shows the dialog again.
        ValidateValues(false);
        EndModal(wxID_MORE);
    });
}

int ContourDialog::Execute()
{
    SetTitle(tlGUI::Translate(isPocket ? "Pocket Toolpath" : "Contour Toolpath"));
    stepoverCtrl->Show(isPocket);
    stepoverLabel->Show(isPocket);
    // The number is put in front of the translated words, giving for example "3 Polylines
    // Selected".
    tlGUI::SetCtrlLabel(polylineLabel,
                        std::to_wstring(polylineCount) + L" " + tlGUI::Translate("Polylines Selected"));
    // The layout is sized with the stepover shown; the contour form shrinks.
    SetMinSize(wxDefaultSize);
    // Has to come after the stepover is shown or hidden and the label is set, because the sizer
    // leaves hidden controls out of its measurement.
    GetSizer()->SetSizeHints(this);
    return ShowModalWithValues();
}

void ContourDialog::ShowValues()
{
    if (isPocket) tlGUI::SetCtrlNumber(stepoverCtrl, stepoverPercent, 1);
    tlGUI::SetCtrlLength(stepdownCtrl, stepdown, displayMM, -1);
}

void ContourDialog::ReadValues()
{
    // The contour form leaves stepoverPercent as it was, so the hidden field, which ShowValues
    // does not fill either, cannot overwrite it.
    if (isPocket) tlGUI::GetCtrlNumber(stepoverCtrl, stepoverPercent);
    tlGUI::GetCtrlLength(stepdownCtrl, stepdown, displayMM);
}

bool ContourDialog::CheckBeforeRanges()
{
    // False has already been explained to the user by the message box.
    if (polylineCount >= 1) return true;
    wxMessageBox(tlGUI::Translate("No polylines selected"), tlGUI::Translate("Error"), wxOK | wxICON_ERROR,
                 this);
    return false;
}

std::vector<OperationRules::RangeEntry> ContourDialog::RangeEntries() const
{
    return ContourRules::RangeEntries(*this);
}

void ContourDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    ContourRules::TakeSelectedToolValues(calculated, *this);
}
