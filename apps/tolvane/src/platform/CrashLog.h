#pragma once
/// The crash log: every fatal failure of the process (a fault signal, abort,
/// an exception nobody catches, memory that cannot be had) appends a record
/// to "crash.log" in the user's data folder, with the time, the build
/// number, the installed memory and a backtrace, and the process ends.
/// Nothing is sent anywhere.
///
/// Thread rules: install once on the user-interface thread before any other
/// thread exists; the handlers then run on whichever thread fails and use
/// only what is safe inside a signal handler.

#include <string>

/// Installs the handlers, writing to `folder` + "crash.log". `folder` ends
/// in a separator.
void InstallCrashLog(const std::string& folder, int buildNumber);

/// The installed physical memory in MiB, 0 when unknown.
long InstalledMemoryMiB();

/// Ends the process through the crash log as a fault would.
[[noreturn]] void ForceCrash();
