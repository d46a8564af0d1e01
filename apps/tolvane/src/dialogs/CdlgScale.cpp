/*
 * Edits three scale factors as text and lets OK through only when all of them can be read and keep
 * the model's corners within float range. One validator per field converts through
 * `ParseScaleFactor` and `FormatScaleFactor`; `AcceptValues` then passes the factors to
 * `CheckScaleFactors` with the corners from `SetModelCorners`. While `uniform` is set, a text
 * change in one field is copied to the other two, and `textSyncEnabled` stops those copies from
 * setting off more.
 */
#include "dialogs/CdlgScale.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/GuiPlatform.h"

#include "tl/core/str.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int kFixedLabelId = 20003;
constexpr int kFieldIds[3] = {20022, 20023, 20029};
constexpr int kUniformId = 20036;
const char* const kAxisNames[3] = {"X", "Y", "Z"};
const char* const kFieldNames[3] = {"scaleX", "scaleY", "scaleZ"};

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// Binds a factor field to its member. The program writes numbers with '.'
// and reads '.' or ',' whatever the locale, so the factor is formatted and
// parsed here rather than by the toolkit's locale-bound number validator.
class CScaleFactorValidator : public wxValidator
{
public:
    explicit CScaleFactorValidator(double* value) : m_value(value) {}
    CScaleFactorValidator(const CScaleFactorValidator& other) = default;

    // `SetValidator` keeps a clone, not the object passed to it, so the dialog's constructor can
    // pass a temporary. The clone points at the same factor, which must therefore outlive the
    // field.
    wxObject* Clone() const override { return new CScaleFactorValidator(*this); }

    bool TransferToWindow() override
    {
        tlGUI::SetCtrlText(Text(), FormatScaleFactor(*m_value));
        return true;
    }
    bool TransferFromWindow() override
    {
        // The text is parsed again here, and one that does not read leaves the member at its
        // previous value.
        const std::optional<double> factor = ParseScaleFactor(Text()->GetValue().ToStdWstring());
        if (!factor) return false;
        *m_value = *factor;
        return true;
    }
    bool Validate(wxWindow*) override
    {
        wxTextCtrl* text = Text();
        if (ParseScaleFactor(text->GetValue().ToStdWstring())) return true;
        GuiPlatform::Get().Error(UnreadableScaleFactorMessage(text->GetValue().ToStdWstring()));
        // The range -1, -1 selects the whole text, so the next keystroke replaces the refused
        // entry.
        text->SetSelection(-1, -1);
        text->SetFocus();
        return false;
    }

private:
    wxTextCtrl* Text() const { return static_cast<wxTextCtrl*>(GetWindow()); }

    double* m_value;
};

} // namespace

std::wstring FormatScaleFactor(double factor)
{
    std::wstring text = tlGUI::FormatNumberW(factor, 4);
    // Trimming needs a decimal point to be present, or "100" would shrink to "1". A text of
    // "1.0000" loses its zeros and then the bare point, giving "1".
    if (text.find(L'.') != std::wstring::npos) {
        while (text.back() == L'0') text.pop_back();
        if (text.back() == L'.') text.pop_back();
    }
    // A text such as "-0.0000" is trimmed to "-0", so the sign is dropped here.
    return text == L"-0" ? L"0" : text;
}

std::optional<double> ParseScaleFactor(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t");
    // Empty or all-blank text counts as unreadable, not as zero.
    if (first == std::wstring::npos) return std::nullopt;
    const auto last = text.find_last_not_of(L" \t");
    std::string narrow;
    for (wchar_t c : text.substr(first, last - first + 1)) {
        // Refused before the cast below, which could turn a wider character into an unrelated
        // `char`.
        if (c >= 128) return std::nullopt;
        // "1,5" becomes "1.5". A comma is not a thousands separator: "1,000" reads as 1, and
        // "1,000.5" becomes "1.000.5", which is refused because parsing stops at the second point.
        narrow.push_back(c == L',' ? '.' : static_cast<char>(c));
    }
    const char* begin = narrow.c_str();
    // `std::from_chars` does not accept a leading plus sign, so it is stepped over.
    if (*begin == '+') ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, narrow.c_str() + narrow.size(), value);
    if (error != std::errc() || end != narrow.c_str() + narrow.size()) return std::nullopt;
    return value;
}

std::wstring UnreadableScaleFactorMessage(const std::wstring& text)
{
    return tlGUI::FormatTranslated("'{}' is not a number", {excerptForMessage(text)});
}

std::optional<ScaleRefusal> CheckScaleFactors(const double (&factors)[3], const Point& min, const Point& max)
{
    // Mesh vertices are stored as floats: a corner scaled past the largest
    // float would become infinite.
    const double limit = std::numeric_limits<float>::max();
    const double corners[3][2] = {{min.x, max.x}, {min.y, max.y}, {min.z, max.z}};
    for (int axis = 0; axis < 3; ++axis) {
        const double f = factors[axis];
        const std::wstring name = tlGUI::Translate(kAxisNames[axis]);
        // The negated comparison also catches NaN, which `std::from_chars` can read from the text
        // "nan"; `f <= 0` would let it pass.
        if (!(f > 0))
            return ScaleRefusal{
                axis, tlGUI::FormatTranslated("The {} scale factor must be greater than zero", {name})};
        bool fits = std::isfinite(f);
        // The product is formed in double, so it can exceed the float limit and still be compared:
        // a corner at 1e30 with a factor of 1e9 gives 1e39, above the limit of about 3.4e38.
        // `fabs` covers corners on the negative side.
        for (double c : corners[axis]) fits = fits && std::fabs(c * f) <= limit;
        if (!fits)
            return ScaleRefusal{
                axis, tlGUI::FormatTranslated("The {} scale factor makes the geometry too large", {name})};
    }
    return std::nullopt;
}

