#include "commands/CCMDInspectToolpath.h"

bool CCMDInspectToolpath::SimulateCallback()
{
    return m_simMeshHandle != -1;
}

void CCMDInspectToolpath::SimulateSetup(std::shared_ptr<tl::progress>, std::shared_ptr<cam_setup>) {}
