// The report: the heading, the one line for the requested item, and its value.
#pragma once

#include <cstdint>

#include "stat/replies.h"
#include "stat/request.h"

// Prints the report on standard output: the heading naming the file, the
// requested item's line (none when no item was requested), and an empty line.
// Returns the item's value: the value reported (1 or 0 for a Yes/No line),
// -1 when it is not available, 0 when no item was requested.
int64_t Report(const Request& request, const StatReplies& replies);

// Prints the item's line alone on standard output and returns its value, as
// Report does. Item 0, or any number outside the items, prints nothing and
// yields 0.
// REQUIRES: replies as a query leaves them: keySpecs within the entries
// fileStat holds, each Extended Stat length within its buffer or -1.
int64_t PrintItem(int item, int32_t segmentNumber, const StatReplies& replies);
