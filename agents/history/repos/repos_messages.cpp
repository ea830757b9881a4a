// The repository's messages: the delivery check, dictionaries and results of its
// collections, commands, and what arrives while a long store operation runs.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "repos/trepos.h"
#include "repos_internal.h"
#include "tagent/frame.h"
#include "tmsg/queue.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/result.h"
#include "tsl/status.h"

using namespace trepos;

namespace {

// Set by HandleDictionary just around TSTORE_Open or TSTORE_Create and cleared right after,
// because the callback record carries only a DelayInfo. While it is null, DelayCallback can still
// log but reads no messages and returns 0.
TREPOS_STATE* g_busyState = nullptr;  // the state whose store call reports progress

// Copies the payload out by the length in the header; an unreadable header, a length of 0 or less,
// or a null pointer gives an empty vector. The handlers convert the message first, so the copy
// holds the converted bytes, and then pass it to DictFits or ResultFits before casting it.
std::vector<unsigned char> Data(TIPC_MSG* m) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0 || h.dataLength <= 0) return {};
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d == nullptr) return {};
  return std::vector<unsigned char>(d, d + h.dataLength);
}

// A dictionary whose column records fit its data.
bool DictFits(const std::vector<unsigned char>& d) {
  // The column count is read from the first bytes, so the header has to be there before Load32
  // runs.
  if (d.size() < tsl::kDictHeaderSize) return false;
  const int32_t n = tsl::Load32(d.data(), 0);
  // The count is bounded before DictSize uses it, and a dictionary of no columns is refused too.
  // Bytes after the last column are allowed.
  return n > 0 && n <= 4096 && tsl::DictSize(n) <= d.size();
}

// A result whose blocks lie inside its data.
bool ResultFits(const std::vector<unsigned char>& r) {
  if (r.size() < tsl::kResultHeaderSize) return false;
  const int32_t blocks = tsl::Load32(r.data(), 0);
  if (blocks < 0 || blocks > 4096) return false;
  // The position is 64 bits wide, so the product of two 32-bit counts cannot wrap around and slip
  // past the size check.
  uint64_t at = tsl::kResultHeaderSize;
  for (int32_t b = 0; b < blocks; ++b) {
    if (at + tsl::kBlockHeaderSize > r.size()) return false;
    const int32_t rows = tsl::Load32(r.data(), at + 4), len = tsl::Load32(r.data(), at + 8);
    if (rows < 0 || len < 0) return false;
    // Steps over one block: with rows 2 and len 24 the position moves by the block header plus 48.
    // If that ends beyond the data the result is refused, so the next turn starts from a position
    // known to lie inside it.
    at += tsl::kBlockHeaderSize + static_cast<uint64_t>(rows) * static_cast<uint64_t>(len);
    if (at > r.size()) return false;
  }
  return true;
}

// Whether two dictionaries describe the same rows (column count, types, sizes, offsets, blocks).
bool SameLayout(const TDICT* a, const std::vector<unsigned char>& b) {
  // The second dictionary must have passed DictFits, since it is cast and its columns are read
  // without further checks. Column names are not compared: a renamed column still matches, while a
  // LONG against a DOUBLE does not.
  if (a == nullptr) return false;
  const TDICT* bd = reinterpret_cast<const TDICT*>(b.data());
  const int32_t n = tsl::DictColumnCount(a);
  if (n != tsl::DictColumnCount(bd)) return false;
  for (int32_t i = 0; i < n; ++i) {
    const TDICTCOL* x = tsl::DictColumn(a, i);
    const TDICTCOL* y = tsl::DictColumn(bd, i);
    if (tsl::ColType(x) != tsl::ColType(y) || tsl::ColSize(x) != tsl::ColSize(y) ||
        tsl::ColOffset(x) != tsl::ColOffset(y) || tsl::ColBlock(x) != tsl::ColBlock(y))
      return false;
  }
  return true;
}

