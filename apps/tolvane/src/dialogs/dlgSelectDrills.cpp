/*
 * Lets the user edit a list of drill groups row by row, holding one row at a time in `values` and
 * writing it back to its group. Plain functions convert, check and store a row; the dialog moves
 * text between its controls and `values`. `currentRow` says which group `values` belongs to, with
 * -1 meaning none, and it decides whether leaving a row stores anything. The caller sets `groups`
 * and the unit before ShowModal, which fills the list and loads row 0. From then on list events
 * load and store rows, and OK stores the last row and tests the tool numbers for clashes before
 * closing.
 */
#include "dialogs/dlgSelectDrills.h"

#include "controller/ToolMessages.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "tl/core/dimension.h"
#include "tl/core/str.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>

#include <cwchar>
#include <limits>
#include <optional>

namespace {

constexpr int kList = 10196;
constexpr int kTipAngle = 10204;

// The lowest values the checks accept; the same limits guard what is stored.
constexpr double kMinPlungeRate = 0.1;
constexpr int kMinRPM = 1;

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

void ShowBox(const char* message, const char* caption)
{
    wxMessageBox(T(message), T(caption), wxOK | wxCENTRE);
}

} // namespace

DrillRowValues DrillRowFromGroup(const DrillGroup& group)
{
    DrillRowValues v;
    v.enabled = group.enabled;
    v.diameter = group.diameter;
    v.toolNumber = group.toolNumber;
    v.tipAngle = group.tipAngle;
    v.plungeRate = group.plungeRate;
    v.rpm = group.rpm;
    // One edit field serves both depths. StoreDrillRow makes the same choice from `spotDrill`, so
    // the two must stay in step or a spot depth would end up in `breakThru`.
    v.extraDepth = group.spotDrill ? group.spotDepth : group.breakThru;
    return v;
}

// The tests run without an early return, so a later failure replaces an earlier message: tool
// number 0 together with RPM 0 reports the RPM. The bounds themselves pass: a tip angle of 0
// (flat) or 180, a plunge rate of 0.1 and an RPM of 1 are accepted.
std::wstring DrillRowCheckMessage(const DrillRowValues& v)
{
    const char* message = nullptr;
    if (v.toolNumber <= 0) message = "Tool number must be greater than zero";
    if (v.tipAngle < 0) message = "Tip angle must be greater than zero";
    if (v.tipAngle > 180) message = "Tip angle must be less than 180";
    if (v.diameter <= 0) message = "Diameter must be greater than zero";
    if (v.plungeRate < kMinPlungeRate) message = "Plunge rate must be greater than 0.1";
    if (v.rpm < kMinRPM) message = "RPM must be greater than 1";
    return message ? tlGUI::Translate(message) : std::wstring();
}

std::optional<DrillRowRefusal> DrillRowEntryRefusal(const DrillRowTexts& texts, bool spotDrill)
{
    // The text fields in the dialog's order; 0 marks a length.
    const struct
    {
        // A pointer to member names the field without a window, and CheckTexts later compares it
        // to find the control to focus.
        std::wstring DrillRowTexts::*field;
        const char* label;
        int min;
    } fields[] = {
        {&DrillRowTexts::diameter, "Diameter", 0},
        {&DrillRowTexts::toolNumber, "Tool Number", 1},
        {&DrillRowTexts::extraDepth, spotDrill ? "Max Drill Depth" : "Extra Breakthru", 0},
        {&DrillRowTexts::plungeRate, "Plunge Rate", 0},
        {&DrillRowTexts::rpm, "RPM", kMinRPM},
    };
    for (const auto& f : fields) {
        const std::wstring& text = texts.*f.field;
        const std::wstring name = tlGUI::Translate(f.label);
        int whole = 0;
        // `min` selects the kind of test as well as the limit. Lengths need just a leading number
        // here, while whole numbers must be readable in full. A tool number of "0" still reads as
        // whole and passes, because its range is left to DrillRowCheckMessage.
        if (f.min == 0 && !tlGUI::HasLeadingNumber(text))
            return DrillRowRefusal{f.field, tlGUI::NotANumberMessage(name)};
        if (f.min > 0 && tlGUI::ReadWholeNumber(text, whole) != tlGUI::WholeNumberText::Whole)
            return DrillRowRefusal{
                f.field, tlGUI::IntEntryMessage(text, f.min, std::numeric_limits<int>::max(), name)};
    }
    return std::nullopt;
}

