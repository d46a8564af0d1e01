// "feature_recognition": a developer command that finds the flat horizontal
// areas of the polygon-mesh model and lists them in the log. The document
// is not changed.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/FeatureMesh.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/log.h"

#include <fmt/format.h>

namespace {

// Only mesh models are accepted. `Run` tests for null or empty geometry before the cast, so a
// missing part and a part of another kind give two different messages.
class CCMDFeatureRecognition : public CCAMCommand
{
public:
    CCMDFeatureRecognition() : CCAMCommand(kAvailableAlways, "feature_recognition", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const auto geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        const auto model = std::dynamic_pointer_cast<CPolygonModel2>(geometry);
        if (!model) return Result::Error("Geometry is not a PolygonModel.");

        // The mesh is a local built from the model, and the regions found below live in it, so
        // they are gone once `Run` returns and the log lines are the only result kept.
        FeatureMesh mesh = FeatureMesh::FromModel(*model);
        mesh.FindFlatRegions(FlatFaceCosTolerance(), kFlatRegionMinArea);
        // With no region found the loop logs nothing and the command still succeeds.
        for (size_t i = 0; i < mesh.regions.size(); ++i)
            logDebug(fmt::format("Flat region {}: {} faces, area {:.4f}", i, mesh.regions[i].faces.size(),
                                 mesh.regions[i].area));

        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDFeatureRecognition g_featureRecognition;

} // namespace
