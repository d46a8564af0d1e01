/*
 * Shows the drop-cutter core's cutter-location net for the current job. One run drops the previous
 * overlays, checks for geometry and stock, prepares the geometry for a fixed cutter, builds the
 * net over the stock's bounds and hands rows, columns and bends to the scene. The member vectors
 * keep the overlays alive between runs, and a run that ends early with an error leaves them empty.
 */
#include "commands/CCMDShowCLNet.h"

#include "view/Scene.h"
#include "view/ViewServices.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/progress.h"

#include <cmath>
#include <list>

namespace {

// The fixed values of the view, in inches.
constexpr double kToleranceInch = 0.001;
constexpr double kCutterRadiusInch = 0.125;
constexpr double kFluteLengthInch = 1.0;
constexpr double kCubeHalfInch = 0.003;

const CCMDShowCLNet g_showClNet;

} // namespace

CCMDShowCLNet::CCMDShowCLNet() : CCAMCommand(kAvailableAlways, "show_clnet", false) {}

Result CCMDShowCLNet::Run(CTolvane*, CTolvaneDoc* doc, const json_value&)
{
    // Dropping the handles comes before the checks, so a run that ends with an error does not
    // leave an outdated net on show.
    m_netPolylines.clear();
    m_netPoints.clear();
    view::RequestRefresh();

    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
    // Without a setup the job has no stock, and so no region to build over.
    const std::shared_ptr<const CStock> stock = doc->GetJob()->GetStock();
    if (!stock) return Result::Error("The job has no setup, so there is no stock to show the net over.");

    const bool mm = doc->GetUnits() == Dimension::MM;
    // Turns the inch constants into the document's units: in a millimetre document the 0.001 inch
    // tolerance becomes 0.0254 and the 0.125 inch radius 3.175.
    auto length = [mm](double inch) { return Dimension::FromInch(inch).Get(mm); };
    tl::cl_net net(0.001);
    std::list<tl::cl_point> slices;
    const double t = length(kToleranceInch);
    const double r = length(kCutterRadiusInch);
    const tl::drop_cutter cutter(r, r, 0.0, length(kFluteLengthInch), r, 0.0);
    const double step = cutter.ScallopStep(t / std::sqrt(2.0));

    const std::shared_ptr<tl::progress> progress = tl::make_progress();
    // The first half of the progress goes to preparing the geometry, the second to building the
    // net.
    progress->split(2);
    // The facet step keeps the inch figure as it stands, unconverted.
    const std::shared_ptr<tl::cl_geometry> target = geometry->CreateClGeometry(
        cutter.MaxRadius(), cutter.ScallopStep(kToleranceInch / 3), t, progress->child(0));
    if (!target) return Result::Error("The geometry could not be prepared for the cutter.");

    const tl::Bounds region = stock->GetBounds();
    net.Build(target, region, step, t / CalcSettings::GetStepDivisor(), cutter, region.GetMin().z, t,
              progress->child(1));
    net.FindConcaveBends(slices, CalcSettings::GetBendAngle());

    const scene2::color green{0, 1, 0, 1};
    const scene2::color red{1, 0, 0, 1};
    tl::scene& scene = tl::scene::Get();
    // Makes one polyline for each point list. The returned handle must be stored, because the
    // scene alone does not keep the overlay.
    auto addLines = [&](const std::vector<tl::cl_net::point_list>& lists) {
        for (const tl::cl_net::point_list& list : lists) {
            CPolylinef line;
            line.Reserve(static_cast<int>(list.size()));
            for (const tl::cl_point& p : list) line.AddPoint(p.x, p.y, p.z);
            m_netPolylines.push_back(scene.AddPolylines(line, green));
        }
    };
    // Rows go in before columns, the order GetNetPolylines promises.
    addLines(net.GetRows());
    addLines(net.GetColumns());
    std::vector<Pointf> points;
    points.reserve(slices.size());
    for (const tl::cl_point& p : slices) points.emplace_back(p.x, p.y, p.z);
    m_netPoints.push_back(scene.AddCubes(points, length(kCubeHalfInch), red));

    view::RequestRefresh();
    return Result::Ok();
}
