/*
 * Runs the tool editor on a working copy, so the caller's tool changes only at the very end.
 * `EditTool` fills the copy from the tool, `Run` shows it and `ReadControls` brings the entries
 * back, checking them on OK. A refused value keeps the dialog open with its field focused. The
 * control pointers are usable only once loading has succeeded, which `m_loaded` records. Lengths
 * stay in millimetres in the copy; its `metric` flag decides how the texts are written and read.
 */
#include "dialogs/EditToolDialog.h"

#include "controller/DataFolders.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/GuiPlatform.h"
#include "tl/core/log.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <utility>

namespace {

// A missing control and one of another class both end as null, since the cast of a null window is
// null. `ok` is only ever cleared here, so one flag can gather a whole series of lookups and every
// missing name gets logged.
template <typename T>
T* FindControl(wxWindow* dialog, const char* name, bool& ok)
{
    auto* control = dynamic_cast<T*>(dialog->FindWindow(XRCID(name)));
    if (!control) {
        logInfo(std::string("Tool editor layout lacks the control ") + name);
        ok = false;
    }
    return control;
}

// No percentage shows as an empty field, which keeps it distinct from a typed 0.
void SetStepoverText(wxTextCtrl* control, const std::optional<double>& percent)
{
    if (percent)
        tlGUI::SetCtrlNumber(control, *percent, 1);
    else
        tlGUI::SetCtrlText(control, std::string());
}

std::optional<double> ReadStepover(wxTextCtrl* control)
{
    std::wstring text;
    tlGUI::GetCtrlText(control, text);
    // Spaces and tabs alone count as empty, so a stepover that was absent when shown is absent
    // again when read.
    if (text.find_first_not_of(L" \t") == std::wstring::npos) return std::nullopt;
    double percent = 0;
    tlGUI::GetCtrlNumber(control, percent);
    return percent;
}

} // namespace

EditToolDialog::EditToolDialog(wxWindow* parent)
{
    InitWidgetsFromXRC(parent);
}

EditToolDialog::~EditToolDialog() = default;

void EditToolDialog::InitWidgetsFromXRC(wxWindow* parent)
{
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "ID_EDIT_TOOL_DIALOG")) {
        logInfo("Tool editor layout not found");
        return;
    }
    bool ok = true;
    m_description = FindControl<wxTextCtrl>(this, "idDescription", ok);
    m_toolNumber = FindControl<wxTextCtrl>(this, "idToolNumber", ok);
    m_overallLength = FindControl<wxTextCtrl>(this, "idOverallLength", ok);
    m_shaftDiameter = FindControl<wxTextCtrl>(this, "idShaftDiameter", ok);
    m_fluteDiameter = FindControl<wxTextCtrl>(this, "idFluteDiameter", ok);
    m_fluteLength = FindControl<wxTextCtrl>(this, "idFluteLength", ok);
    m_cornerRadius = FindControl<wxTextCtrl>(this, "idCornerRadius", ok);
    m_taperAngle = FindControl<wxTextCtrl>(this, "idTaperAngle", ok);
    m_numFlutes = FindControl<wxChoice>(this, "idNumFlutes", ok);
    m_feedrate = FindControl<wxTextCtrl>(this, "idFeedrate", ok);
    m_plungeRate = FindControl<wxTextCtrl>(this, "idPlungerate", ok);
    m_rpm = FindControl<wxTextCtrl>(this, "idRPM", ok);
    m_stepover = FindControl<wxTextCtrl>(this, "idStepover", ok);
    m_stepDown = FindControl<wxTextCtrl>(this, "idStepdown", ok);
    m_automatic = FindControl<wxCheckBox>(this, "idAutoSpeedsFeeds", ok);
    m_toolType = FindControl<wxChoice>(this, "idToolType", ok);
    m_units = FindControl<wxChoice>(this, "idUnits", ok);
    m_toolImage = FindControl<wxStaticBitmap>(this, "idToolImage", ok);
    auto* okButton = FindControl<wxButton>(this, "wxID_OK", ok);
    auto* cancelButton = FindControl<wxButton>(this, "wxID_CANCEL", ok);
    // The bindings below dereference the controls, so an incomplete layout stops here with
    // `m_loaded` still false.
    if (!ok) return;
    m_loaded = true;

    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    // The event is not skipped, so the toolkit's own OK handling does not run the checks a second
    // time. A refusal simply leaves the dialog open.
    okButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CheckValues()) EndModal(wxID_OK);
    });
    // The texts are still in the old unit when the choice changes, so they are read under the old
    // flag before it flips. A length of 25.4 entered in millimetres is stored as 25.4 and then
    // shown as 1 inch.
    m_units->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        ReadControls(false);
        m_values.metric = m_units->GetSelection() != 0;
        TransferToControls();
    });
    m_toolType->Bind(wxEVT_CHOICE,
                     [this](wxCommandEvent&) { SetToolType(m_toolType->GetSelection(), true); });
    m_automatic->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent& event) { EnableCuttingFields(event.IsChecked()); });
}