// The frame's acknowledgement of a stop ends the route through the server: the collectors
// hear of the release only if it leaves before. Only the own server's stop counts here; the
// frame answers every other sender.
void ReleaseOnServerStop(TREPOS_STATE* st, TIPC_MSG* m) {
  TMSG_HEADER h{};
  TMSG_TRIPLE own{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) return;
  TSESS_CopyOwnAddress(st->session, &own);
  // The server's address is the agent's own first word followed by two zeros. With own address
  // {7,3,0} a stop from {7,0,0} releases the collections, while one from {7,4,0} or {8,0,0}
  // changes nothing here.
  if (h.sender.w[0] == own.w[0] && h.sender.w[1] == 0 && h.sender.w[2] == 0) TREPOS_ReleaseAll(st);
}

// What DelayCallback needs for its log lines. HandleDictionary owns it and passes a plain pointer
// in userData, so it has to live as long as the store call that may use it.
struct DelayInfo {
  TSL_LOG* log = nullptr;
  std::string path;
};

// The types DelayCallback puts aside instead of handling, since dictionaries and results would
// work on stores while a store call is still running.
bool IsCollectionMessage(long type) {
  return type == TMSG_TYPE_DICT || type == TMSG_TYPE_RESULT || type == TMSG_TYPE_BEGINSYNCH ||
         type == TMSG_TYPE_ENDSYNCH;
}

// Serves as progress, status and start callback alike and tells the cases apart by n: below 0 it
// is an event code, from 0 up the percentage done. Each call also takes at most one message from
// the session, so that the agent stays reachable while the store call blocks its normal loop.
int DelayCallback(TSTORE_DELAYCALLBACK* record, long n) {
  auto* info = static_cast<DelayInfo*>(record->userData);
  TREPOS_STATE* st = g_busyState;
  const std::string path = info != nullptr ? info->path : std::string();
  TSL_LOG* log = info != nullptr ? info->log : nullptr;
  if (n < 0) {
    if (n == -100) {
      TSL_PushStatus(13100100, 0, 0, "Converting TSTORE %s to new format.", path);
      TSL_PrintStatusToLog(log, 2, 1);
    } else if (n == -1) {
      TSL_PushStatus(13100300, 0, 0, "Operation on TSTORE %s started.", path);
      TSL_PrintStatusToLog(log, 2, 1);
    } else if (n == -2) {
      TSL_PushStatus(13100500, 0, 0, "Operation on TSTORE %s completed.", path);
      TSL_PrintStatusToLog(log, 2, 1);
    } else if (n == -3 || n == -4) {
      TSL_PushStatus(13100600, -1, 0, "Error while converting TSTORE %s", path);
      TSL_PrintStatusToLog(log, 1, 1);
    } else {
      TSL_PushStatus(13100700, 0, 0, "Unknown delay callback from TSTORE routines for %s", path);
      TSL_PrintStatusToLog(log, 2, 1);
    }
  } else if (st != nullptr) {
    st->busyPercent = n;
  }
  if (st == nullptr || st->session == nullptr) return 0;
  TIPC_MSG* m = TSESS_GetMessage(st->session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
  // The error value is tested ahead of the general pointer check, so that a failed read is logged
  // and not taken for an empty queue.
  if (m == reinterpret_cast<TIPC_MSG*>(-1)) {
    TSL_PushStatus(13100800, -1, 0, "Error getting TMSG in %s", path);
    TSL_PrintStatusToLog(log, 1, 1);
    return 0;
  }
  if (TIPC_IsBadPointer(m)) return 0;
  const long type = TSESS_GetMessageType(m);
  if (IsCollectionMessage(type)) {
    // Kept for when the operation ends; beyond the bound they are lost, and counted.
    if (static_cast<long>(st->held.size()) < st->heldLimit) {
      // Added at the back and taken from the front by DrainHeld, which keeps the order of arrival.
      // The queue now owns the message; DrainHeld or TREPOS_Free frees it.
      st->held.push_back(m);
    } else {
      ++st->heldDropped;
      TSESS_FreeMessage(m);
    }
    return 0;
  }
  if (type == TMSG_TYPE_COMMAND || type == TMSG_TYPE_RESOLVE) {
    // Statuses already waiting go to the log first, so that the reply below carries only the busy
    // status.
    if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(log, 1, 1);
    // Event codes are negative and give 0%; a progress call with n = 40 reports 40%.
    const long percent = n < 0 ? 0 : n;
    TSL_PushStatus(13020810, -1, 0, "REPOS agent is busy doing a long operation (%d%% completed.) Please try again later.",
                   percent);
    TMSG_HEADER h{};
    TMSG_TRIPLE from{};
    // The address the request was sent to becomes the sender of the reply. If the header cannot be
    // read, it stays all zero.
    if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) == 0) TMSG_GetDestination(TSESS_GetMessageHeader(m), 0, &from);
    TSESS_SendStatusStack(st->session, m, &from, 0);
    TSL_ResetStatus(0);
    std::string text = MessageText(m);
    const char* rest = nullptr;
    // Command id 220 is still answered by SendVersion, after the busy status. The tests run from
    // left to right, so nothing is sent for other commands or for a resolve.
    if (type == TMSG_TYPE_COMMAND && TSL_ParseCommandID(text.c_str(), &rest) == 220 && SendVersion(st, m) < 0) {
      TSL_PushStatus(13100840, -1, 0, "Error processing message");
      TSL_PrintStatusToLog(log, 1, 1);
    }
    TSESS_FreeMessage(m);
  } else {
    // A stop in the middle of the operation: the collectors hear of it before the frame's
    // acknowledgement ends the route, as they do outside one.
    if (type == TMSG_TYPE_SHUTDOWN || type == TMSG_TYPE_DISCONNECT) ReleaseOnServerStop(st, m);
    // The message is not freed on this path; it is left to the frame, as when HandleOne returns 0.
    if (TAGENT_HandleCommonMessage(m) < 0) {
      TSL_PushStatus(13100840, -1, 0, "Error processing message");
      TSL_PrintStatusToLog(log, 1, 1);
    }
  }
  return TAGENT_StopRequested() ? -2 : 0;
}

