#pragma once
/// A small modal dialog that shows a page of HTML text and hands every link
/// the user clicks to the system's web browser instead of following it
/// inside the dialog. Only http and https addresses leave the program; any
/// other target (files, scripts, relative links) is refused and logged.
///
/// Thread rules: user-interface thread only, the link opener included.

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxHtmlLinkEvent;
class wxHtmlWindow;

/// True when `address` (UTF-8) is an absolute web address that may be handed
/// to a browser: it starts with "https://" (or, unless `httpsOnly`,
/// "http://"), any case, has a host, and holds no blank, control character,
/// quote, angle bracket or backslash.
bool IsWebAddress(const std::string& address, bool httpsOnly);

/// `text` with the five characters that HTML gives meaning to (& < > " ')
/// written as character references, so it shows as the text it is.
std::wstring EscapeHtml(const std::wstring& text);

class dlgHtml : public wxDialog
{
public:
    /// Receives a checked web address (UTF-8) to open outside the program.
    using LinkOpener = std::function<void(const std::string& address)>;

    /// No window; for creation by class name.
    dlgHtml() = default;
    /// `size` is in device-independent pixels; the dialog opens at the size
    /// of its content whatever size is asked for.
    dlgHtml(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~dlgHtml() override;

    /// Creates the window and its HTML view and centres it; true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    /// Replaces the page with `html`. The caller is responsible for escaping
    /// any text it did not write itself.
    void SetPage(const wxString& html);
    /// The HTML view; null until the dialog is created.
    wxHtmlWindow* GetHtmlWindow() const { return m_html; }

    /// Replaces the process-wide opener of clicked links (by default the
    /// system shell's open action) and returns the previous one; tests put
    /// a recorder here.
    static LinkOpener SetLinkOpener(LinkOpener opener);

private:
    void OnLinkClicked(wxHtmlLinkEvent& event);

    wxHtmlWindow* m_html = nullptr;

    wxDECLARE_DYNAMIC_CLASS(dlgHtml);
    wxDECLARE_EVENT_TABLE();
};
