#pragma once
/// The command "ListTools": opens the tool list, where the user adds, edits,
/// copies and deletes the tools of the library (saved after each change),
/// with no tool preselected; the tool picked there is not used. May run
/// while another command runs.
///
/// Thread rules: user-interface thread only.

#include "controller/CAMCommand.h"

class CCMDListTools : public CCAMCommand
{
public:
    CCMDListTools();

protected:
    /// The tool list over the main window; ok whatever happens in it.
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};
