/*
 * Asks for a cutting depth, typed in or taken from the stock's middle or bottom, and gives it back
 * in millimetres. Run converts the stock and the starting depth to the display unit, and from then
 * on `m_depth` and `m_stock` stay in that unit until GetDepthMM converts back. The entry's
 * validator holds pointers to `m_depth` and `m_isMM` and moves the value between the member and
 * the text. The free functions beneath it do the arithmetic, formatting, parsing and refusal
 * messages without needing a window. Create must come before Run, which uses the controls.
 */
#include "dialogs/dlgSetMaxDepth3.h"

#include "controller/DataFolders.h"
#include "gui/EntryHelpers.h"
#include "gui/UIScale.h"
#include "platform/TranslatedText.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <charconv>
#include <cmath>

// A depth is a distance down from the stock's top, not a z position. For a top of 5 and a bottom
// of -15 the middle lies at -5, and the result is 5 - (-5) = 10.
double MaxDepthToStockMiddle(const tl::Bounds& stock)
{
    const double top = stock.GetMax().z;
    const double bottom = stock.GetMin().z;
    return top - (top + bottom) / 2;
}

// The full height of the stock: a top of 5 and a bottom of -15 give 20. The result is in the unit
// of `stock`.
double MaxDepthToStockBottom(const tl::Bounds& stock)
{
    return stock.GetMax().z - stock.GetMin().z;
}

std::wstring FormatMaxDepth(double depth)
{
    std::wstring text = tlGUI::FormatNumberW(depth, 3);
    // Zeros are removed only behind a decimal point, so "6.500" becomes "6.5" and "6.000" becomes
    // "6", while "100" keeps its zeros. The point also stops the loop before the text can run
    // empty.
    if (text.find(L'.') != std::wstring::npos) {
        while (text.back() == L'0') text.pop_back();
        if (text.back() == L'.') text.pop_back();
    }
    // A tiny negative value can be written as "-0.000", which the trimming above turns into "-0".
    if (text == L"-0") text = L"0";
    return text;
}

// Reads the whole text as one plain decimal number, allowing blanks around it. `depth` is written
// only on success, so the caller's value survives a refused text; empty or blank text is refused.
bool ParseMaxDepth(const std::wstring& text, double& depth)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    const size_t last = text.find_last_not_of(L" \t");
    std::string narrow;
    for (size_t i = first; i <= last; ++i) {
        const wchar_t c = text[i];
        if (c > 127) return false;
        // A comma counts as a decimal point: "1,5" reads as 1.5. "1,234.5" becomes "1.234.5",
        // where reading stops at the second point, and the text is refused.
        narrow += c == L',' ? '.' : static_cast<char>(c);
    }
    // from_chars takes no leading '+'; a typed one is harmless.
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    if (*begin == '+') ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    // The end check refuses trailing characters, including an exponent: "1e3" stops at the "e" in
    // fixed format. The finite check is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
    depth = value;
    return true;
}

// Returns the text of the refusal, or an empty string when the entry is acceptable, which is what
// Validate tests for. The parsed number is dropped here; TransferFromWindow reads it again.
std::wstring MaxDepthEntryMessage(const std::wstring& text, bool isMM)
{
    const std::wstring name = tlGUI::Translate("Maximum Cutting Depth");
    double depth = 0;
    // A number too long for a double lies beyond the range like any other
    // too large; other text that is not one number from end to end is text
    // without one, which the range check would read by its leading digits
    // ("12abc" as 12).
    if (!ParseMaxDepth(text, depth) && !std::isinf(tlGUI::ParseNumber(text)))
        return tlGUI::NotANumberMessage(name);
    return tlGUI::LengthEntryMessage(text, isMM, 0, 10000, 0, 400, name);
}