// Declared ahead because the calls form a circle: HandleDictionary drains the queue, DrainHeld
// calls HandleOne, and that may call HandleDictionary again.
void DrainHeld(TREPOS_STATE* st);

// Takes a collection from RUNNING to STORING by opening or creating its store with the dictionary
// received. Returns 1 when the message is dealt with, which includes a layout mismatch, and -1
// when the collection is unknown, not RUNNING, or its store could not be opened.
int HandleDictionary(TREPOS_STATE* st, TIPC_MSG* msg, const TMSG_TRIPLE& to) {
  TREPOS_COLLECTION* c = TREPOS_FindCollection(st, to.w[2]);
  if (c == nullptr) {
    TSL_PushStatus(13020010, -1, 0, "Dictionary message returned to an invalid object id, ID=%d", static_cast<long>(to.w[2]));
    return -1;
  }
  // This also turns away a second dictionary for a collection that is already STORING, so an open
  // store is not replaced under it.
  if (c->status != TREPOS_RUNNING) {
    TSL_PushStatus(13020012, -1, 0,
                   "Dictionary message for collection %s.%s received, but rejecting it since collection has not been "
                   "started yet.  Repos status = %ld",
                   Entity(*c), Name(*c), static_cast<long>(c->status));
    return -1;
  }
  TSESS_ConvertMessage(msg, nullptr, 0);
  const std::vector<unsigned char> dict = Data(msg);
  if (!DictFits(dict)) {
    TSL_PushStatus(13020013, -1, 0, "Dictionary message for collection %s.%s does not hold a whole dictionary",
                   Entity(*c), Name(*c));
    return -1;
  }
  if (c->store != nullptr) TSTORE_Close(c->store);
  c->store = nullptr;
  auto info = std::make_unique<DelayInfo>();
  info->log = st->log;
  info->path = Path(*c);
  TSTORE_DELAYCALLBACK cb{};
  cb.reportInterval = trepos::ReadLong(st->cfg, "Agents/" + st->agentName, "StoreReportIntervalSEC", 5);
  cb.userData = info.get();
  cb.progress = DelayCallback;
  cb.status = DelayCallback;
  cb.start = DelayCallback;
  // Id and path are copied because c points into the table, whose records move when LoadCollection
  // enlarges it; after the store call the record is looked up again by id.
  const int32_t id = c->id;
  const std::string path = Path(*c);
  TSTORE* store = nullptr;
  // These must be set before the store call, since DelayCallback runs inside it and finds the
  // session and the held queue through g_busyState.
  g_busyState = st;
  st->busy = true;
  st->busyPercent = 0;
  // An existing store keeps its own dictionary, so it is opened as it is and compared further
  // down; only a new one is built from the dictionary received.
  if (TSTORE_Exists(path.c_str())) {
    store = TSTORE_Open(path.c_str(), 2, &cb);
  } else {
    // A copy is changed, so the collection's record keeps its configured store type and no pointer
    // to the local key field outlives this block.
    TSTOREDEF def = c->def;
    TKEYFIELD key{TKEYFIELD_TIME, 0, 1, 1};
    def.storeType = TSTORE_TYPE_STANDARD;
    def.keyFields = &key;
    def.keyFieldCount = 1;
    store = TSTORE_Create(&def, reinterpret_cast<const TDICT*>(dict.data()));
  }
  st->busy = false;
  g_busyState = nullptr;
  // The table may have been touched by nothing but this call; find the record again.
  c = TREPOS_FindCollection(st, id);
  if (store == nullptr || c == nullptr) {
    // If the collection has gone in the meantime, no record can take over the handle, so it is
    // closed here.
    if (store != nullptr) TSTORE_Close(store);
    if (c != nullptr)
      TSL_PushStatus(13020011, -1, 0, "Unable to open data store for repository %s.%s", Entity(*c), Name(*c));
    DrainHeld(st);
    return -1;
  }
  if (!SameLayout(TSTORE_GetStoreDictionary(store), dict)) {
    TSTORE_Close(store);
    TSL_PushStatus(13020014, -1, 0,
                   "The dictionary received for %s.%s differs from that of its store %s: the collection is stopped",
                   Entity(*c), Name(*c), path);
    TSL_PrintStatusToLog(st->log, 1, 1);
    TREPOS_StopCollection(st, c, false, false);
    // Set after the stop, so that the mismatch is the status that remains whatever StopCollection
    // left there. A later dictionary is then refused, as the status is not RUNNING.
    c->status = TREPOS_DICT_MISMATCH;
    DrainHeld(st);
    return 1;
  }
  c->store = store;
  c->status = TREPOS_STORING;
  c->openTime = static_cast<int32_t>(TSL_ClockNow());
  // Drained only once store and status are set: HandleResult discards results of a collection
  // without a store, and those held may belong to this very one.
  DrainHeld(st);
  return 1;
}

