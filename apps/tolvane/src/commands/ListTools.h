#pragma once
/// The command "ListTools": opens the tool list, where the user edits the
/// tool library, through the controller's tool picker with no tool
/// preselected; the picked tool is not used.
///
/// Thread rules: user-interface thread.

#include "app/Result.h"

class CTolvane;
class wxWindow;

/// What the command does: the tool list over `parent` for `controller`'s
/// library. Always an ok result.
Result ListTools(CTolvane& controller, wxWindow* parent);
