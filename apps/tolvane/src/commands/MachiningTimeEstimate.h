#pragma once
/// The machining-time estimate of a job's operations: each operation's
/// moves written, on their own, to a time-keeping output that starts at the
/// setup's retract height, with the operation's feed and plunge rates and
/// its own flags lifted, so a hidden or disabled operation gets its time too.
///
/// Units: minutes; rates in millimetres per minute; `units` is the
/// document's unit code, as the posts take it.

#include <memory>
#include <vector>

class CJob;
namespace tl {
class progress;
}

/// Minutes per operation: one vector per setup in job order, one entry per
/// operation of that setup in its order.
using MachiningMinutes = std::vector<std::vector<double>>;

/// The estimate of every operation of every setup of `job`, enabled or not.
/// Touches no window: any thread, while nothing changes the job.
MachiningMinutes EstimateMachiningTime(const CJob& job, int units,
                                       const std::shared_ptr<tl::progress>& progress);

/// The same, worked out on a worker thread behind the busy window
/// "Calculating Machining Time", so the window stays alive on a large job.
/// User-interface thread.
MachiningMinutes EstimateMachiningTimeBusy(const CJob& job, int units);
