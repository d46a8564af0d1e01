#include "commands/CCMDInspectToolpath.h"

namespace {

CCMDInspectToolpath* g_instance = nullptr;
const CCMDInspectToolpath g_inspectToolpath;

} // namespace

CCMDInspectToolpath::CCMDInspectToolpath() : CCAMCommand(kAvailableAlways, "InspectToolpath", false)
{
    g_instance = this;
}

CCMDInspectToolpath::~CCMDInspectToolpath()
{
    if (g_instance == this) g_instance = nullptr;
}

CCMDInspectToolpath* CCMDInspectToolpath::Instance()
{
    return g_instance;
}

void CCMDInspectToolpath::Stop()
{
    m_dialogOpen = false;
}

Result CCMDInspectToolpath::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    m_controller = controller;
    m_doc = doc;
    return Result::Ok();
}

void CCMDInspectToolpath::CalcMachiningTime() {}

void CCMDInspectToolpath::OnDone()
{
    m_dialogOpen = false;
}

void CCMDInspectToolpath::ShowSetupToolpaths() {}

void CCMDInspectToolpath::SelectSetup(int index)
{
    m_selectedSetup = index;
}

void CCMDInspectToolpath::SetShowGeometry(bool show)
{
    m_showGeometry = show;
}

void CCMDInspectToolpath::SetShowRapids(bool show)
{
    m_showRapids = show;
}
