/*
 * Edits a machine definition as text and accepts it only when its numbers are within limits. Three
 * window-free functions do the conversion: MachineConfigShow turns the machine into texts,
 * MachineConfigRead turns texts back, and MachineConfigCheck returns the first refusal. The dialog
 * joins them to its controls through the pairs of EntryTexts. The caller sets `machine` and
 * `displayMM` before ShowModal; OK reads and checks the entries and closes the dialog only when
 * nothing was refused.
 */
#include "dialogs/dlgMachineConfig.h"

#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/GuiPlatform.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>
#include <cmath>

namespace {

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

std::wstring Widen(const std::string& text)
{
    // Names are held as UTF-8; MachineConfigRead converts back with the same encoding, so letters
    // outside ASCII survive the round trip.
    return wxString::FromUTF8(text).ToStdWstring();
}

// A speed's whole number; any other text reads as 0, which its check
// refuses.
int WholeSpeed(const std::wstring& text)
{
    int value = 0;
    tlGUI::ParseInt(text, value);
    return value;
}

// The power's whole watts; beyond the int range it is refused like any
// other value outside the limits.
int WholeWatts(double watts)
{
    // NaN compares false with both limits below and would reach the cast, whose result is
    // undefined for it. As 0 it falls under the minimum of 1.
    if (std::isnan(watts)) return 0;
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined. INT_MAX is still far above the allowed maximum, so the value is refused.
    if (watts >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (watts <= static_cast<double>(INT_MIN)) return INT_MIN;
    // Cuts towards zero: 0.9 becomes 0 and is refused, while 11250.9 becomes 11250 and passes.
    return static_cast<int>(watts);
}

} // namespace

MachineConfigTexts MachineConfigShow(const MachineDefinition& machine, bool displayMM)
{
    MachineConfigTexts texts;
    texts.name = Widen(machine.machineName);
    texts.power = Widen(tlGUI::FormatPlainNumber(machine.spindlePowerWatts, 3));
    texts.minRPM = std::to_wstring(machine.minRPM);
    texts.maxRPM = std::to_wstring(machine.maxRPM);
    texts.roundRPM = std::to_wstring(machine.roundRPM);
    // The feed is converted like a length, since only its distance part depends on the display
    // unit. MachineConfigRead must use the same `displayMM`, or the numbers would come back in the
    // wrong unit.
    texts.feed = Widen(tlGUI::FormatLength(machine.maxFeedrate, displayMM, -1));
    texts.x = Widen(tlGUI::FormatLength(machine.x, displayMM, -1));
    texts.y = Widen(tlGUI::FormatLength(machine.y, displayMM, -1));
    texts.z = Widen(tlGUI::FormatLength(machine.z, displayMM, -1));
    return texts;
}

// Overwrites the nine edited fields without judging them; refusing values is left to
// MachineConfigCheck.
void MachineConfigRead(const MachineConfigTexts& texts, bool displayMM, MachineDefinition& machine)
{
    machine.machineName = wxString(texts.name).ToStdString(wxConvUTF8);
    machine.spindlePowerWatts = tlGUI::ParseNumber(texts.power);
    machine.minRPM = WholeSpeed(texts.minRPM);
    machine.maxRPM = WholeSpeed(texts.maxRPM);
    machine.roundRPM = WholeSpeed(texts.roundRPM);
    machine.maxFeedrate = tlGUI::ParseLength(texts.feed, displayMM);
    machine.x = tlGUI::ParseLength(texts.x, displayMM);
    machine.y = tlGUI::ParseLength(texts.y, displayMM);
    machine.z = tlGUI::ParseLength(texts.z, displayMM);
}

// Works on the numbers in `machine`, and also on the typed texts when `texts` is given. The texts
// are needed to tell a missing number from a bad one, because after reading both are just values.
// With a null `texts` only the ranges are checked. The name is not checked.
std::optional<MachineConfigFailure> MachineConfigCheck(const MachineDefinition& machine, bool displayMM,
                                                       const MachineConfigTexts* texts)
{
    using F = MachineConfigField;
    using T = MachineConfigTexts;
    // The power is a plain number whose fraction the check drops; the
    // speeds are whole numbers.
    const struct
    {
        F field;
        const char* name;
        // A pointer to member, so that one loop can pick each row's own text out of `texts`.
        std::wstring T::*text;
        bool whole;
        int value;
        int min, max;
    } ints[] = {
        {F::Power, "Spindle Power", &T::power, false, WholeWatts(machine.spindlePowerWatts), 1, 11250},
        {F::MinRPM, "Minimum RPM", &T::minRPM, true, machine.minRPM, 100, 50000},
        {F::MaxRPM, "Maximum RPM", &T::maxRPM, true, machine.maxRPM, 100, 150000},
        {F::RoundRPM, "RPM Rounding", &T::roundRPM, true, machine.roundRPM, 1, 5000},
    };
    for (const auto& c : ints) {
        // The alias T hides the file's T helper inside this function, so Translate is called
        // directly.
        const std::wstring name = tlGUI::Translate(c.name);
        std::wstring message;
        // Whole-number entries are judged by their text. The power may have a fraction, so its
        // text only has to begin with a number, and the range is then tested on the whole watts.
        if (texts && c.whole)
            message = tlGUI::IntEntryMessage(texts->*c.text, c.min, c.max, name);
        else if (texts && !tlGUI::HasLeadingNumber(texts->*c.text))
            message = tlGUI::NotANumberMessage(name);
        else
            message = tlGUI::IntRangeMessage(c.value, c.min, c.max, name);
        // Stops at the first refusal, so the order of the table rows decides which of several bad
        // entries the user hears about. The lengths below are reached only when all four of these
        // pass.
        if (!message.empty()) return MachineConfigFailure{c.field, std::move(message)};
    }
    const struct
    {
        F field;
        const char* name;
        std::wstring T::*text;
        double mm;
        // Each unit has its own round limits instead of converted ones: 500 inches would be 12700
        // mm, while the millimetre limit for travel is 10000.
        double minMM, maxMM, minIn, maxIn;
    } lengths[] = {
        {F::Feed, "Feedrate", &T::feed, machine.maxFeedrate, 10, 25000, 1, 1000},
        {F::X, "X Travel", &T::x, machine.x, 10, 10000, 1, 500},
        {F::Y, "Y Travel", &T::y, machine.y, 10, 10000, 1, 500},
        {F::Z, "Z Travel", &T::z, machine.z, 10, 10000, 1, 500},
    };
    for (const auto& c : lengths) {
        const std::wstring name = tlGUI::Translate(c.name);
        std::wstring message =
            texts && !tlGUI::HasLeadingNumber(texts->*c.text)
                ? tlGUI::NotANumberMessage(name)
                : tlGUI::LengthRangeMessage(c.mm, displayMM, c.minMM, c.maxMM, c.minIn, c.maxIn, name);
        if (!message.empty()) return MachineConfigFailure{c.field, std::move(message)};
    }
    return std::nullopt;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgMachineConfig, wxDialog);

// The table is empty because the OK button is bound in CreateControls.
wxBEGIN_EVENT_TABLE(dlgMachineConfig, wxDialog) wxEND_EVENT_TABLE()