namespace {

/// Binds the depth entry to a double: shows it as FormatMaxDepth writes it
/// and refuses, with MaxDepthEntryMessage, text that does not read or lies
/// outside the range.
/// Text left as it was shown gives back the value unrounded, so opening the
/// dialog and pressing OK changes no depth (0.236 in is not 6 mm).
class MaxDepthValidator : public wxValidator
{
public:
    // Both pointers are borrowed and must outlive the validator. They are followed at each use, so
    // values that Run sets after the control was made still take effect.
    MaxDepthValidator(double* value, const int* isMM) : m_value(value), m_isMM(isMM)
    {
        Bind(wxEVT_CHAR, &MaxDepthValidator::OnChar, this);
    }
    // A window keeps a clone of the validator it is given, so this copy is the one that does the
    // work. Event bindings are not copied with the object, so the key handler has to be bound
    // again to the new one.
    MaxDepthValidator(const MaxDepthValidator& other)
        : wxValidator(), m_value(other.m_value), m_isMM(other.m_isMM), m_shown(other.m_shown)
    {
        Copy(other);
        Bind(wxEVT_CHAR, &MaxDepthValidator::OnChar, this);
    }
    wxObject* Clone() const override { return new MaxDepthValidator(*this); }

    // OK runs this before TransferFromWindow, so a refused text never reaches the depth. A
    // negative starting depth does not get the shortcut for unchanged text and goes through the
    // range check as well.
    bool Validate(wxWindow*) override
    {
        const std::wstring text = Text().ToStdWstring();
        // The text shown unchanged gives back the value unrounded.
        if (text == m_shown && *m_value >= 0) return true;
        const std::wstring refusal = MaxDepthEntryMessage(text, *m_isMM == 1);
        if (refusal.empty()) return true;
        return tlGUI::RefuseEntry(dynamic_cast<wxTextCtrl*>(GetWindow()), refusal);
    }
    // Runs when the dialog opens and again after a stock button. `m_shown` must be refreshed
    // together with the entry, since the other two methods compare against it to recognise
    // untouched text.
    bool TransferToWindow() override
    {
        auto* entry = dynamic_cast<wxTextCtrl*>(GetWindow());
        if (!entry) return false;
        m_shown = FormatMaxDepth(*m_value);
        entry->ChangeValue(m_shown);
        return true;
    }
    bool TransferFromWindow() override
    {
        const std::wstring text = Text().ToStdWstring();
        if (text == m_shown) return true;
        return ParseMaxDepth(text, *m_value);
    }

private:
    wxString Text() const
    {
        auto* entry = dynamic_cast<wxTextCtrl*>(GetWindow());
        return entry ? entry->GetValue() : wxString();
    }
    // Lets through control keys, Delete, the special keys that wxWidgets numbers above 300, and
    // the characters of a number; other keys are swallowed by not skipping the event. Pasted text
    // does not pass through here, so Validate still has to check the whole entry.
    void OnChar(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        const bool allowed =
            key < 32 || key == 127 || key > 300 || wxString("0123456789.,-+").Find(wxChar(key)) >= 0;
        if (allowed) event.Skip();
    }

