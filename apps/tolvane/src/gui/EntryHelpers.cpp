#include "gui/EntryHelpers.h"

#include "gui/TranslatedText.h"

#include "app/Preferences.h"
#include "app/Tolvane.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/OpDefaults.h"
#include "camlib/tools/GuiPlatform.h"
#include "tl/core/num_utils.h"

#include <fmt/format.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/intl.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <regex>

namespace tlGUI {

namespace {

constexpr double kInchPerMM = 0.03937007874015748;

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring RangeMessage(const std::wstring& name, const std::wstring& min, const std::wstring& max)
{
    return FormatTranslated("{} must be between '{}' and '{}'", {name, min, max});
}

std::wstring LengthLimitsMessage(bool isMM, double minMM, double maxMM, double minIn, double maxIn,
                                 const std::wstring& name)
{
    const int decimals = isMM ? 3 : 4;
    return RangeMessage(name, FormatNumberW(isMM ? minMM : minIn, decimals),
                        FormatNumberW(isMM ? maxMM : maxIn, decimals));
}

// Numbers are ASCII; anything else ends the number as any other stray
// character does.
std::string NarrowNumberText(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

// Puts text into the control without a text-changed event, keeping the
// insertion point.
void PutText(wxTextCtrl* control, const wxString& text, bool markUnmodified)
{
    const long insertion = control->GetInsertionPoint();
    control->SetSelection(insertion, insertion);
    control->ChangeValue(text);
    if (markUnmodified) control->SetModified(false);
}

bool Refuse(wxTextCtrl* control, const std::wstring& message)
{
    GuiPlatform::Get().Error(message);
    control->SelectAll();
    control->SetFocus();
    return false;
}

} // namespace

double SnapToZero(double x)
{
    return (x > -1e-5 && x < 1e-5) ? 0.0 : x;
}

std::string FormatNumber(double value, int decimals)
{
    static const std::regex negativeZero(R"(\-0.0+$)");
    const int n = decimals < 0 ? -decimals : decimals;
    std::string text = fmt::format("{:.{}f}", value, n);
    if (std::regex_search(text, negativeZero)) text = fmt::format("{:.{}f}", 0.0, n);
    return commaToPoint(std::move(text));
}

std::wstring FormatNumberW(double value, int decimals)
{
    return Widen(FormatNumber(value, decimals));
}

std::string FormatLength(double mm, bool isMM, int decimals)
{
    const double x = SnapToZero(mm);
    const double factor = isMM ? 1.0 : kInchPerMM;
    if (decimals < 0) decimals = isMM ? 3 : 4;
    return FormatNumber(x * factor, decimals);
}

std::string FormatPlainNumber(double value, int decimals)
{
    if (decimals < 0) decimals = 3;
    return commaToPoint(fmt::format("{:.{}f}", SnapToZero(value), decimals));
}

double ParseNumber(const std::wstring& text)
{
    return parseDouble(NarrowNumberText(text));
}

bool HasLeadingNumber(const std::wstring& text)
{
    return hasLeadingNumber(NarrowNumberText(text));
}

double ParseLength(const std::wstring& text, bool isMM)
{
    const double value = ParseNumber(text);
    return isMM ? value : value * 25.4;
}

bool ParseInt(const std::wstring& text, int& value)
{
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    if (end == begin || *end != L'\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::wstring LengthRangeMessage(double mm, bool isMM, double minMM, double maxMM, double minIn, double maxIn,
                                const std::wstring& name)
{
    const double min = isMM ? minMM : minIn;
    const double max = isMM ? maxMM : maxIn;
    const double v = isMM ? mm : mm / 25.4;
    if (!(min > v || v > max)) return {};
    return LengthLimitsMessage(isMM, minMM, maxMM, minIn, maxIn, name);
}

std::wstring LengthEntryMessage(const std::wstring& text, bool isMM, double minMM, double maxMM, double minIn,
                                double maxIn, const std::wstring& name)
{
    if (!HasLeadingNumber(text)) return LengthLimitsMessage(isMM, minMM, maxMM, minIn, maxIn, name);
    return LengthRangeMessage(ParseLength(text, isMM), isMM, minMM, maxMM, minIn, maxIn, name);
}

std::wstring NumberEntryMessage(const std::wstring& text, int decimals, double min, double max,
                                const std::wstring& name)
{
    if (!HasLeadingNumber(text))
        return RangeMessage(name, FormatNumberW(min, decimals), FormatNumberW(max, decimals));
    return NumberRangeMessage(ParseNumber(text), decimals, min, max, name);
}

std::wstring NumberRangeMessage(double value, int decimals, double min, double max, const std::wstring& name)
{
    if (!(value < min || value > max)) return {};
    return RangeMessage(name, FormatNumberW(min, decimals), FormatNumberW(max, decimals));
}

std::wstring IntRangeMessage(int value, int min, int max, const std::wstring& name)
{
    if (!(value < min || value > max)) return {};
    return RangeMessage(name, std::to_wstring(min), std::to_wstring(max));
}

std::wstring PositiveLengthMessage(double mm, const std::wstring& name)
{
    if (mm > 0) return {};
    return FormatTranslated("{} must be greater than zero", {name});
}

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
    PutText(control, FormatLength(mm, isMM, decimals), true);
}

void SetCtrlNumber(wxTextCtrl* control, double value, int decimals)
{
    PutText(control, FormatPlainNumber(value, decimals), true);
}

void SetCtrlInt(wxTextCtrl* control, int value)
{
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
    mm = ParseLength(control->GetValue().ToStdWstring(), isMM);
    return true;
}

bool GetCtrlNumber(wxTextCtrl* control, double& value)
{
    value = ParseNumber(control->GetValue().ToStdWstring());
    return true;
}

bool GetCtrlInt(wxTextCtrl* control, int& value)
{
    return ParseInt(control->GetValue().ToStdWstring(), value);
}

bool GetChoiceBool(wxControlWithItems* choice, bool& out)
{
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