void StoreDrillRow(const DrillRowValues& v, DrillGroup& group)
{
    group.enabled = v.enabled;
    // Each guard repeats the limit of DrillRowCheckMessage, because OnListItemDeselected stores
    // without calling CheckValues. With an RPM of 0 and a diameter of 6, the group takes the
    // diameter and keeps its old RPM.
    if (v.diameter > 0) group.diameter = v.diameter;
    if (v.toolNumber > 0) group.toolNumber = v.toolNumber;
    group.tipAngle = v.tipAngle;
    if (v.rpm >= kMinRPM) group.rpm = v.rpm;
    if (v.plungeRate >= kMinPlungeRate) group.plungeRate = v.plungeRate;
    (group.spotDrill ? group.spotDepth : group.breakThru) = v.extraDepth;
}

std::wstring DrillRowLabel(const DrillGroup& group, bool metric)
{
    if (group.spotDrill) return tlGUI::Translate("Spot Drill");
    // Groups hold millimetres, so a 6.35 mm drill is listed as "0.250" when inches are shown.
    const double shown = metric ? group.diameter : group.diameter / 25.4;
    return wxString(fmt::format("{:.3f}", shown)).ToStdWstring();
}

std::wstring DrillNumberClashMessage(const DrillNumberClash& clash, const std::vector<DrillGroup>& groups,
                                     bool metric)
{
    std::wstring rows;
    for (std::size_t k = 0; k < clash.groups.size(); ++k) {
        // The last separator is the word "and", the earlier ones are commas: three rows read "a",
        // "b" and "c", two rows read "a" and "b".
        if (k > 0) rows += k + 1 == clash.groups.size() ? L" " + tlGUI::Translate("and") + L" " : L", ";
        rows += L"\"" + DrillRowLabel(groups[clash.groups[k]], metric) + L"\"";
    }
    const std::wstring number = std::to_wstring(clash.number);
    // With neither a job cutter nor a library tool involved, the clash lies between rows of this
    // list, and one sentence is enough. Otherwise each source of the clash gets its own paragraph,
    // and both can appear together.
    if (clash.cutters.empty() && !clash.libraryTool)
        return tlGUI::FormatTranslated(
            "The drills {} have tool number {}, but they are different drills: the machine would drill with "
            "the wrong one. Give each drill its own tool number.",
            {rows, number});
    const int unit = metric ? Dimension::MM : Dimension::INCH;
    const std::wstring lengths = metric ? L"mm" : L"in";
    std::vector<std::wstring> paragraphs;
    if (!clash.cutters.empty())
        paragraphs.push_back(tlGUI::FormatTranslated(
            "Tool number {} of {} is already the number of another cutter of the job (lengths in {}):{}",
            {number, rows, lengths, ToolUseLines(clash.cutters, unit)}));
    if (clash.libraryTool)
        paragraphs.push_back(tlGUI::FormatTranslated(
            "Tool number {} of {} is already the number of another cutter of the tool library (lengths in "
            "{}):\n    {}",
            {number, rows, lengths, clash.libraryTool->GetDescription(unit)}));
    paragraphs.push_back(tlGUI::Translate("Give each drill a tool number no other cutter uses."));
    return joinFirst(paragraphs, L"\n\n", paragraphs.size());
}

const std::vector<std::wstring>& DrillTipAngleItems()
{
    static const std::vector<std::wstring> items = {L"flat", L"90", L"118", L"135"};
    return items;
}

int DrillTipAngleIndex(double tipAngle)
{
    // Flat is matched on exactly 0, since its item text is a word and the text comparison below
    // could not find it.
    if (tipAngle == 0) return 0;
    // Rounding lets 117.6 match "118". An angle such as 120 matches nothing and falls through to
    // index 2, which is "118"; that changes the display alone, as the edited value stays 120 until
    // OnTipAngleChoice replaces it.
    const std::wstring text = wxString(fmt::format("{:.0f}", tipAngle)).ToStdWstring();
    const auto& items = DrillTipAngleItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return 2;
}