    double* m_value;
    const int* m_isMM;
    std::wstring m_shown;
};

/// The embedded picture `name` at `height` device-independent pixels.
wxBitmap PictureAtHeight(const char* name, int height, const wxWindow* window)
{
    const wxImage image = LoadEmbeddedImage(name);
    // A missing picture gives an empty bitmap, which also avoids dividing by a zero height below.
    if (!image.IsOk()) return wxBitmap();
    const int pixels = window->FromDIP(height);
    // The width follows the picture's proportions: 120 by 80 scaled to 50 pixels high gives 75. At
    // least 1 is kept because an image cannot be scaled to zero width.
    const int width =
        std::max(1, static_cast<int>(std::lround(double(image.GetWidth()) * pixels / image.GetHeight())));
    return wxBitmap(image.Scale(width, pixels, wxIMAGE_QUALITY_HIGH));
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(dlgSetMaxDepth3, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgSetMaxDepth3, wxDialog)
    EVT_BUTTON(dlgSetMaxDepth3::ID_MIDDLE, dlgSetMaxDepth3::OnUseMiddle)
    EVT_BUTTON(dlgSetMaxDepth3::ID_BOTTOM, dlgSetMaxDepth3::OnUseBottom)
wxEND_EVENT_TABLE()
    // clang-format on

    dlgSetMaxDepth3::dlgSetMaxDepth3()
{
    Init();
}

dlgSetMaxDepth3::dlgSetMaxDepth3(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgSetMaxDepth3::~dlgSetMaxDepth3() = default;

void dlgSetMaxDepth3::Init()
{
    m_mainSizer = nullptr;
    m_bitmap = nullptr;
    m_unitsLabel = nullptr;
    m_btnMiddle = nullptr;
    m_btnBottom = nullptr;
}

bool dlgSetMaxDepth3::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Keeps command events that the dialog leaves unhandled from travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    const wxString title = caption.empty() ? wxString(tlGUI::Translate("Set Max Depth")) : caption;
    wxDialog::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    // Fits the window to its controls and makes that its minimum size, so it has to follow
    // CreateControls and come before centring, which needs the final size.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void dlgSetMaxDepth3::CreateControls()
{
    const int border = static_cast<int>(ScaleByUI(5));
    const int pictureHeight = static_cast<int>(ScaleByUI(50));
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_mainSizer);

    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(titleRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    titleRow->AddSpacer(border);
    titleRow->Add(new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Enter Maximum Cutting Depth")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, border);
    titleRow->AddSpacer(border);

    auto* entryRow = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(entryRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_bitmap = new wxStaticBitmap(this, wxID_STATIC, PictureAtHeight("maxdepth.png", pictureHeight, this));
    entryRow->Add(m_bitmap, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    // The validator is a temporary; the control clones it, and the clone goes on pointing at this
    // dialog's `m_depth` and `m_isMM`.
    auto* depth = new wxTextCtrl(this, ID_DEPTH, wxString(), wxDefaultPosition,
                                 wxSize(static_cast<int>(ScaleByUI(80)), -1), 0,
                                 MaxDepthValidator(&m_depth, &m_isMM), "tcDepth_");
    entryRow->Add(depth, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    // Wide enough for either unit's text, which Run sets later.
    m_unitsLabel = new wxStaticText(this, wxID_STATIC, "(Inches)");
    entryRow->Add(m_unitsLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* stockRow = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(stockRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    stockRow->Add(new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Or..")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, border);
    m_btnMiddle =
        new wxBitmapButton(this, ID_MIDDLE, PictureAtHeight("maxdepthmid.png", pictureHeight, this));
    m_btnMiddle->SetToolTip(tlGUI::Translate("Use Middle of Stock"));
    stockRow->Add(m_btnMiddle, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    m_btnBottom =
        new wxBitmapButton(this, ID_BOTTOM, PictureAtHeight("maxdepthbot.png", pictureHeight, this));
    m_btnBottom->SetToolTip(tlGUI::Translate("Use Bottom of Stock"));
    stockRow->Add(m_btnBottom, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_OK, tlGUI::Translate("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 border);
    buttons->Add(new wxButton(this, wxID_CANCEL, tlGUI::Translate("Cancel")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);
}

int dlgSetMaxDepth3::Run(int isMM, tl::Bounds stockMM, double depthMM)
{
    const double f = isMM == 1 ? 1.0 : 1.0 / 25.4;
    m_isMM = isMM;
    stockMM.Scale(f);
    m_stock = stockMM;
    m_depth = depthMM * f;
    m_unitsLabel->SetLabel(isMM ? "(mm)" : "(Inches)");
    const int result = ShowModal();
    // The stock buttons write the depth at once; only OK keeps it.
    if (result != wxID_OK) m_depth = depthMM * f;
    return result;
}

// Undoes the conversion made by the last Run: 0.5 in inches gives 12.7. After a cancelled dialog
// this is the starting depth.
double dlgSetMaxDepth3::GetDepthMM() const
{
    return m_isMM == 1 ? m_depth : m_depth * 25.4;
}

// `m_stock` is already in the display unit, so the result needs no conversion. Sending it through
// the validator also updates the remembered text, so OK keeps the unrounded depth rather than the
// three decimals shown.
void dlgSetMaxDepth3::OnUseMiddle(wxCommandEvent&)
{
    m_depth = MaxDepthToStockMiddle(m_stock);
    TransferDataToWindow();
}

// Works like OnUseMiddle with the stock's full height: stock 19.05 mm thick shows as 0.75 in
// inches.
void dlgSetMaxDepth3::OnUseBottom(wxCommandEvent&)
{
    m_depth = MaxDepthToStockBottom(m_stock);
    TransferDataToWindow();
}

// The name is ignored; the dialog's own pictures come from PictureAtHeight.
wxBitmap dlgSetMaxDepth3::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgSetMaxDepth3::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
