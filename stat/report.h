// The report: the one line for the requested item, and its value.
#pragma once

#include <cstdint>

constexpr int kLastReportItem = 34;

// What the query gathered, and how much of each buffer the engine's answer
// filled. An Extended Stat reply is null when its call did not answer status
// 0; an item that reads past the length it returned has no answer either.
struct StatReplies {
  const unsigned char* fileStat;
  int keySpecs;                     // entries of fileStat this run's answer wrote
  const unsigned char* extentInfo;  // subfunction 1
  int extentInfoLength;
  const unsigned char* systemData;  // subfunction 2
  int systemDataLength;
};

// Whether the item describes one key segment (and takes a segment number).
bool ItemIsPerSegment(int item);

// Prints the item's line on standard output and returns its value: the value
// reported (1 or 0 for a Yes/No line), or -1 when it is not available. Item 0
// (none requested), or any number outside the items, prints nothing and
// yields 0.
int64_t ReportItemValue(int item, int32_t segmentNumber, const StatReplies* replies);
