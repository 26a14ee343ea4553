#include "cli/command_line.h"

namespace {

// What an owner name in the command line is overwritten with.
constexpr wchar_t kConcealed = L'x';

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Appends c to an argument of which only the first room characters are kept.
void Put(wchar_t c, wchar_t* text, size_t room, size_t* length) {
  if (*length < room) text[*length] = c;
  ++*length;
}

}  // namespace

const wchar_t* SkipProgramName(const wchar_t* line) {
  bool quoted = false;
  for (; *line != 0 && (quoted || !IsBlank(*line)); ++line)
    if (*line == L'"') quoted = !quoted;
  return line;
}

bool NextArgument(const wchar_t** at, wchar_t* text, size_t room, size_t* length) {
  const wchar_t* c = *at;
  while (IsBlank(*c)) ++c;
  if (*c == 0) {
    *at = c;
    return false;
  }
  *length = 0;
  bool quoted = false;
  while (*c != 0 && (quoted || !IsBlank(*c))) {
    if (*c == L'\\') {
      const wchar_t* const run = c;
      while (*c == L'\\') ++c;
      size_t backslashes = static_cast<size_t>(c - run);
      if (*c == L'"') {
        // The quote is the text's when an odd run escapes it, and opens or
        // closes quotes (below) after an even one.
        const bool escaped = backslashes % 2 == 1;
        backslashes /= 2;
        for (; backslashes > 0; --backslashes) Put(L'\\', text, room, length);
        if (escaped) {
          Put(L'"', text, room, length);
          ++c;
        }
      } else {
        for (; backslashes > 0; --backslashes) Put(L'\\', text, room, length);
      }
      continue;
    }
    if (*c == L'"') {
      // Runtimes differ on "" inside quotes: the Universal CRT (Visual
      // Studio 2008 on) and Wine hand a quote and keep the quotes open, as
      // here; older runtimes, msvcrt.dll among them, close them as well.
      // This rule is the one today's Windows programs and Wine share, and
      // since the tool reads its arguments with this very function, the
      // runtime's own split of the line no longer matters.
      if (quoted && c[1] == L'"') {
        Put(L'"', text, room, length);
        c += 2;
        continue;
      }
      quoted = !quoted;
      ++c;
      continue;
    }
    Put(*c, text, room, length);
    ++c;
  }
  *at = c;
  return true;
}

void ConcealOwnerTextsInCommandLine(wchar_t* line) {
  const wchar_t* c = SkipProgramName(line);
  for (int argument = 1;; ++argument) {
    while (IsBlank(*c)) ++c;
    wchar_t* const begin = line + (c - line);
    // The argument's first three characters tell an owner option; the rest
    // is read only to find where it ends. A shorter argument leaves zeros,
    // never the characters of the one before.
    wchar_t first[3] = {};
    size_t length = 0;
    if (!NextArgument(&c, first, 3, &length)) return;
    const bool ownerOption = (first[0] == L'/' || first[0] == L'-') &&
                             (first[1] == L'O' || first[1] == L'o') && first[2] == L'=';
    // The file name goes to the engine as typed, even where it reads like
    // an owner option.
    if (!ownerOption || argument == 1) continue;
    // Everything after the "=" but the quotes and backslashes, which keep
    // the line's arguments where they were for whoever reads it. The first
    // "=" in the line's text is the option's: quotes may stand before it,
    // but a backslash there would have made a character of its own.
    wchar_t* text = begin;
    while (*text != L'=') ++text;
    for (++text; text < line + (c - line); ++text)
      if (*text != L'"' && *text != L'\\') *text = kConcealed;
  }
}
