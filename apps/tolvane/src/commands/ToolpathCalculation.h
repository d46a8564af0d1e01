#pragma once
/// `CalculateToolpaths`: the one place where a job's operations are
/// calculated for the user: every stale enabled operation of every setup, on
/// a worker thread under the cancellable progress window "Calculate Setup".
///
/// Thread rules: user-interface thread (it pumps the progress window while
/// the worker calculates; the worker touches no window).

#include "controller/Result.h"

#include <memory>

class CGeometry;
class CJob;

/// Calculates what is stale in `job` against `geometry`: ok; cancelled when
/// the user pressed Cancel (no error: the operations stay to be calculated);
/// or an error with the reason, not yet shown.
Result CalculateToolpaths(const std::shared_ptr<CJob>& job, const std::shared_ptr<CGeometry>& geometry);
