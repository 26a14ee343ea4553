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

// Sends the owner bytes and the zero byte after them.
int OpenFile(const Request& request, char* keyBuffer) {
  std::memcpy(gGeneralBuffer, request.owner, static_cast<size_t>(request.ownerLength) + 1);
  SetCall(kOpOpen, gGeneralBuffer, request.ownerLength, 0);
  gCall.keyBuffer = keyBuffer;
  return CallEngine(&gCall);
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
  std::fputs("\n", stderr);
}

// BTRVEX serves the Stat from engine version 13.30 on. A failed or short
// Version answer says nothing about the engine, so it counts as too old.
// Asked once a run: a run queries one file.
bool ProbeBtrvEx() {
  unsigned char area[kVersionAreaSize] = {};
  SetCall(kOpVersion, area, kVersionAreaSize, 0);
  int status = CallEngine(&gCall);
  int returned = gCall.dataLength;
  if (gCall.trace) TraceVersion(status, area, returned);
  uint16_t version = VersionOf(area);
  bool recent = version > 13 || (version == 13 && RevisionOf(area) >= 30);
  bool available = status == 0 && returned >= kVersionRecordSize && recent &&
                   ExtendedEntryAvailable();
  if (gCall.trace) std::fprintf(stderr, "BtrvEx IS %savailable!\n", available ? "" : "NOT ");
  return available;
}

bool StatSucceeded(int status) { return status == 0 || status == kStatusDataBufferTooShort; }

// Fills fileStat by the extended Stat, or by the classic one when BTRVEX
// is not there or fails, and sets *keySpecs to the entries of fileStat this
// answer wrote. Returns 0, or the classic Stat's failing status.
// REQUIRES: fileStat holds kFileStatSize bytes.
int ReadStatistics(bool btrvExAvailable, unsigned char* fileStat, int* keySpecs) {
  SetCall(kOpStat, fileStat, kFileStatSize, -1);
  int status = kStatusNotAvailable;
  if (btrvExAvailable) {
    status = CallEngineEx(&gCall);
    if (StatSucceeded(status)) {
      if (gCall.trace) std::fputs("Stat via BtrvEx was successful\n", stderr);
      *keySpecs = FileStatEntriesHeld(gCall.dataLength);
      return 0;
    }
  }
  if (gCall.trace)
    std::fprintf(stderr, "Stat via BtrvEx Failed with Status Code %d. Attempting old Stat.\n",
                 status);
  SetCall(kOpStat, gGeneralBuffer, kLegacyStatSize, -1);
  status = CallEngine(&gCall);
  if (!StatSucceeded(status)) return status;
  // Entries past those converted may hold what a failed BTRVEX Stat left.
  *keySpecs = ConvertLegacyStat(gGeneralBuffer, LegacyEntriesHeld(gCall.dataLength), fileStat);
  return 0;
}

// An Extended Stat reply is trusted only with status 0: unlike the Stat's,
// a cut reply (22) does not count. Returns the length answered, or -1.
int AskExtendedStat(unsigned char* request, int size) {
  SetCall(kOpExtendedStat, request, size, 0);
  if (CallEngine(&gCall) != 0) return -1;
  return gCall.dataLength;
}

void CloseFile() {
  gCall.operation = kOpClose;
  CallEngine(&gCall);
}

}  // namespace

int QueryEngine(const Request& request, StatReplies* replies) {
  gCall.trace = request.trace;
  char keyBuffer[kKeyBufferSize];
  size_t nameLength = std::strlen(request.fileName);
  if (nameLength >= kKeyBufferSize) {
    std::fprintf(stderr, "Unable to Open File %s - %d!\n", request.fileName,
                 kStatusInvalidFileName);
    return kStatusInvalidFileName;
  }
  std::memcpy(keyBuffer, request.fileName, nameLength + 1);

  int status = OpenFile(request, keyBuffer);
  if (status != 0) {
    std::fprintf(stderr, "Unable to Open File %s - %d!\n", request.fileName, status);
    return status;
  }
  bool btrvExAvailable = ProbeBtrvEx();
  status = ReadStatistics(btrvExAvailable, replies->fileStat, &replies->keySpecs);
  if (status != 0) {
    std::fprintf(stderr, "Unable to STAT the file - %d!\n", status);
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
