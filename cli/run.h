// One run of a request, from the engine's first call to the exit status.
#pragma once

#include <cstdint>

#include "stat/replies.h"
#include "stat/request.h"

// Exit statuses of a run that stops before the engine is asked.
constexpr int kExitUsage = 1;
constexpr int kExitHelp = 0;

// Runs the request: the query, then the report, or minus the status of the
// Open or Stat that failed; then the engine's release, whatever the outcome.
// Returns the run's value: what the report yields (the value reported, -1
// when it is not available, 0 without an item), or minus the failed status.
// replies receives what the query gathered.
int64_t RunRequest(const Request& request, StatReplies* replies);

// The process exit status for a run's value: the value itself from
// -2147483648 to 2147483646; -1 (not available) for 2147483647 and above,
// where a batch file could no longer tell the value from a failure, and
// below -2147483648, where the low half would pass for another value.
int ExitStatusFor(int64_t runValue);
