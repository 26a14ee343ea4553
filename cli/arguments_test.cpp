// The argument loop, owner decoding, segment-number parse and exit status.
#include "cli/arguments.h"
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stat/items.h"
#include "tests/command_lines.h"

namespace {

// Runs the argument loop over writable copies of the arguments, as the
// runtime hands them to main. The program name comes first.
struct Parsed {
  explicit Parsed(std::vector<std::string> arguments, const char* ownerVariable = nullptr)
      : storage(std::move(arguments)) {
    storage.insert(storage.begin(), "filepeek");
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Whatever a previous run left: the loop starts from the start values.
    std::memset(&request, 0x5A, sizeof request);
    ok = ReadArguments(static_cast<int>(storage.size()), argv.data(), ownerVariable, &request);
  }
  std::string Owner() const {
    return std::string(reinterpret_cast<const char*>(request.owner),
                       static_cast<size_t>(request.ownerLength));
  }
  std::vector<std::string> storage;
  std::vector<char*> argv;
  Request request;
  bool ok;
};

// The item an option names, by the item table.
int Item(const char* option) { return ItemForOption(option); }

struct OptionCase {
  std::vector<std::string> arguments;
  int item;
  int32_t segment;
  bool trace;
};

TEST(ArgumentLoop, SelectsItemSegmentAndTrace) {
  const OptionCase cases[] = {
      {{"f.dat"}, 0, 0, false},
      {{"f.dat", "/PS"}, Item("/PS"), 0, false},
      {{"f.dat", "/ps"}, Item("/PS"), 0, false},           // upper-cased before the lookup
      {{"f.dat", "-PS"}, 0, 0, false},                     // only the "/" forms are options
      {{"f.dat", "/PSX"}, Item("/PS"), 0, false},          // three characters decide
      {{"f.dat", "/PAGESIZE"}, 0, 0, false},
      {{"f.dat", "/RC", "/PS"}, Item("/RC"), 0, false},    // the leftmost item decides
      {{"f.dat", "/PS", "/RC"}, Item("/PS"), 0, false},
      {{"f.dat", "/SK3"}, Item("/SK"), 3, false},
      {{"f.dat", "/SK+3"}, Item("/SK"), 3, false},
      {{"f.dat", "/SK"}, Item("/SK"), 0, false},
      {{"f.dat", "/SKA"}, Item("/SK"), 0, false},
      {{"f.dat", "/sm5"}, Item("/SM"), 5, false},
      {{"f.dat", "/SK4294967298"}, Item("/SK"), 2147483647, false},
      {{"f.dat", "/SK-4"}, Item("/SK"), -4, false},
      {{"f.dat", "/S2"}, Item("/S2"), 0, false},           // a file item, despite its digit
      {{"f.dat", "/S05"}, Item("/S0"), 5, false},
      {{"f.dat", "/DE", "/SK2"}, Item("/SK"), 2, true},
      {{"f.dat", "/SK2", "/DE"}, Item("/SK"), 2, true},
      {{"f.dat", "/de"}, 0, 0, true},
      {{"f.dat", "/SK2", "/PS"}, Item("/SK"), 2, false},
      {{"f.dat", "/PS", "/SK2"}, Item("/PS"), 2, false},   // the segment sticks, harmlessly
      {{"f.dat", "/XY", "extra", "/NK"}, Item("/NK"), 0, false},
  };
  for (const OptionCase& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    Parsed run(c.arguments);
    EXPECT_TRUE(run.ok) << line;
    EXPECT_EQ(run.request.reportItem, c.item) << line;
    EXPECT_EQ(run.request.segmentNumber, c.segment) << line;
    EXPECT_EQ(run.request.trace, c.trace) << line;
    EXPECT_EQ(run.request.ownerLength, 0) << line;
  }
}

// One option word after the file name: what it selects. Item numbers are
// the table's own (/VE is 1, /S2 is 34), written out so that a lookup that
// lands on a neighbouring row fails; the row's name is checked beside it.
struct WordCase {
  const char* word;
  int item;
  const char* name;  // the item's option, "" for none
  int32_t segment;
  bool trace;
  const char* owner;
};

TEST(ArgumentLoop, MatchesEveryOptionOnItsFirstThreeCharacters) {
  const WordCase cases[] = {
      // Every item, by a longer lower-case word that ends in a number: only
      // the per-segment items read it, from the fourth character on.
      {"/ve12", 1, "/VE", 0, false, ""},
      {"/ps12", 2, "/PS", 0, false, ""},
      {"/pr12", 3, "/PR", 0, false, ""},
      {"/ko12", 4, "/KO", 0, false, ""},
      {"/ex12", 5, "/EX", 0, false, ""},
      {"/rc12", 6, "/RC", 0, false, ""},
      {"/rl12", 7, "/RL", 0, false, ""},
      {"/cr12", 8, "/CR", 0, false, ""},
      {"/cp12", 9, "/CP", 0, false, ""},
      {"/vr12", 10, "/VR", 0, false, ""},
      {"/sy12", 11, "/SY", 0, false, ""},
      {"/nk12", 12, "/NK", 0, false, ""},
      {"/ns12", 13, "/NS", 0, false, ""},
      {"/su12", 14, "/SU", 12, false, ""},
      {"/sk12", 15, "/SK", 12, false, ""},
      {"/ss12", 16, "/SS", 12, false, ""},
      {"/sp12", 17, "/SP", 12, false, ""},
      {"/sl12", 18, "/SL", 12, false, ""},
      {"/st12", 19, "/ST", 12, false, ""},
      {"/sf12", 20, "/SF", 12, false, ""},
      {"/sv12", 21, "/SV", 12, false, ""},
      {"/sn12", 22, "/SN", 12, false, ""},
      {"/sa12", 23, "/SA", 12, false, ""},
      {"/sm12", 24, "/SM", 12, false, ""},
      {"/bt12", 25, "/BT", 0, false, ""},
      {"/ft12", 26, "/FT", 0, false, ""},
      {"/vs12", 27, "/VS", 0, false, ""},
      {"/ud12", 28, "/UD", 0, false, ""},
      {"/ib12", 29, "/IB", 0, false, ""},
      {"/sr12", 30, "/SR", 12, false, ""},
      {"/sd12", 31, "/SD", 12, false, ""},
      {"/sc12", 32, "/SC", 12, false, ""},
      {"/s012", 33, "/S0", 12, false, ""},
      {"/s212", 34, "/S2", 0, false, ""},
      // Longer words, either case.
      {"/Ps", 2, "/PS", 0, false, ""},
      {"/psize", 2, "/PS", 0, false, ""},
      {"/PSX", 2, "/PS", 0, false, ""},
      {"/NKEYS", 12, "/NK", 0, false, ""},
      {"/s2x", 34, "/S2", 0, false, ""},
      // The segment number is read from the fourth character, whatever it is.
      {"/SKX2", 15, "/SK", 0, false, ""},
      {"/SK12X", 15, "/SK", 12, false, ""},
      {"/SK 12", 15, "/SK", 12, false, ""},
      {"/sk\t-12", 15, "/SK", -12, false, ""},
      {"/SD+7", 31, "/SD", 7, false, ""},
      {"/SU-", 14, "/SU", 0, false, ""},
      // The trace option: any word that begins with it.
      {"/DE", 0, "", 0, true, ""},
      {"/de", 0, "", 0, true, ""},
      {"/DEBUG", 0, "", 0, true, ""},
      {"/dEx", 0, "", 0, true, ""},
      {"/DE12", 0, "", 0, true, ""},
      {"/DESK2", 0, "", 0, true, ""},  // the trace option, not /SK
      // Words that match nothing: too short, a neighbour, no "/" form.
      {"/D", 0, "", 0, false, ""},
      {"/DF", 0, "", 0, false, ""},
      {"/DB", 0, "", 0, false, ""},
      {"/ED", 0, "", 0, false, ""},
      {"/D E", 0, "", 0, false, ""},
      {"-DE", 0, "", 0, false, ""},
      {"-de", 0, "", 0, false, ""},
      {"-debug", 0, "", 0, false, ""},
      {"DEBUG", 0, "", 0, false, ""},
      {"/P", 0, "", 0, false, ""},
      {"/PT", 0, "", 0, false, ""},
      {"/PAGESIZE", 0, "", 0, false, ""},
      {"/S", 0, "", 0, false, ""},
      {"/SZ", 0, "", 0, false, ""},
      {"/S1", 0, "", 0, false, ""},
      {"/S3", 0, "", 0, false, ""},
      {"/SO", 0, "", 0, false, ""},  // the letter O, not the digit
      {"/", 0, "", 0, false, ""},
      {"-", 0, "", 0, false, ""},
      {"", 0, "", 0, false, ""},
      {"PS", 0, "", 0, false, ""},
      {"-PS", 0, "", 0, false, ""},
      {"-sk2", 0, "", 0, false, ""},
      {"\\PS", 0, "", 0, false, ""},
      {"//PS", 0, "", 0, false, ""},
      {" /PS", 0, "", 0, false, ""},
      {"x/PS", 0, "", 0, false, ""},
      // An owner option is never an item nor the trace, whatever its text.
      {"/O=/PS", 0, "", 0, false, "/PS"},
      {"-o=/de", 0, "", 0, false, "/de"},
      {"/o=/SK2", 0, "", 0, false, "/SK2"},
  };
  for (const WordCase& c : cases) {
    const std::string word = c.word;
    Parsed run({"f.dat", word});
    EXPECT_TRUE(run.ok) << word;
    EXPECT_EQ(run.request.reportItem, c.item) << word;
    const ReportItemRow* row = ItemRow(run.request.reportItem);
    EXPECT_STREQ(row != nullptr ? row->option : "", c.name) << word;
    EXPECT_EQ(run.request.segmentNumber, c.segment) << word;
    EXPECT_EQ(run.request.trace, c.trace) << word;
    EXPECT_EQ(run.Owner(), c.owner) << word;
  }
}

// An option word is upper-cased in place, matched or not (on Windows the
// file name is one such word); an owner option and a word that is not an
// option keep their case. Only the ASCII letters change.
TEST(ArgumentLoop, UpperCasesOptionWordsInPlace) {
  const struct {
    const char* word;
    const char* after;
  } cases[] = {
      {"/psize", "/PSIZE"},
      {"/az`{@[~\xe9", "/AZ`{@[~\xe9"},
      {"-xyz", "-XYZ"},
      {"/debug", "/DEBUG"},
      {"/o=Secret", "/o=Secret"},
      {"-O=lower", "-O=lower"},
      {"plain.dat", "plain.dat"},
  };
  for (const auto& c : cases) {
    Parsed run({"f.dat", c.word});
    EXPECT_EQ(run.storage[2], c.after) << c.word;
  }
}

TEST(ArgumentLoop, StartsFromTheStartValues) {
  Parsed run({"f.dat"});
  EXPECT_EQ(run.request.reportItem, 0);
  EXPECT_EQ(run.request.segmentNumber, 0);
  EXPECT_FALSE(run.request.trace);
  EXPECT_EQ(run.request.ownerLength, 0);
  EXPECT_EQ(run.request.owner[0], 0);
}

TEST(ArgumentLoop, FileNameIsTheFirstArgument) {
  Parsed plain({"data/Mixed.dat", "/nk"});
  EXPECT_STREQ(plain.request.fileName, "data/Mixed.dat");
  EXPECT_EQ(plain.request.reportItem, Item("/NK"));
}

#if defined(_WIN32)
TEST(ArgumentLoop, FirstArgumentIsAnOptionTooOnWindows) {
  Parsed run({"/ps"});
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.request.reportItem, Item("/PS"));
  EXPECT_STREQ(run.request.fileName, "/PS");

