/*
 * Checks, highlights and rewrites the text of length fields and moves it to and from a bound
 * `Dimension`. `CheckDimensionText` decides whether a text is acceptable and
 * `DimensionValidationMessage` words the refusal; the validator's methods apply both to the
 * attached control. Keys are filtered as they are typed, but the text itself is checked only when
 * it is transferred to the window, when the focus leaves, or when the dialog validates. The
 * highlight therefore stays as it was between those moments.
 */
#include "gui/DimensionValidator.h"

#include "tl/core/str.h"

#include <fmt/format.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <cstring>

wxIMPLEMENT_DYNAMIC_CLASS(CDimensionValidator, wxValidator);

wxBEGIN_EVENT_TABLE(CDimensionValidator, wxValidator) EVT_CHAR(CDimensionValidator::OnChar)
    EVT_KILL_FOCUS(CDimensionValidator::OnKillFocus) EVT_SET_FOCUS(CDimensionValidator::OnSetFocus)
        EVT_LEFT_DOWN(CDimensionValidator::OnLeftDown) wxEND_EVENT_TABLE()

            namespace
{

    // Digits, sign, both decimal marks, the letters of "in" and "mm", and the space. This filters
    // keys only; pasted text does not pass through it, so the whole text still has to be parsed.
    constexpr const char* kAllowedChars = "1234567890-.,iInNmM ";

    bool ReadDimension(const wxString& text, Dimension& value)
    {
        return value.FromString(text.ToStdWstring(), true);
    }

    // Pasted text can be of any length; a message quotes its beginning.
    wxString ExcerptOfTypedText(const wxString& text)
    {
        return wxString(excerptForMessage(text.ToStdWstring()));
    }

} // namespace

bool PositiveDimPolicy::IsValid(Dimension value) const
{
    // `value` is a copy, so the conversion leaves the caller's unit alone.
    value.ConvertToInch();
    return value > Dimension::Zero();
}

wxString PositiveDimPolicy::Message(Dimension) const
{
    return _("value must be greater than zero.");
}

bool PositiveOrZeroDimPolicy::IsValid(Dimension value) const
{
    value.ConvertToInch();
    return value >= Dimension::Zero();
}

wxString PositiveOrZeroDimPolicy::Message(Dimension) const
{
    return _("value must be zero or greater.");
}

bool IsDimensionKeyAllowed(int keyCode)
{
    if (keyCode < 32 || keyCode > 300 || keyCode == 127) return true;
    // Enter (13) has already passed above; 'm' (109) is in the list and 'x' (120) is not. The test
    // below 128 must come first because `strchr` narrows its argument to a char: 288 would become
    // 32 and pass as a space.
    return keyCode < 128 && std::strchr(kAllowedChars, keyCode) != nullptr;
}

bool CheckDimensionText(const wxString& text, const Dimension& bound, bool useRange, double min, double max,
                        const DimensionValidatorPolicyImpl* policy, wxString& message)
{
    message.clear();
    Dimension d = bound;
    if (!ReadDimension(text, d)) {
        message = wxString::Format(_("'%s' is not a dimension"), ExcerptOfTypedText(text));
        return false;
    }
    bool ok = true;
    // The limits are inclusive and compared with the bare number: a range of 0 to 10 refuses 12 mm
    // but accepts 5 in.
    if (useRange && (d.GetVal() > max || d.GetVal() < min)) {
        // The limits are written with a point, as every number the program
        // shows, whatever the locale.
        wxString format = _("'%s' should be between %2.4f and %2.4f");
        // Translations must keep "%2.4f" spelled exactly like this, because the arguments below
        // are strings and need the replaced "%s".
        format.Replace("%2.4f", "%s");
        message = wxString::Format(format, ExcerptOfTypedText(text), fmt::format("{:.4f}", min),
                                   fmt::format("{:.4f}", max));
        ok = false;
    }
    // Runs even after a range failure, whose message is then kept.
    if (policy && !policy->IsValid(d)) ok = false;
    return ok;
}

wxString DimensionValidationMessage(const wxString& text, const Dimension& bound, bool useRange, double min,
                                    double max, const DimensionValidatorPolicyImpl* policy,
                                    const wxString& fieldName)
{
    wxString message;
    const bool ok = CheckDimensionText(text, bound, useRange, min, max, policy, message);
    // A text that does not read is told so: the policy's "greater than
    // zero" would speak of a number that was never typed.
    Dimension typed;
    if (!ReadDimension(text, typed)) return message;
    // A policy refusal takes precedence over the range message. With a range of 1 to 10 and the
    // positive policy, -2 is told it must be greater than zero, while 12 gets the range text.
    if (!policy || policy->IsValid(typed)) return ok ? wxString() : message;
    const wxString who = fieldName.empty() ? "\"" + ExcerptOfTypedText(text) + "\"" : fieldName;
    return who + " " + policy->Message(typed);
}

CDimensionValidator::CDimensionValidator(Dimension* value) : value_(value) {}

CDimensionValidator::CDimensionValidator(double min, double max, Dimension* value)
    : value_(value), min_(min), max_(max), useRange_(true)
{}

// The copy points at the same `Dimension`, so a clone held by a control reads and writes the
// dialog's own value.
CDimensionValidator::CDimensionValidator(const CDimensionValidator& other)
    : wxValidator(), value_(other.value_), min_(other.min_), max_(other.max_), useRange_(other.useRange_),
      highlighted_(other.highlighted_), savedColour_(other.savedColour_), fieldName_(other.fieldName_),
      policy_(other.policy_)
{
    // The base part was default-constructed above, so its state has to be taken over separately.
    Copy(other);
}

wxColour CDimensionValidator::HighlightColour()
{
    return wxColour(255, 255, 140);
}

