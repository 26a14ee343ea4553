// The two entries: dispatch by operation, the table of open files, the
// overrides and the call log.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#include <winternl.h>
#endif

#include "fixture.h"
#include "le.h"
#include "reply.h"
#include "standin.h"

namespace {

enum Operation {
  kOpOpen = 0,
  kOpClose = 1,
  kOpStat = 15,
  kOpVersion = 26,
  kOpReset = 28,
  kOpExtendedStat = 65
};

enum Status {
  kStatusOk = 0,
  kStatusInvalidOperation = 1,
  kStatusIoError = 2,
  kStatusFileNotOpen = 3,
  kStatusFileNotFound = 12,
  kStatusDataBufferTooShort = 22,
  kStatusOwnerMismatch = 51,
  kStatusBadRequest = 62,
  kStatusFileTableFull = 86
};

enum Entry { kStandardEntry, kExtendedEntry };

// What Open leaves in the caller's position block: a tag, the slot index and
// the slot's generation (so a block kept past Close or Reset is refused).
enum HandleLayout { kHandleTag = 0, kHandleSlot = 4, kHandleGeneration = 8, kHandleSize = 12 };
const uint32_t kHandleTagValue = 0x6E497453;  // "StIn"

enum { kMaxOpenFiles = 16, kMaxPathLength = 255 };

struct Slot {
  uint8_t in_use;
  uint32_t generation;
  uint64_t opened;  // open sequence number: the latest open file has the highest
  Fixture fixture;
};

Slot g_slots[kMaxOpenFiles];
uint64_t g_open_sequence;
unsigned char g_reply[kMaxReplySize];

// Extended Stat request: "ExSt", subfunction, then fixed fields.
const uint32_t kExtStatSignature = 0x74537845;
enum ExtStatRequest {
  kReqSignature = 0,
  kReqSubfunction = 4,
  kReqHeaderSize = 8,
  kReqExtentsField1 = 8,   // must be 0
  kReqExtentsField2 = 12,  // must be 100
  kReqExtentsField3 = 16,  // must be 0
  kReqExtentsSize = 20
};

// ---- call log -----------------------------------------------------------

enum { kMaxLogPath = 4096 };
bool g_log_checked;
char g_log_path[kMaxLogPath];

void log_call(Entry entry, uint16_t op, uint32_t offered, uint32_t returned,
              int32_t key_number, uint8_t key_length, int status) {
  if (!g_log_checked) {
    g_log_checked = true;
    const char* path = getenv("STANDIN_CALL_LOG");
    if (path != nullptr && strlen(path) < kMaxLogPath) strcpy(g_log_path, path);
  }
  if (g_log_path[0] == '\0') return;
  FILE* log = fopen(g_log_path, "a");
  if (log == nullptr) return;
  fprintf(log, "%s op=%u len=%lu->%lu key=%ld keylen=%u status=%d\n",
          entry == kStandardEntry ? "BTRCALL" : "BTRVEX", static_cast<unsigned>(op),
          static_cast<unsigned long>(offered), static_cast<unsigned long>(returned),
          static_cast<long>(key_number), static_cast<unsigned>(key_length), status);
  fclose(log);
}

// The process's command line as another process reads it at this moment,
// one line, arguments apart by blanks: on Windows from the process block's
// command line (what Task Manager and WMI read), elsewhere from
// /proc/self/cmdline (what ps reads). Characters beyond ASCII read '?'.
enum { kMaxCommandLine = 4096 };
void read_command_line(char* text) {
  size_t length = 0;
#if defined(_WIN32)
  // The process block's address as a debugger or WMI finds it, by ntdll's
  // NtQueryInformationProcess, looked up so that the library imports no
  // more than it did.
  typedef LONG(WINAPI * QueryProcess)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const QueryProcess query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION process;
  if (query != nullptr &&
      query(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) == 0) {
    const UNICODE_STRING& line = process.PebBaseAddress->ProcessParameters->CommandLine;
    const size_t characters = line.Length / sizeof(WCHAR);
    for (; length < characters && length < kMaxCommandLine - 1; ++length) {
      const WCHAR c = line.Buffer[length];
      text[length] = c < 0x80 ? static_cast<char>(c) : '?';
    }
  }
#else
  FILE* file = fopen("/proc/self/cmdline", "rb");
  if (file != nullptr) {
    length = fread(text, 1, kMaxCommandLine - 1, file);
    fclose(file);
  }
  while (length > 0 && text[length - 1] == '\0') --length;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\0') text[i] = ' ';
#endif
  text[length] = '\0';
}

// With STANDIN_LOG_COMMAND_LINE set, each Open's line in the call log is
// followed by the command line the tool's process shows while it calls.
void log_command_line() {
  const char* wanted = getenv("STANDIN_LOG_COMMAND_LINE");
  if (wanted == nullptr || wanted[0] == '\0' || g_log_path[0] == '\0') return;
  static char text[kMaxCommandLine];
  read_command_line(text);
  FILE* log = fopen(g_log_path, "a");
  if (log == nullptr) return;
  fprintf(log, "command-line: %s\n", text);
  fclose(log);
}

// ---- open files -----------------------------------------------------------

Slot* slot_of(const void* position_block) {
  if (position_block == nullptr) return nullptr;
  const unsigned char* pb = static_cast<const unsigned char*>(position_block);
  if (get_u32(pb, kHandleTag) != kHandleTagValue) return nullptr;
  uint32_t index = get_u32(pb, kHandleSlot);
  if (index >= kMaxOpenFiles) return nullptr;
  Slot* slot = &g_slots[index];
  if (!slot->in_use || slot->generation != get_u32(pb, kHandleGeneration))
    return nullptr;
  return slot;
}

Slot* latest_open_slot() {
  Slot* latest = nullptr;
  for (int i = 0; i < kMaxOpenFiles; ++i)
    if (g_slots[i].in_use && (latest == nullptr || g_slots[i].opened > latest->opened))
      latest = &g_slots[i];
  return latest;
}

Slot* free_slot(uint32_t* index) {
  for (uint32_t i = 0; i < kMaxOpenFiles; ++i) {
    if (!g_slots[i].in_use) {
      *index = i;
      return &g_slots[i];
    }
  }
  return nullptr;
}

// ---- one call ---------------------------------------------------------------

struct Call {
  Entry entry;
  uint16_t operation;
  void* position_block;
  unsigned char* data;
  uint32_t offered;
  const unsigned char* key;
  int status;
  uint32_t reply_size;  // bytes of g_reply to hand back
  Override override_;   // the fixture's override for this call, if any
};

void use_override(Call* c, const Fixture* f, CallName name) {
  if (f != nullptr) c->override_ = f->overrides[name];
}

bool owner_matches(const Fixture* f, const unsigned char* data, uint32_t length) {
  if (!f->has_owner) return true;
  if (length != f->owner_length) return false;
  return f->owner_length == 0 || (data != nullptr && memcmp(data, f->owner, length) == 0);
}

void do_open(Call* c) {
  if (c->key == nullptr || c->position_block == nullptr) {
    c->status = kStatusFileNotFound;
    return;
  }
  char path[kMaxPathLength + 1];
  size_t length = 0;
  while (length < kMaxPathLength && c->key[length] != '\0') {
    path[length] = static_cast<char>(c->key[length]);
    ++length;
  }
  path[length] = '\0';

  uint32_t index = 0;
  Slot* slot = free_slot(&index);
  if (slot == nullptr) {
    c->status = kStatusFileTableFull;
    return;
  }
  switch (fixture_load(path, &slot->fixture)) {
    case kFixtureUnreadable:
      c->status = kStatusFileNotFound;
      return;
    case kFixtureMalformed:
      c->status = kStatusIoError;
      return;
    case kFixtureLoaded:
      break;
  }
  const Fixture* f = &slot->fixture;
  c->status = owner_matches(f, c->data, c->offered) ? kStatusOk : kStatusOwnerMismatch;
  use_override(c, f, kCallOpen);
  // The file opens when the call answers success, overridden or not.
  const int answer = c->override_.has_status ? c->override_.status : c->status;
  if (answer != kStatusOk) return;
  slot->in_use = 1;
  ++slot->generation;
  slot->opened = ++g_open_sequence;
  unsigned char* pb = static_cast<unsigned char*>(c->position_block);
  put_u32(pb, kHandleTag, kHandleTagValue);
  put_u32(pb, kHandleSlot, index);
  put_u32(pb, kHandleGeneration, slot->generation);
}

// The file the call's position block designates; without one the call
// answers 3, as an engine does for an operation that needs an open file.
Slot* open_slot_of(Call* c) {
  Slot* slot = slot_of(c->position_block);
  if (slot == nullptr) c->status = kStatusFileNotOpen;
  return slot;
}

void do_close(Call* c) {
  Slot* slot = open_slot_of(c);
  if (slot == nullptr) return;
  use_override(c, &slot->fixture, kCallClose);
  slot->in_use = 0;
  memset(c->position_block, 0, kHandleSize);
}

void do_reset(Call* c) {
  Slot* latest = latest_open_slot();
  if (latest != nullptr) use_override(c, &latest->fixture, kCallReset);
  for (int i = 0; i < kMaxOpenFiles; ++i) g_slots[i].in_use = 0;
}

void do_version(Call* c) {
  Slot* slot = slot_of(c->position_block);
  if (slot == nullptr) slot = latest_open_slot();
  const Fixture* f = slot != nullptr ? &slot->fixture : nullptr;
  use_override(c, f, kCallVersion);
  c->reply_size = reply_version(f, g_reply);
}

void do_stat(Call* c) {
  Slot* slot = open_slot_of(c);
  if (slot == nullptr) return;
  const Fixture* f = &slot->fixture;
  if (c->entry == kExtendedEntry) {
    use_override(c, f, kCallStatEx);
    c->reply_size = reply_extended_stat(f, g_reply);
  } else {
    use_override(c, f, kCallStat);
    c->reply_size = reply_classic_stat(f, g_reply);
  }
}

void do_extended_stat(Call* c) {
  Slot* slot = open_slot_of(c);
  if (slot == nullptr) return;
  const Fixture* f = &slot->fixture;
  c->status = kStatusBadRequest;
  const unsigned char* req = c->data;
  if (req == nullptr || c->offered < kReqHeaderSize ||
      get_u32(req, kReqSignature) != kExtStatSignature)
    return;
  switch (get_u32(req, kReqSubfunction)) {
    case 1:
      use_override(c, f, kCallExtStat1);
      if (c->offered < kReqExtentsSize || get_u32(req, kReqExtentsField1) != 0 ||
          get_u32(req, kReqExtentsField2) != 100 || get_u32(req, kReqExtentsField3) != 0)
        return;
      c->reply_size = reply_extents(f, g_reply);
      break;
    case 2:
      use_override(c, f, kCallExtStat2);
      c->reply_size = reply_system_data(f, g_reply);
      break;
    default:
      return;
  }
  c->status = kStatusOk;
}

int serve(Entry entry, uint16_t operation, void* position_block, void* data_buffer,
          uint32_t* data_length, void* key_buffer, uint8_t key_length, int32_t key_number) {
  Call c;
  memset(&c, 0, sizeof c);
  c.entry = entry;
  c.operation = operation;
  c.position_block = position_block;
  c.data = static_cast<unsigned char*>(data_buffer);
  const uint32_t offered = data_length != nullptr ? *data_length : 0;
  c.offered = c.data != nullptr ? offered : 0;  // no buffer: nothing to read or write
  c.key = static_cast<const unsigned char*>(key_buffer);
  c.status = kStatusOk;

  switch (operation) {
    case kOpOpen: do_open(&c); break;
    case kOpClose: do_close(&c); break;
    case kOpStat: do_stat(&c); break;
    case kOpVersion: do_version(&c); break;
    case kOpReset: do_reset(&c); break;
    case kOpExtendedStat: do_extended_stat(&c); break;
    default: c.status = kStatusInvalidOperation; break;
  }

  // Hand back the reply: cut to the offered length (status 22), then to an
  // overriding length, which is also what the caller is told.
  uint32_t written = c.reply_size;
  if (written > c.offered) {
    written = c.offered;
    c.status = kStatusDataBufferTooShort;
  }
  uint32_t returned = written;
  if (c.override_.has_length) {
    returned = c.override_.length;
    if (written > returned) written = returned;
  }
  if (c.override_.has_status) c.status = c.override_.status;
  if (written > 0) memcpy(c.data, g_reply, written);
  if (data_length != nullptr) *data_length = returned;

  log_call(entry, operation, offered, returned,
           key_number, key_length, c.status);
  if (operation == kOpOpen) log_command_line();
  return c.status;
}

}  // namespace

extern "C" {

STANDIN_EXPORT int STANDIN_CALLCONV BTRCALL(uint16_t operation, void* positionBlock,
                                            void* dataBuffer, uint32_t* dataLength,
                                            void* keyBuffer, uint8_t keyLength,
                                            uint8_t keyNumber) {
  return serve(kStandardEntry, operation, positionBlock, dataBuffer, dataLength,
               keyBuffer, keyLength, keyNumber);
}

#if !defined(STANDIN_NO_BTRVEX)
STANDIN_EXPORT int STANDIN_CALLCONV BTRVEX(uint16_t operation, void* positionBlock,
                                           void* dataBuffer, uint32_t* dataLength,
                                           void* keyBuffer, uint8_t keyLength,
                                           int32_t keyNumber) {
  return serve(kExtendedEntry, operation, positionBlock, dataBuffer, dataLength,
               keyBuffer, keyLength, keyNumber);
}
#endif

}  // extern "C"
