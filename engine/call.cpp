#include "engine/call.h"

#include <cstdio>

#include "engine/binding.h"

CallBlock gCallBlock;
int TraceEnabled;

namespace {

void TraceBefore(const CallBlock* block) {
  if (TraceEnabled)
    std::printf("Op: %d, Buflen: %d, KeyNum: %d ", block->operation, block->dataLength,
                block->keyNumber);
}

void TraceAfter(int status) {
  if (TraceEnabled) std::printf("Status: %d\n", status);
}

}  // namespace

int CallEngine(CallBlock* block) {
  TraceBefore(block);
  uint32_t length = block->dataLength;
  int status = kStatusEngineUnavailable;
  if (StandardEntry entry = BindStandardEntry()) {
    int result = entry(block->operation, block->positionBlock, block->dataBuffer, &length,
                       block->keyBuffer, kKeyLength, static_cast<uint8_t>(block->keyNumber));
    status = static_cast<int16_t>(static_cast<uint16_t>(result));
  }
  block->dataLength = static_cast<uint16_t>(length);
  TraceAfter(status);
  return status;
}

int CallEngineEx(CallBlock* block) {
  TraceBefore(block);
  uint32_t length = block->dataLength;
  int status = kStatusEngineUnavailable;
  if (ExtendedEntry entry = BindExtendedEntry())
    status = entry(block->operation, block->positionBlock, block->dataBuffer, &length,
                   block->keyBuffer, kKeyLength, block->keyNumber);
  block->dataLength = static_cast<uint16_t>(length);
  TraceAfter(status);
  return status;
}

bool ExtendedEntryAvailable() { return BindExtendedEntry() != nullptr; }
