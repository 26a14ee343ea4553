#include "engine/binding.h"

#include "engine/library_names.h"  // generated: see CMakeLists.txt

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

enum BindState { kNotTried, kBound, kFailed };

BindState gLibraryState = kNotTried;
// Each entry is looked up once a run: after the lookup, the entry (null when
// the library lacks it) is the answer, and its message has been printed.
bool gStandardLookedUp = false;
bool gExtendedLookedUp = false;
StandardEntry gStandardEntry = nullptr;
ExtendedEntry gExtendedEntry = nullptr;

#if defined(_WIN32)
HMODULE gLibrary = nullptr;

const char* LoaderReason() {
  static char reason[64];
  std::snprintf(reason, sizeof reason, "Windows error %lu",
                static_cast<unsigned long>(GetLastError()));
  return reason;
}

// Windows looks for a DLL named without a folder in the program's own folder,
// the system folders, the current folder, then PATH, where engine clients
// put their folder. Data folders are often shared and writable by many
// users, and batch files cd into them: a w3btrv7.dll planted beside the data
// would run inside this process. Any folder named with SetDllDirectory takes
// the current folder's place in that search. Naming the program's own
// folder, searched first anyway, leaves the rest of the order as it was, so
// a library beside filepeek.exe or on PATH is found as before.
// SetDllDirectory("") is the documented way to drop the current folder, and
// it is the fallback where the program's folder cannot be had; but Wine
// ignores the empty name and keeps searching the current folder, while it
// honours a named folder as Windows does.
void LeaveOutTheCurrentFolder() {
  // The longest path Windows knows, in characters.
  static wchar_t programFolder[32768];
  const DWORD capacity = sizeof programFolder / sizeof programFolder[0];
  const DWORD length = GetModuleFileNameW(nullptr, programFolder, capacity);
  // Just past the last separator; 0 when there is none, or no whole name.
  DWORD separator = 0;
  if (length < capacity)
    for (DWORD i = 0; i < length; ++i)
      if (programFolder[i] == L'\\' || programFolder[i] == L'/') separator = i + 1;
  if (separator > 0) {
    // "C:\filepeek.exe" lives in "C:\", not in "C:", which is the current
    // folder of drive C.
    const bool driveRoot = separator >= 2 && programFolder[separator - 2] == L':';
    programFolder[driveRoot ? separator : separator - 1] = L'\0';
    if (SetDllDirectoryW(programFolder)) return;
  }
  SetDllDirectoryW(L"");
}

bool OpenLibrary() {
  LeaveOutTheCurrentFolder();
  gLibrary = LoadLibraryA(FILEPEEK_ENGINE_LIBRARY);
  return gLibrary != nullptr;
}

// "#N" names an export by ordinal, anything else by name.
FARPROC FindEntry(const char* name) {
  if (name[0] == '#')
    return GetProcAddress(gLibrary, MAKEINTRESOURCEA(std::atoi(name + 1)));
  return GetProcAddress(gLibrary, name);
}

template <typename Entry>
Entry AsEntry(FARPROC address) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
}
#else
void* gLibrary = nullptr;

const char* LoaderReason() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "no reason given";
}

bool OpenLibrary() {
  // The bare file name lets the loader search its usual places, an
  // LD_LIBRARY_PATH entry first.
  gLibrary = dlopen(FILEPEEK_ENGINE_LIBRARY, RTLD_NOW);
  return gLibrary != nullptr;
}

void* FindEntry(const char* name) { return dlsym(gLibrary, name); }

template <typename Entry>
Entry AsEntry(void* address) {
  return reinterpret_cast<Entry>(address);
}
#endif

bool LibraryLoaded() {
  if (gLibraryState == kNotTried) {
    gLibraryState = OpenLibrary() ? kBound : kFailed;
    if (gLibraryState == kFailed)
      std::fprintf(stderr, "filepeek: cannot load the Btrieve interface library %s: %s\n",
                   FILEPEEK_ENGINE_LIBRARY, LoaderReason());
  }
  return gLibraryState == kBound;
}

}  // namespace

StandardEntry BindStandardEntry() {
  if (!gStandardLookedUp) {
    gStandardLookedUp = true;
    if (LibraryLoaded()) {
      gStandardEntry = AsEntry<StandardEntry>(FindEntry(FILEPEEK_STANDARD_ENTRY));
      if (gStandardEntry == nullptr)
        std::fprintf(stderr, "filepeek: cannot find the entry %s in %s: %s\n",
                     FILEPEEK_STANDARD_ENTRY, FILEPEEK_ENGINE_LIBRARY, LoaderReason());
    }
  }
  return gStandardEntry;
}

ExtendedEntry BindExtendedEntry() {
  if (!gExtendedLookedUp) {
    gExtendedLookedUp = true;
    if (LibraryLoaded())
      gExtendedEntry = AsEntry<ExtendedEntry>(FindEntry(FILEPEEK_EXTENDED_ENTRY));
  }
  return gExtendedEntry;
}
