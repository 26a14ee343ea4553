// Fuzz target: one whole run, Open to Reset, against an engine that answers
// anything: every call's status, returned length, and the bytes it writes
// into the data buffer (at most the length offered), the key buffer (at most
// the key length offered) and the position block come from the input.
//
// Input: byte 0 flags (bit 0: the library loads, bit 1: it has BTRVEX,
// bit 2: /DE), byte 1 the item, bytes 2..5 the segment number, byte 6 the
// owner length, bytes 7..8 the file name length; then one script per call:
// u32 result, u32 returned length, u16 data bytes, u8 key bytes, u8
// position-block bytes, then those bytes. When the input runs out, calls
// answer 0 and write nothing.
//
// Besides crashes, it checks on every input that
//   - no call is offered more than its buffer: the engine touches the last
//     byte of every length offered, which AddressSanitizer reports when it
//     lies past the buffer;
//   - the report believes the engine only as far as it answered: no more
//     segments than whole entries in the Stat's answer, and no Extended Stat
//     item from bytes that call did not return.
// The tool's buffers keep what earlier inputs left, as they would if the
// engine had left it there: none of it may be reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/binding.h"
#include "engine/call.h"
#include "stat/coding.h"
#include "stat/items.h"
#include "cli/run.h"
#include "stat/query.h"

namespace {

struct Script {
  const uint8_t* next;
  const uint8_t* end;
  bool libraryLoads;
  bool hasBtrvEx;
};
Script gScript;

// What the engine answered, call by call: how much of what it was offered it
// said it filled.
struct Answered {
  uint16_t operation;
  bool extended;
  int status;          // as the tool reads it
  uint32_t returned;   // the length claimed, at most the length offered
};
constexpr int kMaxCalls = 16;
Answered gAnswered[kMaxCalls];
int gCalls;

size_t Take(void* out, size_t wanted) {
  const size_t available = static_cast<size_t>(gScript.end - gScript.next);
  const size_t n = wanted < available ? wanted : available;
  if (out != nullptr && n > 0) std::memcpy(out, gScript.next, n);
  gScript.next += n;
  return n;
}

// An engine may write anywhere within what it is offered.
void TouchLast(void* buffer, size_t offered) {
  if (buffer == nullptr || offered == 0) return;
  volatile unsigned char* last = static_cast<unsigned char*>(buffer) + offered - 1;
  *last = *last;
}

int Answer(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
           void* keyBuffer, uint8_t keyLength, bool extended) {
  const size_t offered = *dataLength;
  TouchLast(dataBuffer, offered);
  TouchLast(keyBuffer, keyLength);
  TouchLast(positionBlock, kPositionBlockSize);

  unsigned char head[12] = {};
  int result = 0;
  uint32_t returned = 0;
  if (Take(head, sizeof head) == sizeof head) {
    result = static_cast<int>(DecodeFixed32(head));
    returned = DecodeFixed32(head + 4);
    size_t dataBytes = DecodeFixed16(head + 8);
    size_t keyBytes = head[10];
    size_t blockBytes = head[11];
    // An engine writes no more than it is offered.
    const size_t dataRoom = dataBuffer == nullptr ? 0 : offered;
    const size_t keyRoom = keyBuffer == nullptr ? 0 : keyLength;
    if (dataBytes > dataRoom) dataBytes = dataRoom;
    if (keyBytes > keyRoom) keyBytes = keyRoom;
    if (blockBytes > static_cast<size_t>(kPositionBlockSize)) blockBytes = kPositionBlockSize;
    Take(dataBuffer, dataBytes);
    Take(keyBuffer, keyBytes);
    Take(positionBlock, blockBytes);
  }
  *dataLength = returned;
  if (gCalls < kMaxCalls) {
    const int status = extended ? result : static_cast<int16_t>(static_cast<uint16_t>(result));
    gAnswered[gCalls++] = {operation, extended, status,
                           returned < offered ? returned : static_cast<uint32_t>(offered)};
  }
  return result;
}

int FILEPEEK_ENGINE_CALL ScriptedStandard(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, uint8_t) {
  return Answer(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, false);
}

int FILEPEEK_ENGINE_CALL ScriptedExtended(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, int32_t) {
  return Answer(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, true);
}

// Whole entries in a Stat answer: a 32-byte header and 24-byte entries
// through BTRVEX, 16 and 16 by the classic Stat.
int64_t EntriesIn(const Answered& stat) {
  const int64_t header = stat.extended ? 32 : 16;
  const int64_t entry = stat.extended ? 24 : 16;
  return stat.returned < header ? 0 : (stat.returned - header) / entry;
}

// The last answer to an operation (the n-th from the end for n > 0).
const Answered* LastAnswer(uint16_t operation, int n = 0) {
  for (int i = gCalls - 1; i >= 0; --i)
    if (gAnswered[i].operation == operation && n-- == 0) return &gAnswered[i];
  return nullptr;
}

void CheckReport(const Request& request, int64_t value) {
  const ReportItemRow* row = ItemRow(request.reportItem);
  if (row == nullptr) {
    if (value != 0) __builtin_trap();
    return;
  }
  const Answered* stat = LastAnswer(kOpStat);
  if (stat == nullptr) __builtin_trap();  // a report without a Stat answer
  const int64_t held = EntriesIn(*stat);
  if (row->source == kFromSegments && value > held) __builtin_trap();
  if (row->source == kFromKeySpec && request.segmentNumber >= held && value != -1) __builtin_trap();

  // Bytes each Extended Stat item reads: the extent count (0..3), the
  // system data flag (0) and its form (4..5).
  const bool extents = std::strncmp(row->option, "/EX", 3) == 0;
  const bool systemData = std::strncmp(row->option, "/SY", 3) == 0;
  const bool form = std::strncmp(row->option, "/S2", 3) == 0;
  if (!extents && !systemData && !form) return;
  const Answered* answer = LastAnswer(kOpExtendedStat, extents ? 1 : 0);
  if (answer == nullptr) __builtin_trap();
  const uint32_t needed = extents ? 4 : systemData ? 1 : 6;
  if ((answer->status != 0 || answer->returned < needed) && value != -1) __builtin_trap();
}

}  // namespace

