#include "commands/CCMDInspectToolpath.h"

void CCMDInspectToolpath::SaveToolpaths()
{
    WriteFiles(m_doc, m_job);
}

void CCMDInspectToolpath::WriteFiles(CTolvaneDoc*, std::shared_ptr<CJob>) {}
