// Fuzz target: one whole run of the query against an engine that answers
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
// The query is compiled into this file, not linked from the library, so that
// each run can start from a fresh process's state (the engine's version is
// probed once per process).
#include "stat/query.cpp"

#include <cstdlib>

#include "engine/binding.h"

namespace {

struct Script {
  const uint8_t* next;
  const uint8_t* end;
  bool libraryLoads;
  bool hasBtrvEx;
};
Script gScript;

size_t Take(void* out, size_t wanted) {
  const size_t available = static_cast<size_t>(gScript.end - gScript.next);
  const size_t n = wanted < available ? wanted : available;
  if (out != nullptr && n > 0) std::memcpy(out, gScript.next, n);
  gScript.next += n;
  return n;
}

int Answer(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
           void* keyBuffer, uint8_t keyLength) {
  unsigned char head[12] = {};
  if (Take(head, sizeof head) < sizeof head) return 0;
  const int result = static_cast<int>(DecodeFixed32(head));
  const uint32_t returned = DecodeFixed32(head + 4);
  size_t dataBytes = DecodeFixed16(head + 8);
  size_t keyBytes = head[10];
  size_t blockBytes = head[11];
  // An engine writes no more than it is offered. Close uses no data buffer:
  // the tool leaves there whatever the previous call left (engine/call.h).
  const size_t offered = operation == kOpClose || dataBuffer == nullptr ? 0 : *dataLength;
  if (dataBytes > offered) dataBytes = offered;
  const size_t keyRoom = keyBuffer == nullptr ? 0 : keyLength;
  if (keyBytes > keyRoom) keyBytes = keyRoom;
  if (blockBytes > static_cast<size_t>(kPositionBlockSize)) blockBytes = kPositionBlockSize;
  Take(dataBuffer, dataBytes);
  Take(keyBuffer, keyBytes);
  Take(positionBlock, blockBytes);
  *dataLength = returned;
  return result;
}

int FILEPEEK_ENGINE_CALL ScriptedStandard(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, uint8_t) {
  return Answer(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength);
}

int FILEPEEK_ENGINE_CALL ScriptedExtended(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, int32_t) {
  return Answer(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength);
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

  // A fresh process: zeroed state, nothing probed.
  std::memset(&gCallBlock, 0, sizeof gCallBlock);
  std::memset(gGeneralBuffer, 0, sizeof gGeneralBuffer);
  std::memset(gFileStat, 0, sizeof gFileStat);
  std::memset(gExtentInfo, 0, sizeof gExtentInfo);
  std::memset(gSystemData, 0, sizeof gSystemData);
  gBtrvEx = kNotProbed;

  gScript = {data + kHeaderSize, data + size, (data[0] & 1) != 0, (data[0] & 2) != 0};
  TraceEnabled = (data[0] & 4) != 0;
  ReportItem = data[1];
  SegmentNumber = static_cast<int32_t>(DecodeFixed32(data + 2));
  OwnerLength = data[6] % (kOwnerTextLimit + 1);
  std::memset(OwnerBuffer, 'o', static_cast<size_t>(OwnerLength));
  OwnerBuffer[OwnerLength] = 0;
  // Names up to 299 characters: some too long to hand to the engine at all.
  const size_t nameLength = DecodeFixed16(data + 7) % 300;
  char* name = static_cast<char*>(std::malloc(nameLength + 1));
  std::memset(name, 'f', nameLength);
  name[nameLength] = 0;

  const int64_t value = StatQuery(name);
  ReleaseEngine();
  if (nameLength >= kKeyBufferSize && value != -kStatusInvalidFileName) __builtin_trap();
  if (nameLength < kKeyBufferSize && !gScript.libraryLoads && value != -kStatusEngineUnavailable)
    __builtin_trap();
  std::free(name);
  return 0;
}
