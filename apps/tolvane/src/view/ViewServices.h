#pragma once
/// What the 3-D view needs from the rest of the application: the current
/// document, whether a running command hides the part, the current machine's
/// travels and the thick-lines choice. The view knows nothing above it: the
/// application installs the controller's answers once at start-up; tests
/// install their own. Until then the view has no document, the default
/// machine and thin lines, and shows the part.
///
/// Thread rules: installed before the first frame; read on the GUI thread.

#include <functional>
#include <memory>

class CTolvaneDoc;

namespace view {

struct Services
{
    /// The document whose part and job the view shows; may be empty.
    std::function<std::shared_ptr<CTolvaneDoc>()> document;
    /// True while any running command asks for the part to be hidden.
    std::function<bool()> hidingGeometry;
    /// The current machine's X and Y travel, model units.
    std::function<void(double& x, double& y)> machineTravel;
    /// Asks the main window to redraw the view (any thread).
    std::function<void()> refresh;
    /// The user's choice of thick lines in the view.
    std::function<bool()> thickLines;
};

/// Replaces the installed services (unset members keep the defaults above).
/// What the services capture must outlive the view.
void SetServices(Services services);
std::shared_ptr<CTolvaneDoc> GetDocument();
bool IsGeometryHidden();
void GetMachineTravel(double& x, double& y);
void RequestRefresh();
bool GetDisplayThickLines();

} // namespace view
