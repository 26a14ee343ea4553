// What one query gathered from the engine, in the buffers the engine wrote
// it into, and how much of each answer the engine filled.
//
// The caller owns it (main holds one, static: it is too large for a small
// stack) and hands it to the query, which fills it, then to the report.
#pragma once

#include "stat/layout.h"

struct StatReplies {
  // The statistics in FileStat form: the extended Stat's own reply, or the
  // classic one rewritten. Entries from keySpecs on were not written by this
  // run's answer.
  unsigned char fileStat[kFileStatSize];
  int keySpecs;
  // The Extended Stat buffers: each request, then the reply written over it.
  // A length is -1 when its call did not answer status 0: no item reads that
  // reply then, nor ever past the length it returned.
  unsigned char extentInfo[kExtentInfoRequestSize];  // subfunction 1
  int extentInfoLength;
  unsigned char systemData[kSystemDataRequestSize];  // subfunction 2
  int systemDataLength;
};
