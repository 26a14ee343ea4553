#include "stat/query.h"

#include <cstdio>
#include <cstring>

#include "engine/call.h"
#include "stat/layout.h"

namespace {

constexpr int kKeyBufferSize = 256;  // the file name and its terminating zero
constexpr int kVersionRecordSize = 5;
constexpr int kVersionRecords = 3;
constexpr int kVersionAreaSize = kVersionRecordSize * kVersionRecords;
constexpr int kResetDataLength = 4;

// The conversation with the engine, Open to Reset: one call block, whose
// position block designates the open file, and whose fields a call does not
// set keep what the previous call left.
CallBlock gCall;
// Carries the owner name to the Open, receives the classic Stat reply and
// serves the Reset.
unsigned char gGeneralBuffer[kLegacyStatSize];

void SetCall(EngineOperation operation, void* dataBuffer, int dataLength, int16_t keyNumber) {
  gCall.operation = operation;
  gCall.dataBuffer = dataBuffer;
  gCall.dataLength = static_cast<uint16_t>(dataLength);
  gCall.keyNumber = keyNumber;
}

// Sends the owner bytes and the zero byte after them. The owner name is
// the engine's alone once the Open is made: it is wiped from the general
// buffer, which later answers are read from and the Reset offers again.
int OpenFile(const Request& request, char* keyBuffer) {
  const size_t ownerBytes = static_cast<size_t>(request.ownerLength) + 1;
  std::memcpy(gGeneralBuffer, request.owner, ownerBytes);
  SetCall(kOpOpen, gGeneralBuffer, request.ownerLength, 0);
  gCall.keyBuffer = keyBuffer;
  const int status = CallEngine(&gCall);
  std::memset(gGeneralBuffer, 0, ownerBytes);
  return status;
}

uint16_t VersionOf(const unsigned char* record) { return DecodeFixed16(record); }
uint16_t RevisionOf(const unsigned char* record) { return DecodeFixed16(record + 2); }
char PlatformOf(const unsigned char* record) { return static_cast<char>(record[4]); }

void TraceVersion(int status, const unsigned char* area, int returned) {
  if (returned != 0)
    std::fprintf(stderr, "Version Call: Status=%d, %.2d.%.2d(%c)", status, VersionOf(area),
                 RevisionOf(area), PlatformOf(area));
  for (int record = 1; record < kVersionRecords; ++record) {
    if (returned <= record * kVersionRecordSize) break;
    const unsigned char* r = area + static_cast<ptrdiff_t>(record) * kVersionRecordSize;
    std::fprintf(stderr, ", %.2d.%.2d(%c)", VersionOf(r), RevisionOf(r), PlatformOf(r));
  }
  std::fprintf(stderr, "\n");
}

bool StatusFilled(int status) { return status == 0 || status == kStatusDataBufferTooShort; }

// BTRVEX serves the Stat from engine version 13.30 on. The first record
// decides when the Version call filled it (status 0, or 22: the area was
// filled and the engine had more); any other answer says nothing about the
// engine, so it counts as too old. Asked once a run: a run queries one file.
bool ProbeBtrvEx() {
  unsigned char area[kVersionAreaSize] = {};
  SetCall(kOpVersion, area, kVersionAreaSize, 0);
  int status = CallEngine(&gCall);
  int returned = gCall.dataLength;  // never beyond the area: see CallEngine
  // An engine may have used the whole area; only what it returned counts,
  // for the trace too.
  std::memset(area + returned, 0, static_cast<size_t>(kVersionAreaSize - returned));
  if (gCall.trace) TraceVersion(status, area, returned);
  uint16_t version = VersionOf(area);
  bool recent = version > 13 || (version == 13 && RevisionOf(area) >= 30);
  bool available = StatusFilled(status) && returned >= kVersionRecordSize && recent &&
                   ExtendedEntryAvailable();
  if (gCall.trace) std::fprintf(stderr, "BtrvEx IS %savailable!\n", available ? "" : "NOT ");
  return available;
}

void TraceBtrvExFallback(int status, int returned) {
  if (!gCall.trace) return;
  if (StatusFilled(status))
    std::fprintf(stderr,
                 "Stat via BtrvEx Failed: Status Code %d but only %d bytes returned. "
                 "Attempting old Stat.\n",
                 status, returned);
  else
    std::fprintf(stderr, "Stat via BtrvEx Failed with Status Code %d. Attempting old Stat.\n",
                 status);
}

// Fills fileStat by the extended Stat, or by the classic one when BTRVEX
// is not there or fails, and sets *keySpecs to the entries of fileStat this
// answer wrote. A Stat is answered by status 0 or 22 with at least its
// header: a shorter answer would leave the header to bytes the engine never
// wrote. Returns 0; or, after saying why on standard error, the classic
// Stat's failing status (kStatusStatAnswerTooShort when it answered less
// than its header).
// REQUIRES: fileStat holds kFileStatSize bytes.
int ReadStatistics(bool btrvExAvailable, unsigned char* fileStat, int* keySpecs) {
  SetCall(kOpStat, fileStat, kFileStatSize, -1);
  if (btrvExAvailable) {
    const int status = CallEngineEx(&gCall);
    const int returned = gCall.dataLength;
    if (StatusFilled(status) && returned >= kFileStatHeaderSize) {
      if (gCall.trace) std::fprintf(stderr, "Stat via BtrvEx was successful\n");
      *keySpecs = FileStatEntriesHeld(returned);
      return 0;
    }
    TraceBtrvExFallback(status, returned);
  } else {
    TraceBtrvExFallback(kStatusNotAvailable, 0);
  }
  SetCall(kOpStat, gGeneralBuffer, kLegacyStatSize, -1);
  const int status = CallEngine(&gCall);
  if (!StatusFilled(status)) {
    std::fprintf(stderr, "Unable to STAT the file - %d!\n", status);
    return status;
  }
  const int returned = gCall.dataLength;
  if (returned < kLegacyHeaderSize) {
    std::fprintf(stderr,
                 "Unable to STAT the file - the engine's answer was too short: %d bytes, "
                 "fewer than the %d of its header!\n",
                 returned, kLegacyHeaderSize);
    return kStatusStatAnswerTooShort;
  }
  // Entries past those converted may hold what a failed BTRVEX Stat left.
  *keySpecs = ConvertLegacyStat(gGeneralBuffer, LegacyEntriesHeld(returned), fileStat);
  return 0;
}

// An Extended Stat reply is trusted only with status 0: unlike the Stat's,
// a cut reply (22) does not count. Returns the length answered, or -1.
int AskExtendedStat(unsigned char* request, int size) {
  SetCall(kOpExtendedStat, request, size, 0);
  if (CallEngine(&gCall) != 0) return -1;
  return gCall.dataLength;
}

// The Close keeps the length and key number the previous call left, but is
// offered the general buffer: the engine answers nothing there, and should it
// write anyway, the Extended Stat replies already taken stay as answered.
// REQUIRES: the previous call offered at most kLegacyStatSize bytes (an
// Extended Stat, or the classic Stat).
void CloseFile() {
  gCall.operation = kOpClose;
  gCall.dataBuffer = gGeneralBuffer;
  CallEngine(&gCall);
}

}  // namespace

