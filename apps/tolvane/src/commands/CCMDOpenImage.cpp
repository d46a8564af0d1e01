/*
 * Turns a picture into a relief and makes it the document's geometry. The command loads the
 * picture on a worker, settles unsaved work, asks for the sizes, and builds the relief on a worker
 * before it sets anything in the document, so a failure before that point leaves the old geometry
 * in place. One ImageImportSettings value links the steps: RunImageSettings fills and clamps it,
 * and BuildReliefFromImage reads it to plan the reduction and the cell size.
 */
#include "commands/CCMDOpenImage.h"

#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgImageSettings.h"
#include "gui/FilePrompt.h"
#include "platform/ImageHandlers.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>

namespace {

constexpr int kImageSettingsId = 10038;

class CCMDOpenImage : public CCAMCommand
{
public:
    CCMDOpenImage() : CCAMCommand(kAvailableAlways, "open_image_file", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};

Result CCMDOpenImage::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    std::wstring path;
    args.get("filename").get_wstring(path);
    if (path.empty()) {
        path = AskOpenFileName(
                   "Image files (*.bmp *.png *.jpg)|*.bmp;*.png;*.jpg;*.jpeg;*.BMP;*.PNG;*.JPG;*.JPEG")
                   .ToStdWstring();
        if (path.empty()) return Result::Cancelled();
    }

    // The sizes start from the defaults of the struct at each opening; only the display unit is
    // taken from the preferences.
    ImageImportSettings settings;
    settings.displayMM = GetDisplayMM(*GetPreferences());

    // Handlers are registered here: the list is the toolkit's and not locked.
    InitImageHandlers();
    wxImage picture;
    bool loaded = false;
    // Decoding a large photograph takes seconds: on a worker, behind the busy
    // window, so the window stays alive. The picture is the worker's alone
    // until it returns.
    RunWithBusyInfo(
        [&picture, &loaded, file = wxString(path)] {
            // The command reports a picture that does not load; the toolkit
            // must not open a box of its own.
            wxLogNull quiet;
            loaded = picture.LoadFile(file, wxBITMAP_TYPE_ANY, -1);
        },
        toNarrow(tlGUI::Translate("Loading File...")));
    if (!loaded) return Result::Error("File could not be oppened");
    // A relief needs two grid columns and two rows: with one, the cell size
    // (width over columns minus one) would divide by zero.
    if (picture.GetWidth() < 2 || picture.GetHeight() < 2)
        return Result::Error("The picture must be at least 2 pixels wide and 2 pixels high.");

    // Asked once the picture is known to be usable, so a bad file never raises the question of
    // saving, and before the user spends time on the settings.
    if (!controller->MayReplaceDocument()) return Result::Cancelled();
    auto relief = std::make_shared<tlReliefModel>();
    if (!RunImageSettings(controller, settings, picture.GetWidth(), picture.GetHeight()))
        return Result::Cancelled();

    // The worker gets a picture of its own: a shared one would be counted
    // from two threads.
    const wxImage copy = picture.Copy();
    bool built = false;
    // The callback refers to local variables of this method, so the call must not return before
    // the worker has finished with them.
    RunWithProgress(
        [&](std::shared_ptr<tl::progress> progress) {
            built = BuildReliefFromImage(copy, settings, *relief, progress);
        },
        wxString(tlGUI::Translate("Load Image")));
    if (!built) return Result::Error("Error reading image file.");

    doc->SetGeometry(relief);
    CEventWatcher::PostOpenGeometry();
    document_actions::PrepareJobForGeometry(doc->shared_from_this(), GetRetractHeightPref());
    StartNewJobFile(controller, doc, path);
    return Result::Ok();
}

const CCMDOpenImage g_openImage;

} // namespace

