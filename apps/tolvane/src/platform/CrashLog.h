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

/// Appends a record of an exception the process survives (one that
/// reached the event loop) to the crash log: "Tolvane error:" and `what`,
/// the build number, the installed memory and a backtrace of the caller
/// (the handler, not the throw). Nothing before `InstallCrashLog`. The
/// process goes on; not for signal handlers.
void RecordException(const std::string& what);

/// The installed physical memory in MiB, 0 when unknown.
long InstalledMemoryMiB();

/// Ends the process through the crash log as a fault would.
[[noreturn]] void ForceCrash();
