// filepeek end to end: the built program against the stand-in engine, compared
// on standard output, standard error, exit status and the engine's call log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_filepeek.h"

namespace {

std::string Heading(const std::string& file) {
  return "\nBtrieve Information for " + file + "\n\n";
}

// A status as a POSIX shell sees it: its low 8 bits. Wine hands on a Windows
// program's status the same way, except that it turns a non-zero status
// whose low 8 bits are all zero (4096) into 1, so that a failure never reads
// as success there.
int Shell(int status) {
  if (TestingWindowsProgram() && status != 0 && (status & 0xFF) == 0) return 1;
  return status & 0xFF;
}

// --- Every item, through both Stat paths ------------------------------------

struct ItemCase {
  const char* option;
  const char* line;
  int status;
};

const ItemCase kItems[] = {
    {"/VE", "File Version: 95", 95},
    {"/PS", "Page Size: 4096", 4096},
    {"/PR", "Preallocate Flag: Yes", 1},
    {"/KO", "Key Only Flag: No", 0},
    {"/EX", "Number of Extents: 3", 3},
    {"/RC", "Record Count: 123456", 123456},
    {"/RL", "Record Length: 200", 200},
    {"/CR", "Compressed Records: No", 0},
    {"/CP", "Compressed Pages: Yes", 1},
    {"/VR", "Variable Records: Yes", 1},
    {"/SY", "System Data: Yes", 1},
    {"/NK", "Number of Keys: 3", 3},
    {"/NS", "Number of Segments: 4", 4},
    {"/SU0", "Unique Key Flag for Segment 0: Yes", 1},
    {"/SU1", "Unique Key Flag for Segment 1: No", 0},
    {"/SK2", "Key Number for Segment 2: 1", 1},
    {"/SK3", "Key Number for Segment 3: 2", 2},
    {"/SS1", "Segment Number for Segment 1: 2", 2},
    {"/SS2", "Segment Number for Segment 2: 1", 1},
    {"/SP2", "Position for Segment 2: 15", 15},
    {"/SL3", "Length for Segment 3: 2", 2},
    {"/ST1", "Data Type for Segment 1: 14", 14},
    {"/SF2", "Flags Value for Segment 2: 673", 673},
    {"/SV0", "Unique Values for Segment 0: 900", 900},
    {"/SN2", "Null Byte for Segment 2: 32", 32},
    {"/SN3", "Null Byte for Segment 3: 0", 0},
    {"/SN0", "Null Byte for Segment 0: -1", -1},
    {"/SA2", "ACS for Segment 2: 1", 1},
    {"/SA0", "ACS for Segment 0: -1", -1},
    {"/SM0", "Modifiable Key Flag for Segment 0: Yes", 1},
    {"/SM1", "Modifiable Key Flag for Segment 1: No", 0},
    {"/BT", "Blank Truncation: No", 0},
    {"/FT", "Free Space Threshold: 10", 10},
    {"/VS", "VAT Support: Yes", 1},
    {"/UD", "Unused Duplicate Keys: 2", 2},
    {"/IB", "Index Balancing: Yes", 1},
    {"/SR2", "Repeating-Duplicatable Key Flag for Segment 2: Yes", 1},
    {"/SR0", "Repeating-Duplicatable Key Flag for Segment 0: No", 0},
    {"/SD1", "Descending Key Flag for Segment 1: Yes", 1},
    {"/SD0", "Descending Key Flag for Segment 0: No", 0},
    {"/SC0", "Case Insensitive Key Flag for Segment 0: Yes", 1},
    {"/SC2", "Case Insensitive Key Flag for Segment 2: No", 0},
    {"/S03", "Null Key Flag for Segment 3: Yes", 1},
    {"/S00", "Null Key Flag for Segment 0: No", 0},
    {"/S2", "SysData2: Yes", 1},
    {"/SK4", "Invalid Segment Number: 4", -1},
    {"/SK-1", "Invalid Segment Number: -1", -1},
    {"/SK4294967298", "Invalid Segment Number: 2147483647", -1},
};

// extended.dat and classic.dat describe the same file; only the engine's
// version differs, so one is read through BTRVEX and the other by the
// classic Stat and its conversion.
TEST(EveryItem, ReportsTheSameThroughEitherStat) {
  for (const char* file : {"extended.dat", "classic.dat"}) {
    for (const ItemCase& c : kItems) {
      Outcome o = RunFilepeek({file, c.option});
      EXPECT_EQ(o.out, Heading(file) + c.line + "\n\n") << file << " " << c.option;
      EXPECT_EQ(o.err, "") << file << " " << c.option;
      EXPECT_EQ(o.status, Shell(c.status)) << file << " " << c.option;
    }
  }
}

// wide-extended.dat and wide-classic.dat describe the same file, its values
// needing every byte of the extended fields and their sign; the classic
// reply holds their low bits, widened and sign-extended by the conversion.
// Flags are set apart from their neighbouring bits, each key flag alone.
TEST(EveryItem, FullWidthsAndLoneFlagsThroughEitherStat) {
  const struct {
    const char* option;
    const char* extendedLine;
    int extendedStatus;
    const char* classicLine;  // null: as through BTRVEX
    int classicStatus;
  } cases[] = {
      {"/VE", "File Version: 278", 278, "File Version: 118", 118},
      {"/RC", "Record Count: -4999999999", -1, "Record Count: -705032703", -705032703},
      {"/RL", "Record Length: 65244", 65244, nullptr, 0},
      {"/EX", "Number of Extents: 70000", 70000, nullptr, 0},
      {"/SY", "System Data: Yes", 1, nullptr, 0},
      {"/BT", "Blank Truncation: Yes", 1, nullptr, 0},
      {"/KO", "Key Only Flag: Yes", 1, nullptr, 0},
      {"/CR", "Compressed Records: No", 0, nullptr, 0},
      {"/FT", "Free Space Threshold: 20", 20, nullptr, 0},
      {"/SP0", "Position for Segment 0: 33026", 33026, nullptr, 0},
      {"/SV0", "Unique Values for Segment 0: 4294967298", -1, "Unique Values for Segment 0: 2", 2},
      {"/ST0", "Data Type for Segment 0: 510", 510, "Data Type for Segment 0: 254", 254},
      {"/SD1", "Descending Key Flag for Segment 1: Yes", 1, nullptr, 0},
      {"/SC2", "Case Insensitive Key Flag for Segment 2: Yes", 1, nullptr, 0},
      {"/SN3", "Null Byte for Segment 3: 200", 200, nullptr, 0},
      {"/SA4", "ACS for Segment 4: 240", 240, nullptr, 0},
      {"/SU5", "Unique Key Flag for Segment 5: No", 0, nullptr, 0},
      {"/SK5", "Key Number for Segment 5: 421", 421, "Key Number for Segment 5: 165", 165},
  };
  for (const char* file : {"wide-extended.dat", "wide-classic.dat"}) {
    const bool classic = std::string(file) == "wide-classic.dat";
    for (const auto& c : cases) {
      const bool same = c.classicLine == nullptr;
      const std::string line = classic && !same ? c.classicLine : c.extendedLine;
      const int status = classic && !same ? c.classicStatus : c.extendedStatus;
      Outcome o = RunFilepeek({file, c.option});
      EXPECT_EQ(o.out, Heading(file) + line + "\n\n") << file << " " << c.option;
      EXPECT_EQ(o.err, "") << file << " " << c.option;
      EXPECT_EQ(o.status, Shell(status)) << file << " " << c.option;
    }
  }
}

// --- Runs, call by call -------------------------------------------------------

const char* const kUsage =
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
    "\nIf you need multiple values, use the TALLYALL tool instead.\n\n";

// Calls every successful run makes around its Stat.
const char* const kOpen = "BTRCALL op=0 len=0->0 key=0 keylen=255 status=0\n";
const char* const kVersion1 = "BTRCALL op=26 len=15->5 key=0 keylen=255 status=0\n";
const char* const kStatTooShort = "Unable to STAT the file - the engine's answer was too short: ";
const char* const kExtendedStats =
    "BTRCALL op=65 len=4116->4 key=0 keylen=255 status=0\n"
    "BTRCALL op=65 len=8->8 key=0 keylen=255 status=0\n";
const char* const kClose = "BTRCALL op=1 len=8->0 key=0 keylen=255 status=0\n";
const char* const kReset = "BTRCALL op=28 len=4->0 key=0 keylen=255 status=0\n";
// The Open of a file that is not there; only the Reset follows it.
const char* const kOpenMissing = "BTRCALL op=0 len=0->0 key=0 keylen=255 status=12\n";
// The owner of owner-long.dat: as long as an owner text may be.
const char* const kLongOwner = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-=_";

// What a user sees of a run.
struct OutputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
};

