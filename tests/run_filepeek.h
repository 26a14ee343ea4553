// Runs the built filepeek as a user would, against the stand-in engine, and
// collects what it printed, its exit status and the engine's call log.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  std::string out;
  std::string err;
  int status;         // modulo 256, as the platform hands it to a shell
  std::string calls;  // the stand-in's call log, one line per engine call
};

struct RunOptions {
  // Where the process starts; fixtures are named relative to it.
  std::string directory;
  // Searched for the interface library before the program's own folder.
  std::string libraryPath;
  // Run this copy of the program instead of the built one.
  std::string program;
  // NAME=value settings added to the program's environment. FILEPEEK_OWNER
  // and STANDIN_LOG_COMMAND_LINE reach it only from here, never from the
  // environment the tests run in.
  std::vector<std::string> environment;
};

// The built program, the folder of fixtures and the folder of the stand-in
// engine built without BTRVEX; each may be overridden by the environment
// variable of the same name (FILEPEEK_PROGRAM, FILEPEEK_FIXTURES,
// FILEPEEK_NO_BTRVEX_DIR).
std::string BuiltProgram();
std::string FixtureFolder();
std::string EngineWithoutBtrvExFolder();

// Whether the program under test is the Windows build (run under a launcher).
bool TestingWindowsProgram();

// A folder of the test's own in the temporary folder, made with a name no
// other process holds (two builds may be tested at once on one machine) and
// removed with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the program with the given arguments (the program name is added).
// With FILEPEEK_LAUNCHER set (e.g. wine64), the program runs under it and
// CRLF line ends are read as LF (in the output and in the call log).
Outcome RunFilepeek(const std::vector<std::string>& arguments, const RunOptions& options = {});
