#include <cstdio>
#include <cstring>

#include "cli/arguments.h"
#include "cli/version.h"  // generated: see cmake/Packaging.cmake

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
    std::fputs("filepeek " FILEPEEK_VERSION "\n", stdout);
    return true;
  }
  return false;
}

void PrintUsage(FILE* stream) {
  std::fputs(
      "\nUsage:  FILEPEEK filename [/option] [/O=OwnerName]\n"
      "This command STATs the Btrieve file and returns the requested data.\n"
      "    /O= Specify Btrieve Owner Name.\n"
      "Include ONE of the following values to be returned.\n"
      "    /VE: File Version.\n"
      "    /PS: Page Size.\n"
      "    /PR: Preallocation Flag.\n"
      "    /KO: Key Only Flag.\n"
      "    /EX: Number of Extents.\n"
      "    /RC: Record Count.\n"
      "    /RL: Record Length.\n"
      "    /CR: Compressed Records Flag.\n"
      "    /CP: Compressed Pages Flag.\n"
      "    /VR: Variable Records Flag.\n"
      "    /BT: Blank Truncation Flag.\n"
      "    /FT: Free Space Threshold.\n"
      "    /VS: VAT Support Flag.\n"
      "    /UD: Unused Duplicate Keys.\n"
      "    /IB: Index Balancing Flag.\n"
      "    /SY: System Data Flag.\n"
      "    /S2: SysData2 Flag.\n"
      "    /NK: Number of Keys.\n"
      "    /NS: Number of Segments.\n"
      "    /SK#: Segment # Key Number.\n"
      "    /SS#: Segment # Segment Number.\n"
      "    /SP#: Segment # Position.\n"
      "    /SL#: Segment # Length.\n"
      "    /ST#: Segment # Data Type.\n"
      "    /SV#: Segment # Unique Values.\n"
      "    /SN#: Segment # Null Flag.\n"
      "    /SA#: Segment # ACS Number.\n"
      "    /SF#: Segment # Key Flags Value.\n"
      "      /SM#: Segment # Modifiable Key Flag.\n"
      "      /SU#: Segment # Unique Key Flag.\n"
      "      /SR#: Segment # Repeating-Dup Flag.\n"
      "      /SD#: Segment # Descending Key Flag.\n"
      "      /SC#: Segment # Case Key Flag.\n"
      "      /S0#: Segment # Null Key Flag.\n"
      "\nIf you need multiple values, use the TALLYALL tool instead.\n\n",
      stream);
}
