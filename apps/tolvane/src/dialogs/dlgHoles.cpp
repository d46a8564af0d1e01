/*
 * Shows detected holes as list rows and lets the user switch them on and off, one at a time, all
 * together or by diameter. A hole's index in `holes` is also its row number, since rows are
 * inserted in that order and never sorted. Mouse events record the row and diameter that the menu
 * handlers use afterwards. The handlers change flags through SetRowEnabled and end in
 * AfterEnableAction, which drops the selection, raises `changed` and recounts. The caller fills
 * `holes`, `topZ` and `displayMM` before ShowModal, which returns while the dialog is still open.
 */
#include "dialogs/dlgHoles.h"

#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

// The header declares both constants extern. Without that declaration, const at namespace scope
// would make them local to this file.
const wxColour kHoleEnabledColour(128, 255, 128);
const wxColour kHoleDisabledColour(255, 128, 128);

namespace {

constexpr int kListId = 10192;
constexpr int kMinDiameterId = 10193;
constexpr int kMaxDiameterId = 10194;
constexpr double kMMPerInch = 25.4;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

std::size_t EnabledCount(const std::vector<hole>& holes)
{
    std::size_t enabled = 0;
    for (const hole& h : holes)
        if (h.enabled) ++enabled;
    return enabled;
}

} // namespace

// Only the totals decide which items appear, not the state of the clicked row. With 10 holes of
// which 4 are enabled, all six items appear; with 10 of 10 only the three disabling ones; with no
// holes the result is empty. "Enable" can therefore be offered on a row that is already enabled,
// where it leaves the flag as it was.
std::vector<HoleMenuItem> HoleMenuItems(std::size_t count, std::size_t enabled)
{
    const bool canEnable = enabled < count;
    const bool canDisable = enabled > 0;
    std::vector<HoleMenuItem> items;
    if (canEnable) items.push_back({kHoleMenuEnableAll, "Enable All"});
    if (canDisable) items.push_back({kHoleMenuDisableAll, "Disable All"});
    if (canEnable) items.push_back({kHoleMenuEnableDiameter, "Enable This Diameter"});
    if (canDisable) items.push_back({kHoleMenuDisableDiameter, "Disable This Diameter"});
    if (canEnable) items.push_back({kHoleMenuEnable, "Enable"});
    if (canDisable) items.push_back({kHoleMenuDisable, "Disable"});
    return items;
}

std::wstring HoleCellText(const hole& h, int column, double topZ, bool displayMM)
{
    // Factor from the held millimetres to the display unit: a diameter of 12.7 shows as 12.700 in
    // millimetres and as 0.500 in inches.
    const double f = displayMM ? 1.0 : 1.0 / kMMPerInch;
    switch (column) {
    case 1:
        return fmt::format(L"{:.3f}", f * h.diameter);
    case 2:
        return fmt::format(L"{:.3f}  , {:.3f}", f * h.p.x, f * h.p.y);
    case 3:
        // Depth runs down from the top of the model to the hole's lowest point: topZ 5 and zmin
        // -10 give 15.000 mm.
        return fmt::format(L"{:.3f}", f * (topZ - h.zmin));
    case 4:
        switch (h.type) {
        case 0:
            return tlGUI::Translate("ERROR");
        case 1:
            return tlGUI::Translate("Blind");
        case 2:
            return tlGUI::Translate("Thru");
        case 3:
            return tlGUI::Translate("Countersink");
        default:
            return {};
        }
    default:
        return {};
    }
}

std::wstring HoleCountText(const std::vector<hole>& holes)
{
    return tlGUI::FormatTranslated("{} of {} Holes Selected",
                                   {std::to_wstring(EnabledCount(holes)), std::to_wstring(holes.size())});
}

// Each hole is compared with the given diameter, not with its neighbours, so matches cannot drift
// along a series of close sizes. The comparison is strict: for 6.000 and a tolerance of 0.005,
// 6.004 matches and 6.006 does not, and a tolerance of 0 matches nothing.
std::vector<std::size_t> HolesOfDiameter(const std::vector<hole>& holes, double diameter, double tolerance)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < holes.size(); ++i)
        if (std::fabs(holes[i].diameter - diameter) < tolerance) out.push_back(i);
    return out;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgHoles, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgHoles, wxDialog)
    EVT_LIST_ITEM_SELECTED(kListId, dlgHoles::OnSelected)
    EVT_LIST_ITEM_ACTIVATED(kListId, dlgHoles::OnActivated)
    EVT_LIST_ITEM_RIGHT_CLICK(kListId, dlgHoles::OnRightClick)
    EVT_BUTTON(wxID_OK, dlgHoles::OnOK)
    EVT_MENU(kHoleMenuDisable, dlgHoles::OnDisable)
    EVT_MENU(kHoleMenuEnable, dlgHoles::OnEnable)
    EVT_MENU(kHoleMenuDisableAll, dlgHoles::OnDisableAll)
    EVT_MENU(kHoleMenuEnableAll, dlgHoles::OnEnableAll)
    EVT_MENU(kHoleMenuEnableDiameter, dlgHoles::OnEnableDiameter)
    EVT_MENU(kHoleMenuDisableDiameter, dlgHoles::OnDisableDiameter)