wxBEGIN_EVENT_TABLE(CdlgScale, wxDialog) EVT_BUTTON(wxID_OK, CdlgScale::OnOK)
    EVT_CHECKBOX(20036, CdlgScale::OnUniform) EVT_TEXT(20022, CdlgScale::OnTextX)
        EVT_TEXT(20023, CdlgScale::OnTextY) EVT_TEXT(20029, CdlgScale::OnTextZ) wxEND_EVENT_TABLE()

            CdlgScale::CdlgScale(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("Scale"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      scaleX(1.0), scaleY(1.0), scaleZ(1.0), uniform(true), textSyncEnabled(false)
{
    wxSizer* top = CreateLayout();
    SetSizer(top);
    top->SetSizeHints(this);
    Centre(wxBOTH);
    double* members[3] = {&scaleX, &scaleY, &scaleZ};
    // Needs the fields made by `CreateLayout`. The factors reach the fields later, when the dialog
    // is initialised on showing.
    for (int axis = 0; axis < 3; ++axis) Field(axis)->SetValidator(CScaleFactorValidator(members[axis]));
    textSyncEnabled = true;
    if (static_cast<wxCheckBox*>(FindWindow(kUniformId))->GetValue()) {
        Field(1)->Disable();
        Field(2)->Disable();
    }
}

CdlgScale::~CdlgScale() = default;

void CdlgScale::SetModelCorners(const Point& min, const Point& max)
{
    m_min = min;
    m_max = max;
}

wxTextCtrl* CdlgScale::Field(int axis)
{
    // Works only once `CreateLayout` has made the fields; before that the result is null.
    return static_cast<wxTextCtrl*>(FindWindow(kFieldIds[axis]));
}

wxSizer* CdlgScale::CreateLayout()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER | wxALL, 5);
    for (int axis = 0; axis < 3; ++axis) {
        grid->Add(new wxStaticText(this, kFixedLabelId, Tr(kAxisNames[axis])), 0,
                  wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxALL, 5);
        grid->Add(new wxTextCtrl(this, kFieldIds[axis], wxEmptyString, wxDefaultPosition,
                                 wxSize(FromDIP(80), -1), 0, wxDefaultValidator, kFieldNames[axis]),
                  0, wxALIGN_CENTER | wxALL, 5);
    }
    auto* check = new wxCheckBox(this, kUniformId, Tr("Uniform"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "uniform");
    // `SetValue` on a checkbox sends no event, so `OnUniform` does not run during construction.
    check->SetValue(true);
    top->Add(check, 0, wxALIGN_CENTER | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_OK, Tr("OK")), 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_CENTER | wxALL, 5);
    return top;
}

bool CdlgScale::AcceptValues()
{
    // `Validate` reports unreadable text itself. The check after it deals with numbers that read
    // well but cannot be used.
    if (!Validate() || !TransferDataFromWindow()) return false;
    const double factors[3] = {scaleX, scaleY, scaleZ};
    const std::optional<ScaleRefusal> refusal = CheckScaleFactors(factors, m_min, m_max);
    if (!refusal) return true;
    GuiPlatform::Get().Error(refusal->message);
    // In uniform mode only X can be edited.
    wxTextCtrl* field = Field(uniform ? 0 : refusal->axis);
    field->SetSelection(-1, -1);
    field->SetFocus();
    return false;
}

void CdlgScale::OnOK(wxCommandEvent&)
{
    // The event is not skipped, so wxDialog's standard OK handling does not run as well and the
    // loop ends with 1, not `wxID_OK`.
    if (AcceptValues()) EndModal(1);
}

void CdlgScale::OnUniform(wxCommandEvent& event)
{
    if (!event.IsChecked()) {
        // The Y and Z fields keep their copied texts and become independent from here on.
        uniform = false;
        Field(2)->Enable();
        Field(1)->Enable();
        return;
    }
    uniform = true;
    if (!Validate() || !TransferDataFromWindow()) return;
    scaleY = scaleX;
    scaleZ = scaleX;
    textSyncEnabled = false;
    // The text is copied, not the number, so Y and Z show the factor just as it was typed in X,
    // "1,50" included.
    const wxString text = Field(0)->GetValue();
    Field(2)->SetValue(text);
    Field(1)->SetValue(text);
    textSyncEnabled = true;
    Field(2)->Disable();
    Field(1)->Disable();
}

void CdlgScale::CopyText(int from, int first, int second)
{
    if (!uniform || !textSyncEnabled) return;
    // `SetValue` on a text field sends the same event as typing, which would lead back here
    // through the `OnText` handlers.
    textSyncEnabled = false;
    const wxString text = Field(from)->GetValue();
    Field(first)->SetValue(text);
    Field(second)->SetValue(text);
    textSyncEnabled = true;
}

void CdlgScale::OnTextX(wxCommandEvent&)
{
    CopyText(0, 1, 2);
}

// Y can still be enabled in uniform mode, after `OnUniform` returned early on an unreadable field;
// its text then becomes the source for X and Z.
void CdlgScale::OnTextY(wxCommandEvent&)
{
    CopyText(1, 0, 2);
}

void CdlgScale::OnTextZ(wxCommandEvent&)
{
    CopyText(2, 1, 0);
}
