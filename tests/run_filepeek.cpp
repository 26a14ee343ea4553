#include "run_filepeek.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

// The child gets an explicit envp that is built from this process's own environment.
extern char** environ;

namespace {

std::string Setting(const char* name, const char* builtIn) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value != nullptr && *value != 0 ? value : builtIn;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops a carriage return only when a line feed follows it, so "a\r\r\nb" becomes "a\r\nb".
std::string WithoutCarriageReturns(std::string text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result += text[i];
  return result;
}

}  // namespace

std::string BuiltProgram() { return Setting("FILEPEEK_PROGRAM", FILEPEEK_PROGRAM); }
std::string FixtureFolder() { return Setting("FILEPEEK_FIXTURES", FILEPEEK_FIXTURES); }
std::string EngineWithoutBtrvExFolder() {
  return Setting("FILEPEEK_NO_BTRVEX_DIR", FILEPEEK_NO_BTRVEX_DIR);
}

bool TestingWindowsProgram() {
  std::string program = BuiltProgram();
  // The size check makes a path of exactly ".exe" not count.
  return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

ScratchFolder::ScratchFolder(const std::string& name) {
  // mkdtemp replaces the XXXXXX in place, so on success pattern holds the created name.
  std::string pattern = testing::TempDir() + "filepeek-" + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder like " << pattern;
  else path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // path_ stays empty when mkdtemp failed, and then nothing is removed; the error_code overload
  // keeps the destructor from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

Outcome RunFilepeek(const std::vector<std::string>& arguments, const RunOptions& options) {
  namespace fs = std::filesystem;
  // The process id plus a per-process counter names each run's folder, for example filepeek-4242-2
  // for the second run in process 4242.
  static int runs = 0;
  fs::path scratch = fs::path(testing::TempDir()) /
                    ("filepeek-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
  // A folder of that name may be left by an earlier process of the same id,
  // and the stand-in appends to its call log: each run starts from nothing.
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string outPath = (scratch / "out").string();
  std::string errPath = (scratch / "err").string();
  std::string logPath = (scratch / "calls").string();

  std::vector<std::string> command;
  const char* launcher = std::getenv("FILEPEEK_LAUNCHER");
  if (launcher != nullptr && *launcher != 0) command.push_back(launcher);
  command.push_back(options.program.empty() ? BuiltProgram() : options.program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers point into command's strings, so command must stay alive until exec.
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    // These variables are dropped here so the child gets them only from this function or from
    // options.environment.
    if (std::strncmp(*e, "STANDIN_CALL_LOG=", 17) == 0) continue;
    if (std::strncmp(*e, "FILEPEEK_OWNER=", 15) == 0) continue;
    if (std::strncmp(*e, "STANDIN_LOG_COMMAND_LINE=", 25) == 0) continue;
    if (!options.libraryPath.empty() && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0) continue;
    environment.push_back(*e);
  }
  environment.push_back("STANDIN_CALL_LOG=" + logPath);
  if (!options.libraryPath.empty()) environment.push_back("LD_LIBRARY_PATH=" + options.libraryPath);
  // The caller's settings are added last, after the inherited and default entries.
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string directory = options.directory.empty() ? FixtureFolder() : options.directory;
  pid_t child = fork();
  if (child == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_RDONLY);
    // Any setup failure exits with 127, the same code a failed exec gives.
    if (out < 0 || err < 0 || none < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(none, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed; a bare name such as a launcher is then looked up on PATH.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);

  Outcome outcome;
  outcome.out = ReadAll(outPath);
  outcome.err = ReadAll(errPath);
  outcome.calls = ReadAll(logPath);
  if (launcher != nullptr && *launcher != 0) {
    outcome.out = WithoutCarriageReturns(outcome.out);
    outcome.err = WithoutCarriageReturns(outcome.err);
    // The Windows stand-in writes its log in text mode too.
    outcome.calls = WithoutCarriageReturns(outcome.calls);
  }
  // A death by signal maps above 255, for example signal 9 gives 265, so it cannot be mistaken for
  // an exit code.
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 256 + WTERMSIG(wstatus);
  // Everything is read: thousands of runs a suite must not leave their
  // folders behind in the temporary folder.
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return outcome;
}