wxEND_EVENT_TABLE()
    // clang-format on

    dlgHoles::dlgHoles() = default;

dlgHoles::dlgHoles(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

dlgHoles::~dlgHoles() = default;

bool dlgHoles::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style)
{
    if (!CreateCommonDialog(*this, parent, id, caption, pos, size, style, true, [this] { CreateControls(); }))
        return false;
    // Cancel, Escape and the close box only hide a dialog shown without a
    // modal loop; the code tells the polling caller that the user answered
    // even if the toolkit maps the window again after the hide.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
            SetReturnCode(wxID_CANCEL);
            // Skipping passes the click on to the toolkit's own Cancel handling, which does the
            // hiding. Without it the code would be set but the dialog would stay open.
            event.Skip();
        },
        wxID_CANCEL);
    return true;
}

void dlgHoles::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    listCtrl = new wxListCtrl(this, kListId, wxDefaultPosition, FromDIP(wxSize(430, 300)),
                              wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "holes");
    top->Add(listCtrl, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    // The text is a placeholder until UpdateCount runs. Without automatic resizing the label keeps
    // the width the sizer gives it, so a new count stays centred.
    countLabel = new wxStaticText(this, wxID_STATIC, "Static text", wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "count");
    countLabel->SetForegroundColour(wxColour(255, 0, 0));
    top->Add(countLabel, 0, wxEXPAND | wxALL, border);

    // Kept hidden: nothing filters by them yet.
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    top->Add(range, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    auto hidden = [range, border](wxWindow* control) {
        control->Hide();
        range->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    };
    hidden(new wxStaticText(this, wxID_STATIC, Tr("Min Diameter")));
    hidden(new wxTextCtrl(this, kMinDiameterId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "minDiameter"));
    range->Add(FromDIP(5), FromDIP(5));
    hidden(new wxStaticText(this, wxID_STATIC, Tr("Max Diameter")));
    hidden(new wxTextCtrl(this, kMaxDiameterId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "maxDiameter"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_OK, Tr("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
}

// Replaces the modal loop by a plain Show, so control goes back to the caller at once. The list is
// rebuilt from `holes` on each call, which makes the dialog reusable.
int dlgHoles::ShowModal()
{
    // Removes the columns as well as the rows; otherwise a second call would add the five columns
    // again.
    listCtrl->ClearAll();
    const char* headings[] = {"Enabled", "Diameter", "Location (X,Y)", "Depth", "Type"};
    const int widths[] = {50, 80, 130, 80, 68};
    // A column is never narrower than its heading or, for the type, its
    // longest name, so that no text is cut off in any language.
    const int pad = FromDIP(16);
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        int width = std::max(FromDIP(widths[c]), listCtrl->GetTextExtent(Tr(headings[c])).x + pad);
        if (c == 4)
            for (const char* name : {"ERROR", "Blind", "Thru", "Countersink"})
                width = std::max(width, listCtrl->GetTextExtent(Tr(name)).x + pad);
        listCtrl->InsertColumn(c, Tr(headings[c]), wxLIST_FORMAT_LEFT, width);
        total += width;
    }
    // The list is widened only when needed. At 96 DPI the default widths add up to 408, and 408 +
    // 16 = 424 still fits the 430 pixels from CreateControls. Longer translations raise the
    // minimum size, and Fit then enlarges the dialog around it.
    if (total + pad > listCtrl->GetSize().x) {
        listCtrl->SetMinSize(wxSize(total + pad, listCtrl->GetSize().y));
        Fit();
    }
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const long row = static_cast<long>(i);
        // The row must exist before FillRow can set its other cells. The insertion writes column
        // 0, which is why FillRow starts at column 1.
        listCtrl->InsertItem(row, "X");
        FillRow(row);
    }
    UpdateCount();
    selectedRow = -1;
    // Cleared before showing, so that a polling caller cannot mistake the answer of an earlier run
    // for a new one; 0 means not answered yet.
    SetReturnCode(0);
    return Show() ? 1 : 0;
}

void dlgHoles::FillRow(long row)
{
    const hole& h = holes[static_cast<std::size_t>(row)];
    for (int c = 1; c < 5; ++c) listCtrl->SetItem(row, c, wxString(HoleCellText(h, c, topZ, displayMM)));
    listCtrl->SetItemData(row, row);
    listCtrl->SetItemBackgroundColour(row, h.enabled ? kHoleEnabledColour : kHoleDisabledColour);
}

void dlgHoles::SetRowEnabled(long row, bool enabled)
{
    // Menu handlers pass `selectedRow`, which is -1 when nothing is selected. `holes` is public
    // and may differ in length from the list, so the row has to exist in both.
    if (row < 0 || static_cast<std::size_t>(row) >= holes.size() || row >= listCtrl->GetItemCount()) return;
    listCtrl->SetItemBackgroundColour(row, enabled ? kHoleEnabledColour : kHoleDisabledColour);
    listCtrl->SetItem(row, 0, enabled ? "X" : "");
    holes[static_cast<std::size_t>(row)].enabled = enabled;
}

void dlgHoles::UpdateCount()
{
    countLabel->SetLabel(wxString(HoleCountText(holes)));
}

// Common end of the enabling actions. It must run after the flags are written, because the count
// is taken from them, and after the handler has used `selectedRow`, because that is reset here.
void dlgHoles::AfterEnableAction()
{
    // A selected row is drawn in the highlight colour, which would cover the green or red
    // background just set.
    for (long row = 0; row < listCtrl->GetItemCount(); ++row)
        listCtrl->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    selectedRow = -1;
    changed = true;
    UpdateCount();
}

void dlgHoles::SetAllEnabled(bool enabled)
{
    for (long row = 0; row < listCtrl->GetItemCount(); ++row) SetRowEnabled(row, enabled);
    AfterEnableAction();
}

void dlgHoles::SetDiameterEnabled(bool enabled)
{
    // Uses the diameter stored by the last double click or right click. A plain selection does not
    // update it.
    for (std::size_t i : HolesOfDiameter(holes, rowDiameter, diameterTolerance))
        SetRowEnabled(static_cast<long>(i), enabled);
    AfterEnableAction();
}

void dlgHoles::OnSelected(wxListEvent& event)
{
    selectedRow = static_cast<int>(event.GetIndex());
    // Raised although no flag changes: `changed` asks the caller for a redraw and does not prove
    // that a hole was switched.
    changed = true;
}

void dlgHoles::OnActivated(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= holes.size()) return;
    selectedRow = static_cast<int>(row);
    const hole& h = holes[static_cast<std::size_t>(row)];
    rowDiameter = h.diameter;
    // The argument is evaluated before the call, so the new state is the opposite of the old one
    // even though `h` refers to the hole being written.
    SetRowEnabled(row, !h.enabled);
    AfterEnableAction();
}

void dlgHoles::PrepareContextMenu(long row)
{
    // Assigning the new menu releases the previous one. The member keeps this one alive while
    // PopupMenu shows it and its command is handled.
    popupMenu = std::make_shared<wxMenu>();
    for (const HoleMenuItem& item : HoleMenuItems(holes.size(), EnabledCount(holes)))
        popupMenu->Append(item.id, Tr(item.text));
    // For an index outside the holes, the earlier row and diameter stay in force.
    if (row >= 0 && static_cast<std::size_t>(row) < holes.size()) {
        selectedRow = static_cast<int>(row);
        rowDiameter = holes[static_cast<std::size_t>(row)].diameter;
    }
    changed = true;
}

void dlgHoles::OnRightClick(wxListEvent& event)
{
    PrepareContextMenu(event.GetIndex());
    PopupMenu(popupMenu.get(), event.GetPoint());
}

void dlgHoles::OnOK(wxCommandEvent&)
{
    // The code is set before hiding, since the caller reads it once the dialog is hidden. The
    // event is not skipped, so the toolkit's own OK handling does not run as well.
    SetReturnCode(wxID_OK);
    Hide();
}

void dlgHoles::OnDisable(wxCommandEvent&)
{
    // With no row selected SetRowEnabled does nothing, yet AfterEnableAction still raises
    // `changed`.
    SetRowEnabled(selectedRow, false);
    AfterEnableAction();
}

void dlgHoles::OnEnable(wxCommandEvent&)
{
    SetRowEnabled(selectedRow, true);
    AfterEnableAction();
}

void dlgHoles::OnDisableAll(wxCommandEvent&)
{
    SetAllEnabled(false);
}

void dlgHoles::OnEnableAll(wxCommandEvent&)
{
    SetAllEnabled(true);
}

void dlgHoles::OnEnableDiameter(wxCommandEvent&)
{
    SetDiameterEnabled(true);
}

void dlgHoles::OnDisableDiameter(wxCommandEvent&)
{
    SetDiameterEnabled(false);
}
