// Sending and waiting on a session; resolving, name listing and commands.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <thread>

#include "byte_order.h"
#include "msg_internal.h"
#include "session_internal.h"
#include "tsl/bytes.h"

using tsess::Bad;
using tsess::Loc;

namespace {

TIPC_MSG* Code(intptr_t v) { return reinterpret_cast<TIPC_MSG*>(v); }
bool Is(const TIPC_MSG* m, intptr_t v) { return reinterpret_cast<intptr_t>(m) == v; }
bool WaitFailed(const TIPC_MSG* m) { return m == nullptr || Is(m, -1) || Is(m, -2); }
long WaitValue(const TIPC_MSG* m) { return Is(m, -2) ? -2 : -1; }

// Sends are bounded even when the caller's wait is "do not wait".
long SendTimeout(HTSESS s, long timeoutMs) { return timeoutMs == 0 ? s->defaultWait : timeoutMs; }

using Clock = std::chrono::steady_clock;

// Whole seconds since start, as the waits count them.
long WholeSeconds(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
}

// The rest of a wait begun at start with timeoutMs, spent waiting for input: it ends with the
// input, or when the whole-second count above passes the time-out. A wait that does not read
// from the connection, or one without a descriptor, looks again after a short sleep.
void AwaitInput(HTSESS s, Clock::time_point start, long timeoutMs, bool reads) {
  long left = -1;
  if (timeoutMs != -1) {
    const auto giveUp = start + std::chrono::seconds(timeoutMs / 1000 + 1);
    left = std::max<long>(
        1, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count()) + 1);
  }
  if (!reads || TIPC_WaitReadable(tmsg::QueueConnection(s->queue), left) < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

unsigned char* Copy(const unsigned char* p, long n) {
  auto* c = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n > 0 ? n : 1)));
  if (c != nullptr && n > 0) std::memcpy(c, p, static_cast<size_t>(n));
  return c;
}

void HandStatusToCallback(HTSESS s, TMSG* m, long flags) {
  const long type = tmsg::HeaderWord(m, 3);
  if (type != TMSG_TYPE_STATUS && type != TMSG_TYPE_STATUSARRAY) return;
  if (type == TMSG_TYPE_STATUSARRAY && (flags & TSESS_GETMSG_NO_STATUSARRAY_CALLBACK)) return;
  if (TMSG_ConvertData(m) != 0) return;
  const long len = tsess::DataLength(m);
  if (type == TMSG_TYPE_STATUS) {
    if (len < TMSG_STATUS_BYTES) return;
    const TSL_STATUS e = tsess::DecodeStatus(TMSG_GetDataPtr(m));
    s->callback(s->callbackData, 1, &e, TMSG_STATUS_BYTES);
  } else {
    s->callback(s->callbackData, 2, TMSG_GetDataPtr(m), len);
  }
}

// A message handed out: traced, and a status given to the callback.
TIPC_MSG* HandOut(HTSESS s, TIPC_MSG* m, long flags) {
  TMSG* t = tsess::Header(m);
  if (t != nullptr) {
    TSESS_TraceMessage(s, t, "In ");
    if (s->callback != nullptr) HandStatusToCallback(s, t, flags);
  }
  return m;
}

}  // namespace

long TSESS_SendBuiltMessage(HTSESS s, TMSG* msg, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(80, 10), -1, 0, "Invalid HTSESS passed!");
    TMSG_Free(msg);
    return -1;
  }
  if (TIPC_IsBadPointer(msg)) {
    TSL_PushStatus(Loc(80, 20), -1, 0, "Invalid Message pointer resulted from TMSG_BuildMessage!");
    return -1;
  }
  TSESS_TraceMessage(s, msg, "Out");
  const long r = TMSG_SendMessage(s->queue, msg, timeoutMs);
  TMSG_Free(msg);
  if (r <= 0) TSL_PushStatus(Loc(80, 30), -1, 0, "Error on TMSG_SendMessage!");
  return r;
}

