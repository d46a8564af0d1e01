/*
 * Lets the user give a new Z range as a top, a bottom or a size, and keeps the three entries
 * consistent while typing. Run is the way through: Fill puts the start values into strings, the
 * validators move those into the entries, and after OK the strings are read back into the caller's
 * numbers. Editing the top or the bottom recomputes the size, while editing the size moves both
 * ends about their middle. The m_updating flag marks changes made by the code, so that they do not
 * set off further recomputing.
 */
#include "dialogs/dlgScaleHeight.h"

#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "tl/core/dimension.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include <algorithm>
#include <cwctype>

namespace {

// The event table below repeats these three numbers, so an id changed here has to be changed there
// as well.
constexpr int kMaxAfterId = 10082;
constexpr int kSizeAfterId = 10083;
constexpr int kMinAfterId = 10084;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

// The values travel through this text, so what Run hands back is the number as written in the
// entry, not the double it started from.
std::wstring FormatScaleHeightValue(double value)
{
    return tlGUI::FormatNumberW(value, 4);
}

// Used while the user is still typing, with no check of the text first; ReadScaleHeightResult is
// the stricter reader for the final values.
double ReadScaleHeightValue(const std::wstring& text)
{
    return tlGUI::ParseNumber(text);
}

// Accepts text that starts, after blanks, with an optional sign, an optional decimal point or
// comma and then a digit. So "-,5" passes, while an empty text, "-" and "- 5" give nothing. Only
// the start is checked: "12abc" goes on to ParseNumber.
std::optional<double> ReadScaleHeightResult(const std::wstring& text)
{
    std::size_t i = text.find_first_not_of(L" \t\n");
    if (i == std::wstring::npos) return std::nullopt;
    if (text[i] == L'+' || text[i] == L'-') ++i;
    if (i < text.size() && (text[i] == L'.' || text[i] == L',')) ++i;
    if (i >= text.size() || !std::iswdigit(text[i])) return std::nullopt;
    return tlGUI::ParseNumber(text);
}

// Keeps the middle of the range and spreads the size evenly around it: max 10, min 0 and size 4
// give the centre 5 and the pair 3, 7. The result holds the minimum first, although the maximum is
// the first parameter.
std::pair<double, double> ScaleHeightFromSize(double max, double min, double size)
{
    const double centre = (max + min) / 2;
    return {centre - size / 2, centre + size / 2};
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgScaleHeight, wxDialog);

wxBEGIN_EVENT_TABLE(dlgScaleHeight, wxDialog) EVT_TEXT(10082, dlgScaleHeight::OnMaxChanged)
    EVT_TEXT(10083, dlgScaleHeight::OnSizeChanged) EVT_TEXT(10084, dlgScaleHeight::OnMinChanged)
        EVT_BUTTON(wxID_OK, dlgScaleHeight::OnOK) wxEND_EVENT_TABLE()

            dlgScaleHeight::dlgScaleHeight()
{
    Init();
}

dlgScaleHeight::dlgScaleHeight(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Has to precede Create, which fills the control pointers that Init sets to null.
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgScaleHeight::~dlgScaleHeight() = default;

void dlgScaleHeight::Init()
{
    m_maxBefore = nullptr;
    m_maxAfter = nullptr;
    m_sizeBefore = nullptr;
    m_sizeAfter = nullptr;
    m_minBefore = nullptr;
    m_minAfter = nullptr;
    m_updating = false;
}

bool dlgScaleHeight::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, true,
                              [this] { CreateControls(); });
}