Outcome CheckOutput(const OutputCase& c) {
  Outcome o = RunFilepeek(c.arguments);
  EXPECT_EQ(o.out, c.out) << c.name;
  EXPECT_EQ(o.err, c.err) << c.name;
  EXPECT_EQ(o.status, Shell(c.status)) << c.name;
  return o;
}

// ... and what the engine saw of it.
struct RunCase {
  OutputCase output;
  std::string calls;
};

TEST(Runs, CallSequencesAndFailures) {
  const RunCase cases[] = {
      {{"no arguments: usage, engine never loaded", {}, "", kUsage, 1}, ""},
      {{"with BTRVEX",
       {"extended.dat", "/PS"},
       Heading("extended.dat") + "Page Size: 4096\n\n",
       "",
       4096},
       std::string(kOpen) + kVersion1 + "BTRVEX op=15 len=36612->128 key=-1 keylen=255 status=0\n" +
           kExtendedStats + kClose + kReset},
      {{"classic Stat",
       {"classic.dat", "/PS"},
       Heading("classic.dat") + "Page Size: 4096\n\n",
       "",
       4096},
       std::string(kOpen) + kVersion1 + "BTRCALL op=15 len=7001->80 key=255 keylen=255 status=0\n" +
           kExtendedStats + kClose + kReset},
      {{"BTRVEX Stat fails: classic Stat",
       {"stat-ex-fails.dat", "/PS"},
       Heading("stat-ex-fails.dat") + "Page Size: 1024\n\n",
       "",
       1024},
       std::string(kOpen) + kVersion1 + "BTRVEX op=15 len=36612->32 key=-1 keylen=255 status=13\n" +
           "BTRCALL op=15 len=7001->16 key=255 keylen=255 status=0\n" + kExtendedStats + kClose +
           kReset},
      {{"BTRVEX Stat answers 22: used as it is",
       {"stat-ex-short.dat", "/PS"},
       Heading("stat-ex-short.dat") + "Page Size: 2048\n\n",
       "",
       2048},
       std::string(kOpen) + kVersion1 + "BTRVEX op=15 len=36612->32 key=-1 keylen=255 status=22\n" +
           kExtendedStats + kClose + kReset},
      {{"classic Stat answers 22: used as it is",
       {"stat-short.dat", "/PS"},
       Heading("stat-short.dat") + "Page Size: 512\n\n",
       "",
       512},
       std::string(kOpen) + kVersion1 + "BTRCALL op=15 len=7001->16 key=255 keylen=255 status=22\n" +
           kExtendedStats + kClose + kReset},
      {{"classic Stat fails: Close and Reset follow",
       {"stat-fails.dat", "/PS"},
       "",
       "Unable to STAT the file - 30!\n",
       -30},
       std::string(kOpen) + kVersion1 + "BTRCALL op=15 len=7001->44 key=255 keylen=255 status=30\n" +
           "BTRCALL op=1 len=44->0 key=255 keylen=255 status=0\n" + kReset},
      {{"classic Stat answers no bytes: too short, Close and Reset follow",
       {"stat-empty.dat", "/RL", "/O=Secret"},
       "",
       kStatTooShort + std::string("0 bytes, fewer than the 16 of its header!\n"),
       -2},
       "BTRCALL op=0 len=6->0 key=0 keylen=255 status=0\n" + std::string(kVersion1) +
           "BTRCALL op=15 len=7001->0 key=255 keylen=255 status=0\n"
           "BTRCALL op=1 len=0->0 key=255 keylen=255 status=0\n" +
           kReset},
      {{"classic Stat answers 22 with 4 bytes of its header: too short",
       {"stat-header-cut.dat", "/NK", "/O=Password1234567"},
       "",
       kStatTooShort + std::string("4 bytes, fewer than the 16 of its header!\n"),
       -2},
       "BTRCALL op=0 len=15->0 key=0 keylen=255 status=0\n" + std::string(kVersion1) +
           "BTRCALL op=15 len=7001->4 key=255 keylen=255 status=22\n"
           "BTRCALL op=1 len=4->0 key=255 keylen=255 status=0\n" +
           kReset},
      {{"BTRVEX Stat answers less than its header: classic Stat",
       {"stat-ex-header-cut.dat", "/RC"},
       Heading("stat-ex-header-cut.dat") + "Record Count: 9\n\n",
       "",
       9},
       std::string(kOpen) + kVersion1 + "BTRVEX op=15 len=36612->20 key=-1 keylen=255 status=0\n" +
           "BTRCALL op=15 len=7001->16 key=255 keylen=255 status=0\n" + kExtendedStats + kClose +
           kReset},
      {{"neither Stat answers its header",
       {"stat-ex-empty-then-classic-empty.dat", "/PS", "/O=Secret"},
       "",
       kStatTooShort + std::string("0 bytes, fewer than the 16 of its header!\n"),
       -2},
       "BTRCALL op=0 len=6->0 key=0 keylen=255 status=0\n" + std::string(kVersion1) +
           "BTRVEX op=15 len=36612->0 key=-1 keylen=255 status=22\n"
           "BTRCALL op=15 len=7001->0 key=255 keylen=255 status=0\n"
           "BTRCALL op=1 len=0->0 key=255 keylen=255 status=0\n" +
           kReset},
      {{"missing file: Reset alone follows",
       {"missing.dat", "/PS"},
       "",
       "Unable to Open File missing.dat - 12!\n",
       -12},
       std::string(kOpenMissing) + kReset},
      {{"Open answers a negative status: a failure all the same, no report",
       {"open-fails-negative.dat", "/PS"},
       "",
       "Unable to Open File open-fails-negative.dat - -300!\n",
       300},
       "BTRCALL op=0 len=0->0 key=0 keylen=255 status=-300\n" + std::string(kReset)},
      {{"no item: heading and an empty line",
       {"extended.dat"},
       Heading("extended.dat") + "\n",
       "",
       0},
       std::string(kOpen) + kVersion1 + "BTRVEX op=15 len=36612->128 key=-1 keylen=255 status=0\n" +
           kExtendedStats + kClose + kReset},
      {{"malformed owner option: nothing asked of the engine",
       {"extended.dat", "/O", "/PS", "/O=x"},
       "",
       "Unable to parse owner name.\n",
       1},
       ""},
  };
  for (const RunCase& c : cases) {
    Outcome o = CheckOutput(c.output);
    EXPECT_EQ(o.calls, c.calls) << c.output.name;
  }
}