long TSESS_SendMessage(HTSESS s, long type, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n,
                       const TMSG_TRIPLE* to, long dataLength, const void* data, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(80, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  const TMSG_CMDID id = tsess::NextCmdId(s, cmdId);
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, from != nullptr ? from : &s->own, n, to, dataLength, data);
  if (m == nullptr) {
    TSL_PushStatus(Loc(80, 20), -1, 0, "Invalid Message pointer resulted from TMSG_BuildMessage!");
    return -1;
  }
  return TSESS_SendBuiltMessage(s, m, timeoutMs);
}

long TSESS_SendResultPieces(HTSESS s, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n, const TMSG_TRIPLE* to,
                            long blockCount, const TMSG_PIECE* pieces, long pieceCount, long value, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(90, 5), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  const TMSG_CMDID id = tsess::NextCmdId(s, cmdId);
  TMSG* m = TMSG_BuildResultMessagePieces(&id, nullptr, from != nullptr ? from : &s->own, n, to, blockCount, pieces,
                                          pieceCount, value);
  if (m == nullptr) {
    TSL_PushStatus(Loc(90, 20), -1, 0, "Invalid pointer resulted from TMSG_BuildMessage!");
    return -1;
  }
  TSESS_TraceMessage(s, m, "Out");
  const long r = TMSG_SendMessage(s->queue, m, timeoutMs);
  TMSG_Free(m);
  if (r <= 0) TSL_PushStatus(Loc(90, 10), -1, 0, "Error on TMSG_SendMessage!");
  return r;
}

long TSESS_SendResult(HTSESS s, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n,
                      const TMSG_TRIPLE* to, long blockCount, const void* blocks, long blocksLength,
                      long value, long timeoutMs) {
  const TMSG_PIECE whole{blocks, blocksLength};
  return TSESS_SendResultPieces(s, cmdId, from, n, to, blockCount, &whole, 1, value, timeoutMs);
}

TIPC_MSG* TSESS_GetMessageEx(HTSESS s, int method, const TMSG_CMDID* cmdId, int remove, int refresh,
                             long timeoutMs, long flags) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(45, 10), -1, 0, "Invalid HTSESS passed!");
    return Code(-1);
  }
  const auto start = Clock::now();
  for (;;) {
    TIPC_MSG* m = TMSG_GetMessage(s->queue, method, cmdId, remove, refresh);
    if (Is(m, -1)) return m;
    if (m != nullptr) return HandOut(s, m, flags);
    if (timeoutMs == 0) return nullptr;
    // Reads stand still after a DISCONNECT, so the connection's end is never seen either:
    // nothing more can come, and a wait (without limit above all) would never end.
    if (TMSGQ_ReadingStopped(s->queue) == 1) {
      TSL_PushStatus(Loc(45, 20), -1, 0, "Disconnect received: no more messages come on this session!");
      return Code(-1);
    }
    // Counted in whole seconds from the start of this wait, so never shorter than asked.
    if (timeoutMs != -1 && WholeSeconds(start) > timeoutMs / 1000) return Code(-2);
    AwaitInput(s, start, timeoutMs, refresh != 0);
  }
}

TIPC_MSG* TSESS_GetMessageOfType(HTSESS s, long type, int remove, int refresh) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(45, 10), -1, 0, "Invalid HTSESS passed!");
    return Code(-1);
  }
  TIPC_MSG* m = TMSG_GetMessageOfType(s->queue, type, remove, refresh);
  return m == nullptr || Is(m, -1) ? m : HandOut(s, m, 0);
}

int TSESS_MessageWaiting(HTSESS s) {
  if (Bad(s)) return 0;
  // What is queued first: a read costs a call.
  TIPC_MSG* m = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 0, 0);
  if (m == nullptr) m = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 0, 1);
  return m != nullptr && !Is(m, -1) ? 1 : 0;
}