// Null when no window is attached or when it is not a text control.
wxTextCtrl* CDimensionValidator::GetTextCtrl() const
{
    return wxDynamicCast(m_validatorWindow, wxTextCtrl);
}

bool CDimensionValidator::CheckValidator() const
{
    wxCHECK_MSG(m_validatorWindow, false, "No window associated with validator");
    wxCHECK_MSG(m_validatorWindow->IsKindOf(wxCLASSINFO(wxTextCtrl)), false,
                "wxTextValidator is only for wxTextCtrl's");
    return true;
}

bool CDimensionValidator::CheckValue()
{
    if (!CheckValidator()) return false;
    wxTextCtrl* control = GetTextCtrl();
    if (!control->IsEnabled()) return true;
    // An unbound validator (the registered default) reads in the default unit.
    const Dimension bound = value_ ? *value_ : Dimension();
    const bool ok =
        CheckDimensionText(control->GetValue(), bound, useRange_, min_, max_, policy_.get(), errormsg_);
    // The colour is saved only on the change from good to bad. Saving it on a second failure in a
    // row would store the highlight itself, and the field could not get its own background back.
    if (!ok && !highlighted_) {
        savedColour_ = control->GetBackgroundColour();
        control->SetBackgroundColour(HighlightColour());
        control->Refresh();
        highlighted_ = true;
    } else if (ok && highlighted_) {
        control->SetBackgroundColour(savedColour_);
        control->Refresh();
        highlighted_ = false;
    }
    return ok;
}

bool CDimensionValidator::Validate(wxWindow* parent)
{
    if (!CheckValidator()) return false;
    wxTextCtrl* control = GetTextCtrl();
    if (!control->IsEnabled()) return true;
    // Called for the highlight and the stored message; its result is not used, since a policy
    // refusal leaves that message empty. The text for the box is built below.
    CheckValue();
    const Dimension bound = value_ ? *value_ : Dimension();
    const wxString message = DimensionValidationMessage(control->GetValue(), bound, useRange_, min_, max_,
                                                        policy_.get(), fieldName_);
    if (message.empty()) return true;
    control->SetFocus();
    control->SelectAll();
    wxMessageBox(message, _("Validation conflict"), wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

bool CDimensionValidator::TransferToWindow()
{
    wxCHECK_MSG(CheckValidator(), false, "CheckValidator()");
    wxTextCtrl* control = GetTextCtrl();
    wxCHECK_MSG(control != nullptr, false, "control != NULL");
    // A null or unset value leaves the control's text as it stands.
    if (value_ && value_->IsSet()) control->SetValue(value_->ToWString(value_->IsInch() ? 4 : 3, true));
    // The result is ignored on purpose of the return value: a bound zero under the positive policy
    // is shown highlighted, and the transfer still succeeds.
    CheckValue();
    return true;
}

bool CDimensionValidator::TransferFromWindow()
{
    if (!CheckValidator()) return false;
    if (!value_) return true;
    // Neither range nor policy is applied here, so callers check first, as `OnKillFocus` does with
    // `CheckValue`.
    return ReadDimension(GetTextCtrl()->GetValue(), *value_);
}

void CDimensionValidator::OnChar(wxKeyEvent& event)
{
    if (m_validatorWindow && !IsDimensionKeyAllowed(event.GetKeyCode())) {
        if (!wxValidator::IsSilent()) wxBell();
        // Returning without `Skip` swallows the key, so it never reaches the control.
        return;
    }
    event.Skip();
}

void CDimensionValidator::OnKillFocus(wxFocusEvent& event)
{
    // Only acceptable text is rewritten; a wrong one stays for the user to correct. Reading must
    // precede writing, or the old value would replace what was typed: 2.5 typed in an inch field
    // is stored first and then shown with four decimals.
    if (m_validatorWindow && CheckValidator() && CheckValue()) {
        wxWindowUpdateLocker freeze(m_validatorWindow);
        TransferFromWindow();
        TransferToWindow();
    }
    wxWindow* control = m_validatorWindow;
    // Sends an update event for this control at once, so handlers can react to the new value, but
    // only while the parent is still on screen.
    if (control && !control->IsTopLevel() && control->GetParent() && control->GetParent()->IsShown()) {
        wxUpdateUIEvent update(control->GetId());
        update.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(update);
    }
    event.Skip();
}

void CDimensionValidator::OnSetFocus(wxFocusEvent& event)
{
    if (wxTextCtrl* control = GetTextCtrl()) control->SelectAll();
    event.Skip();
}

void CDimensionValidator::OnLeftDown(wxMouseEvent& event)
{
    if (!m_validatorWindow) return;
    // A click in a field that already has the focus goes on to the control and places the caret.
    // The first click only gives the focus, because passing it on would undo the selection made by
    // `OnSetFocus`.
    if (wxWindow::FindFocus() == m_validatorWindow) {
        event.Skip();
        return;
    }
    m_validatorWindow->SetFocus();
}

CDimensionValidator MakePositiveDimValidator(Dimension* value, const wxString& fieldName)
{
    CDimensionValidator validator(value);
    // Copies of the returned validator, including the clone a control stores, share this policy
    // object.
    validator.SetPolicy(std::make_shared<PositiveDimPolicy>());
    if (!fieldName.empty()) validator.SetFieldName(fieldName);
    return validator;
}

CDimensionValidator MakePositiveOrZeroDimValidator(Dimension* value, const wxString& fieldName)
{
    CDimensionValidator validator(value);
    validator.SetPolicy(std::make_shared<PositiveOrZeroDimPolicy>());
    if (!fieldName.empty()) validator.SetFieldName(fieldName);
    return validator;
}