StandardEntry BindStandardEntry() { return gScript.libraryLoads ? ScriptedStandard : nullptr; }
ExtendedEntry BindExtendedEntry() {
  return gScript.libraryLoads && gScript.hasBtrvEx ? ScriptedExtended : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool sinkOpen = false;
  if (!sinkOpen) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    sinkOpen = true;
  }
  constexpr size_t kHeaderSize = 9;
  if (size < kHeaderSize) return 0;

  gScript = {data + kHeaderSize, data + size, (data[0] & 1) != 0, (data[0] & 2) != 0};
  gCalls = 0;
  Request request{};
  request.trace = (data[0] & 4) != 0;
  request.reportItem = data[1];
  request.segmentNumber = static_cast<int32_t>(DecodeFixed32(data + 2));
  request.ownerLength = data[6] % (kOwnerTextLimit + 1);
  std::memset(request.owner, 'o', static_cast<size_t>(request.ownerLength));
  request.owner[request.ownerLength] = 0;
  // Names up to 299 characters: some too long to hand to the engine at all.
  const size_t nameLength = DecodeFixed16(data + 7) % 300;
  char* name = static_cast<char*>(std::malloc(nameLength + 1));
  std::memset(name, 'f', nameLength);
  name[nameLength] = 0;
  request.fileName = name;

  static StatReplies replies;
  const int64_t value = RunRequest(request, &replies);

  constexpr size_t kKeyBufferSize = 256;
  if (nameLength >= kKeyBufferSize && value != -kStatusInvalidFileName) __builtin_trap();
  if (nameLength < kKeyBufferSize && !gScript.libraryLoads && value != -kStatusEngineUnavailable)
    __builtin_trap();
  // The Extended Stat questions are asked only once the statistics are read.
  if (LastAnswer(kOpExtendedStat) != nullptr) CheckReport(request, value);
  std::free(name);
  return 0;
}
