/*
 * Runs the cycle shared by the operation dialogs: values go from the members into the controls,
 * the user edits, and OK reads them back and checks them. A derived class calls LoadLayout first,
 * because the other methods use the control pointers it sets. The caller fills the value members
 * before Execute. The virtual hooks add the kind's own fields at fixed points of showing, reading,
 * checking and recalculating.
 */
#include "dialogs/OperationDialog.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/GuiPlatform.h"
#include "tl/core/Exception.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

OperationDialog::OperationDialog(FeedsAndSpeedsCalculator calculator) : m_calculator(calculator) {}

OperationDialog::~OperationDialog() = default;

void OperationDialog::SetContext(CTolvane* controller, CTolvaneDoc* doc)
{
    m_controller = controller;
    m_doc = doc;
}

// Never returns, which is why Find can hand out its pointer without callers testing for null.
void OperationDialog::MissingControl(const char* name, const char* member)
{
    throw tl::Exception(std::string("The dialog layout has no control ") + name + " for " + member + ".");
}

void OperationDialog::LoadLayout(const char* resource)
{
    // Over the main window, not in the middle of the screen.
    if (!wxXmlResource::Get()->LoadDialog(this, GetDialogParent(), resource))
        throw tl::Exception(std::string("The dialog layout ") + resource + " is missing.");
    CentreOnParent();
    ShowAtOnce(*this);
    feedrateCtrl = Find<wxTextCtrl>("idFeedrate", "feedrateCtrl");
    plungerateCtrl = Find<wxTextCtrl>("idPlungeRate", "plungerateCtrl");
    rpmCtrl = Find<wxTextCtrl>("idRPM", "rpmCtrl");
    toolTextCtrl = Find<wxStaticText>("idToolText", "toolTextCtrl");
    m_unitsText = Find<wxStaticText>("idUnitsText", "unitsText");
    // The event is not skipped, so wxDialog's own OK handling does not run and a refused entry
    // keeps the dialog open.
    Find<wxButton>("wxID_OK", "OK")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ValidateValues(true)) EndModal(wxID_OK);
    });
    // Nothing is rolled back: a refused OK or a tool pick may already have changed the value
    // members. Only the result code tells the caller whether to use them.
    Find<wxButton>("wxID_CANCEL", "Cancel")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        EndModal(wxID_CANCEL);
    });
    Find<wxButton>("idToolButton", "Select Tool")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnSelectTool();
    });
}

// Both event kinds are bound because the control may be a choice or a check box. Skipping the
// event lets other handlers for it run as well.
void OperationDialog::UpdateEnablingOn(wxWindow* control)
{
    control->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        UpdateEnabling();
        event.Skip();
    });
    control->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        UpdateEnabling();
        event.Skip();
    });
}

bool OperationDialog::Execute()
{
    return ShowModalWithValues() == wxID_OK;
}

// The controls are filled before UpdateEnabling because the enabling rule reads their state, not
// the value members.
int OperationDialog::ShowModalWithValues()
{
    tlGUI::SetUnitsHint(m_unitsText, Values().displayMM);
    UpdateControls();
    UpdateEnabling();
    return ShowModal();
}

void OperationDialog::ShowToolLabel()
{
    if (const OperationValues& values = Values(); values.tool)
        tlGUI::SetCtrlLabel(toolTextCtrl, values.tool->GetShortName());
}

void OperationDialog::UpdateControls()
{
    const OperationValues& values = Values();
    tlGUI::SetCtrlLength(feedrateCtrl, values.feedrate, values.displayMM, 1);
    tlGUI::SetCtrlLength(plungerateCtrl, values.plungerate, values.displayMM, 1);
    tlGUI::SetCtrlInt(rpmCtrl, values.rpm);
    ShowValues();
    ShowToolLabel();
}

bool OperationDialog::ValidateValues(bool check)
{
    OperationValues& values = Values();
    // Tested before any field is read, so a missing tool leaves the value members as they were.
    if (check && !values.tool) {
        GuiPlatform::Get().Error(tlGUI::Translate("No tool selected"));
        return false;
    }
    tlGUI::GetCtrlLength(feedrateCtrl, values.feedrate, values.displayMM);
    tlGUI::GetCtrlLength(plungerateCtrl, values.plungerate, values.displayMM);
    tlGUI::GetCtrlInt(rpmCtrl, values.rpm);
    ReadValues();
    // OnSelectTool stops here: it needs the typed values stored, but not judged.
    if (!check) return true;
    if (!CheckBeforeRanges()) return false;
    // Entries and texts are paired by index, and every entry must name a wxTextCtrl of this layout
    // or Find throws. With RpmRange at index 0 and 50 typed, 50 is below the limit of 100, so
    // failure->index is 0 and the message goes to "idRPM". The 50 has already been stored in the
    // values by then.
    const std::vector<OperationRules::RangeEntry> entries = RangeEntries();
    std::vector<std::wstring> texts(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        tlGUI::GetCtrlText(Find<wxTextCtrl>(entries[i].control, entries[i].name), texts[i]);
    const auto failure = OperationRules::FirstRangeFailure(entries, values.displayMM, texts);
    if (!failure) return true;
    return tlGUI::RefuseEntry(Find<wxTextCtrl>(entries[failure->index].control, entries[failure->index].name),
                              failure->message);
}

void OperationDialog::OnSelectTool()
{
    // Without SetContext the program's controller is used, and a missing document is taken from
    // whichever controller was chosen.
    CTolvane* controller = m_controller ? m_controller : GetController();
    CTolvaneDoc* doc = m_doc ? m_doc : controller->GetDoc();
    OperationValues& values = Values();
    std::shared_ptr<CTool> picked = controller->PickTool(values.tool, this);
    if (!picked) return;
    values.tool = picked;
    ShowToolLabel();
    const FeedsAndSpeeds calculated =
        m_calculator(controller->GetMachineStore().GetCurrentMachine(), doc->GetMaterial(), picked, false);
    // The order matters. Typed text is read first, the calculated values then overwrite their
    // members, and UpdateControls writes everything back. Without this read, fields the
    // calculation leaves alone would lose what was typed; reading after the calculation would put
    // the old rates back.
    ValidateValues(false);
    TakeSelectedToolValues(calculated);
    UpdateControls();
}
