/*
 * Replays each enabled, visible operation of a setup into a polyline collector and adds the
 * resulting lines to the scene, keeping their handles for removal.
 */
#include "commands/ToolpathOverlays.h"

#include "view/Scene2.h"

#include "tolvane/job/Job.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/paths/PolylineOutput.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/progress.h"
#include "tl/geometry/Transform.h"

void ToolpathOverlays::Show(const CJob& job, const std::shared_ptr<cam_setup>& setup, bool showRapids)
{
    Remove();
    if (!setup) return;

    scene2::registry& registry = scene2::registry::Get();
    const CProgramZero zero = setup->GetProgramZero();
    const glm::mat4 matrix = ToGlmMat4(zero.GetTransform().GetMatrix4x4());
    PolylineOutput out;
    out.SetRetractHeight(job.GetRetractZ(zero));
    // Comes after the retract height is set and before the first operation, so the output starts
    // from that height.
    out.Retract();
    std::vector<CPolylinef> rapids;
    std::vector<CPolylinef> feeds;
    for (const auto& op : setup->GetMachineOps()) {
        if (!op->IsEnabled() || !op->IsVisible()) continue;
        op->Output(&out, tl::make_progress());
        out.GetPolylines(rapids, feeds);
        // A skipped operation adds no handle: with the second of three hidden, two are added, so
        // an index here is not an index into the setup's operations.
        m_feed.push_back(registry.AddPolylines(feeds, scene2::green));
        registry.SetTransform(m_feed.back(), matrix);
        if (showRapids) {
            m_rapid.push_back(registry.AddPolylines(rapids, scene2::red));
            registry.SetTransform(m_rapid.back(), matrix);
        }
    }
}

void ToolpathOverlays::Remove()
{
    scene2::registry& registry = scene2::registry::Get();
    registry.Remove(m_feed);
    registry.Remove(m_rapid);
}
