// Message queues over a fixed, growing array of entries chained by index.
#include "tmsg/queue.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "msg_internal.h"
#include "tsl/status.h"

struct TMSGQ_HANDLE {
  struct Entry {
    int next = -1;
    TIPC_MSG* msg = nullptr;
  };
  bool ended = false;
  std::vector<Entry> entries;
  int head = -1;
  int cursor = -1;
  int freeList = -1;
  int tail = -1;
  HTIPC connection = nullptr;

  long InUse() const {
    long n = 0;
    for (int e = head; e != -1; e = entries[static_cast<size_t>(e)].next) ++n;
    return n;
  }
  void Release(int e) {
    entries[static_cast<size_t>(e)].msg = nullptr;
    entries[static_cast<size_t>(e)].next = freeList;
    freeList = e;
  }
  // Unlinks e, whose predecessor is prev (-1 for the head).
  void Unlink(int e, int prev) {
    const int next = entries[static_cast<size_t>(e)].next;
    if (prev == -1) head = next;
    else entries[static_cast<size_t>(prev)].next = next;
    if (tail == e) tail = prev;
  }
};

namespace {

bool BadQueue(HTMSGQ q) { return TIPC_IsBadPointer(q); }

TIPC_MSG* MinusOne() { return reinterpret_cast<TIPC_MSG*>(static_cast<intptr_t>(-1)); }

bool SameCmdId(const TIPC_MSG* m, const TMSG_CMDID* id) {
  const TMSG* t = reinterpret_cast<const TMSG*>(m->data);
  return tmsg::HeaderWord(t, 4) == id->session && tmsg::HeaderWord(t, 5) == id->sequence;
}

// Reads what has arrived, without waiting, before a take; false (a warning pushed) when the
// read failed.
bool Refresh(HTMSGQ q) {
  if (TMSGQ_Read(q, 0) >= 0) return true;
  TSL_PushStatus(2090020, 0, 0, "Warning: attempt to refresh TMSG queue failed");
  return false;
}

// The first message that match accepts, removed or left in place; the cursor ends after a
// removed one, on one left in place, or on the last message when none matched.
template <class Match>
TIPC_MSG* TakeFirst(HTMSGQ q, Match match, int remove) {
  int prev = -1;
  for (int e = q->head; e != -1; prev = e, e = q->entries[static_cast<size_t>(e)].next) {
    q->cursor = prev;
    TIPC_MSG* m = q->entries[static_cast<size_t>(e)].msg;
    if (!match(m)) continue;
    if (remove) {
      const int after = q->entries[static_cast<size_t>(e)].next;
      q->Unlink(e, prev);
      q->cursor = after;
      q->Release(e);
    } else {
      q->cursor = e;
    }
    return m;
  }
  if (prev != -1) q->cursor = prev;
  return nullptr;
}

}  // namespace

namespace tmsg {
HTIPC QueueConnection(HTMSGQ q) { return BadQueue(q) ? nullptr : q->connection; }
}  // namespace tmsg

HTMSGQ TMSGQ_Create(long entries) {
  auto* q = new (std::nothrow) TMSGQ_HANDLE;
  if (q == nullptr) {
    TSL_PushStatus(2010010, 0, 0, "Cannot allocate TMSGQ Header structure");
    return nullptr;
  }
  if (entries < 0 || entries > 1000000) entries = 0;
  try {
    q->entries.resize(static_cast<size_t>(entries));
  } catch (const std::bad_alloc&) {
    delete q;
    TSL_PushStatus(2010020, 0, 0, "Cannot allocate TMSGQ queue structure");
    return nullptr;
  }
  TMSGQ_Reset(q, 0);
  return q;
}

