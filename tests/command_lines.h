// Windows command lines: the arguments each splits into, as the modern C
// runtime (the Universal CRT's, Wine's) hands them to main and as the tool
// reads them itself (NextArgument), and what the line reads once its owner
// texts are concealed. The unit tests hold the tool's split to the middle
// column and ConcealOwnerTextsInCommandLine to the last; the Windows leg
// (tests/windows/command_line_check.cpp) starts a program with each line,
// and with its concealed form, under Wine, and holds what main gets to the
// middle column and to the tool's split, so that the table cannot drift
// from the runtime.
#pragma once

#include <cstddef>

#include "cli/command_line.h"

struct CommandLineCase {
  const wchar_t* line;
  // argv as main gets it, the program's name first, each argument in
  // brackets; null where no process can be started with the line.
  const char* mainGets;
  const wchar_t* after;
};

inline constexpr CommandLineCase kCommandLineCases[] = {
    {L"filepeek.exe f.dat /O=Secret /PS", "[filepeek.exe][f.dat][/O=Secret][/PS]",
     L"filepeek.exe f.dat /O=xxxxxx /PS"},
    {L"fp f.dat -o=Secret", "[fp][f.dat][-o=Secret]", L"fp f.dat -o=xxxxxx"},
    {L"\"C:\\Program Files\\fp.exe\" f.dat /O=Secret", "[C:\\Program Files\\fp.exe][f.dat][/O=Secret]",
     L"\"C:\\Program Files\\fp.exe\" f.dat /O=xxxxxx"},
    {L"\"C:\\a b\"\\fp.exe /O=name /O=Secret", "[C:\\a b\\fp.exe][/O=name][/O=Secret]",
     L"\"C:\\a b\"\\fp.exe /O=name /O=xxxxxx"},
    // The program's name ends at a blank outside quotes, not at a quote;
    // a blank first leaves it empty.
    {L"\"fp\"/O=x f.dat /O=Key", "[fp/O=x][f.dat][/O=Key]", L"\"fp\"/O=x f.dat /O=xxx"},
    {L" fp /O=Secret", "[][fp][/O=Secret]", L" fp /O=xxxxxx"},
    {L"fp f.dat \"/O=my secret\" /PS", "[fp][f.dat][/O=my secret][/PS]",
     L"fp f.dat \"/O=xxxxxxxxx\" /PS"},
    {L"fp f.dat /O=\"my secret\" /PS", "[fp][f.dat][/O=my secret][/PS]",
     L"fp f.dat /O=\"xxxxxxxxx\" /PS"},
    {L"fp f.dat /o\"=\"Secret /PS", "[fp][f.dat][/o=Secret][/PS]", L"fp f.dat /o\"=\"xxxxxx /PS"},
    {L"fp f.dat /O=a\\\"b c /PS", "[fp][f.dat][/O=a\"b][c][/PS]",  // \" is a quote
     L"fp f.dat /O=x\\\"x c /PS"},
    {L"fp f.dat \"/O=a\\\\\" /PS", "[fp][f.dat][/O=a\\][/PS]",  // \\" closes
     L"fp f.dat \"/O=x\\\\\" /PS"},
    {L"fp f.dat /O=\"\"\"Se cret\" /PS", "[fp][f.dat][/O=\"Se cret][/PS]",
     L"fp f.dat /O=\"\"\"xxxxxxx\" /PS"},
    {L"fp\tf.dat\t-O=tab\t/PS", "[fp][f.dat][-O=tab][/PS]", L"fp\tf.dat\t-O=xxx\t/PS"},
    {L"fp /O=f.dat /O=Key", "[fp][/O=f.dat][/O=Key]", L"fp /O=f.dat /O=xxx"},  // the file name stays
    {L"fp \"\" /O=Secret", "[fp][][/O=Secret]", L"fp \"\" /O=xxxxxx"},  // an empty file name
    {L"fp f.dat /OPEN=x \\/O=x \"-\"o=Secret", "[fp][f.dat][/OPEN=x][\\/O=x][-o=Secret]",
     L"fp f.dat /OPEN=x \\/O=x \"-\"o=xxxxxx"},
    // "" outside quotes opens and closes them and hands main nothing, before
    // an owner option or among its first three characters; a batch file
    // writes it where a variable is empty ("%EMPTY%"/O=%KEY%).
    {L"fp f.dat \"\"/O=Secret /PS", "[fp][f.dat][/O=Secret][/PS]", L"fp f.dat \"\"/O=xxxxxx /PS"},
    {L"fp f.dat /\"\"O=Secret /O\"\"=S2", "[fp][f.dat][/O=Secret][/O=S2]",
     L"fp f.dat /\"\"O=xxxxxx /O\"\"=xx"},
    {L"fp \"f.dat\" \"\"-o=Secret", "[fp][f.dat][-o=Secret]", L"fp \"f.dat\" \"\"-o=xxxxxx"},
    {L"fp f.dat /O=Se\"\"cret", "[fp][f.dat][/O=Secret]", L"fp f.dat /O=xx\"\"xxxx"},
    // Inside quotes "" is a quote in the text, and the quotes go on.
    {L"fp f.dat \"\"\"\"/O=Secret /PS", "[fp][f.dat][\"/O=Secret][/PS]",
     L"fp f.dat \"\"\"\"/O=Secret /PS"},
    {L"fp f.dat \"\"\"\"\"\"/O=Secret", "[fp][f.dat][\"\"/O=Secret]", L"fp f.dat \"\"\"\"\"\"/O=Secret"},
    // A backslash or a quote handed to main among the first three
    // characters: no owner option, whatever follows.
    {L"fp f.dat /O\\=Secret \\\\/O=Secret", "[fp][f.dat][/O\\=Secret][\\\\/O=Secret]",
     L"fp f.dat /O\\=Secret \\\\/O=Secret"},
    {L"fp f.dat /\\\"O=Secret \"\"\"/O=Secret\"", "[fp][f.dat][/\"O=Secret][\"/O=Secret]",
     L"fp f.dat /\\\"O=Secret \"\"\"/O=Secret\""},
    {L"fp f.dat /\\\\\"O=Secret\" /O=Secret", "[fp][f.dat][/\\O=Secret][/O=Secret]",
     L"fp f.dat /\\\\\"O=Secret\" /O=xxxxxx"},
    {L"fp f.dat \"/O\"\"=Secret\" /O=Secret", "[fp][f.dat][/O\"=Secret][/O=Secret]",
     L"fp f.dat \"/O\"\"=Secret\" /O=xxxxxx"},
    // Where an argument ends: after a quote that three backslashes make
    // part of the text, or a quote of its own; before a blank that an
    // escaped quote leaves outside quotes; at the line's end; at a blank
    // after a backslash, which escapes nothing but a quote.
    {L"fp f.dat /O=a\\\\\\\"b c /PS", "[fp][f.dat][/O=a\\\"b][c][/PS]",
     L"fp f.dat /O=x\\\\\\\"x c /PS"},
    {L"fp f.dat \"/O=\"\"\" /PS", "[fp][f.dat][/O=\"][/PS]", L"fp f.dat \"/O=\"\"\" /PS"},
    {L"fp f.dat /O=Se\\\" /PS", "[fp][f.dat][/O=Se\"][/PS]", L"fp f.dat /O=xx\\\" /PS"},
    {L"fp f.dat /O=Secret\\", "[fp][f.dat][/O=Secret\\]", L"fp f.dat /O=xxxxxx\\"},
    {L"fp f.dat \\ /O=Secret", "[fp][f.dat][\\][/O=Secret]", L"fp f.dat \\ /O=xxxxxx"},
    {L"fp f.dat /PS plain=word", "[fp][f.dat][/PS][plain=word]", L"fp f.dat /PS plain=word"},
    // An argument shorter than "/O=" after an owner option is none.
    {L"fp f.dat /O=Secret /O", "[fp][f.dat][/O=Secret][/O]", L"fp f.dat /O=xxxxxx /O"},
    // "/" or "-", an "O" and "=" make an owner option; two of them do not.
    {L"fp f.dat xO=word \\o=word /P=word -x=y", "[fp][f.dat][xO=word][\\o=word][/P=word][-x=y]",
     L"fp f.dat xO=word \\o=word /P=word -x=y"},
    {L"fp", "[fp]", L"fp"},
    // A process always has its program's name on its line.
    {L"", nullptr, L""},
};

// The tool's split of line in the middle column's form: the program's name
// without its quotes, then each argument NextArgument reads, each in
// brackets.
// REQUIRES: line is ASCII; out holds room characters, room > 0.
inline void SplitAsTheToolReads(const wchar_t* line, char* out, size_t room) {
  size_t used = 0;
  auto put = [&](wchar_t c) {
    if (used + 1 < room) out[used++] = static_cast<char>(c);
  };
  const wchar_t* at = SkipProgramName(line);
  put(L'[');
  for (const wchar_t* c = line; c < at; ++c)
    if (*c != L'"') put(*c);
  put(L']');
  wchar_t argument[1024];
  size_t length = 0;
  while (NextArgument(&at, argument, 1024, &length)) {
    put(L'[');
    for (size_t i = 0; i < length && i < 1024; ++i) put(argument[i]);
    put(L']');
  }
  out[used] = 0;
}
