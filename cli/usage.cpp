#include "cli/usage.h"

#include <cstdio>
#include <cstring>

#include "cli/version.h"  // generated: see cmake/Packaging.cmake
#include "stat/items.h"

bool AnswerHelpOption(const char* argument) {
#if defined(_WIN32)
  const bool help = std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "/?") == 0;
#else
  const bool help = std::strcmp(argument, "--help") == 0;
#endif
  if (help) {
    PrintUsage(stdout);
    return true;
  }
  if (std::strcmp(argument, "--version") == 0) {
    std::fprintf(stdout, "filepeek " FILEPEEK_VERSION "\n");
    return true;
  }
  return false;
}

namespace {

// "    /PS: Page Size." or "    /SK#: Segment # Key Number.", as its row says.
void PrintUsageLine(FILE* stream, const ReportItemRow& row) {
  const bool perSegment = row.source == kFromKeySpec;
  std::fprintf(stream, "%*s%s%s: %s%s.\n", row.usageIndent, "", row.option,
               perSegment ? "#" : "", perSegment ? "Segment # " : "", row.usage);
}

}  // namespace

// The texts are formats (the tool prints through fprintf alone: see
// CMakeLists.txt), so a percent sign in them would be written "%%".
void PrintUsage(FILE* stream) {
  std::fprintf(stream,
               "\nUsage:  FILEPEEK filename [/option] [/O=OwnerName]\n"
               "This command STATs the Btrieve file and returns the requested data.\n"
               "    /O= Specify Btrieve Owner Name.\n"
               "Include ONE of the following values to be returned.\n");
  for (int place = 1; place <= kReportItemCount; ++place)
    for (const ReportItemRow& row : kReportItems)
      if (row.usagePlace == place) PrintUsageLine(stream, row);
  std::fprintf(stream, "\nIf you need multiple values, use the TALLYALL tool instead.\n\n");
}
