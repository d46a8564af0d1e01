/*
 * Carries values between dialog controls and variables, and turns down entries outside their
 * limits. The text-setting functions go through PutText, which stores the exact value beside the
 * text for lengths and plain numbers; GetCtrlLength and GetCtrlNumber ask UnchangedValue for it
 * first and parse the text only when it gives none. A dialog fills a field, reads it, then hands
 * the value read to a check, which either passes it or reports through Refuse. The two functions
 * at the end do the same service for an operation's saved defaults, through the program's
 * preferences.
 */
#include "gui/EntryHelpers.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/OpDefaults.h"
#include "camlib/tools/GuiPlatform.h"

#include <fmt/format.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/intl.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <optional>

namespace tlGUI {

namespace {

// How a field's text was made from the value it was filled with.
enum class Filled
{
    Text,
    LengthMM,
    LengthInch,
    Number,
};

// The value a field was filled with and the text it was shown as. The text
// holds only the shown digits, so reading it back would give a rounded value
// (1/32 in shown as 0.0312); while the field still shows exactly this text
// the value is read back instead.
class FilledValue : public wxClientData
{
public:
    FilledValue(Filled kind, double value, const wxString& text) : kind(kind), value(value), text(text) {}

    // Constant members: refilling a field swaps in a new object instead of altering this one, so
    // kind, value and text stay a matching set.
    const Filled kind;
    const double value;
    const wxString text;
};

// Puts text into the control without a text-changed event, keeping the
// insertion point, and remembers the value it shows (none for plain text).
void PutText(wxTextCtrl* control, const wxString& text, bool markUnmodified, Filled kind = Filled::Text,
             double value = 0)
{
    const long insertion = control->GetInsertionPoint();
    // Equal ends select nothing, so a selection left by an earlier Refuse is gone before the text
    // changes.
    control->SetSelection(insertion, insertion);
    control->ChangeValue(text);
    if (markUnmodified) control->SetModified(false);
    // The text is read back from the control rather than taken from the argument, so the later
    // comparison is with what the control really holds. The control owns this object and deletes
    // the one it replaces; null for plain text therefore also drops a value left by an earlier
    // length or number.
    control->SetClientObject(kind == Filled::Text ? nullptr
                                                  : new FilledValue(kind, value, control->GetValue()));
}

// The value the field was filled with as `kind`, while its text is still the
// one that value was shown as; none once the text differs.
std::optional<double> UnchangedValue(wxTextCtrl* control, Filled kind)
{
    // The cast gives null both for a field that was never filled with a value and for client data
    // of another type; either way the caller falls back to parsing.
    const auto* filled = dynamic_cast<const FilledValue*>(control->GetClientObject());
    // The kind must match as well as the text: a field filled in millimetres and read as inches
    // holds the same digits but means another length, so it has to be parsed.
    if (!filled || filled->kind != kind || control->GetValue() != filled->text) return std::nullopt;
    return filled->value;
}

// The result is false on every call, so a check can end with it directly. Selecting the whole text
// lets the next keystroke replace the refused entry.
bool Refuse(wxTextCtrl* control, const std::wstring& message)
{
    GuiPlatform::Get().Error(message);
    control->SelectAll();
    control->SetFocus();
    return false;
}

} // namespace

void SetUnitsHint(wxWindow* label, bool isMM)
{
    label->SetLabel(isMM ? _("All units are mm") : _("All units are in inches"));
}

void SetLengthUnitLabel(wxWindow* label, bool isMM)
{
    label->SetLabel(isMM ? _("mm") : _("in"));
}

void SetFeedUnitLabel(wxWindow* label, bool isMM)
{
    label->SetLabel(isMM ? _("mm/min") : _("in/min"));
}

void SetCtrlLabel(wxWindow* label, const std::string& text)
{
    label->SetLabel(wxString(text));
}

void SetCtrlLabel(wxWindow* label, const std::wstring& text)
{
    label->SetLabel(wxString(text));
}

void SetLabelLength(wxWindow* label, double mm, bool isMM, int decimals)
{
    // Escaping is needed because SetLabel treats an ampersand as the mark of a keyboard mnemonic.
    label->SetLabel(wxControl::EscapeMnemonics(FormatLength(mm, isMM, decimals)));
}

void SetLabelLengthWithUnit(wxWindow* label, double mm, bool isMM, int decimals)
{
    label->SetLabel(wxControl::EscapeMnemonics(FormatLength(mm, isMM, decimals) + (isMM ? " mm" : " in")));
}

void SetCtrlText(wxTextCtrl* control, const std::string& text)
{
    PutText(control, wxString(text), true);
}

void SetCtrlText(wxTextCtrl* control, const std::wstring& text)
{
    PutText(control, wxString(text), false);
}

void SetCtrlLength(wxTextCtrl* control, double mm, bool isMM, int decimals)
{
    // The stored value is in millimetres for both kinds; the kind records only the unit of the
    // text. For 0.79375 mm shown as 0.0312 in, an untouched field reads back 0.79375, where
    // parsing would give 0.0312 * 25.4 = 0.79248.
    PutText(control, FormatLength(mm, isMM, decimals), true, isMM ? Filled::LengthMM : Filled::LengthInch,
            mm);
}

void SetCtrlNumber(wxTextCtrl* control, double value, int decimals)
{
    PutText(control, FormatPlainNumber(value, decimals), true, Filled::Number, value);
}

void SetCtrlInt(wxTextCtrl* control, int value)
{
    // An integer's text loses no digits, so no value is kept beside it and GetCtrlInt simply
    // parses.
    PutText(control, fmt::format("{}", value), true);
}

void SetChoiceBool(wxControlWithItems* choice, bool value)
{
    choice->SetSelection(value ? 1 : 0);
}

void SetChoiceIndex(wxControlWithItems* choice, int index)
{
    choice->SetSelection(index);
}

void SetCheck(wxCheckBox* check, bool value)
{
    check->SetValue(value);
}

bool GetCtrlText(wxTextCtrl* control, std::string& out)
{
    out = std::string(control->GetValue().mb_str(*wxConvCurrent));
    return true;
}

bool GetCtrlText(wxTextCtrl* control, std::wstring& out)
{
    out = control->GetValue().ToStdWstring();
    return true;
}

bool GetCtrlLength(wxTextCtrl* control, double& mm, bool isMM)
{
    // The argument of value_or is evaluated first, so the text is parsed even when the remembered
    // value is used and the parsed one dropped. Pass the same isMM as when filling, or the
    // remembered value is passed over.
    mm = UnchangedValue(control, isMM ? Filled::LengthMM : Filled::LengthInch)
             .value_or(ParseLength(control->GetValue().ToStdWstring(), isMM));
    return true;
}

bool GetCtrlNumber(wxTextCtrl* control, double& value)
{
    value = UnchangedValue(control, Filled::Number).value_or(ParseNumber(control->GetValue().ToStdWstring()));
    return true;
}

bool GetCtrlInt(wxTextCtrl* control, int& value)
{
    // This read can fail, so its result has to be tested before the value goes to CheckIntRange; a
    // failed read leaves the old number there.
    return ParseInt(control->GetValue().ToStdWstring(), value);
}

bool GetChoiceBool(wxControlWithItems* choice, bool& out)
{
    // With nothing selected the index is -1, which reads as false, the same as item 0.
    out = choice->GetSelection() > 0;
    return true;
}

bool GetChoiceIndex(wxControlWithItems* choice, int& index)
{
    index = choice->GetSelection();
    return index != wxNOT_FOUND;
}

void GetCheck(wxCheckBox* check, bool& out)
{
    out = check->GetValue();
}

bool CheckLengthRange(wxTextCtrl* control, double mm, bool isMM, double minMM, double maxMM, double minIn,
                      double maxIn, const std::wstring& name)
{
    const std::wstring message = LengthRangeMessage(mm, isMM, minMM, maxMM, minIn, maxIn, name);
    // An empty message means the value is within its limits. Refuse runs only when there is one,
    // so a passing check leaves focus and selection alone; the other checks follow the same
    // pattern.
    return message.empty() || Refuse(control, message);
}

bool CheckPositiveLength(wxTextCtrl* control, double mm, bool /*isMM*/, const std::wstring& name)
{
    const std::wstring message = PositiveLengthMessage(mm, name);
    return message.empty() || Refuse(control, message);
}

bool CheckNumberRange(wxTextCtrl* control, double value, int decimals, double min, double max,
                      const std::wstring& name)
{
    const std::wstring message = NumberRangeMessage(value, decimals, min, max, name);
    return message.empty() || Refuse(control, message);
}

bool CheckIntRange(wxTextCtrl* control, int value, int min, int max, const std::wstring& name)
{
    const std::wstring message = IntRangeMessage(value, min, max, name);
    return message.empty() || Refuse(control, message);
}

bool RefuseEntry(wxTextCtrl* control, const std::wstring& message)
{
    return Refuse(control, message);
}

} // namespace tlGUI

// Passes the pointed-to operation on to the overload that takes references, so the pointer must
// not be null. The preferences are marked before the read and stay marked whatever it returns.
bool LoadOpDefaults(const std::shared_ptr<CMachineOp>& op)
{
    Preferences* prefs = GetPreferences();
    prefs->SetDirty();
    return LoadOpDefaults(*op, *prefs);
}

bool SaveOpDefaults(const std::shared_ptr<CMachineOp>& op)
{
    Preferences* prefs = GetPreferences();
    prefs->SetDirty();
    return SaveOpDefaults(*op, *prefs);
}
