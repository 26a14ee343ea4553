// The one call record through which every engine call passes.
//
// Callers set only the fields an operation needs; the others keep what the
// previous call left, as the engine left them (but a returned length is never
// taken beyond the length offered: see CallEngine). The data length is a
// 16-bit field: no call offers more than 65535 bytes.
#pragma once

#include <cstdint>

enum EngineOperation : uint16_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpStat = 15,
  kOpVersion = 26,
  kOpReset = 28,
  kOpExtendedStat = 65,
};

constexpr int kPositionBlockSize = 128;
constexpr uint8_t kKeyLength = 255;  // the tool always offers the largest key

// One conversation with the engine: its owner fills it for each call and
// hands it to CallEngine or CallEngineEx.
struct CallBlock {
  uint16_t operation;
  unsigned char positionBlock[kPositionBlockSize];
  void* dataBuffer;
  uint16_t dataLength;
  void* keyBuffer;
  int16_t keyNumber;
  bool trace;  // each call is traced on standard output
};

// Status answered, without calling anything, when the interface library or
// the entry cannot be loaded: the engine is not there to answer.
constexpr int kStatusEngineUnavailable = 20;

// Issues the block through the standard entry. Returns the status: the low
// 16 bits of the entry's result, signed. Afterwards the block's data length
// is the length the engine returned, whatever the status, but never more than
// it was offered.
int CallEngine(CallBlock* block);

// Issues the block through BTRVEX with the key number sign-extended. Returns
// its whole 32-bit status.
int CallEngineEx(CallBlock* block);

// Whether the interface library offers BTRVEX at all.
bool ExtendedEntryAvailable();
