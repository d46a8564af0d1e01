#pragma once
// Saves what a dialog looks like on screen as a PNG under the test
// artefacts folder, for a person to look at. The dialog is shown (not
// modally) when it is not on screen yet, drawn, copied from its window and
// hidden again only then; a dialog already shown (a modal one) stays.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <string>

namespace tl::test {

/// The file written, or an empty text when nothing could be saved.
inline wxString SaveDialogScreenshot(wxTopLevelWindow& dialog, const std::string& name)
{
    // The window is drawn some time after it is mapped; wait for its first
    // paint (a busy machine may take a while), then let the controls follow.
    bool painted = false;
    auto onPaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    const bool wasShown = dialog.IsShown();
    painted = wasShown;
    dialog.Bind(wxEVT_PAINT, onPaint);
    dialog.Show();
    dialog.Raise();
    dialog.Refresh();
    for (int i = 0; i < 300 && !painted; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    for (int i = 0; i < 20; ++i) {
        dialog.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    dialog.Unbind(wxEVT_PAINT, onPaint);
    const wxSize size = dialog.GetSize();
    wxBitmap bitmap(size);
    {
        wxWindowDC window(&dialog);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
    }
    if (!wasShown) dialog.Hide();
    const wxString dir = TEST_ARTIFACT_DIR;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = dir + "/" + name + ".png";
    return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : wxString();
}

} // namespace tl::test