void dlgScaleHeight::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER | wxALL, border);
    // An empty cell above the row labels, so that the two headings land over the second and third
    // columns.
    grid->Add(5, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, Tr("Before")), 0, wxALIGN_CENTER | wxALL, border);
    grid->Add(new wxStaticText(this, wxID_STATIC, Tr("After")), 0, wxALIGN_CENTER | wxALL, border);

    // Wide enough for a four-decimal value in the toolkit's font, which the
    // bare 60 pixels are not under GTK.
    const wxSize field(std::max(FromDIP(60), GetTextExtent("-0000.0000").x + FromDIP(16)), -1);
    // The control pointers are taken by reference, so each call stores its new controls straight
    // into the members. The validator keeps the address of the string, which therefore has to
    // outlive the entry.
    auto row = [&](const char* label, wxStaticText*& before, wxTextCtrl*& after, int id, wxString* store,
                   const char* name) {
        grid->Add(new wxStaticText(this, wxID_STATIC, Tr(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
        before = new wxStaticText(this, wxID_STATIC, "Static text");
        grid->Add(before, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
        after = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, field, 0,
                               wxGenericValidator(store), name);
        grid->Add(after, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    };
    row("Max Z", m_maxBefore, m_maxAfter, kMaxAfterId, &m_maxAfterText, "maxAfter");
    row("Size", m_sizeBefore, m_sizeAfter, kSizeAfterId, &m_sizeAfterText, "sizeAfter");
    row("Min Z", m_minBefore, m_minAfter, kMinAfterId, &m_minAfterText, "minAfter");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, border);
    auto* ok = new wxButton(this, wxID_OK, Tr("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("&Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
}

// Needs the controls from CreateControls, as it writes to them directly.
void dlgScaleHeight::Fill(const Dimension& min, const Dimension& max, double minAfter, double maxAfter)
{
    // Setting an entry's text raises the same event as typing. The entries are filled one after
    // another, so without the flag a handler would compute from a half-filled set and overwrite
    // its neighbours.
    m_updating = true;
    m_maxBefore->SetLabel(max.ToWString(4, true));
    m_minBefore->SetLabel(min.ToWString(4, true));
    m_sizeBefore->SetLabel((max - min).ToWString(4, true));
    m_minAfterText = FormatScaleHeightValue(minAfter);
    m_maxAfterText = FormatScaleHeightValue(maxAfter);
    m_sizeAfterText = FormatScaleHeightValue(maxAfter - minAfter);
    TransferDataToWindow();
    m_updating = false;
    // The new labels can differ in width from the placeholders, so the layout and the window's
    // minimum size are worked out again.
    Layout();
    GetSizer()->SetSizeHints(this);
}

// Both pointers are read for the start values and must not be null. They are written only after
// OK, and an entry without a readable number leaves its value as passed in. The size is not read
// back, because its edits have already moved the other two: from 2 and 10, typing the size 4
// leaves 4 and 8.
int dlgScaleHeight::Run(Dimension min, Dimension max, double* minAfter, double* maxAfter)
{
    Fill(min, max, *minAfter, *maxAfter);
    const int result = ShowModal();
    if (result == wxID_OK) {
        if (const auto top = ReadScaleHeightResult(m_maxAfterText.ToStdWstring())) *maxAfter = *top;
        if (const auto bottom = ReadScaleHeightResult(m_minAfterText.ToStdWstring())) *minAfter = *bottom;
    }
    return result;
}

void dlgScaleHeight::UpdateSize()
{
    if (m_updating) return;
    m_updating = true;
    // Read from the controls, since the bound strings do not follow the typing; they are refreshed
    // when OK transfers the data.
    const double max = ReadScaleHeightValue(m_maxAfter->GetValue().ToStdWstring());
    const double min = ReadScaleHeightValue(m_minAfter->GetValue().ToStdWstring());
    m_sizeAfter->SetValue(FormatScaleHeightValue(max - min));
    m_updating = false;
}

void dlgScaleHeight::OnMaxChanged(wxCommandEvent&)
{
    UpdateSize();
}

void dlgScaleHeight::OnMinChanged(wxCommandEvent&)
{
    UpdateSize();
}

// Runs on each keystroke, which works because the middle stays put: from 0 and 10, typing 12
// passes through 4.5 and 5.5 at the "1" and ends at -1 and 11.
void dlgScaleHeight::OnSizeChanged(wxCommandEvent&)
{
    if (m_updating) return;
    m_updating = true;
    const auto [min, max] = ScaleHeightFromSize(ReadScaleHeightValue(m_maxAfter->GetValue().ToStdWstring()),
                                                ReadScaleHeightValue(m_minAfter->GetValue().ToStdWstring()),
                                                ReadScaleHeightValue(m_sizeAfter->GetValue().ToStdWstring()));
    m_minAfter->SetValue(FormatScaleHeightValue(min));
    m_maxAfter->SetValue(FormatScaleHeightValue(max));
    m_updating = false;
}

// The event is not skipped, so this replaces wxDialog's own OK handling. The transfer has to come
// before EndModal, as Run reads the strings once ShowModal returns; if either step fails the
// dialog stays open.
void dlgScaleHeight::OnOK(wxCommandEvent&)
{
    if (Validate() && TransferDataFromWindow()) EndModal(wxID_OK);
}

// Returns the null bitmap whatever the name.
wxBitmap dlgScaleHeight::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgScaleHeight::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
