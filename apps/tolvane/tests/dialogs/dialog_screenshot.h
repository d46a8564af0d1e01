#pragma once
// Saves what a dialog looks like on screen as a PNG under the test
// artefacts folder, for a person to look at. The dialog is shown (not
// modally), drawn, copied from the screen and hidden again.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <string>

namespace tl::test {

/// The file written, or an empty text when nothing could be saved.
inline wxString SaveDialogScreenshot(wxDialog& dialog, const char* name)
{
    dialog.Show();
    dialog.Raise();
    dialog.Refresh();
    for (int i = 0; i < 20; ++i) {
        dialog.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    const wxRect rect = dialog.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    dialog.Hide();
    const wxString dir = TEST_ARTIFACT_DIR;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = dir + "/" + name + ".png";
    return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : wxString();
}

} // namespace tl::test
