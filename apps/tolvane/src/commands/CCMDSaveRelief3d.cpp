// The relief exports: "SaveRelief3d" (the surface as an STL or DXF triangle
// file, the full grid or a mesh reduced to a tolerance with a live preview),
// "SaveReliefAsBitmap" (the heights as a grey PNG picture) and "SaveSTL"
// (the relief as a closed solid). None changes the document.

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgButtonDialog.h"
#include "dialogs/dlgTriangulate.h"
#include "gui/FilePrompt.h"
#include "platform/ImageHandlers.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"
#include "relief/ReliefTriangulator.h"
#include "view/Scene2.h"

#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/dimension.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tl/geometry/Polyline.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kSaveAs3dId = 10058;
// Every availability bit except the mesh one. The Run methods still check for a relief themselves,
// because other kinds of geometry can pass this mask.
constexpr int32_t kReliefCommands = CCAMCommand::kAvailableAlways & ~CCAMCommand::kAvailableMesh;
constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
const char* const kNotABitmap = "Geometry is not a bitmap.";

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// Descriptions and patterns alternate, separated by bars. Both letter cases are listed for file
// systems that tell them apart.
wxString TriangleFileFilter()
{
    return Tr("Stereo Lithography File") + " (*.stl)|*.stl;*.STL|" + Tr("DXF File") + " (*.dxf)|*.dxf;*.DXF";
}

// The true argument makes a nested call return quietly instead of raising an assertion when a
// yield is already in progress.
void YieldOnce()
{
    if (wxTheApp) wxTheApp->Yield(true);
}

void RefreshView()
{
    RefreshShellView();
}

// Null when the document has no geometry or holds another kind, so callers need just one test.
std::shared_ptr<tlReliefModel> DocumentRelief(CTolvaneDoc* doc)
{
    return std::dynamic_pointer_cast<tlReliefModel>(doc->GetGeometry());
}

/// Cut down to four decimals, as the tolerance field keeps them.
double FourDecimals(double v)
{
    // For example 0.12345 becomes 1234.5, then 1234, then 0.1234. Rounding down keeps the result
    // from exceeding the value passed in.
    return std::floor(v * 10000.0) / 10000.0;
}