int TMSGQ_Resize(HTMSGQ q, long entries) {
  if (BadQueue(q)) {
    TSL_PushStatus(2170005, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  const long inUse = q->InUse();
  if (inUse > entries) {
    TSL_PushStatus(2170010, 0, 0, "Queue not truncated, entries in use > lSize");
    return -1;
  }
  // Rebuilt in arrival order: the queued messages take the first entries.
  std::vector<TMSGQ_HANDLE::Entry> fresh;
  try {
    fresh.resize(static_cast<size_t>(entries));
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(2170020, -1, 0, "Cannot reallocate TMSGQ queue structure from %ld to %ld items.",
                   inUse, entries);
    return -1;
  }
  int i = 0;
  int newCursor = -1;
  for (int e = q->head; e != -1; e = q->entries[static_cast<size_t>(e)].next, ++i) {
    fresh[static_cast<size_t>(i)].msg = q->entries[static_cast<size_t>(e)].msg;
    fresh[static_cast<size_t>(i)].next = -1;
    if (i > 0) fresh[static_cast<size_t>(i - 1)].next = i;
    if (e == q->cursor) newCursor = i;
  }
  q->entries.swap(fresh);
  q->head = i > 0 ? 0 : -1;
  q->tail = i - 1;
  q->cursor = newCursor;
  q->freeList = -1;
  for (long e = entries - 1; e >= i; --e) q->Release(static_cast<int>(e));
  return 0;
}

int TMSGQ_Reset(HTMSGQ q, int freeMessages) {
  if (BadQueue(q)) {
    TSL_PushStatus(2020010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  for (auto& e : q->entries) {
    if (freeMessages && e.msg != nullptr) TIPC_FreeMsg(e.msg);
    e.msg = nullptr;
  }
  q->head = q->cursor = q->tail = q->freeList = -1;
  for (int e = static_cast<int>(q->entries.size()) - 1; e >= 0; --e) q->Release(e);
  q->ended = false;
  return 0;
}

int TMSGQ_ResumeReading(HTMSGQ q) {
  if (BadQueue(q)) {
    TSL_PushStatus(2020020, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  q->ended = false;
  return 0;
}

int TMSGQ_ReadingStopped(HTMSGQ q) {
  if (BadQueue(q)) return -1;
  return q->ended ? 1 : 0;
}

int TMSGQ_Free(HTMSGQ q, int freeMessages) {
  if (BadQueue(q)) {
    TSL_PushStatus(2020010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  // Only queued messages belong to the queue; taken ones belong to their takers.
  if (freeMessages) {
    for (int e = q->head; e != -1; e = q->entries[static_cast<size_t>(e)].next) {
      TIPC_FreeMsg(q->entries[static_cast<size_t>(e)].msg);
    }
  }
  delete q;
  return 0;
}

int TMSGQ_AttachIPC(HTMSGQ q, HTIPC connection) {
  if (BadQueue(q)) {
    TSL_PushStatus(2030010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  if (TIPC_IsBadPointer(connection)) {
    TSL_PushStatus(2030020, -1, 0, "Null HTIPC specified!");
    return -1;
  }
  q->connection = connection;
  return 0;
}

int TMSGQ_DetachIPC(HTMSGQ q, int reset, int freeMessages) {
  if (BadQueue(q)) {
    TSL_PushStatus(2040010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  q->connection = nullptr;
  if (reset) return TMSGQ_Reset(q, freeMessages);
  return 0;
}

long TMSGQ_Read(HTMSGQ q, long waitMs) {
  if (BadQueue(q)) {
    TSL_PushStatus(2080010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  long count = 0;
  const auto start = std::chrono::steady_clock::now();
  while (!q->ended && count < TMSGQ_READ_MAX) {
    if (q->freeList == -1 &&
        TMSGQ_Resize(q, static_cast<long>(q->entries.size()) + 10) != 0) {
      TSL_PushStatus(2080015, -1, 0, "Error resizing TMSG queue by adding 10 entries!");
      return -1;
    }
    TIPC_MSG* rec = TIPC_Readmsg(q->connection, nullptr, 0);
    if (rec == MinusOne()) {
      TSL_PushStatus(2080020, -1, 0, "Error reading from HTIPC!");
      return -1;
    }
    if (rec == nullptr) {
      if (count > 0 || waitMs == 0) break;
      long left = -1;
      if (waitMs != -1) {
        const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count());
        if (elapsed > waitMs) break;
        left = waitMs - elapsed + 1;
      }
      // Woken by the frame's bytes, not by a tick; a connection without a descriptor
      // (which the next read reports) is looked at again shortly.
      if (TIPC_WaitReadable(q->connection, left) < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 ? 10 : std::min(left, 10L)));
      }
      continue;
    }
    if (TMSG_AcceptFrame(rec) != 0) {
      char peer[160] = {};
      TIPC_GetAddress(q->connection, TIPC_PEER, peer, sizeof peer);
      TSL_PushStatus(2080030, 0, 0, "Message of %ld bytes from %s dropped", static_cast<long>(rec->size),
                     static_cast<const char*>(peer));
      TIPC_FreeMsg(rec);
      continue;
    }
    const int e = q->freeList;
    q->freeList = q->entries[static_cast<size_t>(e)].next;
    q->entries[static_cast<size_t>(e)] = {-1, rec};
    if (q->tail == -1) q->head = e;
    else q->entries[static_cast<size_t>(q->tail)].next = e;
    q->tail = e;
    q->cursor = e;
    ++count;
    if (tmsg::HeaderWord(reinterpret_cast<const TMSG*>(rec->data), 3) == TMSG_TYPE_DISCONNECT) {
      q->ended = true;
    }
  }
  return count;
}

TIPC_MSG* TMSG_GetMessage(HTMSGQ q, int method, const TMSG_CMDID* cmdId, int remove, int refresh) {
  if (BadQueue(q)) {
    TSL_PushStatus(2090010, -1, 0, "Null HTMSGQ specified!");
    return MinusOne();
  }
  const bool refreshFailed = refresh && !Refresh(q);
  auto next = [&](int e) { return q->entries[static_cast<size_t>(e)].next; };
  TIPC_MSG* found = nullptr;
  switch (method) {
    case TMSGQ_OLDEST: {
      const int e = q->head;
      if (e == -1) break;
      found = q->entries[static_cast<size_t>(e)].msg;
      if (remove) {
        q->Unlink(e, -1);
        q->cursor = -1;
        q->Release(e);
      } else {
        q->cursor = e;
      }
      break;
    }
    case TMSGQ_NEXT: {
      const int prev = q->cursor;
      const int e = prev == -1 ? q->head : next(prev);
      if (e == -1) {
        q->cursor = -1;
        break;
      }
      found = q->entries[static_cast<size_t>(e)].msg;
      if (remove) {
        q->Unlink(e, prev);
        q->Release(e);
      } else {
        q->cursor = e;
      }
      break;
    }
    case TMSGQ_BY_CMDID: {
      if (cmdId == nullptr) break;
      found = TakeFirst(q, [cmdId](const TIPC_MSG* m) { return SameCmdId(m, cmdId); }, remove);
      break;
    }
    default:
      TSL_PushStatus(2090030, -1, 0, "Invalid access method specified!");
      return MinusOne();
  }
  if (found == nullptr && refreshFailed) {
    TSL_PushStatus(2090040, 0, 0, "Warning: attempt to refresh TMSG queue failed");
    return MinusOne();
  }
  return found;
}

TIPC_MSG* TMSG_GetMessageOfType(HTMSGQ q, long type, int remove, int refresh) {
  if (BadQueue(q)) {
    TSL_PushStatus(2090010, -1, 0, "Null HTMSGQ specified!");
    return MinusOne();
  }
  const bool refreshFailed = refresh && !Refresh(q);
  TIPC_MSG* found = TakeFirst(
      q, [type](const TIPC_MSG* m) { return tmsg::HeaderWord(reinterpret_cast<const TMSG*>(m->data), 3) == type; },
      remove);
  if (found == nullptr && refreshFailed) {
    TSL_PushStatus(2090040, 0, 0, "Warning: attempt to refresh TMSG queue failed");
    return MinusOne();
  }
  return found;
}

long TMSGQ_GetCapacity(HTMSGQ q) { return BadQueue(q) ? -1 : static_cast<long>(q->entries.size()); }
