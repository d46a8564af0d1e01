#include "commands/CCMDExtrude2D.h"

#include "commands/CCMDOpen.h"
#include "commands/extrusion.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/FilePrompt.h"
#include "gui/ShortChoiceDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/import/DxfClosedCurves.h"
#include "tolvane/import/SvgReader.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"
#include "tl/geometry/Bounds.h"

#include <fmt/format.h>
#include <wx/filename.h>

#include <utility>

namespace {

constexpr double kMMPerInch = 25.4;
constexpr double kClosingGap = 1e-5;

// How the numbers of a drawing become millimetres.
struct DrawingScale
{
    double mmPerUnit = 1.0;
    // The proposed thickness is 1 mm for a metric drawing, else one inch.
    bool metric = true;
};

class CCMDExtrude2D : public CCAMCommand
{
public:
    CCMDExtrude2D() : CCAMCommand(kAvailableAlways, "Extrude2D", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    // 0 metric, 1 inch, -1 cancelled.
    // `preselected`: the choice offered first (0 millimetres, 1 inches).
    static int AskUnits(const std::vector<CPolyline>& curves, bool displayMM, int preselected);
};

Result CCMDExtrude2D::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    std::wstring path;
    args.get("filename").get_wstring(path);
    if (path.empty()) path = AskOpenFileName("2D files (*.dxf *.svg)|*.dxf;*.svg;*.DXF;*.SVG").ToStdWstring();
    if (path.empty()) return Result::Error("No file name.");

    const wxFileName name{wxString(path)};
    if (!name.HasExt() || name.GetExt().empty()) return Result::Error("File name has no extension.");
    const std::wstring extension = name.GetExt().Lower().ToStdWstring();

    bool replace = false;
    if (args.has_member("replace")) args.get("replace").get_bool(replace, false);

    std::vector<CPolyline> closed;
    std::vector<CPolyline> open;
    DxfDrawingUnits units;
    // An SVG's numbers come in inches; one whose root declares its unit of
    // length is at its true size in them.
    SvgDrawingUnit svgUnit = SvgDrawingUnit::Undeclared;
    // Reading runs on a worker behind the busy window, so the window stays
    // alive on a large drawing; the readers reach the user only through the
    // platform, which hands their messages to this thread.
    const std::string busyText = toNarrow(tlGUI::Translate("Loading File..."));
    if (extension == L"dxf") {
        bool read = false;
        RunWithBusyInfo([&] { read = ReadDxfClosedCurves(path, closed, open, units); }, busyText);
        if (!read) return Result::Error("Error reading DXF file.");
    } else if (extension == L"svg") {
        bool read = false;
        RunWithBusyInfo([&] { read = LoadSvgPolylines(toNarrow(path), closed, open, &svgUnit); }, busyText);
        if (!read) return Result::Error("Error reading SVG file.");
    }
    if (closed.empty()) return Result::Error("The SVG file contained no closed vectors.");
    // Unsaved work is settled before the drawing's questions.
    if (!controller->MayReplaceDocument()) return Result::Cancelled();

    const bool displayMM = GetDisplayMM(*GetPreferences());
    DrawingScale scale;
    if (units.known) {
        // The declared unit's own factor: a drawing in feet, metres or
        // microns is as large as it was drawn, not taken for inches.
        scale.mmPerUnit = units.mmPerUnit;
        scale.metric = units.metric;
    } else {
        // A drawing that declares its unit is offered at its true size
        // under the family of that unit: a metric one is brought to
        // millimetres so that "File is MM" is its size, an inch one stays in
        // inches for "File is Inch".
        if (svgUnit == SvgDrawingUnit::Metric)
            for (CPolyline& curve : closed) curve.Scale(kMMPerInch);
        const int answer = AskUnits(closed, displayMM, svgUnit == SvgDrawingUnit::Inch ? 1 : 0);
        if (answer < 0) return Result::Cancelled();
        scale.metric = answer == 0;
        scale.mmPerUnit = scale.metric ? 1.0 : kMMPerInch;
    }

