// The password-check workers and the hand-back of their verdicts to the service loop.
#include "tqor/server_hash_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "server_sessions_internal.h"
#include "tsl/status.h"

namespace {

// Checks queued per worker before a login waits for room in the list instead.
constexpr size_t kQueuePerThread = 4;

// A job holds copies and a session id, not a pointer, because the session may be gone before a
// worker gets to it. Workers therefore never touch a session.
struct Job {
  int32_t sessionId = 0;
  char password[TSEC_NAME_SIZE] = {};
  char stored[TSEC_NAME_SIZE] = {};
};

struct Verdict {
  int32_t sessionId = 0;
  int same = 0;
  // The stored form was an old one: its replacement, when one could be made.
  bool rehashed = false;
  // Holds a usable form only when rehashed is true.
  char form[TSEC_NAME_SIZE] = {};
};

}  // namespace

// Jobs flow from Submit through the queue to a worker, and verdicts back through done to Take. The
// mutex m guards jobs, done, inFlight and stop. The workers hold the pool's address, so it cannot
// be copied.
struct TQOR_HASH_POOL {
  explicit TQOR_HASH_POOL(HTQOR server) : q(server) {}
  TQOR_HASH_POOL(const TQOR_HASH_POOL&) = delete;
  TQOR_HASH_POOL& operator=(const TQOR_HASH_POOL&) = delete;
  // The flag is set under the lock so that a worker about to wait cannot miss the wake-up. Jobs
  // still queued are dropped unchecked, and their passwords are wiped after the joins, when no
  // worker can use the queue any more.
  ~TQOR_HASH_POOL() {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
    }
    cv.notify_all();
    for (auto& t : workers) t.join();
    for (auto& j : jobs) explicit_bzero(j.password, sizeof j.password);
  }

  // False when no worker could be started.
  bool Start(long n) {
    try {
      for (long i = 0; i < n; ++i) workers.emplace_back([this] { Work(); });
    } catch (...) {
      // As many as could be started serve.
    }
    // Two workers give room for 8 queued jobs; those already taken by a worker do not count
    // against this bound.
    capacity = kQueuePerThread * workers.size();
    return !workers.empty();
  }

  // False when the queue holds its bound.
  bool Submit(const Job& job) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (jobs.size() >= capacity) return false;
      jobs.push_back(job);
      // Counts a job from here until Take hands out its verdict, so Pending also includes jobs
      // being checked and verdicts not yet collected.
      ++inFlight;
    }
    cv.notify_one();
    return true;
  }

  std::vector<Verdict> Take() {
    std::lock_guard<std::mutex> lock(m);
    std::vector<Verdict> out;
    // Swapping empties the list in one step, so workers are blocked only briefly.
    out.swap(done);
    inFlight -= static_cast<long>(out.size());
    return out;
  }

  long Pending() {
    std::lock_guard<std::mutex> lock(m);
    return inFlight;
  }

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(m);
        // The condition is tested again after each wake-up, since a wait may end without a reason.
        // Stopping takes precedence over queued jobs.
        cv.wait(lock, [this] { return stop || !jobs.empty(); });
        if (stop) return;
        job = jobs.front();
        jobs.pop_front();
      }
      Verdict v;
      v.sessionId = job.sessionId;
      int rehash = 0;
      // The slow check runs without the lock, so the workers proceed in parallel. A new form is
      // made only after a match, when the password is known to be right; failing to make one does
      // not change the verdict.
      v.same = TSEC_CheckPassword(job.password, job.stored, &rehash) == 1 ? 1 : 0;
      if (v.same && rehash) v.rehashed = TSEC_HashPassword(job.password, v.form);
      explicit_bzero(job.password, sizeof job.password);
      {
        std::lock_guard<std::mutex> lock(m);
        done.push_back(v);
      }
      // The verdict must be in the list before the loop is woken, or the loop could find nothing
      // and sleep again.
      tqor::WakeLoop(q);
    }
  }

  HTQOR q;
  std::mutex m;
  std::condition_variable cv;
  std::deque<Job> jobs;
  std::vector<Verdict> done;
  long inFlight = 0;
  size_t capacity = 0;
  bool stop = false;
  std::vector<std::thread> workers;
};

void TQOR_HASH_POOL_DELETER::operator()(TQOR_HASH_POOL* p) const { delete p; }

// A positive setting is used up to 64. Otherwise half the cores, between 1 and 8: 6 cores give 3
// and 32 give 8. An unknown number of cores is reported as 0 and gives 1.
long TQOR_HashThreads(long setting) {
  if (setting > 0) return std::min(setting, 64L);
  const long cores = static_cast<long>(std::thread::hardware_concurrency());
  return std::clamp(cores / 2, 1L, 8L);
}

