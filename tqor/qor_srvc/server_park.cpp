// Messages whose handling waits for work outside the service pass. The session is taken
// out of the loop's wait set while it waits (its input stays in the socket), and comes
// back when the work ended, its parked message first.
#include "server_sessions_internal.h"

namespace tqor {

void Park(TQOR_SESSION* s) {
  if (s != nullptr) s->parkRequest = 1;
}

void Resume(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr || !s->inUse || !s->waiting) return;
  s->waiting = 0;
  // The next wait puts its connection back into the set.
  q->wait.rescan = true;
  MarkReady(q, s);
}

void Unpark(TQOR_SESSION* s) {
  if (s == nullptr) return;
  if (s->parked != nullptr) TMSG_FreeMessage(s->parked);
  s->parked = nullptr;
  s->waiting = 0;
  s->parkRequest = 0;
  s->resuming = 0;
}

}  // namespace tqor