  Parsed owner({"/o=Key"});
  EXPECT_STREQ(owner.request.fileName, "/o=Key");
  EXPECT_EQ(owner.Owner(), "Key");

  Parsed malformed({"/o"});
  EXPECT_FALSE(malformed.ok);
}
#else
TEST(ArgumentLoop, AbsolutePathIsNeverAnOptionOnPosix) {
  const char* const paths[] = {"/data/Cust.dat", "/srv/x.dat", "/opt/x.dat", "/sys/x",
                               "/ps", "-o", "/de"};
  for (const char* path : paths) {
    Parsed run({path, "/PS"});
    EXPECT_TRUE(run.ok) << path;
    EXPECT_STREQ(run.request.fileName, path);
    EXPECT_EQ(run.request.reportItem, Item("/PS")) << path;
    EXPECT_FALSE(run.request.trace) << path;
  }
}
#endif

struct OwnerCase {
  std::vector<std::string> arguments;
  std::string owner;  // the bytes the Open will send
};

TEST(ArgumentLoop, OwnerOptionForms) {
  const std::string seventy(70, 'k');
  const std::string hex64 = std::string(64, 'a');
  const OwnerCase cases[] = {
      {{"f.dat", "/O=Secret"}, "Secret"},
      {{"f.dat", "/o=MiXeD"}, "MiXeD"},                 // keeps its case
      {{"f.dat", "-O=dash"}, "dash"},                   // "-" works for the owner
      {{"f.dat", "/O="}, ""},
      {{"f.dat", "/O=" + seventy}, std::string(66, 'k')},
      {{"f.dat", "/O=0x41426a00"}, std::string("ABj\0", 4)},
      {{"f.dat", "/O=0x" + hex64 + "b"}, std::string(32, '\xaa')},  // cut first, then even
      {{"f.dat", "/O=0x414"}, ""},                      // odd length
      {{"f.dat", "/O=0x41G2"}, ""},                     // not a digit
      {{"f.dat", "/O=0x"}, ""},
      {{"f.dat", "/O=0X4142"}, "0X4142"},               // capital X is plain text
      {{"f.dat", "/O=0a4142"}, "0a4142"},               // both "0" and "x" it takes
      {{"f.dat", "/O=1x4142"}, "1x4142"},
      {{"f.dat", "/O=" + std::string(66, 'k')}, std::string(66, 'k')},
      {{"f.dat", "/O=" + std::string(67, 'k')}, std::string(66, 'k')},
      {{"f.dat", "/O=first", "/O=second"}, "first"},    // the leftmost decides
      {{"f.dat", "/O=0x4", "/O=valid"}, ""},
      {{"f.dat", "/O=valid", "/O=0x4"}, "valid"},
  };
  for (const OwnerCase& c : cases) {
    Parsed run(c.arguments);
    EXPECT_TRUE(run.ok) << c.arguments[1];
    EXPECT_EQ(run.Owner(), c.owner) << c.arguments[1];
    // The Open sends the byte after the owner too: its terminator. An
    // engine reading the name up to it must find an empty name where a
    // malformed hexadecimal form left none, never that form's text.
    EXPECT_EQ(run.request.owner[run.request.ownerLength], 0) << c.arguments[1];
  }
}