    dlgMachineConfig::dlgMachineConfig()
{
    Init();
}

dlgMachineConfig::dlgMachineConfig(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    // Must come before Create, which builds the controls and stores their pointers; afterwards it
    // would wipe them.
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dlgMachineConfig::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgMachineConfig::Init()
{
    nameEntry = powerEntry = minRPMEntry = maxRPMEntry = roundRPMEntry = feedEntry = nullptr;
    xEntry = yEntry = zEntry = nullptr;
    feedUnit = xUnit = yUnit = zUnit = nullptr;
}

void dlgMachineConfig::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The name row stretches with the dialog, so a long name stays readable.
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(nameRow, 0, wxEXPAND | wxALL, 5);
    nameRow->Add(new wxStaticText(this, wxID_STATIC, T("Name")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    nameEntry = new wxTextCtrl(this, 10001, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(100, -1)));
    nameRow->Add(nameEntry, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // One row of a group: label, entry, unit label (created with `unit`).
    const auto addRow = [this](wxStaticBoxSizer* group, wxFlexGridSizer* grid, const char* label, int id,
                               int width, const wxString& unit, wxStaticText** unitLabel) {
        // The controls of a group are children of its static box, not of the dialog, as the
        // toolkit advises for static box sizers.
        wxWindow* box = group->GetStaticBox();
        grid->Add(new wxStaticText(box, wxID_STATIC, T(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* entry = new wxTextCtrl(box, id, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(width, -1)));
        grid->Add(entry, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* unitText = new wxStaticText(box, wxID_STATIC, unit);
        grid->Add(unitText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // Only labels whose unit follows the display setting are handed back; the spindle rows
        // pass null because watts and RPM stay fixed.
        if (unitLabel) *unitLabel = unitText;
        return entry;
    };

    auto* spindle = new wxStaticBoxSizer(wxVERTICAL, this, T("Spindle"));
    top->Add(spindle, 0, wxEXPAND | wxALL, 5);
    // Three columns match the three controls addRow adds for a row; adding another control there
    // would shift the rows after it.
    auto* spindleGrid = new wxFlexGridSizer(3, 0, 0);
    spindle->Add(spindleGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    powerEntry = addRow(spindle, spindleGrid, "Power", 10002, 80, T("Watts"), nullptr);
    minRPMEntry = addRow(spindle, spindleGrid, "Min RPM", 10003, -1, T("RPM"), nullptr);
    maxRPMEntry = addRow(spindle, spindleGrid, "Max RPM", 10004, -1, T("RPM"), nullptr);
    roundRPMEntry = addRow(spindle, spindleGrid, "RPM Rounding", 10005, -1, T("RPM"), nullptr);

    auto* travel = new wxStaticBoxSizer(wxVERTICAL, this, T("Travel"));
    top->Add(travel, 0, wxEXPAND | wxALL, 5);
    auto* travelGrid = new wxFlexGridSizer(3, 0, 0);
    travel->Add(travelGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The unit text of the four travel rows is a placeholder that ShowModal replaces.
    feedEntry = addRow(travel, travelGrid, "Max Feedrate", 10006, 80, T("Static text"), &feedUnit);
    xEntry = addRow(travel, travelGrid, "X Travel", 10007, -1, T("Static text"), &xUnit);
    yEntry = addRow(travel, travelGrid, "Y Travel", 10008, -1, T("Static text"), &yUnit);
    zEntry = addRow(travel, travelGrid, "Z Travel", 10009, -1, T("Static text"), &zUnit);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, T("OK"));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("Cancel")), 0, wxALL, 5);
    // OnOK does not skip the event, so the toolkit's own OK handling, which would close the
    // dialog, does not run after a refusal.
    ok->Bind(wxEVT_BUTTON, &dlgMachineConfig::OnOK, this);
}

int dlgMachineConfig::ShowModal()
{
    const MachineConfigTexts texts = MachineConfigShow(machine, displayMM);
    for (const auto& [entry, text] : EntryTexts()) {
        // ChangeValue sends no text event, so filling the entries does not look like typing.
        entry->ChangeValue(texts.*text);
        entry->SetModified(false);
    }
    for (wxStaticText* unit : {xUnit, yUnit, zUnit}) tlGUI::SetLengthUnitLabel(unit, displayMM);
    tlGUI::SetFeedUnitLabel(feedUnit, displayMM);
    // The unit labels may have changed width, so the rows are laid out again before the dialog
    // appears.
    Layout();
    return wxDialog::ShowModal();
}

bool dlgMachineConfig::ReadAndCheck()
{
    MachineConfigTexts texts;
    for (const auto& [entry, text] : EntryTexts()) tlGUI::GetCtrlText(entry, texts.*text);
    // The machine is filled before the check because the check takes its values from it; the texts
    // go along to detect entries without a number.
    MachineConfigRead(texts, displayMM, machine);
    const std::optional<MachineConfigFailure> failure = MachineConfigCheck(machine, displayMM, &texts);
    if (!failure) return true;
    GuiPlatform::Get().Error(failure->message);
    // Focus is moved after the message, with the text selected, so the user can type over the
    // refused value.
    wxTextCtrl* entry = Entry(failure->field);
    entry->SelectAll();
    entry->SetFocus();
    return false;
}

std::array<std::pair<wxTextCtrl*, std::wstring MachineConfigTexts::*>, 9> dlgMachineConfig::EntryTexts() const
{
    using T = MachineConfigTexts;
    // ShowModal and ReadAndCheck both walk this table, which keeps each entry tied to the same
    // text in both directions. A new entry needs a row here, a larger array size, and its lines in
    // MachineConfigShow and MachineConfigRead.
    return {{{nameEntry, &T::name},
             {powerEntry, &T::power},
             {minRPMEntry, &T::minRPM},
             {maxRPMEntry, &T::maxRPM},
             {roundRPMEntry, &T::roundRPM},
             {feedEntry, &T::feed},
             {xEntry, &T::x},
             {yEntry, &T::y},
             {zEntry, &T::z}}};
}

wxTextCtrl* dlgMachineConfig::Entry(MachineConfigField field) const
{
    // In the order of MachineConfigField.
    wxTextCtrl* const entries[] = {powerEntry, minRPMEntry, maxRPMEntry, roundRPMEntry,
                                   feedEntry,  xEntry,      yEntry,      zEntry};
    // The enumerator's value is the index, so a change in the enumeration's order must be repeated
    // in the array, or the focus would land on the wrong entry. The name entry is missing because
    // no check refuses it.
    return entries[static_cast<int>(field)];
}

void dlgMachineConfig::OnOK(wxCommandEvent&)
{
    if (ReadAndCheck()) EndModal(wxID_OK);
}

wxBitmap dlgMachineConfig::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgMachineConfig::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
