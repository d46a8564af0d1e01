#pragma once
/// The units-aware entry helpers every dialog uses: lengths are kept in
/// millimetres and shown and typed in the display unit (`isMM`: millimetres,
/// else inches); numbers are written with '.' whatever the locale and read
/// with '.' or ','. The text functions, plain and needing no window, are in
/// "controller/EntryText.h", included here; the control functions set and read
/// toolkit controls, and the checks report a violation through
/// `GuiPlatform::Error` and put the focus back on the field.
///
/// A field filled by SetCtrlLength or SetCtrlNumber keeps the value it was
/// filled with: while its text is still exactly the text shown for it, the
/// matching read gives that value, not the rounding its shown digits hold.
///
/// Ownership: the setting functions own the text control's client object
/// (it holds the value filled in); nothing else may set client data on the
/// fields they fill.
/// Thread rules: user-interface thread only (the text functions: any thread).

#include "controller/EntryText.h"

#include <memory>
#include <string>

class CMachineOp;
class wxCheckBox;
class wxControlWithItems;
class wxTextCtrl;
class wxWindow;

namespace tlGUI {

// ---- labels ----------------------------------------------------------------

/// "All units are mm" or "All units are in inches".
void SetUnitsHint(wxWindow* label, bool isMM);
/// "mm" or "in".
void SetLengthUnitLabel(wxWindow* label, bool isMM);
/// "mm/min" or "in/min".
void SetFeedUnitLabel(wxWindow* label, bool isMM);
void SetCtrlLabel(wxWindow* label, const std::string& text);
void SetCtrlLabel(wxWindow* label, const std::wstring& text);
/// The length's text (FormatLength), mnemonics escaped.
void SetLabelLength(wxWindow* label, double mm, bool isMM, int decimals);
/// The same followed by " mm" or " in".
void SetLabelLengthWithUnit(wxWindow* label, double mm, bool isMM, int decimals);

// ---- setting controls: no text-changed event; all but the wide-text form
// mark the control as not modified, so a value set here is never an edit --

void SetCtrlText(wxTextCtrl* control, const std::string& text);
void SetCtrlText(wxTextCtrl* control, const std::wstring& text);
void SetCtrlLength(wxTextCtrl* control, double mm, bool isMM, int decimals);
void SetCtrlNumber(wxTextCtrl* control, double value, int decimals);
void SetCtrlInt(wxTextCtrl* control, int value);
/// Item 1 for true, item 0 for false.
void SetChoiceBool(wxControlWithItems* choice, bool value);
void SetChoiceIndex(wxControlWithItems* choice, int index);
void SetCheck(wxCheckBox* check, bool value);

// ---- reading controls ------------------------------------------------------

/// Narrow text in the current multibyte conversion; true.
bool GetCtrlText(wxTextCtrl* control, std::string& out);
bool GetCtrlText(wxTextCtrl* control, std::wstring& out);
/// ParseLength of the text, or the length the field was filled with while
/// it shows that length's text in the same unit; always true (unparsable
/// text reads as 0).
bool GetCtrlLength(wxTextCtrl* control, double& mm, bool isMM);
/// ParseNumber of the text, or the number the field was filled with while it
/// shows that number's text; always true.
bool GetCtrlNumber(wxTextCtrl* control, double& value);
/// ParseInt of the text: true with the number in `value` when the text is a
/// whole number (blanks around it allowed), else false with `value` as it was.
bool GetCtrlInt(wxTextCtrl* control, int& value);
/// True in `out` when the selected item's index is above 0; true.
bool GetChoiceBool(wxControlWithItems* choice, bool& out);
/// The selection (-1 when none); true when an item is selected.
bool GetChoiceIndex(wxControlWithItems* choice, int& index);
void GetCheck(wxCheckBox* check, bool& out);

// ---- checks: on a violation, GuiPlatform::Error with the message, the
// field's text selected and focused, false -----------------------------------

bool CheckLengthRange(wxTextCtrl* control, double mm, bool isMM, double minMM, double maxMM, double minIn,
                      double maxIn, const std::wstring& name);
bool CheckPositiveLength(wxTextCtrl* control, double mm, bool isMM, const std::wstring& name);
bool CheckNumberRange(wxTextCtrl* control, double value, int decimals, double min, double max,
                      const std::wstring& name);
bool CheckIntRange(wxTextCtrl* control, int value, int min, int max, const std::wstring& name);
/// Reports `message` as the checks do (GuiPlatform::Error, the field's text
/// selected and focused) and returns false.
bool RefuseEntry(wxTextCtrl* control, const std::wstring& message);

} // namespace tlGUI

/// Gives `op` the settings last saved for its kind (the preferences' member
/// named by its defaults key) and a fresh id; marks the preferences changed.
/// Returns the read's result, which callers may ignore.
bool LoadOpDefaults(const std::shared_ptr<CMachineOp>& op);
/// Stores `op`'s settings as its kind's defaults; marks the preferences
/// changed. Always true.
bool SaveOpDefaults(const std::shared_ptr<CMachineOp>& op);
