// Fuzz target: one whole run, Open to Reset, as main runs it, against an
// engine that answers anything: every call's status and returned length, the
// bytes it writes into the data buffer, the key buffer and the position
// block come from the input.
//
// Input: byte 0 flags (bit 0: the library loads, bit 1: it has BTRVEX,
// bit 2: /DE), byte 1 the item, bytes 2..5 the segment number, byte 6 the
// owner length, bytes 7..8 the file name length, byte 9 the seed of the
// owner names and of the patterns; then one script per call: u32 result,
// u32 returned length, u16 data bytes, u8 key bytes, u8 position-block
// bytes, u8 how (bit 0: fill the data buffer past the returned length with
// a pattern; otherwise leave it as it was), then those bytes. The answer is
// the data bytes, within the returned length and the length offered, and
// zeros up to the returned length. When the input runs out, calls answer 0
// and write nothing.
//
// The oracle: an engine may use its whole offered buffer, so nothing past
// the length it returned may count. The same answers are run twice, with
// two patterns that differ in every byte and two owner names of the same
// length that differ in every byte: the report, the trace, every message
// and the exit status must be the same. The tool's buffers keep what the
// first run (and earlier inputs) left, as they would if the engine had left
// it there: that must not show either.
//
// Besides, on every input:
//   - no call is offered more than its buffer: the engine touches the last
//     byte of every length offered, which AddressSanitizer reports when it
//     lies past the buffer;
//   - a Stat answer is used only with its whole header, and BTRVEX only when
//     the Version answer's first record says 13.30 or later;
//   - no more segments than whole entries in the Stat's answer, and each
//     Extended Stat item equals an independent reading of the bytes its call
//     returned, or -1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/run.h"
#include "fuzz/answer_oracle.h"
#include "engine/binding.h"
#include "engine/call.h"
#include "stat/coding.h"
#include "stat/items.h"
#include "stat/query.h"

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kCallHeaderSize = 13;
constexpr size_t kKeyBufferSize = 256;  // the query's own, for the file name

struct Script {
  const uint8_t* next;
  const uint8_t* end;
  bool libraryLoads;
  bool hasBtrvEx;
  uint8_t seed;
  bool second;  // the second run: the patterns are inverted
};
Script gScript;