int TSESS_WaitForInput(HTSESS s, long timeoutMs) {
  if (Bad(s) || TMSGQ_ReadingStopped(s->queue) != 0) return -1;
  return TIPC_WaitReadable(tmsg::QueueConnection(s->queue), timeoutMs);
}

TIPC_MSG* TSESS_GetMessage(HTSESS s, int method, const TMSG_CMDID* cmdId, int remove, int refresh,
                           long timeoutMs) {
  return TSESS_GetMessageEx(s, method, cmdId, remove, refresh, timeoutMs, 0);
}

int TSESS_FreeMessage(TIPC_MSG* msg) { return TMSG_FreeMessage(msg); }

TMSG* TSESS_GetMessageHeader(TIPC_MSG* msg) { return TMSG_GetHeader(msg); }

unsigned char* TSESS_GetMessageData(TIPC_MSG* msg) {
  TMSG* m = tsess::Header(msg);
  if (m == nullptr || tsess::DataLength(m) <= 0) return nullptr;
  return TMSG_GetDataPtr(m);
}

const TMSG_TRIPLE* TSESS_GetMessageFrom(TIPC_MSG* msg) {
  TMSG* m = tsess::Header(msg);
  if (m == nullptr) return reinterpret_cast<const TMSG_TRIPLE*>(static_cast<intptr_t>(-1));
  // Three host-order words at byte 40 of a malloc'd buffer.
  return reinterpret_cast<const TMSG_TRIPLE*>(tmsg::Bytes(m) + 40);
}

long TSESS_GetMessageType(TIPC_MSG* msg) {
  TMSG* m = tsess::Header(msg);
  return m == nullptr ? -1 : tmsg::HeaderWord(m, 3);
}

int TSESS_ConvertMessage(TIPC_MSG* msg, const void* dict, long dictLength) {
  TMSG* m = tsess::Header(msg);
  if (m == nullptr) return -1;
  if (dict == nullptr) return TMSG_ConvertData(m);
  return TMSG_ConvertResult(m, dict, dictLength);
}

long TSESS_GetDictRowLength(const void* dict, long dictLength) {
  if (dict == nullptr || dictLength < TMSG_DICT_HEADER) return 0;
  const auto* d = static_cast<const unsigned char*>(dict);
  const int64_t columns = tsl::Load32(d);
  long total = 0;
  // Every column makes up the row, the first one too.
  for (int64_t i = 0; i < columns && TMSG_DICT_HEADER + TMSG_DICT_COLUMN * (i + 1) <= dictLength; ++i) {
    total += tsl::Load32(d, TMSG_DICT_HEADER + TMSG_DICT_COLUMN * i + 12);
  }
  return total;
}