TEST(ArgumentLoop, MalformedOwnerOptionStopsTheRun) {
  const std::vector<std::string> cases[] = {
      {"f.dat", "/O"}, {"f.dat", "/OWNER"}, {"f.dat", "/O", "/PS", "/O=ok"}, {"f.dat", "-o"},
      {"f.dat", "/o:x"}, {"f.dat", "-O x"}, {"f.dat", "/O-"}};
  for (const std::vector<std::string>& arguments : cases) {
    testing::internal::CaptureStderr();
    Parsed run(arguments);
    EXPECT_FALSE(run.ok) << arguments.back();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to parse owner name.\n");
  }
  // Arguments left of the malformed one are never examined.
  testing::internal::CaptureStderr();
  Parsed run({"f.dat", "/ps", "/O"});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.request.reportItem, 0);
  EXPECT_STREQ(run.storage[2].c_str(), "/ps");
}

// FILEPEEK_OWNER, read as an owner option's text is, counts only where the
// line gives no owner option.
TEST(ArgumentLoop, OwnerVariable) {
  const std::string seventy(70, 'v');
  const struct {
    std::vector<std::string> arguments;
    const char* variable;
    std::string owner;
  } cases[] = {
      {{"f.dat"}, "Secret", "Secret"},
      {{"f.dat", "/PS"}, "MiXeD", "MiXeD"},                 // keeps its case
      {{"f.dat"}, seventy.c_str(), std::string(66, 'v')},
      {{"f.dat"}, "0x41426a00", std::string("ABj\0", 4)},
      {{"f.dat"}, "0x414", ""},                             // odd length
      {{"f.dat"}, "0x41G2", ""},                            // not a digit
      {{"f.dat"}, "0X4142", "0X4142"},                      // capital X is plain text
      {{"f.dat"}, "", ""},
      {{"f.dat"}, nullptr, ""},
      {{"f.dat", "/O=typed"}, "Secret", "typed"},           // the line wins
      {{"f.dat", "-o=0x4142", "/PS"}, "Secret", "AB"},
      {{"f.dat", "/O="}, "Secret", ""},                     // even when empty
      {{"f.dat", "/O=0x4"}, "Secret", ""},                  // or malformed hexadecimal
      {{"f.dat", "/PS", "/DE", "/O=right"}, "Secret", "right"},
  };
  for (const auto& c : cases) {
    Parsed run(c.arguments, c.variable);
    const std::string label = c.arguments.back() + " with " + (c.variable ? c.variable : "(unset)");
    EXPECT_TRUE(run.ok) << label;
    EXPECT_EQ(run.Owner(), c.owner) << label;
    EXPECT_EQ(run.request.owner[run.request.ownerLength], 0) << label;
  }
#if !defined(_WIN32)
  // On POSIX the file name is never an owner option, whatever it reads like.
  EXPECT_EQ(Parsed({"/O=file.dat"}, "Secret").Owner(), "Secret");
#endif
}

