#include "gui/CommonDialog.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

int TitleWidth(const wxTopLevelWindow& window)
{
    const wxString title = window.GetTitle();
    if (title.empty()) return 0;
    // The window manager draws the title in a bold font of its own, beside
    // its buttons; a narrower window shows the title cut in the middle.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
    wxClientDC dc(const_cast<wxTopLevelWindow*>(&window));
    dc.SetFont(font);
    return dc.GetTextExtent(title).x + window.FromDIP(150);
}

void FitTitle(wxTopLevelWindow& window)
{
    const int width = TitleWidth(window);
    const wxSize size = window.GetSize();
    if (width <= size.x) return;
    window.SetMinSize(wxSize(width, window.GetMinSize().y));
    window.SetSize(width, size.y);
}

namespace {

// The toolkit keeps the wait for the frame sizes in a protected member;
// a member pointer taken through a derived class reaches it on any window.
struct DeferredShow : wxTopLevelWindow
{
    static void Clear(wxTopLevelWindow& window)
    {
#ifdef __WXGTK__
        window.*(&DeferredShow::m_deferShow) = false;
#else
        (void)window;
#endif
    }
};

} // namespace

void ShowAtOnce(wxTopLevelWindow& window)
{
    DeferredShow::Clear(window);
}

bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style,
                        const std::function<void()>& createControls)
{
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!dialog.wxDialog::Create(parent, id, caption, pos, size, style, "dialog")) return false;
    createControls();
    if (dialog.GetSizer()) dialog.GetSizer()->SetSizeHints(&dialog);
    FitTitle(dialog);
    dialog.Centre(wxBOTH);
    ShowAtOnce(dialog);
    return true;
}

bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style, bool sizeInDip,
                        const std::function<void()>& createControls)
{
    const wxSize scaled = sizeInDip && size != wxDefaultSize ? wxWindow::FromDIP(size, parent) : size;
    return CreateCommonDialog(dialog, parent, id, caption, pos, scaled, style, createControls);
}