int TSESS_ResolveObject(HTSESS s, const char* objectPath, TMSG_TRIPLE* out, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(70, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (objectPath == nullptr || out == nullptr) {
    TSL_PushStatus(Loc(70, 15), -1, 0, "No object path or result triple passed!");
    return -1;
  }
  TMSG_CMDID id{};
  const TMSG_TRIPLE to{{s->own.w[0], 0, 0}};
  if (TSESS_SendMessage(s, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &to, static_cast<long>(std::strlen(objectPath) + 1),
                        objectPath, SendTimeout(s, timeoutMs)) <= 0) {
    TSL_PushStatus(Loc(70, 20), -1, 0, "Sendmessage Failed!");
    return -1;
  }
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (r == nullptr) return -2;
  if (WaitFailed(r)) {
    TSL_PushStatus(Loc(70, 40), -1, 0, "Error on GetMessage in ResolveObject!");
    return -1;
  }
  TMSG* m = tsess::Header(r);
  TMSG_ConvertData(m);
  const long type = tmsg::HeaderWord(m, 3);
  int rc = -1;
  if (type == TMSG_TYPE_RESOLVERTN) {
    for (int i = 0; i < 3; ++i) out->w[i] = tmsg::HeaderWord(m, 10 + i);
    rc = 0;
  } else {
    if (type == TMSG_TYPE_STATUS && tsess::DataLength(m) >= TMSG_STATUS_BYTES) {
      TSL_STATUS e = tsess::DecodeStatus(TMSG_GetDataPtr(m));
      const std::string text = std::string("Returned Status: ") + e.text;
      tsl::SetStatusText(e, text);
      tsl::PushStatusEntry(e);
    }
    // Any other answer leaves the caller without an address: a failure, not a success.
    TSL_PushStatus(Loc(70, 30), -1, 0, "Did not get resolve object return!");
  }
  TSESS_FreeMessage(r);
  return rc;
}

TIPC_MSG* TSESS_EnumObjNames(HTSESS s, const TMSG_TRIPLE* to, const char* pattern, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(60, 10), -1, 0, "Invalid HTSESS passed!");
    return Code(-1);
  }
  const char* text = pattern != nullptr ? pattern : "";
  const TMSG_TRIPLE qor{{s->own.w[0], 0, 0}};
  TMSG_CMDID id{};
  if (TSESS_SendMessage(s, TMSG_TYPE_ENUMOBJNAMES, &id, nullptr, 1, to != nullptr ? to : &qor,
                        static_cast<long>(std::strlen(text) + 1), text, SendTimeout(s, timeoutMs)) <= 0) {
    TSL_PushStatus(Loc(60, 20), -1, 0, "Sendmessage Failed!");
    return Code(-1);
  }
  const auto start = Clock::now();
  for (;;) {
    TIPC_MSG* m = TMSG_GetMessage(s->queue, TMSGQ_BY_CMDID, &id, 1, 1);
    if (Is(m, -1)) return m;
    if (m != nullptr) {
      if (TMSG* t = tsess::Header(m); t != nullptr) TSESS_TraceMessage(s, t, "In ");
      return m;
    }
    if (TMSGQ_ReadingStopped(s->queue) == 1) {
      TSL_PushStatus(Loc(60, 35), -1, 0, "Disconnect received: no more messages come on this session!");
      return Code(-1);
    }
    if (timeoutMs != -1 && WholeSeconds(start) > timeoutMs / 1000) return Code(-2);
    AwaitInput(s, start, timeoutMs, true);
  }
}

namespace {

struct Outputs {
  unsigned char** dict;
  long* dictLength;
  unsigned char** result;
  long* resultLength;

  void Clear() const {
    if (dict != nullptr) *dict = nullptr;
    if (dictLength != nullptr) *dictLength = 0;
    if (result != nullptr) *result = nullptr;
    if (resultLength != nullptr) *resultLength = 0;
  }
  // Copies what the caller asked for; false when memory ran out.
  bool Hand(const unsigned char* d, long dl, const unsigned char* r, long rl) const {
    unsigned char* dc = dict != nullptr ? Copy(d, dl) : nullptr;
    unsigned char* rc = result != nullptr ? Copy(r, rl) : nullptr;
    if ((dict != nullptr && dc == nullptr) || (result != nullptr && rc == nullptr)) {
      std::free(dc);
      std::free(rc);
      return false;
    }
    if (dict != nullptr) *dict = dc;
    if (dictLength != nullptr) *dictLength = dl;
    if (result != nullptr) *result = rc;
    if (resultLength != nullptr) *resultLength = rl;
    return true;
  }
};

// A status answer to a command: 0 for success, else -1 with the reason pushed.
int JudgeStatus(const TSL_STATUS& e, const char* command, long site) {
  if (e.rc == 0) return 0;
  TSL_PushStatus(Loc(120, site), -1, 0, "Error executing cmd: %s", tsess::MaskPasswords(command).c_str());
  tsl::PushStatusEntry(e);
  return -1;
}

}  // namespace

