#pragma once
/// "InspectToolpath": the road from a configured job to its results. It
/// opens an `InspectSession` (the checks, the offer to widen the machining
/// margin, the calculation of every stale operation, the time estimates and
/// the toolpaths drawn), then shows the modeless inspection dialog over it
/// and waits in its own event loop until the user is done. From the dialog
/// the user picks the setup, hides operations, simulates the cut and writes
/// G-code; the session does each of those.
///
/// Thread rules: user-interface thread.

#include "commands/InspectSession.h"
#include "controller/CAMCommand.h"

class CCMDInspectToolpath : public CCAMCommand
{
public:
    CCMDInspectToolpath();

    /// Ends the dialog loop; `Run` then removes the dialog and leaves the
    /// overlays and the operations' visibility as they are.
    void Stop() override;

    /// The session of the current (or the last) inspection.
    InspectSession& GetSession() { return m_session; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    InspectSession m_session;
};
