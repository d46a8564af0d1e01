#pragma once
/// "show_clnet": a developer's view of the drop-cutter core. It drops a
/// fixed 1/4 inch flat end mill over the whole stock of the job, builds the
/// cutter-location net and shows its rows and columns as green polylines and
/// the net's concave bends as small red cubes in the 3-D view. It changes
/// neither the document nor the job.
///
/// The overlays of the last run are held here (the scene keeps them only
/// weakly) until the command runs again or the program ends.
///
/// Thread rules: user-interface thread; the net build blocks it.

#include "controller/CAMCommand.h"

#include <memory>
#include <vector>

namespace tl {
class scene_object;
} // namespace tl

class CCMDShowCLNet : public CCAMCommand
{
public:
    CCMDShowCLNet();

    /// One polyline overlay per row, then one per column, of the last run.
    const std::vector<std::shared_ptr<tl::scene_object>>& GetNetPolylines() const { return m_netPolylines; }
    /// The one cube overlay of the last run (empty before a run got so far).
    const std::vector<std::shared_ptr<tl::scene_object>>& GetNetPoints() const { return m_netPoints; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    std::vector<std::shared_ptr<tl::scene_object>> m_netPolylines;
    std::vector<std::shared_ptr<tl::scene_object>> m_netPoints;
};