double DrillTipAngleOf(const std::wstring& item)
{
    const wchar_t* begin = item.c_str();
    wchar_t* end = nullptr;
    const double value = std::wcstod(begin, &end);
    // wcstod leaves `end` at the start when it converts nothing, which is how "flat" becomes 0
    // while "118" becomes 118.0.
    return end == begin ? 0.0 : value;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgSelectDrills, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgSelectDrills, wxDialog)
    EVT_LIST_ITEM_SELECTED(kList, dlgSelectDrills::OnListItemSelected)
    EVT_LIST_ITEM_DESELECTED(kList, dlgSelectDrills::OnListItemDeselected)
    EVT_CHOICE(kTipAngle, dlgSelectDrills::OnTipAngleChoice)
    EVT_BUTTON(wxID_OK, dlgSelectDrills::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    dlgSelectDrills::dlgSelectDrills()
{
    Init();
}

dlgSelectDrills::dlgSelectDrills(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Init has to come before Create, because it nulls the control pointers that CreateControls
    // fills.
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dlgSelectDrills::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgSelectDrills::Init()
{
    listCtrl = nullptr;
    diameterText = toolNumberText = extraText = plungeRateText = rpmText = nullptr;
    diameterUnit = extraLabel = extraUnit = plungeRateUnit = nullptr;
    tipAngleChoice = nullptr;
    enabledBox = nullptr;
    groups = nullptr;
}

void dlgSelectDrills::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    listCtrl = new wxListCtrl(this, kList, wxDefaultPosition, FromDIP(wxSize(150, 250)),
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    row->Add(listCtrl, 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALL, 5);
    // The grid fills row by row with three cells each: label, control, unit. Fields without a unit
    // must add a spacer, or the cells after them would shift one column to the left.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    column->Add(grid, 0, wxALL, 5);
    // Wide enough for a four-decimal length and the tip angle choice's longest item.
    const wxSize field = FromDIP(wxSize(90, -1));
    const auto label = [this, grid](const wxString& text) {
        auto* l = new wxStaticText(this, wxID_STATIC, text);
        grid->Add(l, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return l;
    };
    const auto unit = [this, grid]() {
        auto* u = new wxStaticText(this, wxID_STATIC, "(in)");
        grid->Add(u, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return u;
    };
    const auto spacer = [grid]() { grid->Add(5, 5, 0, wxALL, 5); };
    const auto text = [this, grid, field](int id) {
        auto* t = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, field);
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return t;
    };

    label(T("Diameter"));
    diameterText = text(10197);
    diameterUnit = unit();
    label(T("Tool Number"));
    toolNumberText = text(10198);
    spacer();
    label(T("Tip Angle"));
    wxArrayString items;
    // The shown text is translated, so the choice is read back by index into DrillTipAngleItems
    // and not by its text. The items must be added in that same order.
    for (const std::wstring& item : DrillTipAngleItems()) items.Add(T(wxString(item).utf8_str()));
    tipAngleChoice = new wxChoice(this, kTipAngle, wxDefaultPosition, field, items);
    grid->Add(tipAngleChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    label(T("Degrees"));
    // Kept in a member because SelectRow swaps its text between the break-through and the spot
    // drill wording.
    extraLabel = label(T("Extra Breakthru"));
    extraText = text(10200);
    extraUnit = unit();
    label(T("Plunge Rate"));
    plungeRateText = text(10202);
    plungeRateUnit = unit();
    label(T("RPM"));
    rpmText = text(10203);
    spacer();

    enabledBox = new wxCheckBox(this, 10201, T("Enabled"));
    enabledBox->SetValue(false);
    column->Add(enabledBox, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_OK, T("OK")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("Cancel")), 0, wxALL, 5);

    // The validators only keep keys other than digits and a sign out; the
    // numbers are read and written with the lengths, so that blanks around
    // them are ignored and other text is refused by its field's name.
    toolNumberText->SetValidator(wxIntegerValidator<int>());
    rpmText->SetValidator(wxIntegerValidator<int>());
    // The validator holds the address of `values.enabled`, so TransferDataToWindow and
    // TransferDataFromWindow move the check box state. The integer validators above are given no
    // variable and transfer nothing.
    enabledBox->SetValidator(wxGenericValidator(&values.enabled));
}

int dlgSelectDrills::ShowModal()
{
    // This returns before the list is touched, so the code below can rely on a row 0.
    if (!groups || groups->empty()) return wxID_CANCEL;
    listCtrl->InsertColumn(0, T("Diameter"), wxLIST_FORMAT_LEFT);
    listCtrl->SetColumnWidth(0, 145);
    const wxString unitText = metric ? "(mm)" : "(in)";
    for (wxStaticText* u : {diameterUnit, extraUnit, plungeRateUnit}) u->SetLabel(unitText);
    for (size_t i = 0; i < groups->size(); ++i)
        listCtrl->InsertItem(static_cast<long>(i), wxString(DrillRowLabel((*groups)[i], metric)));
    // No row is loaded yet. With -1, the selection made next loads row 0 without first trying to
    // store the empty fields into a group.
    currentRow = -1;
    listCtrl->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Not every list control reports a selection made from code.
    if (currentRow < 0) SelectRow(0);
    Layout();
    return wxDialog::ShowModal();
}

bool dlgSelectDrills::SelectRow(int row)
{
    if (!groups) return true;
    if (row < 0 || row >= static_cast<int>(groups->size())) return false;
    // Skipped when OnListItemDeselected has already stored the old row and reset `currentRow`. The
    // steps are ordered so that text is proved readable before it is read and the values are
    // checked before they are stored; a failure returns with `currentRow` unchanged.
    if (currentRow >= 0) {
        if (!Validate() || !CheckTexts()) return false;
        ReadFields();
        TransferDataFromWindow();
        if (!CheckValues()) return false;
        StoreRow();
    }
    // Cleared while `values` is being replaced, so that the new values are not tied to the old
    // row.
    currentRow = -1;
    const DrillGroup& group = (*groups)[row];
    values = DrillRowFromGroup(group);
    currentRow = row;
    tipAngleChoice->SetSelection(DrillTipAngleIndex(values.tipAngle));
    extraLabel->SetLabel(T(group.spotDrill ? "Max Drill Depth" : "Extra Breakthru"));
    // A drill's diameter comes from its group and is fixed; the spot drill's can be chosen by the
    // user.
    diameterText->Enable(group.spotDrill);
    // WriteFields fills the number fields, and the transfer after it sets the check box through
    // its validator.
    WriteFields();
    TransferDataToWindow();
    Layout();
    return true;
}

bool dlgSelectDrills::CheckValues()
{
    const std::wstring message = DrillRowCheckMessage(values);
    if (message.empty()) return true;
    wxMessageBox(wxString(message), T("Error"), wxOK | wxCENTRE);
    return false;
}

void dlgSelectDrills::StoreRow()
{
    // Guards against having no current row, which is the normal state after a deselection.
    if (!groups || currentRow < 0 || currentRow >= static_cast<int>(groups->size())) return;
    StoreDrillRow(values, (*groups)[currentRow]);
}

bool dlgSelectDrills::CheckTexts()
{
    const DrillRowTexts texts = {
        diameterText->GetValue().ToStdWstring(), toolNumberText->GetValue().ToStdWstring(),
        extraText->GetValue().ToStdWstring(), plungeRateText->GetValue().ToStdWstring(),
        rpmText->GetValue().ToStdWstring()};
    // The flag affects just the name by which the extra depth field is called in the message,
    // matching the label SelectRow put beside it.
    const bool spotDrill = groups && currentRow >= 0 && currentRow < static_cast<int>(groups->size()) &&
                           (*groups)[currentRow].spotDrill;
    const std::optional<DrillRowRefusal> refusal = DrillRowEntryRefusal(texts, spotDrill);
    if (!refusal) return true;
    wxMessageBox(wxString(refusal->message), T("Error"), wxOK | wxCENTRE);
    // Pairs each text member with its control, so the refused field can be found by comparing
    // member pointers. A number field added to DrillRowTexts needs an entry here to receive the
    // focus.
    const std::pair<std::wstring DrillRowTexts::*, wxTextCtrl*> fields[] = {
        {&DrillRowTexts::diameter, diameterText}, {&DrillRowTexts::toolNumber, toolNumberText},
        {&DrillRowTexts::extraDepth, extraText},  {&DrillRowTexts::plungeRate, plungeRateText},
        {&DrillRowTexts::rpm, rpmText},
    };
    for (const auto& [field, control] : fields)
        if (field == refusal->field) {
            control->SetFocus();
            control->SelectAll();
        }
    return false;
}

bool dlgSelectDrills::ReadFields()
{
    tlGUI::GetCtrlLength(diameterText, values.diameter, metric);
    tlGUI::GetCtrlLength(extraText, values.extraDepth, metric);
    tlGUI::GetCtrlLength(plungeRateText, values.plungeRate, metric);
    tlGUI::GetCtrlInt(toolNumberText, values.toolNumber);
    tlGUI::GetCtrlInt(rpmText, values.rpm);
    return true;
}

// Covers the number fields alone. The check box goes through its validator, and the tip angle is
// set in SelectRow and read in OnTipAngleChoice.
void dlgSelectDrills::WriteFields()
{
    tlGUI::SetCtrlLength(diameterText, values.diameter, metric, -1);
    tlGUI::SetCtrlLength(extraText, values.extraDepth, metric, -1);
    tlGUI::SetCtrlLength(plungeRateText, values.plungeRate, metric, -1);
    tlGUI::SetCtrlInt(toolNumberText, values.toolNumber);
    tlGUI::SetCtrlInt(rpmText, values.rpm);
}

bool dlgSelectDrills::AcceptValues()
{
    if (!Validate()) {
        ShowBox("Validate Failed", "ERROR");
        return false;
    }
    if (!CheckTexts()) return false;
    if (!TransferDataFromWindow() || !ReadFields()) {
        ShowBox("Transfer Failed", "ERROR");
        return false;
    }
    if (!CheckValues()) {
        ShowBox("Validation Failed", "ERROR");
        return false;
    }
    // The row must be stored before the clash search, which looks at the groups and would
    // otherwise miss a tool number just typed. The stored values stay in the group even when a
    // clash then keeps the dialog open.
    if (currentRow >= 0) StoreRow();
    if (!groups) return true;
    const std::optional<DrillNumberClash> clash =
        FindDrillNumberClash(*groups, cutters ? *cutters : std::vector<ToolUse>(), library, units);
    if (!clash) return true;
    wxMessageBox(wxString(DrillNumberClashMessage(*clash, *groups, metric)), T("Error"), wxOK | wxCENTRE);
    return false;
}

void dlgSelectDrills::OnListItemSelected(wxListEvent& event)
{
    SelectRow(static_cast<int>(event.GetIndex()));
}

void dlgSelectDrills::OnListItemDeselected(wxListEvent&)
{
    // SelectRow may already have no current row to leave, in which case there is nothing to store.
    if (!groups || currentRow < 0) return;
    // The list cannot be kept on the row, so text without a value is
    // refused and the row keeps what it had.
    if (CheckTexts()) {
        ReadFields();
        TransferDataFromWindow();
        StoreRow();
    }
    // Reset even when the text was refused, so the next SelectRow loads its row directly and does
    // not check the abandoned text again.
    currentRow = -1;
}

void dlgSelectDrills::OnTipAngleChoice(wxCommandEvent&)
{
    const int item = tipAngleChoice->GetSelection();
    // With no row loaded, `values` belongs to no group; a negative item means nothing is chosen
    // and would index outside the list.
    if (currentRow < 0 || item < 0) return;
    values.tipAngle = DrillTipAngleOf(DrillTipAngleItems()[item]);
}

void dlgSelectDrills::OnOK(wxCommandEvent&)
{
    // The event is not skipped, so wxDialog's own OK handling does not run and the dialog stays
    // open until AcceptValues succeeds.
    if (AcceptValues()) EndModal(wxID_OK);
}

wxBitmap dlgSelectDrills::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgSelectDrills::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