TEST(ArgumentLoop, MalformedOwnerOptionStopsTheRunWhateverTheVariable) {
  testing::internal::CaptureStderr();
  Parsed run({"f.dat", "/O", "/PS"}, "Secret");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to parse owner name.\n");
}

// A typed owner name is overwritten in the argument strings once read; the
// request keeps it for the Open.
TEST(ConcealOwnerTexts, OverwritesEveryOwnerTextAfterTheFileName) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> after;
    std::string owner;
  } cases[] = {
      {{"f.dat", "/O=Secret", "/PS"}, {"f.dat", "/O=xxxxxx", "/PS"}, "Secret"},
      {{"f.dat", "-o=0x41", "/O=right next"}, {"f.dat", "-o=xxxx", "/O=xxxxxxxxxx"}, "A"},
      {{"f.dat", "/O="}, {"f.dat", "/O="}, ""},
      {{"f.dat", "/O=" + std::string(70, 'k')}, {"f.dat", "/O=" + std::string(70, 'x')},
       std::string(66, 'k')},
      {{"f.dat", "/ps", "plain=word", "-x=y"}, {"f.dat", "/PS", "plain=word", "-X=Y"}, ""},
      // Only "/" and "-" begin an owner option.
      {{"f.dat", "xO=word", "\\o=word", "O=word"}, {"f.dat", "xO=word", "\\o=word", "O=word"}, ""},
      // The file name goes to the engine as typed.
      {{"/o=f.dat", "/o=Key"}, {"/o=f.dat", "/o=xxx"}, "Key"},
  };
  for (const auto& c : cases) {
    Parsed run(c.arguments);
    ASSERT_TRUE(run.ok) << c.arguments[1];
    ConcealOwnerTexts(static_cast<int>(run.argv.size()) - 1, run.argv.data());
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(run.storage[i + 1], c.after[i]);
    EXPECT_EQ(run.Owner(), c.owner) << c.arguments[1];
  }
}

