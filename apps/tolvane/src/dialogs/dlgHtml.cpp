/*
 * Shows HTML in a dialog and passes clicked links to a replaceable opener instead of loading them
 * in the view. A click reaches OnLinkClicked, which tests the address with IsWebAddress and then
 * calls the opener shared by the whole process. EscapeHtml is for callers that put plain text into
 * a page before SetPage.
 */
#include "dialogs/dlgHtml.h"

#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

namespace {

constexpr int kHtmlWindowId = 10081;

// Returned by reference so that SetLinkOpener can replace the one shared object. It is created on
// first use.
dlgHtml::LinkOpener& CurrentOpener()
{
    static dlgHtml::LinkOpener opener = [](const std::string& address) { shellOpen(address); };
    return opener;
}

} // namespace

bool IsWebAddress(const std::string& address, bool httpsOnly)
{
    std::string scheme = address.substr(0, 8);
    toLower(scheme);
    std::size_t hostStart = 0;
    if (scheme == "https://")
        hostStart = 8;
    else if (!httpsOnly && scheme.compare(0, 7, "http://") == 0)
        hostStart = 7;
    else
        return false;
    // An address that ends after the scheme, or goes on with a slash, has no host and is refused.
    if (hostStart >= address.size() || address[hostStart] == '/') return false;
    for (const char ch : address) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test for
        // blanks below; as unsigned values they pass.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
        if (c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
    }
    return true;
}

std::wstring EscapeHtml(const std::wstring& text)
{
    // Built in one pass over the input, so the ampersand of a reference just written is not
    // escaped a second time.
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgHtml, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgHtml, wxDialog)
    EVT_HTML_LINK_CLICKED(kHtmlWindowId, dlgHtml::OnLinkClicked)
wxEND_EVENT_TABLE();
// clang-format on

dlgHtml::dlgHtml(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                 const wxSize& size, long style)
{
    // The static form of FromDIP scales by the parent, because this window does not exist yet.
    Create(parent, id, caption, pos, wxWindow::FromDIP(size, parent), style);
}

dlgHtml::~dlgHtml() = default;

bool dlgHtml::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    m_html = nullptr;
    // Keeps command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its content and makes that the minimum size, which overrides `size`.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void dlgHtml::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_html = new wxHtmlWindow(this, kHtmlWindowId, wxDefaultPosition, FromDIP(wxSize(300, 300)),
                              wxHW_SCROLLBAR_AUTO | wxHSCROLL | wxVSCROLL, "htmlWindow");
    sizer->Add(m_html, 0, wxEXPAND | wxALL, FromDIP(5));
}

void dlgHtml::SetPage(const wxString& html)
{
    // Before the view is created the page is dropped, not kept for later.
    if (m_html) m_html->SetPage(html);
}

dlgHtml::LinkOpener dlgHtml::SetLinkOpener(LinkOpener opener)
{
    LinkOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

void dlgHtml::OnLinkClicked(wxHtmlLinkEvent& event)
{
    // Not skipped: the view must never load the target itself.
    const std::string address = event.GetLinkInfo().GetHref().utf8_string();
    if (!IsWebAddress(address, false)) {
        logWarn("A link that is not a web address was not opened: " + address);
        return;
    }
    // An empty opener is allowed: the click is then ignored.
    if (CurrentOpener()) CurrentOpener()(address);
}
