#include "engine/call.h"

#include <cstdio>

#include "engine/binding.h"

namespace {

void TraceBefore(const CallBlock* block) {
  if (block->trace)
    std::fprintf(stdout, "Op: %d, Buflen: %d, KeyNum: %d ", block->operation, block->dataLength,
                 block->keyNumber);
}

void TraceAfter(const CallBlock* block, int status) {
  if (block->trace) std::fprintf(stdout, "Status: %d\n", status);
}

// An engine writes at most the length it was offered, so a larger count is
// not believed: the block keeps the offer. Otherwise the next call that
// reuses the field (Close) would offer more than its buffer holds.
uint16_t ReturnedLength(uint32_t returned, uint16_t offered) {
  return returned < offered ? static_cast<uint16_t>(returned) : offered;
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
  block->dataLength = ReturnedLength(length, block->dataLength);
  TraceAfter(block, status);
  return status;
}

int CallEngineEx(CallBlock* block) {
  TraceBefore(block);
  uint32_t length = block->dataLength;
  int status = kStatusEngineUnavailable;
  if (ExtendedEntry entry = BindExtendedEntry())
    status = entry(block->operation, block->positionBlock, block->dataBuffer, &length,
                   block->keyBuffer, kKeyLength, block->keyNumber);
  block->dataLength = ReturnedLength(length, block->dataLength);
  TraceAfter(block, status);
  return status;
}

bool ExtendedEntryAvailable() { return BindExtendedEntry() != nullptr; }
