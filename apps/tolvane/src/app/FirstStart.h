#pragma once
/// The first-start sequence: what the program does once, after its main
/// window is first shown and before the user does anything.
///
/// Thread rules: user-interface thread.

#include "app/Startup.h"

#include <string>

class ControllerShell;
class CTolvane;

/// Keeps "ShowChanges" (the build number) and counts "UpdateCounter" down
/// from 20, redrawing the view between the two; when the count falls below
/// 1 it starts again at 10 and "Would you like to check for program
/// updates?" is asked over `window`, Yes running "CheckForUpdates". Then
/// posts to `window`, in order:
/// - without `fileToOpen`: "open_stl_file" with the built-in sample part
///   (millimetres, not oriented), then "FitToWindow";
/// - "SetDefaultUnits";
/// - "tool_file_report" when the start could not read the tool file
///   (`toolFile.file`: "unreadable_file", "kept_as") or its entries had
///   problems (tools left out, cutters sharing a number), with
///   "default_tools" true when the default tools follow;
/// - "add_default_tools" when the document's tool library is empty;
/// - without `fileToOpen`: "no_file_loaded", which shows the welcome panel;
///   with it: "Open" with `fileToOpen` (UTF-8), which opens it as File >
///   Open does (its opener runs next, so its questions come after the
///   program's), then "FitToWindow".
void RunFirstStart(ControllerShell& window, CTolvane& controller, const std::string& fileToOpen,
                   const ToolFileSetAside& toolFile = {});