int HandleResult(TREPOS_STATE* st, TIPC_MSG* msg, const TMSG_TRIPLE& to, const TMSG_HEADER& h) {
  TREPOS_COLLECTION* c = TREPOS_FindCollection(st, to.w[2]);
  if (c == nullptr) {
    TSL_PushStatus(13020020, -1, 0, "Result message returned to an invalid object id, ID=%d", static_cast<long>(to.w[2]));
    return -1;
  }
  // Results that come before the store is open, or that carry the id of an earlier attachment, are
  // consumed without a status. With attachId sequence 12, a late result of sequence 11 ends here.
  if (c->store == nullptr || h.cmdId.session != c->attachId.session || h.cmdId.sequence != c->attachId.sequence)
    return 1;
  // The rows are converted by the layout of the store, which HandleDictionary has found equal to
  // that of the collector.
  const TDICT* dict = TSTORE_GetStoreDictionary(c->store);
  TSESS_ConvertMessage(msg, dict, dict != nullptr ? static_cast<long>(tsl::DictSize(tsl::DictColumnCount(dict))) : 0);
  std::vector<unsigned char> r = Data(msg);
  if (!ResultFits(r)) {
    TSL_PushStatus(13020026, -1, 0, "Result for collection (ID=%d) does not hold its blocks; dropped.",
                   static_cast<long>(c->id));
    TSL_PrintStatusToLog(st->log, 7, 1);
    // A damaged result or a failed write costs only this message: it is logged, and the return of
    // 1 keeps the collection and its store as they are.
    return 1;
  }
  const int w = TSTORE_WriteResult(c->store, reinterpret_cast<const TRESULT*>(r.data()));
  if (w != 0) {
    TSL_PushStatus(13020025, w, 0, "Could not write record to collection (ID=%d).", static_cast<long>(c->id));
    TSL_PrintStatusToLog(st->log, 7, 1);
    return 1;
  }
  // Moved on only after a successful write. ResultFits has made sure that the header holding this
  // value is present.
  c->lastCollect = tsl::Load32(r.data(), 4);
  return 1;
}