namespace {

// The pool is created by the first password check and stored only once a worker runs, so after a
// failure the next check tries again.
TQOR_HASH_POOL* Pool(HTQOR q) {
  TQOR_HASH_STATE& h = q->hash;
  if (h.pool) return h.pool.get();
  std::unique_ptr<TQOR_HASH_POOL, TQOR_HASH_POOL_DELETER> pool(new (std::nothrow) TQOR_HASH_POOL(q));
  if (!pool || !pool->Start(TQOR_HashThreads(h.threads))) return nullptr;
  TSL_LogWrite(q->log, 2, "Password checks run on %ld worker threads", static_cast<long>(pool->workers.size()));
  h.pool = std::move(pool);
  return h.pool.get();
}

}  // namespace

// True means that the session is parked and TQOR_HashCollect will resume it; false means that no
// check is coming. The stored form must span TSEC_NAME_SIZE bytes, as that many are copied.
bool TQOR_HashSubmit(HTQOR q, TQOR_SESSION* s, const char* password, const char stored[TSEC_NAME_SIZE]) {
  if (q == nullptr || s == nullptr || password == nullptr || stored == nullptr) return false;
  TQOR_HASH_POOL* pool = Pool(q);
  if (pool == nullptr) return false;
  Job job;
  job.sessionId = s->sessionId;
  std::memcpy(job.password, password, strnlen(password, TSEC_NAME_SIZE - 1));
  std::memcpy(job.stored, stored, TSEC_NAME_SIZE);
  const bool queued = pool->Submit(job);
  explicit_bzero(job.password, sizeof job.password);
  if (!queued) {
    // The login comes again when its turn comes; until then it waits parked.
    try {
      // Only the id is kept, not the password, so the login is handled again from its message
      // later.
      q->hash.waitingForRoom.push_back(s->sessionId);
    } catch (...) {
      return false;
    }
  }
  tqor::Park(s);
  return true;
}

void TQOR_HashCollect(HTQOR q) {
  if (q == nullptr || !q->hash.pool) return;
  std::vector<Verdict> verdicts = q->hash.pool->Take();
  for (Verdict& v : verdicts) {
    TQOR_SESSION* s = tqor::LiveSession(q, TQOR_FindSessionById(q, v.sessionId));
    // The session may have ended while the check ran; its verdict is then discarded.
    if (s == nullptr || !s->waiting) {
      explicit_bzero(v.form, sizeof v.form);
      continue;
    }
    if (v.same && v.rehashed) {
      // A password of an old store, kept scrambled, is stored as a hash from its first check on.
      TSEC_USER user{};
      TQOR_CopyField(user.name, sizeof user.name, tqor::Name(s).c_str());
      // The record is read afresh and changed only if it still has the old form, so a hash stored
      // in the meantime is not overwritten. If the update fails, the login still succeeds.
      if (q->security != nullptr && TSEC_Get(q->security, TSEC_KIND_USER, &user) == 0 &&
          !TSEC_IsHashedPassword(user.password)) {
        std::memcpy(user.password, v.form, sizeof user.password);
        if (TSEC_Update(q->security, TSEC_KIND_USER, &user) == 0)
          TSL_LogWrite(q->log, 2, "The password of %s is now stored as a salted hash", tqor::Name(s));
      }
      explicit_bzero(user.password, sizeof user.password);
    }
    explicit_bzero(v.form, sizeof v.form);
    // Set before the session is resumed, so the verdict is there when the login continues.
    s->hashVerdict = v.same;
    tqor::Resume(q, s);
  }
  // Room freed: the logins that waited for it are handled again, the oldest first.
  auto& waiting = q->hash.waitingForRoom;
  // With a capacity of 8 and 5 checks pending, 3 logins are resumed. Sessions that have gone use
  // up no room.
  long room = static_cast<long>(q->hash.pool->capacity) - q->hash.pool->Pending();
  while (room > 0 && !waiting.empty()) {
    TQOR_SESSION* s = tqor::LiveSession(q, TQOR_FindSessionById(q, waiting.front()));
    waiting.pop_front();
    if (s == nullptr || !s->waiting) continue;
    tqor::Resume(q, s);
    --room;
  }
}

long TQOR_HashPending(HTQOR q) {
  if (q == nullptr) return 0;
  return (q->hash.pool ? q->hash.pool->Pending() : 0) + static_cast<long>(q->hash.waitingForRoom.size());
}
