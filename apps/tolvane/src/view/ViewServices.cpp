/*
 * Answers the view's questions through callbacks held in one function-local static record, which
 * SetServices replaces as a whole. Callbacks are tested before the call, because calling an empty
 * std::function throws; without one the answer is null, false, a default MachineDefinition's
 * travels or no action.
 */
#include "view/ViewServices.h"

#include "camlib/tools/MachineDefinition.h"
#include "tolvane/job/TolvaneDoc.h"

namespace view {

namespace {

Services& Installed()
{
    static Services services;
    return services;
}

} // namespace

void SetServices(Services services)
{
    Installed() = std::move(services);
}

std::shared_ptr<CTolvaneDoc> GetDocument()
{
    return Installed().document ? Installed().document() : nullptr;
}

bool IsGeometryHidden()
{
    return Installed().hidingGeometry && Installed().hidingGeometry();
}

void GetMachineTravel(double& x, double& y)
{
    if (Installed().machineTravel) {
        Installed().machineTravel(x, y);
        return;
    }
    const MachineDefinition machine;
    x = machine.x;
    y = machine.y;
}

void RequestRefresh()
{
    if (Installed().refresh) Installed().refresh();
}

bool GetDisplayThickLines()
{
    return Installed().thickLines && Installed().thickLines();
}

} // namespace view