// What the engine answered, call by call.
struct Answered {
  uint16_t operation;
  bool extended;
  int status;          // as the tool reads it
  uint32_t returned;   // the length claimed, at most the length offered
  unsigned char head[6];  // the first bytes of the answer, zero past returned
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

unsigned char PatternByte(int call, size_t at) {
  const auto byte = static_cast<unsigned char>(gScript.seed + 7 * call + 13 * at);
  return gScript.second ? static_cast<unsigned char>(~byte) : byte;
}

int Answer(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
           void* keyBuffer, uint8_t keyLength, bool extended) {
  const size_t offered = *dataLength;
  TouchLast(dataBuffer, offered);
  TouchLast(keyBuffer, keyLength);
  TouchLast(positionBlock, kPositionBlockSize);

  unsigned char head[kCallHeaderSize] = {};
  int result = 0;
  uint32_t returned = 0;
  const size_t room = dataBuffer == nullptr ? 0 : offered;
  size_t answered = 0;  // bytes of the data buffer within the returned length
  if (Take(head, sizeof head) == sizeof head) {
    result = static_cast<int>(DecodeFixed32(head));
    returned = DecodeFixed32(head + 4);
    const size_t dataBytes = DecodeFixed16(head + 8);
    const size_t keyRoom = keyBuffer == nullptr ? 0 : keyLength;
    const size_t keyBytes = head[10] < keyRoom ? head[10] : keyRoom;
    const size_t blockBytes = head[11] < kPositionBlockSize ? head[11] : kPositionBlockSize;
    const bool fillPattern = (head[12] & 1) != 0;
    answered = returned < room ? returned : room;
    auto* data = static_cast<unsigned char*>(dataBuffer);
    // The answer, zeros after the bytes given up to the length returned, and
    // past it the pattern or nothing at all.
    const size_t given = dataBytes < answered ? dataBytes : answered;
    const size_t taken = Take(data, given);
    if (answered > taken) std::memset(data + taken, 0, answered - taken);
    Take(nullptr, dataBytes - given);
    if (fillPattern)
      for (size_t at = answered; at < room; ++at) data[at] = PatternByte(gCalls, at);
    Take(keyBuffer, keyBytes);
    Take(positionBlock, blockBytes);
  }
  *dataLength = returned;
  if (gCalls < kMaxCalls) {
    Answered& a = gAnswered[gCalls];
    a = {operation, extended,
         extended ? result : static_cast<int16_t>(static_cast<uint16_t>(result)),
         returned < offered ? returned : static_cast<uint32_t>(offered), {}};
    if (answered > 0)
      std::memcpy(a.head, dataBuffer, answered < sizeof a.head ? answered : sizeof a.head);
  }
  ++gCalls;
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

bool Filled(int status) { return status == 0 || status == kStatusDataBufferTooShort; }

// The n-th answer to an operation, counted from the end (0: the last).
const Answered* LastAnswer(uint16_t operation, int n = 0) {
  const int recorded = gCalls < kMaxCalls ? gCalls : kMaxCalls;
  for (int i = recorded - 1; i >= 0; --i)
    if (gAnswered[i].operation == operation && n-- == 0) return &gAnswered[i];
  return nullptr;
}

const Answered* ExtendedStatAnswer() {
  for (int i = 0; i < gCalls && i < kMaxCalls; ++i)
    if (gAnswered[i].extended) return &gAnswered[i];
  return nullptr;
}

// Whether the query should have asked the Stat through BTRVEX.
bool BtrvExExpected() {
  const Answered* version = LastAnswer(kOpVersion);
  if (version == nullptr || !gScript.hasBtrvEx) return false;
  if (!Filled(version->status) || version->returned < 5) return false;
  const uint16_t major = DecodeFixed16(version->head);
  const uint16_t revision = DecodeFixed16(version->head + 2);
  return major > 13 || (major == 13 && revision >= 30);
}

// The Extended Stat reply an item reads: subfunction 1 for /EX, asked
// before subfunction 2 for /SY and /S2.
const Answered* ExtendedStatReplyFor(const char* option) {
  const Answered* a = LastAnswer(kOpExtendedStat, std::strncmp(option, "/EX", 3) == 0 ? 1 : 0);
  if (a == nullptr) __builtin_trap();  // both questions are always asked
  return a;
}

// Checks the run against what the engine answered.
void CheckRun(const Request& request, int64_t value) {
  // The query goes on past the Stat only with statistics: with the whole
  // header of an answer that filled it, and through BTRVEX exactly when the
  // Version answer allowed it.
  const Answered* stat = LastAnswer(kOpStat);
  const bool reported = LastAnswer(kOpExtendedStat) != nullptr;
  if (stat == nullptr && reported) __builtin_trap();
  if (stat != nullptr) {
    if ((ExtendedStatAnswer() != nullptr) != BtrvExExpected()) __builtin_trap();
    const bool usable =
        Filled(stat->status) && stat->returned >= StatHeaderSize(stat->extended);
    if (reported != usable) __builtin_trap();
    if (!stat->extended && Filled(stat->status) && !usable &&
        value != -kStatusStatAnswerTooShort)
      __builtin_trap();
  }
  if (!reported) return;

  const ReportItemRow* row = ItemRow(request.reportItem);
  if (row == nullptr) {
    if (value != 0) __builtin_trap();
    return;
  }
  const int64_t held = WholeEntriesIn(stat->returned, stat->extended);
  if (row->source == kFromSegments && value > held) __builtin_trap();
  if (row->source == kFromKeySpec && request.segmentNumber >= held && value != -1)
    __builtin_trap();
  if (row->source == kFromExtentInfo || row->source == kFromSystemData) {
    const Answered* reply = ExtendedStatReplyFor(row->option);
    if (value != ExtendedStatValue(row->option, reply->head, reply->returned, reply->status == 0))
      __builtin_trap();
  }
}

// What a run showed: standard output and error, and its value and status.
struct Shown {
  char* out;
  size_t outSize;
  char* err;
  size_t errSize;
  int64_t value;
  int exitStatus;
};

Shown Run(const uint8_t* script, const uint8_t* end, const Request& request) {
  gScript.next = script;
  gScript.end = end;
  gCalls = 0;
  Shown shown{};
  FILE* out = open_memstream(&shown.out, &shown.outSize);
  FILE* err = open_memstream(&shown.err, &shown.errSize);
  if (out == nullptr || err == nullptr) std::abort();
  FILE* const savedOut = stdout;
  FILE* const savedErr = stderr;
  stdout = out;
  stderr = err;
  static StatReplies replies;
  shown.value = RunRequest(request, &replies);
  shown.exitStatus = ExitStatusFor(shown.value);
  stdout = savedOut;
  stderr = savedErr;
  std::fclose(out);
  std::fclose(err);
  return shown;
}

bool Same(const char* a, size_t aSize, const char* b, size_t bSize) {
  return aSize == bSize && std::memcmp(a, b, aSize) == 0;
}

}  // namespace

StandardEntry BindStandardEntry() { return gScript.libraryLoads ? ScriptedStandard : nullptr; }
ExtendedEntry BindExtendedEntry() {
  return gScript.libraryLoads && gScript.hasBtrvEx ? ScriptedExtended : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  gScript.libraryLoads = (data[0] & 1) != 0;
  gScript.hasBtrvEx = (data[0] & 2) != 0;
  gScript.seed = data[9];

  Request request{};
  request.trace = (data[0] & 4) != 0;
  request.reportItem = data[1];
  request.segmentNumber = static_cast<int32_t>(DecodeFixed32(data + 2));
  request.ownerLength = data[6] % (kOwnerTextLimit + 1);
  // Names up to 299 characters: some too long to hand to the engine at all.
  const size_t nameLength = DecodeFixed16(data + 7) % 300;
  char* name = static_cast<char*>(std::malloc(nameLength + 1));
  std::memset(name, 'f', nameLength);
  name[nameLength] = 0;
  request.fileName = name;

  // Two owner names of one length, differing in every byte.
  unsigned char owners[2][kOwnerBufferSize] = {};
  for (int i = 0; i < request.ownerLength; ++i) {
    owners[0][i] = static_cast<unsigned char>(data[9] + 29 * i + 1);
    owners[1][i] = static_cast<unsigned char>(~owners[0][i]);
  }

  Shown shown[2];
  for (int run = 0; run < 2; ++run) {
    gScript.second = run == 1;
    std::memcpy(request.owner, owners[run], sizeof request.owner);
    shown[run] = Run(data + kHeaderSize, data + size, request);
    CheckRun(request, shown[run].value);
  }
  if (shown[0].value != shown[1].value || shown[0].exitStatus != shown[1].exitStatus ||
      !Same(shown[0].out, shown[0].outSize, shown[1].out, shown[1].outSize) ||
      !Same(shown[0].err, shown[0].errSize, shown[1].err, shown[1].errSize)) {
    std::fprintf(stderr, "fuzz_query: the runs differ\n--- first:\n%.*s%.*s--- second:\n%.*s%.*s",
                 static_cast<int>(shown[0].outSize), shown[0].out,
                 static_cast<int>(shown[0].errSize), shown[0].err,
                 static_cast<int>(shown[1].outSize), shown[1].out,
                 static_cast<int>(shown[1].errSize), shown[1].err);
    __builtin_trap();
  }

  if (nameLength >= kKeyBufferSize && shown[0].value != -kStatusInvalidFileName) __builtin_trap();
  if (nameLength < kKeyBufferSize && !gScript.libraryLoads &&
      shown[0].value != -kStatusEngineUnavailable)
    __builtin_trap();
  for (Shown& s : shown) {
    std::free(s.out);
    std::free(s.err);
  }
  std::free(name);
  return 0;
}
