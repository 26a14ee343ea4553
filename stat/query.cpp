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

// Carries the owner name to the Open, receives the classic Stat reply and
// serves the Reset.
unsigned char gGeneralBuffer[kLegacyStatSize];
unsigned char gFileStat[kFileStatSize];
unsigned char gExtentInfo[kExtentInfoRequestSize];
unsigned char gSystemData[kSystemDataRequestSize];

void SetCall(EngineOperation operation, void* dataBuffer, int dataLength, int16_t keyNumber) {
  gCallBlock.operation = operation;
  gCallBlock.dataBuffer = dataBuffer;
  gCallBlock.dataLength = static_cast<uint16_t>(dataLength);
  gCallBlock.keyNumber = keyNumber;
}

// Sends the owner bytes and the zero byte after them.
int OpenFile(const Request& request, char* keyBuffer) {
  std::memcpy(gGeneralBuffer, request.owner, static_cast<size_t>(request.ownerLength) + 1);
  SetCall(kOpOpen, gGeneralBuffer, request.ownerLength, 0);
  gCallBlock.keyBuffer = keyBuffer;
  return CallEngine(&gCallBlock);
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
  int status = CallEngine(&gCallBlock);
  int returned = gCallBlock.dataLength;
  if (TraceEnabled) TraceVersion(status, area, returned);
  uint16_t version = VersionOf(area);
  bool recent = version > 13 || (version == 13 && RevisionOf(area) >= 30);
  bool available = status == 0 && returned >= kVersionRecordSize && recent &&
                   ExtendedEntryAvailable();
  if (TraceEnabled) std::fprintf(stderr, "BtrvEx IS %savailable!\n", available ? "" : "NOT ");
  return available;
}

bool StatSucceeded(int status) { return status == 0 || status == kStatusDataBufferTooShort; }

// Fills gFileStat by the extended Stat, or by the classic one when BTRVEX
// is not there or fails, and sets *keySpecs to the entries of gFileStat this
// answer wrote. Returns 0, or the classic Stat's failing status.
int ReadStatistics(bool btrvExAvailable, int* keySpecs) {
  SetCall(kOpStat, gFileStat, kFileStatSize, -1);
  int status = kStatusNotAvailable;
  if (btrvExAvailable) {
    status = CallEngineEx(&gCallBlock);
    if (StatSucceeded(status)) {
      if (TraceEnabled) std::fputs("Stat via BtrvEx was successful\n", stderr);
      *keySpecs = FileStatEntriesHeld(gCallBlock.dataLength);
      return 0;
    }
  }
  if (TraceEnabled)
    std::fprintf(stderr, "Stat via BtrvEx Failed with Status Code %d. Attempting old Stat.\n",
                 status);
  SetCall(kOpStat, gGeneralBuffer, kLegacyStatSize, -1);
  status = CallEngine(&gCallBlock);
  if (!StatSucceeded(status)) return status;
  // Entries past those converted may hold what a failed BTRVEX Stat left.
  *keySpecs = ConvertLegacyStat(gGeneralBuffer, LegacyEntriesHeld(gCallBlock.dataLength), gFileStat);
  return 0;
}

// An Extended Stat reply is trusted only with status 0: unlike the Stat's,
// a cut reply (22) does not count. Returns the length answered, or -1.
int AskExtendedStat(unsigned char* request, int size) {
  SetCall(kOpExtendedStat, request, size, 0);
  if (CallEngine(&gCallBlock) != 0) return -1;
  return gCallBlock.dataLength;
}

void CloseFile() {
  gCallBlock.operation = kOpClose;
  CallEngine(&gCallBlock);
}

}  // namespace

int QueryEngine(const Request& request, StatReplies* replies) {
  TraceEnabled = request.trace;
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
  int keySpecs = 0;
  status = ReadStatistics(btrvExAvailable, &keySpecs);
  if (status != 0) {
    std::fprintf(stderr, "Unable to STAT the file - %d!\n", status);
    CloseFile();
    return status;
  }
  FillExtentInfoRequest(gExtentInfo);
  int extentInfoLength = AskExtendedStat(gExtentInfo, kExtentInfoRequestSize);
  FillSystemDataRequest(gSystemData);
  int systemDataLength = AskExtendedStat(gSystemData, kSystemDataRequestSize);
  CloseFile();

  *replies = {gFileStat, keySpecs, gExtentInfo, extentInfoLength, gSystemData, systemDataLength};
  return 0;
}

void ReleaseEngine() {
  SetCall(kOpReset, gGeneralBuffer, kResetDataLength, 0);
  gCallBlock.keyBuffer = gGeneralBuffer;
  CallEngine(&gCallBlock);
}