    // A millimetre for a metric drawing and an inch for any other is
    // proposed, as that number of the display unit (not converted).
    const double proposed = scale.metric ? 1.0 : kMMPerInch;
    Dimension thickness(displayMM ? Dimension::MM : Dimension::INCH, proposed);
    const double thicknessMM = controller->AskDimension(tlGUI::Translate("Enter Geometry Thickness"),
                                                        thickness, 0.01, 1000, 0.001, 10)
                                   ? thickness.GetMM()
                                   : proposed;

    for (CPolyline& curve : closed) curve.Scale(scale.mmPerUnit);
    std::shared_ptr<CPolygonModel2> model = MakeDrawingSlab(closed, thicknessMM);
    if (!model) return Result::Error("No closed faces were generated.");

    OpenedModel opened;
    opened.geometry = std::move(model);
    opened.replace = replace;
    opened.path = path;
    opened.unsavedWorkSettled = true;
    return InstallOpenedModel(controller, doc, opened);
}

int CCMDExtrude2D::AskUnits(const std::vector<CPolyline>& curves, bool displayMM, int preselected)
{
    tl::Bounds bounds;
    for (const CPolyline& curve : curves) bounds.ExtendBounds(curve.GetBounds());
    const Point size = bounds.GetSize();
    const std::array<std::string, 2> lines = DrawingUnitChoices(size.x, size.y, displayMM);
    wxArrayString choices;
    for (const std::string& line : lines) choices.Add(wxString::FromUTF8(line));
    ShortChoiceDialog dialog(
        GetDialogParent(), wxString(tlGUI::Translate("What are the units for this file?")),
        wxString(tlGUI::Translate("Select Units")), choices, wxCHOICEDLG_STYLE | wxRESIZE_BORDER);
    dialog.SetSelection(preselected);
    if (dialog.ShowModal() != wxID_OK) return -1;
    return dialog.GetSelection() == 1 ? 1 : 0;
}

const CCMDExtrude2D g_extrude2D;

} // namespace

std::array<std::string, 2> DrawingUnitChoices(double sizeX, double sizeY, bool displayMM)
{
    const double mmFactor = displayMM ? 1.0 : 1.0 / kMMPerInch;
    const double inchFactor = displayMM ? kMMPerInch : 1.0;
    const char* unit = displayMM ? "mm" : "in";
    return {fmt::format("File is MM: ({:.2f}, {:.2f} {})", sizeX * mmFactor, sizeY * mmFactor, unit),
            fmt::format("File is Inch: ({:.2f}, {:.2f} {})", sizeX * inchFactor, sizeY * inchFactor, unit)};
}

std::shared_ptr<CPolygonModel2> MakeDrawingSlab(const std::vector<CPolyline>& curves, double thickness)
{
    std::vector<CFace2> faces;
    ExtrudeClosedCurves(curves, faces, thickness);
    if (faces.empty()) return nullptr;

    std::vector<CPolylinef> closedEdges;
    for (const CPolyline& curve : curves) {
        if (curve.Size() < 2) continue;
        CPolylinef edge(curve);
        if (Point(edge.Back()).Distance(Point(edge.Front())) > kClosingGap)
            edge.push_back(Pointf(edge.Front()));
        for (int i = 0; i < edge.Size(); ++i) edge[i].z = 0.0f;
        closedEdges.push_back(edge);
        for (int i = 0; i < edge.Size(); ++i) edge[i].z = static_cast<float>(thickness);
        closedEdges.push_back(std::move(edge));
    }

    auto object = std::make_shared<tlPolygonObject>(tlPolygonObject::TYPE_NORMAL, std::move(faces),
                                                    std::vector<CPolylinef>(), std::move(closedEdges));
    object->ComputeBounds();
    object->BuildEdges(false);
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(std::move(object));
    model->SetIs2D(true);
    return model;
}