// Run asks for the kind of export. The fast way writes the full grid directly; the slow way
// alternates in RunTriangulated between the tolerance dialog, BuildMesh and WriteMesh until a file
// is written or the user gives up.
class CCMDSaveRelief3d : public CCAMCommand
{
public:
    CCMDSaveRelief3d() : CCAMCommand(kReliefCommands, "SaveRelief3d", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    // What the tolerance dialog is opened with, carried from one round of the loop to the next.
    struct Tolerances
    {
        Dimension lower;
        Dimension upper;
        Dimension tolerance;
        // The tolerance the present mesh stands for; unset until the first build, which forces
        // that build.
        Dimension last;
    };
    /// What one build of the mesh ended with.
    struct BuildEnd
    {
        bool interrupted = false;
        // Starts as whether the dialog ended with OK; ending the progress window early replaces
        // it.
        bool saveRequested = false;
    };
    // Done leaves the loop in RunTriangulated; TryAgain returns to the tolerance dialog with the
    // mesh kept.
    enum class Written
    {
        Done,
        TryAgain,
    };

    Result RunTriangulated(tlReliefModel& relief, dlgTriangulate& dialog, Tolerances& values);
    // `preview` is the scene id of the wireframe on show, replaced during the build and removed by
    // the caller at the end.
    BuildEnd BuildMesh(double thresholdMM, bool saveRequested, int& preview);
    /// The file question and the write; Done also when the question was
    /// cancelled. `failure` receives the message of a file that could not be
    /// written.
    Written WriteMesh(std::string& failure);

    // Exists only during RunTriangulated, so that BuildMesh and WriteMesh share one mesh.
    std::unique_ptr<ReliefTriangulator> m_mesh;
};

Result CCMDSaveRelief3d::Run(CTolvane*, CTolvaneDoc* doc, const json_value&)
{
    const std::shared_ptr<tlReliefModel> relief = DocumentRelief(doc);
    if (!relief) return Result::Error("Save Relief as STL requires a relief model loaded from an image.");
    // A grid cell needs points on two rows and two columns, so a grid one point wide or high has
    // no triangles.
    if (relief->IsEmpty() || relief->GetGridWidth() < 2 || relief->GetGridHeight() < 2)
        return Result::Error("The relief model has no surface to export.");

    Tolerances values;
    // The limits come to 0.01 mm and 10 mm, with 0.2 mm as the first suggestion.
    values.lower = Dimension::FromMM(0.01);
    values.upper = values.lower * 1000.0;
    values.tolerance = values.lower * 20.0;

    // A toolkit window is released with Destroy rather than delete, hence the custom deleter,
    // which runs on each way out.
    const std::unique_ptr<dlgTriangulate, void (*)(dlgTriangulate*)> dialog(
        new dlgTriangulate(GetDialogParent(), kSaveAs3dId, Tr("Save As 3D"), wxDefaultPosition,
                           wxSize(400, 300), kDialogStyle),
        [](dlgTriangulate* d) { d->Destroy(); });
    m_mesh.reset();

    dlgButtonDialog question;
    question.SetText(Tr("Save as 3D"), Tr("Select type of file:"));
    const int faster = question.AddButton(Tr("Faster but Larger"));
    const int slower = question.AddButton(Tr("Slower but Smaller"));
    const int answer = question.ShowModal();

    Result result = Result::Ok();
    if (answer == faster) {
        const wxString path = AskSaveFileName(TriangleFileFilter());
        if (path.empty()) {
            result = Result::Cancelled();
        } else {
            // Two triangles a cell take a while on a large relief: on a
            // worker, behind the busy window, so the window stays alive.
            bool saved = false;
            // The path is converted to UTF-8 in the capture, on this thread, and the worker owns
            // that copy. `saved` and `relief` are captured by reference, so this call must not
            // return before the job is finished.
            RunWithBusyInfo(
                [&saved, &relief, file = path.utf8_string()] { saved = relief->SaveMeshFast(file); },
                toNarrow(tlGUI::Translate("Saving File...")));
            if (!saved) result = Result::Error("Error saving STL file (fast).");
        }
    } else if (answer == slower) {
        result = RunTriangulated(*relief, *dialog, values);
    }
    return result;
}

Result CCMDSaveRelief3d::RunTriangulated(tlReliefModel& relief, dlgTriangulate& dialog, Tolerances& values)
{
    m_mesh = std::make_unique<ReliefTriangulator>(relief);
    int preview = -1;
    std::string failure;
    for (;;) {
        // In the first round there is no mesh yet, so the relief stays visible; later the
        // wireframe takes its place.
        SetHideGeometry(m_mesh->HasMesh());
        dialog.ShowWithLimits(values.lower, values.upper, values.tolerance);
        // The dialog is modeless, so its end is polled: the yield delivers the events that hide
        // it, and the short sleep keeps the loop from using a whole processor core.
        while (dialog.IsShown()) {
            // A stop request is turned into Cancel, so it takes the same clean-up path below.
            if (IsStopping()) {
                dialog.Hide();
                dialog.SetReturnCode(wxID_CANCEL);
                break;
            }
            wxMilliSleep(10);
            YieldOnce();
        }
        const int code = dialog.GetReturnCode();
        if (code == wxID_CANCEL) break;

        const Dimension chosen = dialog.value;
        // OK means build and save; any other code that is not Cancel only builds, and the dialog
        // then opens again.
        BuildEnd end{false, code == wxID_OK};
        // An unchanged tolerance reuses the mesh, so OK after a preview goes straight to the file
        // question.
        if (!values.last.IsSet() || chosen != values.last)
            end = BuildMesh(chosen.GetMM(), end.saveRequested, preview);

        double next = chosen.GetMM();
        // A build cut short has not reached the chosen tolerance, so the error it did reach is
        // offered instead: 0.08347 mm shows as 0.0834. Because this also becomes `last`, accepting
        // it saves the partial mesh without building again. With no positive error to report, the
        // height range stands in.
        if (end.interrupted)
            next = m_mesh->GetLargestError() > 0 ? m_mesh->GetLargestError() : m_mesh->GetHeightRange();
        values.tolerance = values.last = Dimension::FromMM(FourDecimals(next));

        if (end.saveRequested && WriteMesh(failure) == Written::Done) break;
    }
    // Every exit from the loop is a break, so the preview and the hidden relief are put right here
    // for all of them.
    scene2::registry::Get().Remove(preview);
    SetHideGeometry(false);
    RefreshView();
    m_mesh.reset();
    if (!failure.empty()) return Result::Error(failure);
    return Result::Ok();
}

// Runs on the calling thread; the window stays responsive only through the yields in the callback.
// Returning false from the callback ends the build early, which is reported as interrupted.
CCMDSaveRelief3d::BuildEnd CCMDSaveRelief3d::BuildMesh(double thresholdMM, bool saveRequested, int& preview)
{
    dlgButtonDialog progress(GetDialogParent(), dlgButtonDialog::kDefaultId, Tr("Generic Dialog"),
                             wxDefaultPosition, wxSize(400, 300), dlgButtonDialog::kDefaultStyle);
    const int saveNow = progress.AddButton(Tr("Save Now"));
    progress.AddButton(Tr("Stop"));
    progress.SetText(Tr("Save as 3D"), Tr("Triangulating Geometry..."));
    progress.EnableCloseBox(false);
    progress.Show(true);

    SetHideGeometry(true);
    BuildEnd end{false, saveRequested};
    const bool completed = m_mesh->Build(thresholdMM, [&](int round) {
        if (!progress.IsShown() || IsStopping()) {
            // Any end of the window but "Save Now" counts as Stop.
            end.saveRequested = !IsStopping() && progress.GetReturnCode() == saveNow;
            return false;
        }
        // Redrawing is costly, so it happens only in rounds divisible by 100. Events are handled
        // there too, so a button press takes effect in the round after the next yield.
        if (round % 100 == 0) {
            scene2::registry& registry = scene2::registry::Get();
            // The old wireframe goes first, so only one is in the scene at a time.
            registry.Remove(preview);
            preview = registry.AddPolylines(m_mesh->GetWireframe(), scene2::white);
            RefreshView();
            YieldOnce();
        }
        return true;
    });
    end.interrupted = !completed;
    progress.Hide();
    return end;
}

CCMDSaveRelief3d::Written CCMDSaveRelief3d::WriteMesh(std::string& failure)
{
    const wxString path = AskSaveFileName(TriangleFileFilter());
    // Giving up counts as Done to end the loop, and `failure` keeps the message of an earlier
    // failed attempt.
    if (path.empty()) return Written::Done;
    switch (WriteTriangleFile(path.ToStdWstring(), m_mesh->GetTriangles())) {
    case TriangleFileResult::Written:
        // A successful write wipes out the message of an earlier attempt, which would otherwise
        // become the command's error.
        failure.clear();
        return Written::Done;
    // Nothing was written, but `failure` is left alone: a wrong extension by itself does not make
    // the command fail.
    case TriangleFileResult::BadExtension:
        wxMessageBox(Tr("Invalid file extension"), Tr("Error"), wxOK, GetFrontDialogKeptOnTop());
        return Written::TryAgain;
    case TriangleFileResult::CannotOpen:
        // The mesh stays, so the user can choose another file; a failure
        // left behind when the user gives up is the command's error.
        failure = "Error saving STL file.";
        wxMessageBox(Tr("Couldn't open file for writing"), Tr("STL Save Error"), wxOK,
                     GetFrontDialogKeptOnTop());
        return Written::TryAgain;
    case TriangleFileResult::WriteFailed:
        failure = "Error saving STL file.";
        wxMessageBox(Tr("Error saving STL file."), Tr("STL Save Error"), wxOK, GetFrontDialogKeptOnTop());
        return Written::TryAgain;
    }
    // Reached only for a result outside the listed cases; keeps the function returning a value on
    // every path.
    return Written::TryAgain;
}

class tlCMDSaveReliefBitmap : public CCAMCommand
{
public:
    tlCMDSaveReliefBitmap() : CCAMCommand(kReliefCommands, "SaveReliefAsBitmap", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<tlReliefModel> relief = DocumentRelief(doc);
        if (!relief) return Result::Error(kNotABitmap);
        const wxString path = AskSaveFileName("PNG Image (*.png)|*.png;*.PNG");
        if (path.empty()) return Result::Cancelled();
        // Handlers are registered here: the list is the toolkit's and not
        // locked. The picture is made and written on a worker, behind the
        // busy window, so the window stays alive.
        InitImageHandlers();
        bool saved = false;
        // `saved` starts false and changes only when the worker stores its result, so it can be
        // read only after this call returns.
        RunWithBusyInfo(
            [&saved, &relief, file = path.utf8_string()] { saved = relief->SaveHeightImage(file); },
            toNarrow(tlGUI::Translate("Saving File...")));
        if (!saved) return Result::Error("Error saving relief file.");
        return Result::Ok();
    }
};

class CCMDSaveSTL : public CCAMCommand
{
public:
    CCMDSaveSTL() : CCAMCommand(kReliefCommands, "SaveSTL", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<tlReliefModel> relief = DocumentRelief(doc);
        if (!relief) return Result::Error(kNotABitmap);
        const wxString path =
            AskSaveFileName("Stereo Lithography (*.stl)|*.stl;*.STL|DXF File (*.dxf)|*.dxf;*.DXF");
        if (path.empty()) return Result::Cancelled();
        const std::string file = path.utf8_string();
        bool saved = true;
        // The job receives a progress object to pass to SaveSolid. Everything is captured by
        // reference, so `file` and `relief` have to outlive the job.
        RunWithProgress(
            [&](std::shared_ptr<tl::progress> progress) { saved = relief->SaveSolid(file, progress); },
            Tr("Save STL"));
        if (!saved) return Result::Error("Error saving relief.");
        return Result::Ok();
    }
};

// Not const: the command keeps its mesh while it runs.
CCMDSaveRelief3d g_saveRelief3d;
const tlCMDSaveReliefBitmap g_saveReliefBitmap;
const CCMDSaveSTL g_saveSTL;

} // namespace
