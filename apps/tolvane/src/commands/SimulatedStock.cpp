/*
 * Simulates one setup's cut into a list of faces, then shows them as a scene mesh whose handle the
 * later calls use. The worker fills only local variables, and the scene is touched before and
 * after the run.
 */
#include "commands/SimulatedStock.h"

#include "controller/CAMCommand.h"
#include "platform/TranslatedText.h"
#include "view/Scene2.h"

#include "camlib/cutsim/SetupStockSimulation.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/progress.h"
#include "tl/geometry/Transform.h"

#include <wx/string.h>

#include <vector>

bool SimulatedStock::Simulate(const std::shared_ptr<cam_setup>& setup, double retractHeight, int units,
                              bool visible)
{
    Remove();
    if (!setup) return false;
    std::vector<CFace2> faces;
    bool simulated = false;
    CCAMCommand::RunWithProgress(
        [&](std::shared_ptr<tl::progress> progress) {
            simulated = SimulateSetupStock(*setup, retractHeight, units, progress, faces);
        },
        wxString(tlGUI::Translate("Simulating Toolpath")));
    // The simulation's own result decides; faces from an unfinished run are dropped here.
    if (!simulated) return false;

    scene2::registry& scene = scene2::registry::Get();
    m_handle = scene.AddMesh(faces, scene2::dark_gray);
    // The faces are in the program-zero frame, so without this transform the mesh would not line
    // up with the part.
    scene.SetTransform(m_handle, ToGlmMat4(setup->GetProgramZero().GetTransform().GetMatrix4x4()));
    scene.SetVisible(m_handle, visible);
    return true;
}

void SimulatedStock::Remove()
{
    scene2::registry::Get().Remove(m_handle);
}

void SimulatedStock::SetVisible(bool visible)
{
    if (m_handle != -1) scene2::registry::Get().SetVisible(m_handle, visible);
}
