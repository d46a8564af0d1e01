#pragma once
// Shows a dialog without a modal loop, lets the toolkit paint it and saves
// what is on the screen under it as a PNG test artefact, to be opened and
// looked at after a visible change. Needs the GUI test program's X server.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>

namespace tl::test {

/// Paints `window` (shown for the moment) and saves it as
/// TEST_ARTIFACT_DIR/<name>.png; the path saved to.
inline std::string SaveWindowShot(wxTopLevelWindow& window, const std::string& name)
{
    const bool wasShown = window.IsShown();
    window.Show();
    window.Raise();
    for (int i = 0; i < 10; ++i) {
        window.Refresh();
        window.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
    const wxSize size = window.GetSize();
    wxBitmap shot(size);
    {
        wxMemoryDC memory(shot);
        wxWindowDC source(&window);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    if (!wasShown) window.Hide();
    const std::filesystem::path dir = TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

} // namespace tl::test