// Checks the delivery and passes the message to its handler. A result of 0 leaves the message to
// the frame, anything else means it is finished with here, and below 0 an error was met.
int HandleOne(TREPOS_STATE* st, TIPC_MSG* msg) {
  TMSG_HEADER h{};
  TMSG_TRIPLE to{}, own{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h) != 0) return -1;
  TSESS_CopyOwnAddress(st->session, &own);
  // Only the first two words must be the agent's own; the third is the object id, which the
  // handlers look up. For an agent at {7,3,0}, {7,3,12} passes and {7,4,12} is refused.
  if (h.destCount < 1 || TMSG_GetDestination(TSESS_GetMessageHeader(msg), 0, &to) != 0 || to.w[0] != own.w[0] ||
      to.w[1] != own.w[1]) {
    TSL_PushStatus(13020001, -1, 0, "Invalid message delivery, bad objpathTo");
    TSESS_SendStatusStack(st->session, msg, nullptr, 0);
    return -1;
  }
  switch (h.type) {
    case TMSG_TYPE_RESOLVE:
      return TREPOS_Resolve(st, msg, MessageText(msg));
    case TMSG_TYPE_COMMAND:
      TSESS_ConvertMessage(msg, nullptr, 0);
      return TREPOS_Command(st, msg, MessageText(msg));
    case TMSG_TYPE_DICT:
      return HandleDictionary(st, msg, to);
    case TMSG_TYPE_RESULT:
      return HandleResult(st, msg, to, h);
    case TMSG_TYPE_BEGINSYNCH:
    case TMSG_TYPE_ENDSYNCH:
      return 1;
    case TMSG_TYPE_SHUTDOWN:
    case TMSG_TYPE_DISCONNECT:
      // The release comes before the return of 0, because that return lets the frame acknowledge
      // the stop.
      ReleaseOnServerStop(st, msg);
      return 0;
    default:
      return 0;
  }
}

void DrainHeld(TREPOS_STATE* st) {
  // The loss is reported once per long operation and the counter starts again from 0.
  if (st->heldDropped > 0) {
    TSL_LogWrite(st->log, 1, "%ld collection messages were lost during a long store operation (BusyQueueSize %ld)",
                 st->heldDropped, st->heldLimit);
    st->heldDropped = 0;
  }
  while (!st->held.empty() && !st->busy) {
    TIPC_MSG* m = st->held.front();
    // Taken off before it is handled: a held dictionary may open a store and drain the queue from
    // within, and that inner run must begin with the next message.
    st->held.pop_front();
    if (HandleOne(st, m) < 0) {
      TSL_PushStatus(13000030, -1, 0, "Error processing message");
      TSL_PrintStatusToLog(st->log, 1, 1);
    }
    // Freed whatever the result, since the queue owned it and only collection messages are held,
    // which are not left to the frame.
    TSESS_FreeMessage(m);
  }
}

}  // namespace

// Frees the message unless the result is 0, in which case it still belongs to the caller. A null
// state or a bad message pointer also gives 0.
int TREPOS_HandleCommand(TREPOS_STATE* st, TIPC_MSG* msg) {
  if (st == nullptr || TIPC_IsBadPointer(msg)) return 0;
  const int r = HandleOne(st, msg);
  if (r != 0) TSESS_FreeMessage(msg);
  return r;
}