// A file name that begins like an option, as a run reports it: Windows
// examines the file name as an option too, and upper-cases it.
std::string AsReported(const std::string& name) {
  if (!TestingWindowsProgram()) return name;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

TEST(Runs, HelpAndVersionWhereUsersLook) {
  const std::string helpFile = AsReported("--help");
  const OutputCase cases[] = {
      {"--help: the usage on standard output", {"--help"}, kUsage, "", 0},
      {"--version", {"--version"}, "filepeek " FILEPEEK_VERSION "\n", "", 0},
      // With anything else on the line, the word is a file name as ever.
      {"--help and an option", {"--help", "/PS"}, "",
       "Unable to Open File " + helpFile + " - 12!\n", -12},
      {"--version after a file", {"extended.dat", "--version"},
       Heading("extended.dat") + "\n", "", 0},
  };
  for (const OutputCase& c : cases) {
    Outcome o = CheckOutput(c);
    if (c.status == 0 && c.arguments.size() == 1) {
      EXPECT_EQ(o.calls, "") << c.name;  // the engine is never loaded
    }
  }
  if (TestingWindowsProgram()) {
    Outcome o = CheckOutput({"/? on Windows", {"/?"}, kUsage, "", 0});
    EXPECT_EQ(o.calls, "");
  } else {
    // A POSIX path like any other.
    CheckOutput({"/? on POSIX", {"/?"}, "", "Unable to Open File /? - 12!\n", -12});
  }
}

// Alone on the line, only the whole word as typed asks about the tool: a
// word it begins with, one that begins with it, or another case of it is a
// file name like any other, and goes to the engine's Open.
TEST(Runs, WordsThatOnlyResembleHelpOrVersionAreFileNames) {
  std::vector<std::string> words = {
      "--h", "--hel", "-", "--", "--helpme", "--help=", "--HELP", "-help",
      "--v", "--versio", "--versionx", "--Version", "-version"};
  // /? asks for the usage on Windows alone; on POSIX it is a path (above).
  if (TestingWindowsProgram()) words.insert(words.end(), {"/", "/?x", "/??"});
  for (const std::string& word : words) {
    Outcome o = CheckOutput(
        {word.c_str(), {word}, "", "Unable to Open File " + AsReported(word) + " - 12!\n", -12});
    EXPECT_EQ(o.calls, std::string(kOpenMissing) + kReset) << word;
  }
}

TEST(Runs, FirstArgumentBeginningWithASlash) {
  if (TestingWindowsProgram()) {
    // Examined as an option too: upper-cased, and that text is the file name.
    CheckOutput({"an option", {"/ps"}, "", "Unable to Open File /PS - 12!\n", -12});
    CheckOutput({"an owner option", {"/o"}, "", "Unable to parse owner name.\n", 1});
  } else {
    // An absolute path, left as typed even where it looks like an option.
    std::string path = FixtureFolder() + "/extended.dat";
    CheckOutput({"absolute path", {path, "/PS"}, Heading(path) + "Page Size: 4096\n\n", "", 4096});
    CheckOutput({"option-like path", {"/ps"}, "", "Unable to Open File /ps - 12!\n", -12});
    CheckOutput({"owner-like path", {"/o", "/PS"}, "", "Unable to Open File /o - 12!\n", -12});
  }
}

TEST(Runs, OwnerNames) {
  const std::string withoutOwner = Heading("owner.dat") + "Page Size: 4096\n\n";
  const OutputCase cases[] = {
      {"right owner", {"owner.dat", "/PS", "/O=Secret"}, withoutOwner, "", 4096},
      {"right owner, lower-case option", {"owner.dat", "-o=Secret", "/PS"}, withoutOwner, "", 4096},
      {"owner is case-sensitive", {"owner.dat", "/PS", "/O=SECRET"}, "",
       "Unable to Open File owner.dat - 51!\n", -51},
      {"no owner", {"owner.dat", "/PS"}, "", "Unable to Open File owner.dat - 51!\n", -51},
      {"leftmost owner decides", {"owner.dat", "/O=Secret", "/PS", "/O=wrong"}, withoutOwner, "",
       4096},
      {"hexadecimal owner with a zero byte", {"owner-hex.dat", "/O=0x41004A7f", "/PS"},
       Heading("owner-hex.dat") + "Page Size: 4096\n\n", "", 4096},
      {"the same bytes as text do not open it", {"owner-hex.dat", "/O=A", "/PS"}, "",
       "Unable to Open File owner-hex.dat - 51!\n", -51},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
  // The Open offers exactly the owner's bytes.
  Outcome o = RunFilepeek({"owner-hex.dat", "/O=0x41004A7f"});
  EXPECT_EQ(o.calls.substr(0, o.calls.find('\n') + 1),
            "BTRCALL op=0 len=4->0 key=0 keylen=255 status=0\n");
}

// FILEPEEK_OWNER gives the owner name where the line gives no owner option;
// the fixtures open only with exactly their owner's bytes, and the Open's
// line shows how many were offered.
TEST(Runs, OwnerNameFromTheEnvironment) {
  const std::string seventy = std::string(kLongOwner) + "wxyz";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string variable;
    std::string err;
    int status;
    const char* offered;  // the Open's data length
  } cases[] = {
      {"text", {"owner.dat", "/PS"}, "Secret", "", 4096, "len=6->"},
      {"case kept", {"owner.dat", "/PS"}, "SECRET", "Unable to Open File owner.dat - 51!\n", -51,
       "len=6->"},
      {"hexadecimal with a zero byte", {"owner-hex.dat", "/PS"}, "0x41004A7f", "", 4096,
       "len=4->"},
      {"70 characters, cut to 66", {"owner-long.dat", "/PS"}, seventy, "", 4096, "len=66->"},
      {"malformed hexadecimal: no owner", {"owner.dat", "/PS"}, "0x5365637",
       "Unable to Open File owner.dat - 51!\n", -51, "len=0->"},
      {"empty: no owner", {"owner.dat", "/PS"}, "", "Unable to Open File owner.dat - 51!\n", -51,
       "len=0->"},
      {"the line's owner wins", {"owner.dat", "/PS", "/O=Secret"}, "wrong", "", 4096, "len=6->"},
      {"even an empty one", {"owner.dat", "/O=", "/PS"}, "Secret",
       "Unable to Open File owner.dat - 51!\n", -51, "len=0->"},
      {"and a malformed one", {"owner.dat", "/PS", "/O"}, "Secret", "Unable to parse owner name.\n",
       1, nullptr},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.environment = {"FILEPEEK_OWNER=" + c.variable};
    Outcome o = RunFilepeek(c.arguments, options);
    const std::string file = c.arguments[0];
    EXPECT_EQ(o.out, c.status == 4096 ? Heading(file) + "Page Size: 4096\n\n" : "") << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(o.status, Shell(c.status)) << c.name;
    if (c.offered == nullptr) {
      EXPECT_EQ(o.calls, "") << c.name;  // stopped before the engine was loaded
    } else {
      const std::string open = std::string("BTRCALL op=0 ") + c.offered;
      EXPECT_EQ(o.calls.substr(0, open.size()), open) << c.name;
    }
  }
}

// A typed owner name is gone from the command line that others read by the
// time the engine is called, and the Open still received it.
TEST(Runs, TypedOwnerNameConcealedWhileTheEngineWorks) {
  RunOptions options;
  options.environment = {"STANDIN_LOG_COMMAND_LINE=1"};
  Outcome o = RunFilepeek({"owner.dat", "/PS", "-o=Secret", "/O=Secret"}, options);
  EXPECT_EQ(o.out, Heading("owner.dat") + "Page Size: 4096\n\n");
  EXPECT_EQ(o.status, Shell(4096));
  const size_t line = o.calls.find("\ncommand-line: ");
  ASSERT_NE(line, std::string::npos) << o.calls;
  const std::string commandLine = o.calls.substr(line + 1, o.calls.find('\n', line + 1) - line - 1);
  EXPECT_NE(commandLine.find("owner.dat /PS -o=xxxxxx /O=xxxxxx"), std::string::npos) << commandLine;
  EXPECT_EQ(commandLine.find("Secret"), std::string::npos) << commandLine;
  EXPECT_EQ(o.calls.substr(0, o.calls.find('\n')), "BTRCALL op=0 len=6->0 key=0 keylen=255 status=0");
}

TEST(Runs, ValuesBeyondTheExitStatus) {
  const OutputCase cases[] = {
      {"2147483647 is printed, exit -1", {"counts.dat", "/RC"},
       Heading("counts.dat") + "Record Count: 2147483647\n\n", "", -1},
      {"2147483646 passes", {"count-below.dat", "/RC"},
       Heading("count-below.dat") + "Record Count: 2147483646\n\n", "", 2147483646},
      {"below 32 bits, exit -1", {"count-huge.dat", "/RC"},
       Heading("count-huge.dat") + "Record Count: -5000000000\n\n", "", -1},
      {"classic count sign-extended", {"classic-count.dat", "/RC"},
       Heading("classic-count.dat") + "Record Count: -10\n\n", "", -10},
      // The 64-bit counts' extremes, the smallest no failed Extended Stat call.
      {"smallest record count", {"count-min.dat", "/RC"},
       Heading("count-min.dat") + "Record Count: -9223372036854775808\n\n", "", -1},
      {"smallest unique values", {"count-min.dat", "/SV0"},
       Heading("count-min.dat") + "Unique Values for Segment 0: -9223372036854775808\n\n", "", -1},
      {"largest record count", {"count-max.dat", "/RC"},
       Heading("count-max.dat") + "Record Count: 9223372036854775807\n\n", "", -1},
      {"largest unique values", {"count-max.dat", "/SV0"},
       Heading("count-max.dat") + "Unique Values for Segment 0: 9223372036854775807\n\n", "", -1},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
}

TEST(Runs, ExtendedStatRepliesAreIndependent) {
  const struct {
    const char* file;
    const char* option;
    const char* line;
    int status;
  } cases[] = {
      {"extstat-1-fails.dat", "/EX", "Unable to make Extended Stat Call.", -1},
      {"extstat-1-fails.dat", "/SY", "System Data: Yes", 1},
      {"extstat-1-fails.dat", "/S2", "SysData2: Yes", 1},
      {"extstat-2-short.dat", "/EX", "Number of Extents: 5", 5},
      {"extstat-2-short.dat", "/SY", "Unable to make Extended Stat Call.", -1},
      {"extstat-2-short.dat", "/S2", "Unable to make Extended Stat Call.", -1},
  };
  for (const auto& c : cases) {
    Outcome o = RunFilepeek({c.file, c.option});
    EXPECT_EQ(o.out, Heading(c.file) + c.line + "\n\n") << c.file << c.option;
    EXPECT_EQ(o.status, Shell(c.status)) << c.file << c.option;
  }
  // Both questions are asked whatever the item.
  Outcome o = RunFilepeek({"extstat-1-fails.dat", "/PS"});
  EXPECT_NE(o.calls.find("op=65 len=4116->4 key=0 keylen=255 status=7\n"
                         "BTRCALL op=65 len=8->8 key=0 keylen=255 status=0\n"),
            std::string::npos)
      << o.calls;
}

TEST(Runs, NoKeys) {
  const OutputCase cases[] = {
      {"keys", {"no-keys.dat", "/NK"}, Heading("no-keys.dat") + "Number of Keys: 0\n\n", "", 0},
      {"segments", {"no-keys.dat", "/NS"}, Heading("no-keys.dat") + "Number of Segments: 0\n\n",
       "", 0},
      {"segment 0", {"no-keys.dat", "/SK0"},
       Heading("no-keys.dat") + "Invalid Segment Number: 0\n\n", "", -1},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
}

// Options are matched on their first three characters, after upper-casing;
// a per-segment item reads its segment number from the fourth on.
TEST(Runs, OptionWordsLongerThanThreeCharacters) {
  const std::string file = "extended.dat";
  const OutputCase cases[] = {
      {"/psize", {file, "/psize"}, Heading(file) + "Page Size: 4096\n\n", "", 4096},
      {"/RCOUNT", {file, "/RCOUNT"}, Heading(file) + "Record Count: 123456\n\n", "", 123456},
      {"/sk2x: segment 2", {file, "/sk2x"}, Heading(file) + "Key Number for Segment 2: 1\n\n", "",
       1},
      {"/SKX2: no digits after three characters, segment 0", {file, "/SKX2"},
       Heading(file) + "Key Number for Segment 0: 0\n\n", "", 0},
      {"/S2X3: a file item, whatever follows", {file, "/S2X3"}, Heading(file) + "SysData2: Yes\n\n",
       "", 1},
      {"/S03: the null key flag of segment 3", {file, "/s03"},
       Heading(file) + "Null Key Flag for Segment 3: Yes\n\n", "", 1},
      {"/P: too short", {file, "/P"}, Heading(file) + "\n", "", 0},
      {"/PT: no such option", {file, "/PT"}, Heading(file) + "\n", "", 0},
      {"-PS: items have no dash form", {file, "-PS"}, Heading(file) + "\n", "", 0},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
}

// --- Engine answers outside the contract ----------------------------------------
// Nothing is reported that this run's answer did not hold, and no call is
// offered more than its buffer, whatever the engine claims.

TEST(OutsideTheContract, ReportsOnlyWhatTheAnswerHeld) {
  const char* const none = "Unable to make Extended Stat Call.";
  const struct {
    const char* file;
    const char* option;
    std::string line;
    int status;
  } cases[] = {
      // The walk stops at the 436 entries the classic reply holds.
      {"classic-endless-key.dat", "/NS", "Number of Segments: 436", 436},
      {"classic-endless-key.dat", "/SP435", "Position for Segment 435: 436", 436},
      {"classic-endless-key.dat", "/SP436", "Invalid Segment Number: 436", -1},
      // ... and not at what a failed BTRVEX Stat left beyond them.
      {"stat-ex-fails-endless-key.dat", "/NS", "Number of Segments: 436", 436},
      {"stat-ex-fails-endless-key.dat", "/SK435", "Key Number for Segment 435: 7", 7},
      {"stat-ex-fails-endless-key.dat", "/SK436", "Invalid Segment Number: 436", -1},
      // The extended walk stops at the last whole entry returned.
      {"stat-ex-cut.dat", "/NS", "Number of Segments: 2", 2},
      {"stat-ex-cut.dat", "/SP1", "Position for Segment 1: 5", 5},
      {"stat-ex-cut.dat", "/SP2", "Invalid Segment Number: 2", -1},
      // An Extended Stat answer shorter than the field an item reads.
      {"extstat-empty.dat", "/EX", none, -1},
      {"extstat-empty.dat", "/SY", none, -1},
      {"extstat-empty.dat", "/S2", none, -1},
      {"extstat-2-partial.dat", "/SY", "System Data: Yes", 1},
      {"extstat-2-partial.dat", "/S2", none, -1},
      {"extstat-2-partial.dat", "/EX", "Number of Extents: 5", 5},
      // Without system data, byte 0 alone answers for its second form too.
      {"extstat-2-no-system-data.dat", "/S2", "SysData2: No", 0},
      {"extstat-2-no-system-data.dat", "/SY", "System Data: No", 0},
      {"extstat-2-one-byte.dat", "/S2", none, -1},
      {"extstat-2-one-byte.dat", "/SY", "System Data: Yes", 1},
  };
  for (const auto& c : cases) {
    Outcome o = RunFilepeek({c.file, c.option});
    EXPECT_EQ(o.out, Heading(c.file) + c.line + "\n\n") << c.file << " " << c.option;
    EXPECT_EQ(o.err, "") << c.file << " " << c.option;
    EXPECT_EQ(o.status, Shell(c.status)) << c.file << " " << c.option;
  }
}

TEST(OutsideTheContract, CloseIsNeverOfferedMoreThanItsBuffer) {
  const struct {
    const char* file;
    std::string closeTrace;
    std::string closeCall;
  } cases[] = {
      {"extstat-2-overlong.dat", "Op: 1, Buflen: 8, KeyNum: 0 Status: 0\n",
       "BTRCALL op=1 len=8->0 key=0 keylen=255 status=0\n"},
      {"stat-fails-overlong.dat", "Op: 1, Buflen: 7001, KeyNum: -1 Status: 0\n",
       "BTRCALL op=1 len=7001->0 key=255 keylen=255 status=0\n"},
  };
  for (const auto& c : cases) {
    Outcome o = RunFilepeek({c.file, "/SY", "/DE"});
    EXPECT_NE(o.out.find(c.closeTrace), std::string::npos) << c.file << "\n" << o.out;
    EXPECT_NE(o.calls.find(c.closeCall), std::string::npos) << c.file << "\n" << o.calls;
  }
  // The 8 bytes offered were all answered: the reply is used.
  Outcome o = RunFilepeek({"extstat-2-overlong.dat", "/S2"});
  EXPECT_EQ(o.out, Heading("extstat-2-overlong.dat") + "SysData2: Yes\n\n");
}

// --- The trace ----------------------------------------------------------------

TEST(Trace, ShowsEveryCallAndTheStatDecision) {
  const OutputCase cases[] = {
      {"with BTRVEX",
       {"extended.dat", "/DE", "/PS"},
       "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
       "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
       "Op: 15, Buflen: 36612, KeyNum: -1 Status: 0\n"
       "Op: 65, Buflen: 4116, KeyNum: 0 Status: 0\n"
       "Op: 65, Buflen: 8, KeyNum: 0 Status: 0\n"
       "Op: 1, Buflen: 8, KeyNum: 0 Status: 0\n" +
           Heading("extended.dat") + "Page Size: 4096\n\n" +
           "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
       "Version Call: Status=0, 13.30(T)\n"
       "BtrvEx IS available!\n"
       "Stat via BtrvEx was successful\n",
       4096},
      {"BTRVEX fails",
       {"stat-ex-fails.dat", "/PS", "/de"},
       "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
       "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
       "Op: 15, Buflen: 36612, KeyNum: -1 Status: 13\n"
       "Op: 15, Buflen: 7001, KeyNum: -1 Status: 0\n"
       "Op: 65, Buflen: 4116, KeyNum: 0 Status: 0\n"
       "Op: 65, Buflen: 8, KeyNum: 0 Status: 0\n"
       "Op: 1, Buflen: 8, KeyNum: 0 Status: 0\n" +
           Heading("stat-ex-fails.dat") + "Page Size: 1024\n\n" +
           "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
       "Version Call: Status=0, 13.30(T)\n"
       "BtrvEx IS available!\n"
       "Stat via BtrvEx Failed with Status Code 13. Attempting old Stat.\n",
       1024},
      {"BTRVEX Stat answers less than its header",
       {"stat-ex-header-cut.dat", "/DE", "/RC"},
       "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
       "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
       "Op: 15, Buflen: 36612, KeyNum: -1 Status: 0\n"
       "Op: 15, Buflen: 7001, KeyNum: -1 Status: 0\n"
       "Op: 65, Buflen: 4116, KeyNum: 0 Status: 0\n"
       "Op: 65, Buflen: 8, KeyNum: 0 Status: 0\n"
       "Op: 1, Buflen: 8, KeyNum: 0 Status: 0\n" +
           Heading("stat-ex-header-cut.dat") + "Record Count: 9\n\n" +
           "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
       "Version Call: Status=0, 13.30(T)\n"
       "BtrvEx IS available!\n"
       "Stat via BtrvEx Failed: Status Code 0 but only 20 bytes returned. Attempting old Stat.\n",
       9},
      {"classic Stat fails: Close keeps the Stat's key number and length",
       {"stat-fails.dat", "/DE"},
       "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
       "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
       "Op: 15, Buflen: 7001, KeyNum: -1 Status: 30\n"
       "Op: 1, Buflen: 44, KeyNum: -1 Status: 0\n"
       "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
       "Version Call: Status=0, 06.15(N)\n"
       "BtrvEx IS NOT available!\n"
       "Stat via BtrvEx Failed with Status Code 137. Attempting old Stat.\n"
       "Unable to STAT the file - 30!\n",
       -30},
      {"Open fails",
       {"missing.dat", "/DE"},
       "Op: 0, Buflen: 0, KeyNum: 0 Status: 12\n"
       "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
       "Unable to Open File missing.dat - 12!\n",
       -12},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
}

// The trace option, like the items, is matched on three characters: any
// longer word switches it on, a shorter or other one, or its "-" form, does
// not.
// The trace shows the owner name's length, never the name, however it came.
TEST(Trace, NeverShowsTheOwnerName) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
  } cases[] = {
      {"from the variable", {"owner.dat", "/DE", "/PS"}, {"FILEPEEK_OWNER=Secret"}, 4096},
      {"typed", {"owner.dat", "/DE", "/PS", "/O=Secret"}, {}, 4096},
      {"wrong, from the variable", {"owner.dat", "/DE"}, {"FILEPEEK_OWNER=Secrets"}, -51},
      {"in hexadecimal", {"owner.dat", "/DE", "/PS"}, {"FILEPEEK_OWNER=0x536563726574"}, 4096},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.environment = c.environment;
    Outcome o = RunFilepeek(c.arguments, options);
    EXPECT_EQ(o.status, Shell(c.status)) << c.name;
    EXPECT_EQ(o.out.rfind("Op: 0, Buflen: ", 0), 0u) << c.name << "\n" << o.out;
    for (const char* secret : {"Secret", "536563726574"}) {
      EXPECT_EQ(o.out.find(secret), std::string::npos) << c.name << "\n" << o.out;
      EXPECT_EQ(o.err.find(secret), std::string::npos) << c.name << "\n" << o.err;
    }
  }
}

TEST(Trace, OptionMatchedOnThreeCharacters) {
  const std::string report = Heading("extended.dat") + "Page Size: 4096\n\n";
  const std::string traced =
      "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
      "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
      "Op: 15, Buflen: 36612, KeyNum: -1 Status: 0\n"
      "Op: 65, Buflen: 4116, KeyNum: 0 Status: 0\n"
      "Op: 65, Buflen: 8, KeyNum: 0 Status: 0\n"
      "Op: 1, Buflen: 8, KeyNum: 0 Status: 0\n" +
      report + "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n";
  const std::string decisions =
      "Version Call: Status=0, 13.30(T)\n"
      "BtrvEx IS available!\n"
      "Stat via BtrvEx was successful\n";
  const OutputCase cases[] = {
      {"/DEBUG", {"extended.dat", "/DEBUG", "/PS"}, traced, decisions, 4096},
      {"/debug right of the item", {"extended.dat", "/PS", "/debug"}, traced, decisions, 4096},
      {"/DEX", {"extended.dat", "/DEX", "/PS"}, traced, decisions, 4096},
      {"/D", {"extended.dat", "/D", "/PS"}, report, "", 4096},
      {"/DF", {"extended.dat", "/DF", "/PS"}, report, "", 4096},
      {"/DB", {"extended.dat", "/DB", "/PS"}, report, "", 4096},
      {"-DE", {"extended.dat", "-DE", "/PS"}, report, "", 4096},
      {"-debug", {"extended.dat", "-debug", "/PS"}, report, "", 4096},
      {"DEBUG", {"extended.dat", "DEBUG", "/PS"}, report, "", 4096},
      {"/O=/DE: an owner name", {"extended.dat", "/O=/DE", "/PS"}, report, "", 4096},
  };
  for (const OutputCase& c : cases) CheckOutput(c);
}

// Statuses are traced and reported whole: BTRVEX's all 32 bits and its sign,
// the standard entry's low 16 bits (0x1012C is 300 there).
TEST(Trace, StatusesKeepTheirWidthAndSign) {
  Outcome o = CheckOutput({"both Stats fail",
                           {"stat-fails-wide-statuses.dat", "/DE", "/PS"},
                           "Op: 0, Buflen: 0, KeyNum: 0 Status: 0\n"
                           "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
                           "Op: 15, Buflen: 36612, KeyNum: -1 Status: -70000\n"
                           "Op: 15, Buflen: 7001, KeyNum: -1 Status: 300\n"
                           "Op: 1, Buflen: 16, KeyNum: -1 Status: 0\n"
                           "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
                           "Version Call: Status=0, 13.30(T)\n"
                           "BtrvEx IS available!\n"
                           "Stat via BtrvEx Failed with Status Code -70000. Attempting old Stat.\n"
                           "Unable to STAT the file - 300!\n",
                           -300});
  EXPECT_EQ(o.calls, std::string(kOpen) + kVersion1 +
                         "BTRVEX op=15 len=36612->32 key=-1 keylen=255 status=-70000\n"
                         "BTRCALL op=15 len=7001->16 key=255 keylen=255 status=65836\n"
                         "BTRCALL op=1 len=16->0 key=255 keylen=255 status=0\n" +
                         kReset);
}

// A BTRVEX Stat that answers 22 with less than its header: the trace says
// how little came, and the classic Stat is tried.
TEST(Trace, BtrvExAnswer22TooShortFallsBack) {
  CheckOutput({"BTRVEX 22 with nothing",
               {"stat-ex-empty-then-classic-empty.dat", "/O=Secret", "/DE", "/PS"},
               "Op: 0, Buflen: 6, KeyNum: 0 Status: 0\n"
               "Op: 26, Buflen: 15, KeyNum: 0 Status: 0\n"
               "Op: 15, Buflen: 36612, KeyNum: -1 Status: 22\n"
               "Op: 15, Buflen: 7001, KeyNum: -1 Status: 0\n"
               "Op: 1, Buflen: 0, KeyNum: -1 Status: 0\n"
               "Op: 28, Buflen: 4, KeyNum: 0 Status: 0\n",
               "Version Call: Status=0, 13.30(T)\n"
               "BtrvEx IS available!\n"
               "Stat via BtrvEx Failed: Status Code 22 but only 0 bytes returned. "
               "Attempting old Stat.\n" +
                   std::string(kStatTooShort) + "0 bytes, fewer than the 16 of its header!\n",
               -2});
}

TEST(Trace, VersionAnswerDecidesOnBtrvEx) {
  using namespace std::string_literals;
  const std::string older =
      "BtrvEx IS NOT available!\n"
      "Stat via BtrvEx Failed with Status Code 137. Attempting old Stat.\n";
  const std::string recent = "BtrvEx IS available!\nStat via BtrvEx was successful\n";
  const struct {
    const char* file;
    std::string err;
  } cases[] = {
      {"version-13.29.dat", "Version Call: Status=0, 13.29(T)\n" + older},
      {"version-14.dat", "Version Call: Status=0, 14.00(W)\n" + recent},
      {"version-three.dat", "Version Call: Status=0, 13.30(N), 13.31(T), 09.05(W)\n" + recent},
      // Seven bytes: the second record is shown from what arrived of it.
      {"version-seven.dat", "Version Call: Status=0, 13.30(T), 13.00(\0)\n"s + recent},
      {"version-none.dat", "\n" + older},
      {"version-fails.dat", "Version Call: Status=1, 13.30(T)\n" + older},
      // 22: the area was filled; its first record decides, when it arrived.
      {"version-22.dat", "Version Call: Status=22, 13.30(T), 13.31(T), 13.32(T)\n" + recent},
      {"version-22-cut.dat", "Version Call: Status=22, 13.30(\0)\n"s + older},
  };
  for (const auto& c : cases) {
    Outcome o = RunFilepeek({c.file, "/PS", "/DE"});
    EXPECT_EQ(o.err, c.err) << c.file;
    EXPECT_EQ(o.status, Shell(4096)) << c.file;
  }
}

// --- Sound behaviour where the engine cannot help ------------------------------

TEST(Limits, FileNamesThatDoNotFitTheKeyBuffer) {
  // 255 characters still reach the engine: a real fixture behind "./" steps.
  std::string name255;
  for (int step = 0; step < 121; ++step) name255 += "./";
  name255 += "/extended.dat";
  ASSERT_EQ(name255.size(), 255u);
  Outcome fits = RunFilepeek({name255, "/PS"});
  EXPECT_EQ(fits.out, Heading(name255) + "Page Size: 4096\n\n");
  EXPECT_EQ(fits.status, Shell(4096));

  // 256 do not: reported as the engine reports an invalid name, never sent.
  std::string name256 = "." + name255;
  Outcome tooLong = RunFilepeek({name256, "/PS"});
  EXPECT_EQ(tooLong.out, "");
  EXPECT_EQ(tooLong.err, "Unable to Open File " + name256 + " - 11!\n");
  EXPECT_EQ(tooLong.status, Shell(-11));
  EXPECT_EQ(tooLong.calls, kReset);

  std::string huge(5000, 'x');
  Outcome hugeName = RunFilepeek({huge, "/PS"});
  EXPECT_EQ(hugeName.err, "Unable to Open File " + huge + " - 11!\n");
  EXPECT_EQ(hugeName.calls, kReset);
}

// A run of `extended.dat /DE /PS` that found no engine to call: every call
// answers 20 without reaching an engine, so the trace shows the Open and the
// Reset; standard error holds one line that begins with `reason`, then the
// Open's failure; the status is -20.
void ExpectNoEngine(const Outcome& o, const std::string& reason) {
  EXPECT_EQ(o.out,
            "Op: 0, Buflen: 0, KeyNum: 0 Status: 20\n"
            "Op: 28, Buflen: 4, KeyNum: 0 Status: 20\n");
  EXPECT_EQ(o.err.substr(0, reason.size()), reason) << o.err;
  EXPECT_EQ(o.err.substr(o.err.find('\n') + 1), "Unable to Open File extended.dat - 20!\n");
  EXPECT_EQ(o.status, Shell(-20));
  EXPECT_EQ(o.calls, "");
}

TEST(Limits, EngineLibraryMissing) {
  namespace fs = std::filesystem;
  ScratchFolder scratch("alone");
  ASSERT_FALSE(scratch.path().empty());
  fs::path alone = scratch.path();
  fs::path program = alone / fs::path(BuiltProgram()).filename();
  fs::copy_file(BuiltProgram(), program);
  RunOptions options;
  options.program = program.string();
  options.libraryPath = alone.string();
  Outcome o = RunFilepeek({"extended.dat", "/DE", "/PS"}, options);
  // One line names the library and the loader's reason, then the Open fails.
  // Windows names its DLL, and its loader's reason is an error number: 126,
  // the module was not found.
  ExpectNoEngine(
      o, TestingWindowsProgram()
             ? "filepeek: cannot load the Btrieve interface library w3btrv7.dll: Windows error 126\n"
             : "filepeek: cannot load the Btrieve interface library libw3btrv7.so: ");
}

// The engine library is never taken from the folder the tool runs in, on
// Windows either. (The Windows program's own check of its DLL search covers
// the rest of that search: its own folder, the system folders, PATH.)
TEST(Limits, NoEngineLibraryFromTheCurrentFolder) {
  namespace fs = std::filesystem;
  ScratchFolder scratch("current-folder");
  ASSERT_FALSE(scratch.path().empty());
  const fs::path alone = fs::path(scratch.path()) / "program";
  const fs::path here = fs::path(scratch.path()) / "data";
  fs::create_directories(alone);
  fs::create_directories(here);
  const fs::path program = alone / fs::path(BuiltProgram()).filename();
  fs::copy_file(BuiltProgram(), program);
  const char* library = TestingWindowsProgram() ? "w3btrv7.dll" : "libw3btrv7.so";
  fs::copy_file(fs::path(BuiltProgram()).parent_path() / library, here / library);
  fs::copy_file(fs::path(FixtureFolder()) / "extended.dat", here / "extended.dat");

  RunOptions options;
  options.program = program.string();
  options.directory = here.string();
  options.libraryPath = alone.string();  // no engine there
  Outcome o = RunFilepeek({"extended.dat", "/PS"}, options);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.substr(o.err.find('\n') + 1), "Unable to Open File extended.dat - 20!\n")
      << o.err;
  EXPECT_EQ(o.status, Shell(-20));
  EXPECT_EQ(o.calls, "");

  // Asked for by the user, through LD_LIBRARY_PATH, the folder is used.
  if (TestingWindowsProgram()) return;
  options.libraryPath = ".";
  Outcome asked = RunFilepeek({"extended.dat", "/PS"}, options);
  EXPECT_EQ(asked.out, Heading("extended.dat") + "Page Size: 4096\n\n");
  EXPECT_EQ(asked.status, Shell(4096));
}

// Runs against the stand-in built in the given folder (a variant of it):
// found there through LD_LIBRARY_PATH, or on Windows, which looks beside the
// program before anywhere a variable can name, by a copy of the program
// beside it, in the given scratch folder.
RunOptions EngineIn(const std::string& engineFolder, const ScratchFolder& copyFolder) {
  RunOptions options;
  if (TestingWindowsProgram()) {
    namespace fs = std::filesystem;
    fs::path folder = copyFolder.path();
    fs::path program = folder / fs::path(BuiltProgram()).filename();
    fs::copy_file(BuiltProgram(), program);
    fs::copy_file(fs::path(engineFolder) / "w3btrv7.dll", folder / "w3btrv7.dll");
    options.program = program.string();
  } else {
    options.libraryPath = engineFolder;
  }
  return options;
}

TEST(Limits, EngineWithoutBtrvEx) {
  ScratchFolder scratch("no-btrvex");
  ASSERT_FALSE(scratch.path().empty());
  RunOptions options = EngineIn(EngineWithoutBtrvExFolder(), scratch);
  Outcome o = RunFilepeek({"extended.dat", "/DE", "/PS"}, options);
  EXPECT_EQ(o.err,
            "Version Call: Status=0, 13.30(T)\n"
            "BtrvEx IS NOT available!\n"
            "Stat via BtrvEx Failed with Status Code 137. Attempting old Stat.\n");
  EXPECT_EQ(o.status, Shell(4096));
  EXPECT_EQ(o.calls, std::string(kOpen) + kVersion1 +
                         "BTRCALL op=15 len=7001->80 key=255 keylen=255 status=0\n" +
                         kExtendedStats + kClose + kReset);
}

// A library of the engine's name that lacks the standard entry (it has
// BTRVEX alone): said once, naming the entry and the library, with the
// loader's reason; then every call answers 20, as without the library, and
// nothing reaches BTRVEX.
TEST(Limits, EngineWithoutTheStandardEntry) {
  // The stand-in variants are built side by side in the build folder.
  namespace fs = std::filesystem;
  const std::string folder =
      (fs::path(EngineWithoutBtrvExFolder()).parent_path() / "standin-no-standard-entry").string();
  ScratchFolder scratch("no-standard-entry");
  ASSERT_FALSE(scratch.path().empty());
  RunOptions options = EngineIn(folder, scratch);
  Outcome o = RunFilepeek({"extended.dat", "/DE", "/PS"}, options);
  // Windows looks the entry up by its ordinal; its loader's reason is an
  // error number: 127, the procedure was not found.
  const std::string first =
      TestingWindowsProgram()
          ? "filepeek: cannot find the entry #1 in w3btrv7.dll: Windows error 127\n"
          : "filepeek: cannot find the entry BTRCALL in libw3btrv7.so: ";
  ExpectNoEngine(o, first);
  if (!TestingWindowsProgram()) {
    EXPECT_NE(o.err.substr(0, o.err.find('\n')).find("BTRCALL", first.size()), std::string::npos)
        << "the loader's reason names the entry: " << o.err;
  }
}

}  // namespace
