#include "commands/HoleFlow.h"

#include "commands/HolePreview.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "dialogs/dlgHoles.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/GuiPlatform.h"
#include "camlib/tools/Stock.h"
#include "tl/core/str.h"
#include "tolvane/job/Job.h"
#include "tolvane/model/PolygonModel2.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace {

constexpr int kHoleDialogId = 10191;
constexpr int kPollMilliseconds = 30;
constexpr double kDiameterTolerance = 0.005;

const scene2::color kLineColour(1.0f, 1.0f, 1.0f, 1.0f);

// With a main window, the hole dialog lives only while it is shown; tests
// run the commands without one.
bool MainWindowGone()
{
    const wxWindow* window = GetShellWindow();
    return window && !window->IsShown();
}

} // namespace

HoleFlow::Found HoleFlow::Find(CPolygonModel2& model, const CJob& job, const HoleSearch& search,
                               GuiPlatform& reports)
{
    m_holes.clear();
    Point modelMin;
    Point modelMax;
    model.GetMinMax(modelMin, modelMax);
    m_modelTopZ = modelMax.z;
    m_modelBottomZ = modelMin.z;
    tl::Bounds box;
    if (const std::shared_ptr<const CStock> stock = job.GetStock()) box = stock->GetBounds();
    box.Extend(modelMin);
    box.Extend(modelMax);
    m_viewTopZ = box.GetMax().z;
    m_viewBottomZ = box.GetMin().z;

    // Finding and measuring read the model on a worker while the window
    // stays alive behind the busy window.
    bool found = false;
    bool measured = false;
    CCAMCommand::RunWithBusyInfo(
        [&] {
            FindModelHoles(model, m_holes, search.fitTolerance);
            found = !m_holes.empty();
            if (found) measured = MeasureHoles(model, m_holes, search.probe);
        },
        toNarrow(tlGUI::Translate("Analyzing Geometry")));
    if (!found) {
        // A part without holes is no fault: the user is told, not warned.
        reports.ShowMessage(tlGUI::Translate("No holes were detected"), L"Tolvane");
        return Found::None;
    }
    return measured ? Found::Measured : Found::Unmeasured;
}

int HoleFlow::ShowList(bool displayMM, const HolePreviewStyle& style, const std::function<bool()>& stopping)
{
    dlgHoles dialog(GetShellWindow(), kHoleDialogId, wxString(tlGUI::Translate("Hole Locations")),
                    wxDefaultPosition, wxSize(400, 300),
                    wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    dialog.displayMM = displayMM;
    dialog.diameterTolerance = kDiameterTolerance;
    dialog.topZ = m_modelTopZ;
    dialog.bottomZ = m_modelBottomZ;
    dialog.holes = std::move(m_holes);
    m_style = style;

    // The list and the preview end with this call however it ends.
    struct ListScope
    {
        HoleFlow& flow;
        dlgHoles& dialog;
        ~ListScope()
        {
            flow.ClearPreview();
            RefreshShellView();
            flow.m_dialog = nullptr;
            flow.m_holes = std::move(dialog.holes);
        }
    } scope{*this, dialog};

    m_dialog = &dialog;
    DrawPreview();
    RefreshShellView();
    return RunList(dialog, stopping);
}

int HoleFlow::RunList(dlgHoles& dialog, const std::function<bool()>& stopping)
{
    // `ShowModal` fills the list and returns at once; the dialog is answered
    // in this loop.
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
            DrawPreview();
            RefreshShellView();
            dialog.changed = false;
        }
    }
    dialog.Hide();
    return dialog.GetReturnCode();
}

void HoleFlow::Stop()
{
    if (m_dialog) {
        m_dialog->SetReturnCode(wxID_CANCEL);
        m_dialog->Hide();
    }
}

std::vector<int> HoleFlow::GetPreviewHandles() const
{
    std::vector<int> handles;
    for (int handle : m_previewSlots)
        if (handle >= 0) handles.push_back(handle);
    return handles;
}

void HoleFlow::DrawPreview()
{
    ClearPreview();
    const HolePreview preview = MakeHolePreview(m_dialog->holes, m_dialog->selectedRow, m_viewTopZ,
                                                m_viewBottomZ, m_style.rise, m_style.segments);
    scene2::registry& registry = scene2::registry::Get();
    const auto cylinders = [&registry](const std::vector<CFace2>& triangles, const scene2::color& colour) {
        return triangles.empty() ? -1 : registry.AddMesh(triangles, colour);
    };
    m_previewSlots = {registry.AddPolylines(preview.lines, kLineColour),
                      cylinders(preview.others, m_style.others),
                      cylinders(preview.selected, m_style.selected)};
}

void HoleFlow::ClearPreview()
{
    scene2::registry::Get().Remove(m_previewSlots);
}