// With the default 200 mm and 150 pixels per inch, the target is 1181 columns (1181.1 cut down). A
// 4000 x 3000 picture becomes 1181 x 885, and one 1000 pixels wide stays as it is. The first test
// also keeps a zero width out of the division.
ImageReduction PlanImageReduction(const ImageImportSettings& settings, int width, int height)
{
    ImageReduction plan{width, height, false};
    if (!settings.allowResize || settings.pixelsPerMM <= 0 || width <= 0 || height <= 0) return plan;
    const int targetWidth = static_cast<int>(settings.xSize * settings.pixelsPerMM);
    const int targetHeight = static_cast<int>(targetWidth * (static_cast<double>(height) / width));
    // A very flat picture keeps its full size: 10000 x 10 would come out as 1181 x 1, which is too
    // few rows for a relief.
    if (targetWidth >= 2 && targetHeight >= 2 && targetWidth < width)
        plan = {targetWidth, targetHeight, true};
    return plan;
}

// Pixels are grid points, so the width is shared among the gaps between them: 201 columns over 200
// mm give cells of 1 mm.
double ReliefCellSize(double xSize, int width)
{
    return xSize / (width - 1);
}

// Each size is raised on its own, so the proportion can change: 1 x 5 becomes 2 x 5. The relief is
// not distorted by this, because the build does not read ySize.
void ClampImageSettings(ImageImportSettings& settings)
{
    settings.xSize = std::max(settings.xSize, 2.0);
    settings.ySize = std::max(settings.ySize, 2.0);
    settings.zSize = std::max(settings.zSize, 0.2);
}

bool RunImageSettings(CTolvane*, ImageImportSettings& settings, int width, int height)
{
    // The product is formed first and in floating point, so 200 mm for 4000 x 3000 pixels gives
    // 150 mm. The width must not be zero; the command has checked that.
    settings.ySize = settings.xSize * height / width;
    CdlgImageSettings dialog(GetDialogParent(), kImageSettingsId,
                             wxString(tlGUI::Translate("Image Settings")), wxDefaultPosition,
                             wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.imageWidth = width;
    dialog.imageHeight = height;
    dialog.xSize = settings.xSize;
    dialog.ySize = settings.ySize;
    dialog.zSize = settings.zSize;
    dialog.blackIsZMinus = settings.blackIsZMinus;
    dialog.allowResize = settings.allowResize;
    dialog.displayMM = settings.displayMM;
    dialog.pixelsPerMM = settings.pixelsPerMM;
    // On a cancel the dialog's values are dropped; of the settings only ySize has changed.
    if (dialog.ShowModal() != wxID_OK) return false;

    settings.xSize = dialog.xSize;
    settings.ySize = dialog.ySize;
    settings.zSize = dialog.zSize;
    settings.blackIsZMinus = dialog.blackIsZMinus;
    settings.allowResize = dialog.allowResize;
    // A density of -1 makes PlanImageReduction keep the picture's own size.
    settings.pixelsPerMM = settings.allowResize ? dialog.pixelsPerMM : -1.0;
    ClampImageSettings(settings);
    // The closed dialog leaves the screen before the long work starts.
    if (wxTheApp) wxTheApp->Yield(true);
    return true;
}

bool BuildReliefFromImage(const wxImage& picture, const ImageImportSettings& settings, tlReliefModel& relief,
                          const std::shared_ptr<tl::progress>& progress)
{
    const ImageReduction plan = PlanImageReduction(settings, picture.GetWidth(), picture.GetHeight());
    // Without a reduction this shares the pixel data by reference count instead of copying it, so
    // the caller must pass a picture that no other thread is using.
    const wxImage used =
        plan.reduced ? picture.Scale(plan.width, plan.height, wxIMAGE_QUALITY_NORMAL) : picture;
    // The cell size below uses the width after the reduction, so the relief still spans xSize:
    // 1181 columns have 1180 gaps of 200/1180 mm.
    bool built = false;
    if (used.IsOk() && used.GetWidth() >= 2 && used.GetHeight() >= 2)
        built = relief.BuildFromImage(used, ReliefCellSize(settings.xSize, used.GetWidth()), settings.zSize,
                                      !settings.blackIsZMinus, progress);
    // An early return added above would skip this and leave the progress unfinished.
    progress->finish();
    return built;
}