// A Windows command line splits into the arguments the modern C runtime
// hands main (the table's lines are checked against the runtime itself by
// the Windows leg), and once concealed, the owner text goes and every
// argument stays where it was.
TEST(CommandLine, SplitsAsTheRuntimeDoes) {
  for (const CommandLineCase& c : kCommandLineCases) {
    if (c.mainGets == nullptr) continue;
    char split[1024];
    SplitAsTheToolReads(c.line, split, sizeof split);
    EXPECT_STREQ(split, c.mainGets);
  }
}

// Only the first room characters are stored, and the length is the whole
// argument's; *at stops at the argument's end.
TEST(CommandLine, ReadsAnArgumentLongerThanItsRoom) {
  // Three backslashes and a quote give a backslash and the quote; two and
  // a quote a backslash, the quote opening quotes around "c d".
  const wchar_t line[] = L" \\\\\\\"ab\\\\\"c d\"e \\\\x\t\\ \t";
  const wchar_t* at = line;
  wchar_t text[4] = {L'-', L'-', L'-', L'-'};
  size_t length = 0;
  ASSERT_TRUE(NextArgument(&at, text, 3, &length));
  EXPECT_EQ(length, 9u);  // \"ab\c de
  EXPECT_EQ(std::wstring(text, 4), L"\\\"a-");
  EXPECT_EQ(at, line + 15);
  wchar_t whole[16];
  ASSERT_TRUE(NextArgument(&at, whole, 16, &length));
  EXPECT_EQ(std::wstring(whole, length), L"\\\\x");  // no quote after them: all kept
  ASSERT_TRUE(NextArgument(&at, whole, 16, &length));
  EXPECT_EQ(std::wstring(whole, length), L"\\");
  EXPECT_FALSE(NextArgument(&at, whole, 16, &length));
  EXPECT_EQ(at, line + 23);  // past the blanks, at the line's end
}

