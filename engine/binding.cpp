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

bool OpenLibrary() {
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
