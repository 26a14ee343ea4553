/*
 * Turns one requested item into one line of output and its value. PrintItem finds the item's row,
 * picks which reply buffer its value function reads and how many entries or bytes of that buffer
 * are valid, then prints through PrintLine; Report only wraps that line in the heading and a blank
 * line. Per-segment items first walk the FileStat entries to check the segment number, and
 * Extended Stat items turn the too-short answer into a failure line.
 */
#include "stat/report.h"

#include <cstdio>

#include "stat/items.h"
#include "stat/layout.h"

namespace {

// "<label>: <value>" or, for a segment, "<label> for Segment N: <value>".
void PrintLine(const ReportItemRow& row, int32_t segmentNumber, int64_t value) {
  if (row.source == kFromKeySpec)
    std::fprintf(stdout, "%s for Segment %d: ", row.label, segmentNumber);
  else
    std::fprintf(stdout, "%s: ", row.label);
  if (row.answer == kYesNo)
    std::fprintf(stdout, "%s", value != 0 ? "Yes\n" : "No\n");
  else
    std::fprintf(stdout, "%lld\n", static_cast<long long>(value));
}

}  // namespace

int64_t PrintItem(int item, int32_t segmentNumber, const StatReplies& replies) {
  const ReportItemRow* row = ItemRow(item);
  if (row == nullptr) return 0;

  const unsigned char* source = replies.fileStat;
  int count = 0;
  switch (row->source) {
    case kFromFileStat:
      break;
    case kFromSegments:
      // Segment counts read FileStat but stop at keySpecs, the entries this run's answer wrote.
      count = replies.keySpecs;
      break;
    case kFromExtentInfo:
      source = replies.extentInfo;
      count = replies.extentInfoLength;
      break;
    case kFromSystemData:
      source = replies.systemData;
      count = replies.systemDataLength;
      break;
    case kFromKeySpec: {
      const int segments =
          WalkSegments(replies.fileStat, replies.keySpecs, segmentNumber, &count);
      // The walk's result is how many segments the held entries make: with three segments, numbers
      // 0 to 2 pass, while 3 or -1 print the invalid line and return -1.
      if (segmentNumber < 0 || segmentNumber >= segments) {
        std::fprintf(stdout, "Invalid Segment Number: %d\n", segmentNumber);
        return -1;
      }
      source = FileStatKeySpec(replies.fileStat, segmentNumber);
      break;
    }
  }
  int64_t value = row->value(source, count);
  // Only an Extended Stat item answers kReplyTooShort (or no answer at all):
  // the other items' values are the engine's own, and its 64-bit counts may
  // hold INT64_MIN.
  const bool extendedStat = row->source == kFromExtentInfo || row->source == kFromSystemData;
  if (extendedStat && value == kReplyTooShort) {
    std::fprintf(stdout, "Unable to make Extended Stat Call.\n");
    return -1;
  }
  if (row->answer == kYesNo) value = value != 0;
  PrintLine(*row, segmentNumber, value);
  return value;
}

int64_t Report(const Request& request, const StatReplies& replies) {
  std::fprintf(stdout, "\nBtrieve Information for %s\n\n", request.fileName);
  int64_t value = PrintItem(request.reportItem, request.segmentNumber, replies);
  std::fprintf(stdout, "\n");
  return value;
}