TEST(ConcealOwnerTexts, InAWindowsCommandLine) {
  for (const CommandLineCase& c : kCommandLineCases) {
    std::wstring line = c.line;
    ConcealOwnerTextsInCommandLine(line.data());
    EXPECT_EQ(line, c.after);
  }
  // What lies past the line's end is not the line's, even where it reads
  // as an owner option after a file name.
  wchar_t nameOnly[] = L"fp\0 f.dat /O=Secret";
  wchar_t withFileName[] = L"fp f.dat\0 /O=Secret";
  ConcealOwnerTextsInCommandLine(nameOnly);
  ConcealOwnerTextsInCommandLine(withFileName);
  EXPECT_EQ(std::wstring(nameOnly + 3), L" f.dat /O=Secret");
  EXPECT_EQ(std::wstring(withFileName + 9), L" /O=Secret");
}

TEST(DecodeHexOwner, DecodesPairsAndRejectsTheRest) {
  struct Case {
    const char* text;
    int count;
    const char* bytes;
  } cases[] = {
      {"0x", 0, ""},       {"0x00", 1, "\0"},        {"0xfF7e", 2, "\xff\x7e"},
      {"0x1", 0, ""},      {"0xg0", 0, ""},          {"0x0g", 0, ""},
      {"0x12 4", 0, ""},   {"0x123456", 3, "\x12\x34\x56"},
      // Every digit, in both cases, and the characters next to each range.
      {"0x0123456789abcdefABCDEF", 11, "\x01\x23\x45\x67\x89\xab\xcd\xef\xab\xcd\xef"},
      {"0x/0", 0, ""},     {"0x:0", 0, ""},          {"0x@0", 0, ""},
      {"0xG0", 0, ""},     {"0x`0", 0, ""},          {"0x0{", 0, ""},
      {"0x414", 0, ""},    {"0x41424", 0, ""},
  };
  for (const Case& c : cases) {
    unsigned char buffer[kOwnerBufferSize];
    std::memset(buffer, 0xEE, sizeof buffer);
    int count = DecodeHexOwner(c.text, buffer);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(std::memcmp(buffer, c.bytes, static_cast<size_t>(count)), 0) << c.text;
    if (count > 0) {
      EXPECT_EQ(buffer[count], 0) << c.text;
    }
    // An odd length is refused before a byte is written.
    if (std::strlen(c.text) % 2 != 0) {
      EXPECT_EQ(buffer[0], 0xEE) << c.text;
    }
  }
}

TEST(ParseSegmentNumber, ReadsSignedDecimalAndSaturates) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"7", 7},
      {"+3", 3},
      {"-3", -3},
      {" \t\n\v\f\r12", 12},
      {"12abc", 12},
      {"A12", 0},
      {"+-1", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967298", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
      {"0000000000000000000000005", 5},
      {"-2147483647", -2147483647},
      {"2147483646", 2147483646},
      {"21474836470", 2147483647},  // past the largest by one digit, not by one
      {"-21474836470", INT32_MIN},  // 2147483647 on the way, not yet past the smallest
      {"\b12", 0},                  // the characters either side of the blanks
      {"\x0e" "12", 0},
      {"12/3", 12},                 // and of the digits
      {"12:3", 12},
      {"/12", 0},
      {":12", 0},
      {"09", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSegmentNumber(c.text), c.value) << c.text;
}

}  // namespace
