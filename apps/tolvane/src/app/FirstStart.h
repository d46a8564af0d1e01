#pragma once
/// The first-start sequence: what the program does once, after its main
/// window is first shown and before the user does anything.
///
/// Thread rules: user-interface thread.

#include <string>

class ControllerShell;
class CTolvane;

/// Keeps "ShowChanges" (the build number) and counts "UpdateCounter" down
/// from 20, redrawing the view between the two; when the count falls below
/// 1 it starts again at 10 and "Would you like to check for program
/// updates?" is asked over `window`, Yes running "CheckForUpdates". Then
/// posts to `window`, in order: "Open" with `fileToOpen` (UTF-8), which
/// opens it as File > Open does (its opener runs next, so what follows
/// comes over the opened file), or, when empty, "open_stl_file" with the
/// built-in sample part (millimetres, not oriented); "FitToWindow",
/// "SetDefaultUnits", "add_default_tools" when the document's tool library
/// is empty, and, without a file, "no_file_loaded", which shows the
/// welcome panel, and last, when the tool file had problems (tools left out,
/// cutters sharing a number), "tool_file_report", which warns of them.
void RunFirstStart(ControllerShell& window, CTolvane& controller, const std::string& fileToOpen);
