// filepeek: reports one fact about a Btrieve file, on standard output and as
// the exit status, so that batch files can branch on it.
#include "cli/arguments.h"
#include "cli/exact_arguments.h"
#include "cli/run.h"
#include "cli/usage.h"

int main(int argc, char** argv) {
  if (!ReadExactArguments(&argc, &argv)) return kExitUsage;
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (argc == 2 && AnswerHelpOption(argv[1])) return kExitHelp;  // --help, --version
  const char* ownerVariable = nullptr;
  if (!ReadExactVariable(kOwnerVariable, &ownerVariable)) return kExitUsage;
  Request request{};
  if (!ReadArguments(argc, argv, ownerVariable, &request)) return kExitUsage;
  ConcealOwnerTexts(argc, argv);
  static StatReplies replies;
  return ExitStatusFor(RunRequest(request, &replies));
}