int QueryEngine(const Request& request, StatReplies* replies) {
  gCall.trace = request.trace;
  // The name goes to the engine with its terminating zero; a name whose
  // zero does not fit in the key buffer is too long. The copy finds the
  // length as it goes: strlen and memcpy would be two more C library
  // functions for the loader to look up at every start (the program is
  // bound immediately).
  char keyBuffer[kKeyBufferSize];
  int copied = 0;
  for (; copied < kKeyBufferSize; ++copied) {
    keyBuffer[copied] = request.fileName[copied];
    if (keyBuffer[copied] == 0) break;
  }
  if (copied == kKeyBufferSize) {
    std::fprintf(stderr, "Unable to Open File %s - %d!\n", request.fileName,
                 kStatusInvalidFileName);
    return kStatusInvalidFileName;
  }

  int status = OpenFile(request, keyBuffer);
  if (status != 0) {
    std::fprintf(stderr, "Unable to Open File %s - %d!\n", request.fileName, status);
    return status;
  }
  bool btrvExAvailable = ProbeBtrvEx();
  status = ReadStatistics(btrvExAvailable, replies->fileStat, &replies->keySpecs);
  if (status != 0) {
    CloseFile();
    return status;
  }
  FillExtentInfoRequest(replies->extentInfo);
  replies->extentInfoLength = AskExtendedStat(replies->extentInfo, kExtentInfoRequestSize);
  FillSystemDataRequest(replies->systemData);
  replies->systemDataLength = AskExtendedStat(replies->systemData, kSystemDataRequestSize);
  CloseFile();
  return 0;
}

void ReleaseEngine() {
  SetCall(kOpReset, gGeneralBuffer, kResetDataLength, 0);
  gCall.keyBuffer = gGeneralBuffer;
  CallEngine(&gCall);
}
