#include "view/ViewServices.h"

#include "app/CAMCommand.h"
#include "app/Preferences.h"
#include "app/Tolvane.h"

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

void UseController(CTolvane& controller)
{
    Services services;
    services.document = [&controller]() -> std::shared_ptr<CTolvaneDoc> {
        CTolvaneDoc* doc = controller.GetDoc();
        return doc ? doc->shared_from_this() : nullptr;
    };
    services.machineTravel = [&controller](double& x, double& y) {
        const MachineDefinition machine = controller.GetMachineStore().GetCurrentMachine();
        x = machine.x;
        y = machine.y;
    };
    services.thickLines = [] { return GetDisplayThickLines(*CTolvane::GetPreferences()); };
    SetServices(std::move(services));
}

bool IsGeometryHidden()
{
    if (Installed().hidingGeometry) return Installed().hidingGeometry();
    for (unsigned i = 0; i < GetCommandCount(); ++i)
        if (GetCommandAt(i)->IsHidingGeometry()) return true;
    return false;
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
