// The report items: one row per item option, read by the argument loop (the
// option's name, whether it takes a segment number), by the usage text (its
// line there), by the report (the line and where its value comes from) and by
// the tests.
//
// An item is named in a Request by its number, its row's place in the table
// counted from 1 (/VE is 1, /S2 is 34); 0 means none.
#pragma once

#include <cstdint>

// Where an item's value comes from.
enum ItemSource {
  kFromFileStat,    // the FileStat header
  kFromSegments,    // the segment walk over FileStat's entries
  kFromExtentInfo,  // the Extended Stat subfunction 1 reply
  kFromSystemData,  // the Extended Stat subfunction 2 reply
  kFromKeySpec,     // the KeySpec entry of the requested segment
};

enum ItemAnswer {
  kNumber,  // "<label>: <value>"
  kYesNo,   // "<label>: Yes" (value 1) or "No" (value 0)
};

// Derives the value from its source: the FileStat record for FileStat items,
// the reply for Extended Stat items, the segment's KeySpec for per-segment
// items. count is the segment's number within its key (from 1) for a KeySpec,
// the number of entries the answer held for the segment walk, the bytes the
// reply returned for an Extended Stat item (-1: its call gave no answer),
// else 0. An Extended Stat item yields kReplyTooShort when the reply does
// not hold the bytes it reads.
using DeriveValue = int64_t (*)(const unsigned char* source, int count);

// No Extended Stat value is this: they are 32-bit counts and flags. Other
// items may derive it (the record count and a segment's unique values are
// signed 64 bits wide), so it means "too short" from an Extended Stat item
// alone: the report asks only those.
constexpr int64_t kReplyTooShort = INT64_MIN;

// The texts are held in the rows, not pointed to: a pointer in a table
// costs the loader a relocation on every run.
struct ReportItemRow {
  char option[4];      // its three characters, as "/PS"
  char label[32];      // the line before ": ", less " for Segment N"
  ItemSource source;
  ItemAnswer answer;
  DeriveValue value;
  // Its line in the usage text: "/PS: Page Size." or, for a segment,
  // "/SK#: Segment # Key Number.", after usageIndent blanks, as line
  // usagePlace of the item lines (from 1; the usage lists them in an order
  // of their own, the segment flags last and further in).
  char usage[24];
  int usagePlace;
  int usageIndent;
};

constexpr int kReportItemCount = 34;
extern const ReportItemRow kReportItems[kReportItemCount];

// The row of an item number, or null for 0 (none) and numbers outside.
const ReportItemRow* ItemRow(int item);

// The item whose option name matches the first three characters of text
// (compared as they stand: the argument loop upper-cases first), or 0.
int ItemForOption(const char* text);

// Whether the item describes one key segment and takes a segment number.
bool ItemIsPerSegment(int item);
