#pragma once
/// Running a calculation's own worker thread below normal priority, so that
/// the user interface and other programs stay responsive.

/// Lowers the calling thread's scheduling priority (on Linux its nice value,
/// by 5, at most to 19) for the rest of the thread's life; threads it starts
/// afterwards inherit the lower priority. Only for a thread the calculation
/// started itself: an unprivileged process cannot raise a thread's priority
/// again. When the system refuses, the first refusal is logged and the
/// thread runs on unchanged. Returns whether the priority was lowered.
bool LowerThreadPriority();
