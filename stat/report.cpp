#include "stat/report.h"

#include <cstdio>

#include "stat/items.h"
#include "stat/layout.h"

namespace {

// "<label>: <value>" or, for a segment, "<label> for Segment N: <value>".
void PrintLine(const ReportItemRow& row, int32_t segmentNumber, int64_t value) {
  if (row.source == kFromKeySpec)
    std::printf("%s for Segment %d: ", row.label, segmentNumber);
  else
    std::printf("%s: ", row.label);
  if (row.answer == kYesNo)
    std::fputs(value != 0 ? "Yes\n" : "No\n", stdout);
  else
    std::printf("%lld\n", static_cast<long long>(value));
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
      if (segmentNumber < 0 || segmentNumber >= segments) {
        std::printf("Invalid Segment Number: %d\n", segmentNumber);
        return -1;
      }
      source = FileStatKeySpec(replies.fileStat, segmentNumber);
      break;
    }
  }
  int64_t value = row->value(source, count);
  if (value == kReplyTooShort) {  // or no answer at all
    std::fputs("Unable to make Extended Stat Call.\n", stdout);
    return -1;
  }
  if (row->answer == kYesNo) value = value != 0;
  PrintLine(*row, segmentNumber, value);
  return value;
}

int64_t Report(const Request& request, const StatReplies& replies) {
  std::printf("\nBtrieve Information for %s\n\n", request.fileName);
  int64_t value = PrintItem(request.reportItem, request.segmentNumber, replies);
  std::fputs("\n", stdout);
  return value;
}
