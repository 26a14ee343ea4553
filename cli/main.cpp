// filepeek: reports one fact about a Btrieve file, on standard output and as
// the exit status, so that batch files can branch on it.
#include "cli/arguments.h"
#include "stat/query.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage();
    return kExitUsage;
  }
  if (!ReadArguments(argc, argv)) return kExitUsage;
  int64_t itemValue = StatQuery(FileName);
  ReleaseEngine();
  return ExitStatusFor(itemValue);
}