bool EditToolDialog::Run()
{
    if (!m_loaded) return false;
    // The kind is derived from the geometry again, because the caller may have changed the working
    // copy through `Values`.
    m_values.toolType = EditToolTypeOf(m_values);
    TransferToControls();
    EnableCuttingFields(m_automatic->GetValue());
    SetToolType(m_toolType->GetSelection(), false);
    // Cleared so that a pass from an earlier run cannot count. Ending with OK is not enough for
    // true: the last check must have passed as well.
    m_checked = false;
    return ShowModal() == wxID_OK && m_checked;
}

// Rates go through the length helper too, since per-minute rates convert by the same factor as
// lengths: 254 mm/min is 10 in/min. Angle, stepover and spindle speed have no length unit.
void EditToolDialog::TransferToControls()
{
    const EditToolValues& v = m_values;
    const bool mm = v.metric;
    tlGUI::SetCtrlText(m_description, v.description);
    tlGUI::SetCtrlInt(m_toolNumber, v.toolNumber);
    tlGUI::SetCtrlLength(m_overallLength, v.overallLength, mm, -1);
    tlGUI::SetCtrlLength(m_shaftDiameter, v.shaftDiameter, mm, -1);
    tlGUI::SetCtrlLength(m_fluteDiameter, v.fluteDiameter, mm, -1);
    tlGUI::SetCtrlLength(m_fluteLength, v.fluteLength, mm, -1);
    tlGUI::SetCtrlLength(m_cornerRadius, v.cornerRadius, mm, -1);
    tlGUI::SetCtrlNumber(m_taperAngle, v.taperAngle, 1);
    tlGUI::SetChoiceIndex(m_numFlutes, v.fluteIndex);
    tlGUI::SetCtrlLength(m_feedrate, v.feedrate, mm, 1);
    tlGUI::SetCtrlLength(m_plungeRate, v.plungeRate, mm, 1);
    tlGUI::SetCtrlInt(m_rpm, v.rpm);
    SetStepoverText(m_stepover, v.stepover);
    tlGUI::SetCtrlLength(m_stepDown, v.stepDown, mm, -1);
    tlGUI::SetCheck(m_automatic, v.automatic);
    tlGUI::SetChoiceBool(m_units, mm);
    tlGUI::SetChoiceIndex(m_toolType, v.toolType);
}

bool EditToolDialog::ReadControls(bool check)
{
    EditToolValues& v = m_values;
    // Lengths are read in the unit they were written in, before the unit
    // choice is read.
    const bool mm = v.metric;
    tlGUI::GetCtrlText(m_description, v.description);
    tlGUI::GetCtrlInt(m_toolNumber, v.toolNumber);
    tlGUI::GetCtrlLength(m_overallLength, v.overallLength, mm);
    tlGUI::GetCtrlLength(m_shaftDiameter, v.shaftDiameter, mm);
    tlGUI::GetCtrlLength(m_fluteDiameter, v.fluteDiameter, mm);
    tlGUI::GetCtrlLength(m_fluteLength, v.fluteLength, mm);
    tlGUI::GetCtrlLength(m_cornerRadius, v.cornerRadius, mm);
    tlGUI::GetCtrlNumber(m_taperAngle, v.taperAngle);
    tlGUI::GetChoiceIndex(m_numFlutes, v.fluteIndex);
    tlGUI::GetCtrlLength(m_feedrate, v.feedrate, mm);
    tlGUI::GetCtrlLength(m_plungeRate, v.plungeRate, mm);
    tlGUI::GetCtrlInt(m_rpm, v.rpm);
    v.stepover = ReadStepover(m_stepover);
    tlGUI::GetCtrlLength(m_stepDown, v.stepDown, mm);
    tlGUI::GetCheck(m_automatic, v.automatic);
    tlGUI::GetChoiceBool(m_units, v.metric);
    tlGUI::GetChoiceIndex(m_toolType, v.toolType);
    // A unit change stops here, so half-finished entries can be converted without an error
    // message.
    if (!check) return true;
    // The checks see the texts too: a value alone does not tell text without
    // a number, or a spindle speed with a fraction, from a number typed.
    using F = EditToolField;
    const std::pair<F, wxTextCtrl*> typed[] = {
        {F::ToolNumber, m_toolNumber},       {F::FluteDiameter, m_fluteDiameter},
        {F::FluteLength, m_fluteLength},     {F::ShaftDiameter, m_shaftDiameter},
        {F::OverallLength, m_overallLength}, {F::TaperAngle, m_taperAngle},
        {F::CornerRadius, m_cornerRadius},   {F::Feedrate, m_feedrate},
        {F::PlungeRate, m_plungeRate},       {F::RPM, m_rpm},
        {F::Stepover, m_stepover},           {F::StepDown, m_stepDown},
    };
    EditToolTexts texts;
    for (const auto& [field, control] : typed) tlGUI::GetCtrlText(control, texts[field]);
    // The check may also adjust the working copy. With a flute length of 30 and an overall length
    // of 25, the overall length becomes 30; a ball mill gets half its flute diameter as corner
    // radius.
    std::optional<EditToolRefusal> refusal = CheckEditToolValues(v, m_limits, texts);
    if (!refusal && m_accept && m_original) {
        // The acceptance judges a copy of the original with the edits written in, so it also sees
        // properties the dialog does not offer, and a refusal leaves the caller's tool untouched.
        CTool edited(*m_original);
        WriteEditToolValues(v, edited);
        std::wstring why = m_accept(edited);
        if (!why.empty()) refusal = EditToolRefusal{EditToolField::ToolNumber, std::move(why)};
    }
    m_checked = !refusal;
    if (refusal) {
        GuiPlatform::Get().Error(refusal->message);
        wxWindow* field = FieldControl(refusal->field);
        // The number of flutes is a choice, not a text, so it only receives the focus.
        if (auto* text = dynamic_cast<wxTextCtrl*>(field)) text->SelectAll();
        if (field) field->SetFocus();
    }
    return m_checked;
}

