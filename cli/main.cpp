// filepeek: reports one fact about a Btrieve file, on standard output and as
// the exit status, so that batch files can branch on it.
#include "cli/arguments.h"
#include "stat/query.h"
#include "stat/report.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (argc == 2 && AnswerHelpOption(argv[1])) return kExitHelp;  // --help, --version
  Request request{};
  if (!ReadArguments(argc, argv, &request)) return kExitUsage;
  StatReplies replies{};
  int status = QueryEngine(request, &replies);  // Open .. Close; the trace and failures
  int64_t value = status != 0 ? -static_cast<int64_t>(status) : Report(request, replies);
  ReleaseEngine();
  return ExitStatusFor(value);
}