int TSESS_ExecuteCommand(HTSESS s, const TMSG_TRIPLE* to, const char* command, long timeoutMs,
                         unsigned char** dict, long* dictLength, unsigned char** result,
                         long* resultLength) {
  const Outputs out{dict, dictLength, result, resultLength};
  out.Clear();
  if (Bad(s)) {
    TSL_PushStatus(Loc(120, 5), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  const TMSG_TRIPLE qor{{s->own.w[0], 0, 0}};
  TMSG_CMDID id{};
  if (command == nullptr ||
      TSESS_SendMessage(s, TMSG_TYPE_COMMAND, &id, nullptr, 1, to != nullptr ? to : &qor,
                        static_cast<long>(std::strlen(command) + 1), command, SendTimeout(s, timeoutMs)) <= 0) {
    TSL_PushStatus(Loc(120, 10), -1, 0, "Unable to send command message");
    return -1;
  }
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (WaitFailed(r)) {
    TSL_PushStatus(Loc(120, 20), WaitValue(r), 0, "Error receiving response to Command");
    return static_cast<int>(WaitValue(r));
  }
  TMSG* m = tsess::Header(r);
  const long type = tmsg::HeaderWord(m, 3);
  const bool converted = TMSG_ConvertData(m) == 0;
  const unsigned char* data = TMSG_GetDataPtr(m);
  const long len = tsess::DataLength(m);
  int rc = -1;
  if (!converted) {
    TSL_PushStatus(Loc(120, 60), -1, 0, "Error, invalid message received");
  } else if (type == TMSG_TYPE_STATUS) {
    rc = JudgeStatus(tsess::DecodeStatus(data), command, 30);
  } else if (type == TMSG_TYPE_STATUSARRAY) {
    const int32_t count = tsl::Load32(data);
    if (count <= 0) {
      // No entry to judge: nothing says the command succeeded.
      TSL_PushStatus(Loc(120, 31), -1, 0, "Error, invalid message received");
    } else {
      rc = JudgeStatus(tsess::DecodeStatus(data + 8 + TMSG_STATUS_BYTES * (count - 1)), command, 31);
    }
  } else if (type == TMSG_TYPE_DICT) {
    std::string dictCopy(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
    TSESS_FreeMessage(r);
    r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
    if (WaitFailed(r)) {
      TSL_PushStatus(Loc(120, 40), -1, 0, "Error receiving result message for Command");
      return -1;
    }
    m = tsess::Header(r);
    const auto* dd = reinterpret_cast<const unsigned char*>(dictCopy.data());
    if (tmsg::HeaderWord(m, 3) != TMSG_TYPE_RESULT ||
        TMSG_ConvertResult(m, dd, static_cast<long>(dictCopy.size())) != 0) {
      TSL_PushStatus(Loc(120, 50), -1, 0, "Error, invalid message received");
    } else if (!out.Hand(dd, static_cast<long>(dictCopy.size()), TMSG_GetDataPtr(m), tsess::DataLength(m))) {
      TSL_PushStatus(Loc(120, 55), -1, 0, "Error allocating result of Command");
    } else {
      rc = 0;
    }
  } else if (type == TMSG_TYPE_RESULTDICT) {
    const int32_t resultOffset = tsl::Load32(data);
    const long dl = static_cast<long>(TMSG_DICT_HEADER + TMSG_DICT_COLUMN * int64_t{tsl::Load32(data, 4)});
    if (4 + dl > resultOffset || resultOffset > len) {
      TSL_PushStatus(Loc(120, 60), -1, 0, "Error, invalid message received");
    } else if (!out.Hand(data + 4, dl, data + resultOffset, len - resultOffset)) {
      TSL_PushStatus(Loc(120, 55), -1, 0, "Error allocating result of Command");
    } else {
      rc = 0;
    }
  } else {
    TSL_PushStatus(Loc(120, 60), -1, 0, "Error, invalid message received");
  }
  TSESS_FreeMessage(r);
  return rc;
}
