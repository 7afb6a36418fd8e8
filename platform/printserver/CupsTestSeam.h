#pragma once

#include <functional>

namespace zp::test_seam {

// For tests only; an application never calls this. A print server that stalls or dies part-way
// through a job can only be reproduced by stopping it at a known point of the submission, so the
// submission calls the hook, on its own thread, just before each of its steps: CreateJob with
// job id 0, the others with the id of the job the server created. Not thread-safe: set it while nothing is
// printing. This header is not part of any installed interface.
enum class CupsStep { CreateJob, StartDocument, SendData, FinishDocument, ReadJobState, CancelJob };

using CupsStepHook = std::function<void(CupsStep step, int jobId)>;

// Replaces the hook; an empty function removes it.
void setCupsStepHook(CupsStepHook hook);

} // namespace zp::test_seam
