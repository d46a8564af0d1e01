#include "commands/HolePreview.h"

#include "app/ControllerShell.h"
#include "dialogs/dlgHoles.h"
#include "view/DrawPrimitives.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace {

constexpr int kPollMilliseconds = 30;

// With a main window, the hole dialog lives only while it is shown; tests
// run the commands without one.
bool MainWindowGone()
{
    const wxWindow* window = GetShellWindow();
    return window && !window->IsShown();
}

} // namespace

HolePreview MakeHolePreview(const std::vector<hole>& holes, int selectedRow, double topZ, double bottomZ,
                            double rise, int segments)
{
    HolePreview preview;
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const hole& h = holes[i];
        const bool isSelected = static_cast<int>(i) == selectedRow;
        if (!h.enabled && !isSelected) continue;
        CPolylinef line;
        line.push_back(Pointf(Point(h.p.x, h.p.y, topZ)));
        line.push_back(Pointf(Point(h.p.x, h.p.y, bottomZ)));
        preview.lines.push_back(std::move(line));
        AddCylinder(Point(h.p.x, h.p.y, h.zmax + rise), Point(h.p.x, h.p.y, h.zmin), 0.95 * h.diameter / 2.0,
                    segments, isSelected ? preview.selected : preview.others);
    }
    return preview;
}

int RunHoleDialog(dlgHoles& dialog, const std::function<bool()>& stopping,
                  const std::function<void()>& redraw)
{
    dialog.ShowModal();
    // The return code ends the loop too: the first window a program shows
    // may still be waiting to be mapped when it is hidden, and the toolkit
    // then shows it again once it is mapped.
    while (dialog.IsShown() && dialog.GetReturnCode() == 0) {
        if (MainWindowGone() || stopping()) {
            dialog.Hide();
            return wxID_CANCEL;
        }
        if (wxTheApp) wxTheApp->Yield(true);
        wxMilliSleep(kPollMilliseconds);
        if (dialog.changed) {
            redraw();
            dialog.changed = false;
        }
    }
    dialog.Hide();
    return dialog.GetReturnCode();
}