// Keeps its own copy of the tool, so later changes to the caller's object do not reach the check.
void EditToolDialog::SetAcceptance(const CTool& original, EditToolAcceptance accept)
{
    m_original = std::make_shared<const CTool>(original);
    m_accept = std::move(accept);
}

bool EditToolDialog::TransferDataFromWindow()
{
    // Without a complete layout the control pointers may be null, so `m_loaded` is tested before
    // anything is read.
    return m_loaded && CheckValues();
}

wxWindow* EditToolDialog::FieldControl(EditToolField field) const
{
    switch (field) {
    case EditToolField::ToolNumber:
        return m_toolNumber;
    case EditToolField::FluteDiameter:
        return m_fluteDiameter;
    case EditToolField::FluteLength:
        return m_fluteLength;
    case EditToolField::ShaftDiameter:
        return m_shaftDiameter;
    case EditToolField::OverallLength:
        return m_overallLength;
    case EditToolField::TaperAngle:
        return m_taperAngle;
    case EditToolField::CornerRadius:
        return m_cornerRadius;
    case EditToolField::NumFlutes:
        return m_numFlutes;
    case EditToolField::Feedrate:
        return m_feedrate;
    case EditToolField::PlungeRate:
        return m_plungeRate;
    case EditToolField::RPM:
        return m_rpm;
    case EditToolField::Stepover:
        return m_stepover;
    case EditToolField::StepDown:
        return m_stepDown;
    }
    return nullptr;
}

void EditToolDialog::SetToolType(int type, bool chosen)
{
    // Also catches the -1 of a choice without a selection; kind, fields and picture then stay as
    // they are.
    if (type < kEditEndmill || type > kEditTaperedBallMill) return;
    // Without the reset, a 6 mm ball mill turned into an end mill would keep its radius of 3, and
    // `EditToolTypeOf` would take it for a ball mill again the next time it opens.
    if (chosen) ChooseEditToolType(m_values, type);
    m_values.toolType = type;
    m_taperAngle->Enable(EditToolTypeIsTapered(type));
    m_cornerRadius->Enable(EditToolTypeHasCornerRadius(type));
    // Only this field is rewritten. A full transfer would replace entries typed since the last
    // read with the older working copy.
    if (chosen && EditToolTypeHasCornerRadius(type))
        tlGUI::SetCtrlLength(m_cornerRadius, m_values.cornerRadius, m_values.metric, -1);
    const wxImage image = LoadEmbeddedImage(EditToolTypeImage(type));
    // When the picture cannot be loaded, the previous one stays.
    if (image.IsOk()) m_toolImage->SetBitmap(wxBitmap(image));
}

// Disabled fields are still read back, but `CheckEditToolValues` returns before their ranges when
// the tool is automatic.
void EditToolDialog::EnableCuttingFields(bool automatic)
{
    for (wxTextCtrl* field : {m_feedrate, m_plungeRate, m_rpm, m_stepover, m_stepDown})
        field->Enable(!automatic);
}

bool EditTool(const std::shared_ptr<CTool>& tool, wxWindow* parent, const EditToolMachineLimits& machine,
              EditToolAcceptance accept)
{
    if (!tool) return false;
    EditToolDialog dialog(parent);
    // Must come before `Run`, which would only return false and so look like a cancel.
    if (!dialog.IsLoaded()) {
        GuiPlatform::Get().Error(
            tlGUI::Translate("The tool editor could not be opened: its layout is missing."));
        return false;
    }
    dialog.Values() = EditToolValuesFromTool(*tool);
    dialog.SetMachineLimits(machine);
    // Set before the dialog runs, so the copy it keeps is the tool as it was before the edit.
    if (accept) dialog.SetAcceptance(*tool, std::move(accept));
    if (!dialog.Run()) return false;
    WriteEditToolValues(dialog.Values(), *tool);
    return true;
}
