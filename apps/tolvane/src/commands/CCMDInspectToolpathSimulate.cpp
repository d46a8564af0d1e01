/*
 * Simulates the cut of the selected setup and puts the resulting stock into the scene as a mesh.
 * `SimulateCallback` brings the operations up to date, picks the setup and runs `SimulateSetup`
 * under a progress window; the two share the mesh handle, where -1 means no mesh.
 */
#include "commands/CCMDInspectToolpath.h"

#include "app/ControllerShell.h"
#include "gui/TranslatedText.h"
#include "view/Scene2.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/cutsim/SetupStockSimulation.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/progress.h"
#include "tl/geometry/Transform.h"

#include <wx/string.h>

bool CCMDInspectToolpath::SimulateCallback()
{
    scene2::registry& scene = scene2::registry::Get();
    if (m_simMeshHandle != -1) {
        scene.Remove(m_simMeshHandle);
        SetHideGeometry(!m_showGeometry);
        return false;
    }
    if (!BringUpToDate()) return false;
    const std::shared_ptr<CJob> job = m_doc ? m_doc->GetJob() : nullptr;
    if (!job) return false;
    const std::vector<std::shared_ptr<cam_setup>> setups = job->GetSetups();
    if (setups.empty()) return false;
    // A selection outside the list falls back to the first setup: with two setups, index 2 becomes
    // 0.
    if (m_selectedSetup < 0 || m_selectedSetup >= static_cast<int>(setups.size())) m_selectedSetup = 0;
    const std::shared_ptr<cam_setup> setup = setups[static_cast<size_t>(m_selectedSetup)];
    if (!setup) return false;

    RunWithProgress([this, setup](std::shared_ptr<tl::progress> progress) { SimulateSetup(progress, setup); },
                    wxString(tlGUI::Translate("Simulating Toolpath")));
    RefreshShellView();
    // `SimulateSetup` stores a handle only after adding a mesh, so a simulation that returned
    // false gives false here too.
    return m_simMeshHandle != -1;
}

void CCMDInspectToolpath::SimulateSetup(std::shared_ptr<tl::progress> progress,
                                        std::shared_ptr<cam_setup> setup)
{
    const std::shared_ptr<CJob> job = m_doc ? m_doc->GetJob() : nullptr;
    if (!job || !setup) return;
    std::vector<CFace2> faces;
    if (!SimulateSetupStock(*setup, job->GetRetractHeight(), m_doc->GetUnits(), progress, faces)) return;

    scene2::registry& scene = scene2::registry::Get();
    const int handle = scene.AddMesh(faces, scene2::dark_gray);
    scene.SetTransform(handle, ToGlmMat4(setup->GetProgramZero().GetTransform().GetMatrix4x4()));
    scene.SetVisible(handle, m_showGeometry);
    m_simMeshHandle = handle;
    // The part is hidden whatever `m_showGeometry` says; that flag decides above whether the mesh
    // replacing it is visible.
    SetHideGeometry(true);
}
