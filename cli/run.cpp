/*
 * Runs the query, then the report or the negated failing status, releases the engine, and narrows
 * the value to an exit status.
 */
#include "cli/run.h"

#include "stat/query.h"
#include "stat/report.h"

int64_t RunRequest(const Request& request, StatReplies* replies) {
  const int status = QueryEngine(request, replies);  // Open .. Close; the trace and failures
  const int64_t value = status != 0 ? -static_cast<int64_t>(status) : Report(request, *replies);
  ReleaseEngine();
  return value;
}

int ExitStatusFor(int64_t runValue) {
  if (runValue >= INT32_MAX || runValue < INT32_MIN) return -1;
  return static_cast<int>(runValue);
}
