#pragma once
/// `CDimensionValidator`: the validator dialogs attach to a text control
/// holding a length. It binds the control to a `Dimension`, lets only the
/// characters of a length with its unit be typed, optionally enforces a range
/// (compared with the number as typed, whatever its unit) and a sign policy,
/// paints the field light yellow while its text is not acceptable, rewrites
/// the text in its canonical form when the field loses the focus, and refuses
/// a dialog's confirmation with a "Validation conflict" box while a field is
/// wrong.
///
/// The checks are plain functions (`CheckDimensionText`,
/// `DimensionValidationMessage`, `IsDimensionKeyAllowed`) that need no
/// window.
///
/// Ownership: the bound `Dimension` belongs to the dialog and must outlive
/// the control; copies of a validator share one policy object.
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/colour.h>
#include <wx/validate.h>

#include <memory>
#include <string>

class wxTextCtrl;

/// A sign rule for a length field.
struct DimensionValidatorPolicyImpl
{
    virtual ~DimensionValidatorPolicyImpl() = default;
    /// True when `value` is acceptable; an unset value never is.
    virtual bool IsValid(Dimension value) const = 0;
    /// The translated reason for a refusal, to follow the field's name.
    virtual wxString Message(Dimension value) const = 0;
};

/// Lengths greater than zero.
struct PositiveDimPolicy : DimensionValidatorPolicyImpl
{
    bool IsValid(Dimension value) const override;
    wxString Message(Dimension value) const override;
};

/// Lengths of zero or more.
struct PositiveOrZeroDimPolicy : DimensionValidatorPolicyImpl
{
    bool IsValid(Dimension value) const override;
    wxString Message(Dimension value) const override;
};

/// True when a key with this code may reach a length field: control keys
/// below 32, Delete (127), keys above 300 (navigation, function keys) and
/// the characters of "1234567890-.,iInNmM ".
bool IsDimensionKeyAllowed(int keyCode);

/// The check a field's text goes through: `text` read into a copy of
/// `bound` (so a number without a unit takes the bound value's unit), then
/// the range (when `useRange`) and the policy (when not null). Returns true
/// when acceptable; otherwise false, with the message of a failed parse or
/// range in `message` (a policy refusal leaves it empty).
bool CheckDimensionText(const wxString& text, const Dimension& bound, bool useRange, double min, double max,
                        const DimensionValidatorPolicyImpl* policy, wxString& message);

/// What confirming a dialog with this field shows: an empty text when the
/// field is acceptable, else the message of the "Validation conflict" box: a
/// text that is no length says so whatever the policy; a policy refusal
/// names the field, or quotes its text when `fieldName` is empty.
wxString DimensionValidationMessage(const wxString& text, const Dimension& bound, bool useRange, double min,
                                    double max, const DimensionValidatorPolicyImpl* policy,
                                    const wxString& fieldName);

class CDimensionValidator : public wxValidator
{
public:
    /// Bound to `value` (may be null only for the registered default object).
    explicit CDimensionValidator(Dimension* value = nullptr);
    /// Bound to `value`, accepting numbers from `min` to `max` as typed.
    CDimensionValidator(double min, double max, Dimension* value);
    /// A copy sharing the policy; the error text starts empty.
    CDimensionValidator(const CDimensionValidator& other);
    CDimensionValidator& operator=(const CDimensionValidator&) = delete;

    wxObject* Clone() const override { return new CDimensionValidator(*this); }

    void SetPolicy(std::shared_ptr<DimensionValidatorPolicyImpl> policy) { policy_ = std::move(policy); }
    void SetFieldName(const wxString& name) { fieldName_ = name; }

    /// True when attached to a text control (asserts otherwise).
    bool CheckValidator() const;
    /// Checks the control's text, stores the message of a failure and sets
    /// or clears the highlight. A disabled control always passes unchanged.
    virtual bool CheckValue();
    /// Refuses a wrong field with the "Validation conflict" box, the field
    /// focused and its text selected.
    bool Validate(wxWindow* parent) override;
    /// Shows the bound value: 4 decimals in inches, 3 in millimetres, and
    /// the unit.
    bool TransferToWindow() override;
    /// Reads the text into the bound value; a typed unit becomes the value's
    /// unit. False when it does not read (the value unchanged).
    bool TransferFromWindow() override;

    /// The message of the last failed check.
    const wxString& GetErrorMessage() const { return errormsg_; }
    bool IsHighlighted() const { return highlighted_; }
    /// The background of a field whose text is not acceptable.
    static wxColour HighlightColour();

private:
    wxTextCtrl* GetTextCtrl() const;
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    Dimension* value_;
    double min_ = 0;
    double max_ = 0;
    bool useRange_ = false;
    wxString errormsg_;
    bool highlighted_ = false;
    wxColour savedColour_;
    wxString fieldName_;
    std::shared_ptr<DimensionValidatorPolicyImpl> policy_;

    wxDECLARE_DYNAMIC_CLASS(CDimensionValidator);
    wxDECLARE_EVENT_TABLE();
};

/// A validator accepting only lengths greater than zero; `fieldName` (may be
/// empty) names the field in the refusal.
CDimensionValidator MakePositiveDimValidator(Dimension* value, const wxString& fieldName);
/// A validator accepting zero and greater lengths.
CDimensionValidator MakePositiveOrZeroDimValidator(Dimension* value, const wxString& fieldName);
