#pragma once
// Password checks off the service thread: a few worker threads take the slow hash of a
// login from a bounded queue, and the service loop (woken through its wait set) gives each
// verdict to the session whose login waits for it. A login whose check finds the queue
// full waits its turn in a list of sessions (at most one entry per session), which the
// loop empties into the queue as workers free room.
//
// Setting under QOR_INFO, read at start-up (TQOR_ReadGuardSettings):
//   PasswordHashThreads  worker threads (0: half the processors, 1 to 8)
#include <cstdint>
#include <deque>
#include <memory>

#include "tqor/server.h"
#include "qorfiles/security.h"

struct TQOR_SESSION;
struct TQOR_HASH_POOL;
struct TQOR_HASH_POOL_DELETER {
  void operator()(TQOR_HASH_POOL* p) const;
};

// The server's part: the pool (made on first use) and the sessions waiting for room.
struct TQOR_HASH_STATE {
  long threads = 0;  // the setting; 0 automatic
  std::unique_ptr<TQOR_HASH_POOL, TQOR_HASH_POOL_DELETER> pool;
  std::deque<int32_t> waitingForRoom;
};

// The worker threads the setting gives on this host.
long TQOR_HashThreads(long setting);

// Queues the check of password against the stored form for session s, whose login message
// is then parked (true); or, with the queue full, puts s on the list of sessions waiting for
// room (true as well: the login is handled again when its turn comes). False when no
// worker could be started: the caller checks on the loop.
bool TQOR_HashSubmit(HTQOR q, TQOR_SESSION* s, const char* password, const char stored[TSEC_NAME_SIZE]);
// The verdicts that came back go to their sessions, whose logins are handled again; an old
// stored form that checked right is replaced by a hash. Sessions waiting for room go on.
void TQOR_HashCollect(HTQOR q);
// Checks queued or running, and sessions waiting for room.
long TQOR_HashPending(HTQOR q);
