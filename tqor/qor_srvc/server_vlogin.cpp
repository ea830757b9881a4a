// Virtual logins: which user of another QOR a session acts as there (outgoing entries), and
// which user a session of another QOR acts as here (incoming entries); the messages that
// wait for an automatic virtual login; their removal.
#include <poll.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "server_q2q.h"
#include "server_sessions_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

using q2q::Text;

namespace {

// Keeps the virtual-login table q->vlogins and the held messages in q->storedMsgs in step with
// what QORs tell each other. An outgoing login, by command or automatic, adds an inactive entry
// and sends its index along; the answer echoes the index and activates the entry. Incoming
// requests are checked against local users and recorded as active at once. An automatic login for
// a console also has a wait in q->q2q.autoWaits, which TQOR_StepAutoVLogins moves on from the
// loop. Since indexes travel in messages, entries are cleared in place and not shifted.
int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

// Steady milliseconds for deadlines, which a change of the system clock does not move. They must
// not be mixed with the wall-clock seconds that Now puts into entries.
long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Turns an index, often one that came back in a message, into an entry; negative, too large or
// freed ones give null, so callers can pass -1. The pointer holds only until the table grows: keep
// the index across anything that may add an entry.
TQOR_VLOGIN* Entry(HTQOR q, long index) {
  if (index < 0 || index >= static_cast<long>(q->vlogins.size())) return nullptr;
  TQOR_VLOGIN& e = q->vlogins[static_cast<size_t>(index)];
  return e.inUse ? &e : nullptr;
}

// The same rule as Entry for held messages: -1 stands for no message and gives null.
TQOR_STOREDMSG* Stored(HTQOR q, long index) {
  if (index < 0 || index >= static_cast<long>(q->storedMsgs.size())) return nullptr;
  TQOR_STOREDMSG& m = q->storedMsgs[static_cast<size_t>(index)];
  return m.inUse ? &m : nullptr;
}

// Assigning a fresh value releases the message bytes and marks the slot free, while the positions
// of the other slots stay as they are.
void FreeStored(TQOR_STOREDMSG& m) { m = TQOR_STOREDMSG{}; }

// The index of a free virtual-login entry, growing the list by 64 up to its limit; -1
// (with `full` set at the limit) when there is none.
long FreeVLogin(HTQOR q, bool* full) {
  *full = false;
  for (size_t i = 0; i < q->vlogins.size(); ++i)
    if (!q->vlogins[i].inUse) return static_cast<long>(i);
  if (static_cast<long>(q->vlogins.size()) >= TQOR_VLOGIN_MAX) {
    *full = true;
    return -1;
  }
  const size_t at = q->vlogins.size();
  // If memory runs out, the table keeps its old size and full stays false, which is how the
  // callers tell this from the limit. A successful resize may move the entries: pointers taken
  // before are then invalid, indexes are not.
  try {
    q->vlogins.resize(std::min<size_t>(at + TQOR_TABLE_STEP, TQOR_VLOGIN_MAX));
  } catch (...) {
    return -1;
  }
  return static_cast<long>(at);
}

// The id of the QOR at the other end of an inter-QOR session: from its login, else from the
// known-QOR list by the session's name; 0 when unknown.
int32_t PeerId(HTQOR q, const TQOR_SESSION* s) {
  if (s->peerQorId != 0) return s->peerQorId;
  long id = 0;
  TQOR_GetQorIdByName(q, q2q::Name(s).c_str(), &id);
  return static_cast<int32_t>(id);
}

// The data of 116 and 113.
void EncodeVLogin(unsigned char* out, int32_t qorId, int32_t sessionId, const unsigned char* credentials, int32_t entry,
                  int32_t stored) {
  // Layout: the QOR id at 0, the session id at 4, a zero word at 8, three 32-byte texts from 12 to
  // 107, the entry index at 108 and the stored-message index at 112, 116 bytes together.
  // CheckVLoginRequest reads the same offsets, so both must change together.
  std::memset(out, 0, TQOR_VLOGIN_BYTES);
  tsl::Store32(out, 0, qorId);
  tsl::Store32(out, 4, sessionId);
  for (int f = 0; f < 3; ++f) q2q::PutText(out + 12 + 32 * f, 32, Text(credentials + 32 * f, 32));
  tsl::Store32(out, 108, entry);
  tsl::Store32(out, 112, stored);
}

// Checks a 116 or 113 against the users of this QOR; the three leading words out.
int CheckVLoginRequest(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, long locUser, long locPassword, TMSG_TRIPLE* who,
                       const unsigned char** credentials, int32_t* entry, int32_t* stored) {
  // Returns 0 when accepted, -1 when refused and -2 when the message cannot be read. The outputs
  // are set for 0 and -1, so a refusal can still be answered with the entry number. The
  // credentials pointer leads into msg and is valid only as long as msg is.
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(msg, &len);
  if (!q2q::Header(msg, &h) || d == nullptr || len < TQOR_VLOGIN_BYTES) return -2;
  const bool big = h.byteOrder == 1;
  for (int i = 0; i < 3; ++i) who->w[i] = tsl::LoadOrdered32(d + 4 * i, 0, big);
  *entry = tsl::LoadOrdered32(d + 108, 0, big);
  *stored = tsl::LoadOrdered32(d + 112, 0, big);
  *credentials = d + 12;
  // A QOR asks for its own sessions only.
  const int32_t peer = PeerId(q, s);
  // The first word is the sender's own claim; it has to match the QOR known to be at the other end
  // of this session. An unknown peer, id 0, is refused as well.
  if (s->kind != TQOR_KIND_QOR || peer == 0 || who->w[0] != peer) {
    TSL_LogWrite(q->log, 2, "Virtual login for QOR %ld refused on session %s (QOR %ld)", static_cast<long>(who->w[0]),
                 q2q::Name(s), static_cast<long>(peer));
    return -1;
  }
  TSEC_USER u{};
  TQOR_CopyField(u.name, sizeof u.name, Text(d + 12, 32).c_str());
  // Without a security handle no user can be verified, so the login is refused like that of an
  // unknown user.
  if (q->security == nullptr || TSEC_Get(q->security, TSEC_KIND_USER, &u) != 0) {
    TSL_PushStatus(locUser, -1, 0, "Invalid UserID %s passed!", Text(d + 12, 32));
    TSL_PrintStatusToLog(q->log, 6, 1);
    return -1;
  }
  // The credentials carry the password scrambled, as typed on the other QOR.
  char scrambled[TSEC_NAME_SIZE] = {}, plain[TSEC_NAME_SIZE] = {};
  q2q::PutText(reinterpret_cast<unsigned char*>(scrambled), sizeof scrambled, Text(d + 44, 32));
  TSEC_UnscramblePassword(scrambled, plain);
  int rehash = 0;
  // An empty password is refused before the check, whatever is stored for the user.
  const bool same = plain[0] != '\0' && TSEC_CheckPassword(plain, u.password, &rehash) == 1;
  // When the check reports that the stored hash is due for renewal, the plain password, known only
  // at this moment, is hashed again and saved. A failed save does not change the outcome of the
  // login.
  if (same && rehash && TSEC_HashPassword(plain, u.password)) TSEC_Update(q->security, TSEC_KIND_USER, &u);
  // Must follow the update above, which still needs both buffers. explicit_bzero is used because a
  // plain memset of a buffer that is not read again may be optimised away.
  explicit_bzero(plain, sizeof plain);
  explicit_bzero(u.password, sizeof u.password);
  if (!same) {
    TSL_PushStatus(locPassword, -1, 0, "Invalid Password passed for LoginID %s!", Text(d + 12, 32));
    TSL_PrintStatusToLog(q->log, 6, 1);
    return -1;
  }
  return 0;
}

// The text names the session as seen from outside: for QOR 7 and session 42 it is "7:42". The
// caller frees the message.
TMSG* BuildVLogout(HTQOR q, int32_t sessionId, int32_t toQor) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld:%ld", static_cast<long>(q->qorId), static_cast<long>(sessionId));
  return q2q::StatusTo(q, TMSG_TYPE_VLOGOUT, TMSG_CMDID{0, 0}, q2q::Own(q), q2q::Triple(toQor, 0, 0), 0, text);
}

// The sender is given as fromQor, not as this QOR, so the receiving session sees which QOR it has
// to let go of. The eight bytes sent include the terminating zero.
int SendReleaseTo(HTQOR q, TQOR_SESSION* s, int32_t fromQor) {
  static const char kRelease[8] = "RELEASE";
  const TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE from = q2q::Triple(fromQor, 0, 0), to = q2q::Triple(static_cast<int32_t>(q->qorId), s->sessionId, 0);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, &id, nullptr, &from, 1, &to, sizeof kRelease, kRelease);
  if (m == nullptr) {
    TSL_LogWrite(q->log, 1, "Error building 'release' message for session %s", q2q::Name(s));
    return -1;
  }
  const bool ok = q2q::Send(q, s, m, 1000);
  TMSG_Free(m);
  if (!ok) TSL_LogWrite(q->log, 1, "Error sending notify message to session %s", q2q::Name(s));
  return ok ? 0 : -1;
}

// Takes the message with the command id from a session's queue, reading the connection while
// it is not there, for at most waitMs. Other messages stay queued.
TIPC_MSG* WaitFor(HTQOR q, TQOR_SESSION* s, const TMSG_CMDID& id, long waitMs, long readStepMs) {
  // Blocks the caller. The queue is looked at before the time is checked, so a message already
  // queued is found even with a wait of 0. A null result can mean timeout, a failed read or a
  // closed session; a returned message belongs to the caller.
  const long started = NowMs();
  for (;;) {
    TIPC_MSG* m = TMSG_GetMessage(s->queue, TMSGQ_BY_CMDID, &id, 1, 0);
    if (m != nullptr && !TIPC_IsBadPointer(m)) {
      // s->queued mirrors the number of messages in the queue, so taking one out and reading more
      // in both have to adjust it.
      if (s->queued > 0) --s->queued;
      return m;
    }
    const long left = waitMs - (NowMs() - started);
    if (left <= 0 || !s->inUse) return nullptr;
    const long added = TMSGQ_Read(s->queue, std::min(left, readStepMs));
    if (added < 0) return nullptr;
    s->queued += static_cast<int32_t>(added);
    // A read may come back at once with nothing; sleeping at least one millisecond keeps the loop
    // from spinning.
    if (added == 0) ::poll(nullptr, 0, static_cast<int>(std::max<long>(q->idleMs, 1)));
  }
}

TMSG_CMDID NextCmdId(HTQOR q) {
  // The first half is the QOR id with bit 30 set, so QOR 7 gives 1073741831; the second half
  // counts up from 1 for the whole process. The counter has no lock, so the calls must come from
  // one thread.
  static int32_t counter = 0;
  return TMSG_CMDID{static_cast<int32_t>(q->qorId) | 0x40000000, ++counter};
}

// Applies the answer to an automatic virtual login (entry and stored message given).
void ApplyAutoAnswer(HTQOR q, TQOR_SESSION* peer, long rc, long index, long stored) {
  // With a held message, acceptance sends it on and refusal tells its sender; either way its slot
  // is freed at the end. Without one, only the state of the entry changes. peer must not be null.
  TQOR_VLOGIN* e = Entry(q, index);
  TQOR_STOREDMSG* m = Stored(q, stored);
  // The slot may have been freed and given to another login since the request went out. Without
  // this check a late answer would send or discard a message belonging to someone else.
  if (m != nullptr && m->vlogin != index) m = nullptr;
  // The entry is gone, so no login is left under which the held message could be sent.
  if (e == nullptr) {
    if (m != nullptr) FreeStored(*m);
    return;
  }
  if (stored < 0 || m == nullptr) {
    if (rc == 0) {
      e->active = 1;
      e->time = Now();
    } else {
      e->active = 0;
      // With time 0 the entry counts as long overdue, so the next pass of TQOR_ExpireVLogins frees
      // it.
      e->time = 0;
      TSL_LogWrite(q->log, 2, "AutoVLogin to qor (%ld) failed for resolving object!", static_cast<long>(e->key));
    }
    return;
  }
  // Both outcomes need the copy: an accepted login sends it to the other QOR, a refused one reads
  // from its header whom to tell.
  auto* copy = static_cast<TMSG*>(std::malloc(m->message.size()));
  if (copy != nullptr) std::memcpy(copy, m->message.data(), m->message.size());
  if (rc == 0) {
    e->active = 1;
    e->time = Now();
    if (copy == nullptr || !q2q::Send(q, peer, copy, 1000)) {
      TSL_PushStatus(15240130, -1, 0, "Error on SendMessage for session (%ld) %s after virtual login!",
                     static_cast<long>(peer->sessionId), q2q::Name(peer));
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
  } else {
    *e = TQOR_VLOGIN{};
    TMSG_HEADER h{};
    if (copy != nullptr && TMSG_ReadHeader(copy, &h) == 0) {
      // The second word of the sender is the local session id. The status carries the command id
      // of the held message, so the client can match it to its own request.
      TQOR_SESSION* to = q2q::SessionById(q, h.sender.w[1]);
      TMSG* st = q2q::StatusTo(q, TMSG_TYPE_STATUS, h.cmdId, q2q::Own(q), h.sender, -1,
                               "Automatic virtual login refused");
      if (st == nullptr) {
        TSL_PushStatus(15240140, -1, 0, "Error in preparing status msg for session %s (%ld)", q2q::Name(peer),
                       static_cast<long>(peer->sessionId));
      } else if (to == nullptr) {
        TSL_PushStatus(15240150, -1, 0, "Error on finding session by ID for session (%ld) %s!",
                       static_cast<long>(h.sender.w[1]), q2q::Name(peer));
      } else if (!q2q::Send(q, to, st, 1000)) {
        TSL_PushStatus(15240160, -1, 0, "Error on SendMessage for session (%ld) %s!", static_cast<long>(to->sessionId),
                       q2q::Name(to));
      }
      if (st != nullptr) TMSG_Free(st);
      if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 1, 1);
    }
  }
  std::free(copy);
  FreeStored(*m);
}

// rc and the two numbers of a 114's text ("...\0%ld:%ld"); false when malformed.
bool ReadAutoAnswer(TIPC_MSG* msg, long* rc, long* index, long* stored) {
  // The status text holds two strings one after the other. For "AutoVLogin to A OK", a zero and
  // "5:2", the first length is 18, the numbers begin at 19 and the results are index 5 and stored
  // 2.
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(msg, &len);
  if (!q2q::Header(msg, &h) || d == nullptr || len < TMSG_STATUS_BYTES) return false;
  *rc = tsl::LoadOrdered32(d + 4, 0, h.byteOrder == 1);
  const char* text = reinterpret_cast<const char*>(d + 12);
  const size_t first = strnlen(text, 128);
  // A first string that fills the 128 bytes leaves no room for the second. Otherwise 127 - first
  // bytes remain, 109 in the example, so the scan ends within the text area.
  if (first + 1 >= 128) return false;
  const std::string numbers(text + first + 1, strnlen(text + first + 1, 127 - first));
  return std::sscanf(numbers.c_str(), "%ld:%ld", index, stored) == 2;
}

// A fresh entry for session; key is the other QOR's id (outgoing) or the remote one's
// (incoming, active from the start).
void FillVLogin(TQOR_VLOGIN& e, const TMSG_TRIPLE* session, const unsigned char* credentials, int32_t key,
                bool active) {
  // The slot is reset first so that no pending credentials of an earlier login stay behind.
  // credentials must point to 96 bytes, three texts of 32.
  e = TQOR_VLOGIN{};
  e.inUse = 1;
  e.active = active ? 1 : 0;
  e.time = Now();
  e.qorId = session->w[0];
  e.sessionId = session->w[1];
  e.objectId = session->w[2];
  std::memcpy(e.credentials, credentials, 96);
  e.key = key;
}

// The entry in use of the session's virtual login under key, or NULL.
TQOR_VLOGIN* ExistingVLogin(HTQOR q, const TMSG_TRIPLE* session, long key) {
  // Inactive entries match too, unlike in TQOR_FindVLoginTo and TQOR_FindVLoginFrom; a repeated
  // request therefore reuses its entry instead of taking a second slot.
  for (auto& e : q->vlogins)
    if (e.inUse && e.qorId == session->w[0] && e.sessionId == session->w[1] && e.key == key) return &e;
  return nullptr;
}

}  // namespace

// Returns the index of the entry or -1. For a repeated login the new credentials wait in pending,
// so a confirmed login keeps working with its old ones until the other QOR accepts. Refreshing the
// time gives an unconfirmed entry its full waiting time again. A new entry starts inactive.
long TQOR_AddVLoginTo(HTQOR q, const TMSG_TRIPLE* session, const unsigned char* credentials, long qorId) {
  if (TQOR_VLOGIN* e = ExistingVLogin(q, session, qorId)) {
    std::memcpy(e->pending, credentials, 96);
    e->time = Now();
    return static_cast<long>(e - q->vlogins.data());
  }
  bool full = false;
  const long i = FreeVLogin(q, &full);
  if (i < 0) {
    if (full)
      TSL_PushStatus(15035020, -1, 0, "No empty slot found for virtual login (to). Max VLogins of %d reached!",
                     static_cast<int>(TQOR_VLOGIN_MAX));
    else
      TSL_PushStatus(15035010, -1, 0, "Error on realloc of VLogin structure!");
    return -1;
  }
  FillVLogin(q->vlogins[static_cast<size_t>(i)], session, credentials, static_cast<int32_t>(qorId), false);
  return i;
}

// Call it only after CheckVLoginRequest has returned 0, as the entry is active at once. A repeat
// overwrites the credentials directly, since they have just been verified. The key equals the
// sender's QOR id, which is the mark by which TQOR_FindVLoginFrom knows incoming entries.
long TQOR_AddVLoginFrom(HTQOR q, const TMSG_TRIPLE* session, const unsigned char* credentials) {
  if (TQOR_VLOGIN* e = ExistingVLogin(q, session, session->w[0])) {
    std::memcpy(e->credentials, credentials, 96);
    return static_cast<long>(e - q->vlogins.data());
  }
  bool full = false;
  const long i = FreeVLogin(q, &full);
  if (i < 0) {
    if (full)
      TSL_PushStatus(15040020, -1, 0, "No empty slot found for virtual login (from). Reached max of %d!",
                     static_cast<int>(TQOR_VLOGIN_MAX));
    else
      TSL_PushStatus(15040010, -1, 0, "Error on realloc of VLogin area!");
    return -1;
  }
  FillVLogin(q->vlogins[static_cast<size_t>(i)], session, credentials, session->w[0], true);
  return i;
}

// Only confirmed entries count: while the other QOR has not answered, the result is -1, as if
// there were no login.
long TQOR_FindVLoginTo(HTQOR q, long sessionId, long qorId) {
  for (size_t i = 0; i < q->vlogins.size(); ++i) {
    const TQOR_VLOGIN& e = q->vlogins[i];
    if (e.inUse && e.active && e.qorId == static_cast<int32_t>(q->qorId) && e.sessionId == sessionId && e.key == qorId)
      return static_cast<long>(i);
  }
  return -1;
}

// Session 42 of QOR 9 is found here under qorId 9 and key 9, while on QOR 7 an outgoing login to 9
// has qorId 7 and key 9. Asking for this QOR's own id gives -1.
long TQOR_FindVLoginFrom(HTQOR q, long sessionId, long qorId) {
  for (size_t i = 0; i < q->vlogins.size(); ++i) {
    const TQOR_VLOGIN& e = q->vlogins[i];
    // Outgoing entries of this QOR are not incoming ones, whatever their numbers.
    if (e.inUse && e.active && e.qorId == qorId && e.sessionId == sessionId && e.key == qorId &&
        qorId != static_cast<long>(q->qorId))
      return static_cast<long>(i);
  }
  return -1;
}

long TQOR_StoreMessage(HTQOR q, TIPC_MSG* msg, long vloginIndex) {
  TMSG_HEADER h{};
  // The length stated in the header decides how many bytes are copied below, so it must not exceed
  // what was received.
  if (!q2q::Header(msg, &h) || h.totalLength <= 0 || h.totalLength > msg->size) return -1;
  long at = -1;
  for (size_t i = 0; i < q->storedMsgs.size() && at < 0; ++i)
    if (!q->storedMsgs[i].inUse) at = static_cast<long>(i);
  if (at < 0) {
    if (static_cast<long>(q->storedMsgs.size()) >= TQOR_STOREDMSG_MAX) {
      TSL_PushStatus(15030020, -1, 0, "No empty slot found for storing message! Reached max of %d",
                     static_cast<int>(TQOR_STOREDMSG_MAX));
      return -1;
    }
    at = static_cast<long>(q->storedMsgs.size());
    try {
      q->storedMsgs.resize(std::min<size_t>(q->storedMsgs.size() + TQOR_TABLE_STEP, TQOR_STOREDMSG_MAX));
    } catch (...) {
      TSL_PushStatus(15030010, -1, 0, "Error on realloc of Stored Msg area!");
      return -1;
    }
  }
  TQOR_STOREDMSG& m = q->storedMsgs[static_cast<size_t>(at)];
  // The whole message is copied from its header on, so it can be sent later, after the caller has
  // freed msg.
  const auto* bytes = reinterpret_cast<const unsigned char*>(TMSG_GetHeader(msg));
  try {
    m.message.assign(bytes, bytes + h.totalLength);
  } catch (...) {
    TSL_PushStatus(15030010, -1, 0, "Error on realloc of Stored Msg area!");
    return -1;
  }
  // Marked as used only after the copy has succeeded; a failed allocation leaves the slot free.
  m.inUse = 1;
  m.vlogin = static_cast<int32_t>(vloginIndex);
  return at;
}

// Returns 0 in each case; failures reach the client through the reply. After a successful send no
// reply is set here: the client hears the outcome from TQOR_RelayVLoginRtn when the other QOR
// answers.
int TQOR_CmdVLoginTo(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  TMSG_HEADER h{};
  q2q::Header(msg, &h);
  if (s->kind == TQOR_KIND_QOR) {
    TSL_LogWrite(q->log, 1, "Received virtual login message from a qor (%ld)!!", static_cast<long>(h.sender.w[0]));
    q2q::Answer(q, s, msg, reply, -1,
                "Virtual login requests are restricted to the primary qor!\n*** No virtual login made.");
    return 0;
  }
  // Word 0 is the command itself; target, login id and password follow, and a missing one becomes
  // an empty string.
  const auto w = q2q::Split(command != nullptr ? command : "", " ,", 31);
  const std::string target = w.size() > 1 ? w[1] : "";
  const std::string loginId = w.size() > 2 ? w[2] : "";
  const std::string password = w.size() > 3 ? w[3] : "";
  // A login to that QOR that is not done at once goes on in the loop's steps; this request
  // is handled again when it ended.
  const int link = TQOR_LoginQorFor(q, s, target.c_str());
  if (link == 1) return 0;
  // The login id is at 0 and the scrambled password at 32; the last 32 bytes stay zero.
  unsigned char credentials[96] = {};
  q2q::PutText(credentials, 32, loginId);
  TSEC_ScramblePassword(password.c_str(), reinterpret_cast<char*>(credentials + 32));
  if (link != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "Request for %s-%s qor connection failed.", q->qorName, target.c_str());
    TSL_LogWrite(q->log, 1, "%s", std::string(text));
    q2q::Answer(q, s, msg, reply, -1, text);
    return 0;
  }
  TQOR_SESSION* peer = q2q::Live(q, TQOR_FindQorSession(q, target.c_str()));
  long targetId = 0;
  const bool known = TQOR_GetQorIdByName(q, target.c_str(), &targetId) == 0;
  if (!known) TSL_PushStatus(15115010, -1, 0, "Error in finding ID for qor <%s>", target);
  long index = -1;
  bool ok = false;
  if (peer == nullptr || !known) {
    TSL_PushStatus(15115020, -1, 0, "Error finding InterQOR session!");
  } else {
    const TMSG_TRIPLE who = q2q::Triple(static_cast<int32_t>(q->qorId), s->sessionId, 0);
    index = TQOR_AddVLoginTo(q, &who, credentials, targetId);
    if (index < 0) {
      TSL_PushStatus(15115030, -1, 0, "Error adding virtual login entry");
    } else {
      unsigned char data[TQOR_VLOGIN_BYTES];
      // The index goes out with the request and comes back as the text of the answer, which is how
      // the answer finds its entry. No message is held for this kind of login, and its answer
      // carries no stored number.
      EncodeVLogin(data, static_cast<int32_t>(q->qorId), s->sessionId, credentials, static_cast<int32_t>(index), 0);
      const TMSG_CMDID id{0, 0};
      const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(0, 0, 0);
      TMSG* m = TMSG_BuildMessage(TMSG_TYPE_VLOGIN, &id, nullptr, &from, 1, &to, sizeof data, data);
      if (m == nullptr) {
        TSL_PushStatus(15115040, -1, 0, "Error building (virtual login from) message!");
        TSL_LogWrite(q->log, 1, "Error building (virtual login from) message!");
      } else if (!q2q::Send(q, peer, m, 1000)) {
        TSL_PushStatus(15115050, -1, 0, "Error sending virtual login message to secondary QOR!");
        TSL_LogWrite(q->log, 1, "Error sending virtual login message to qor <%s>", target);
      } else {
        ok = true;
      }
      if (m != nullptr) TMSG_Free(m);
    }
  }
  if (ok) return 0;
  // A new entry made here goes again; a repeated login keeps its confirmed one.
  if (TQOR_VLOGIN* e = Entry(q, index); e != nullptr && !e->active) *e = TQOR_VLOGIN{};
  TSL_PrintStatusToLog(q->log, 1, 1);
  char text[128];
  std::snprintf(text, sizeof text, "qor %s not available", target.c_str());
  q2q::Answer(q, s, msg, reply, -1, text);
  return 0;
}

// The other side of TQOR_CmdVLoginTo. A refused request is answered too, with -1 and the entry
// number, so the asking QOR can tell its client; an unreadable one gets no answer, as it gives
// nobody to address.
int TQOR_HandleVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TMSG_TRIPLE who{};
  const unsigned char* credentials = nullptr;
  int32_t entry = 0, stored = 0;
  int rc = CheckVLoginRequest(q, s, msg, 15170020, 15170010, &who, &credentials, &entry, &stored);
  if (rc == -2) return -1;
  if (rc == 0 && TQOR_AddVLoginFrom(q, &who, credentials) < 0) {
    TSL_PrintStatusToLog(q->log, 1, 1);
    rc = -1;
  }
  TMSG_HEADER h{};
  q2q::Header(msg, &h);
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(entry));
  TMSG* m = q2q::StatusTo(q, TMSG_TYPE_VLOGIN_RTN, h.cmdId, q2q::Own(q), q2q::Triple(who.w[0], 0, 0), rc, text);
  // The new message replaces any reply already there, which is freed first. With no place to put
  // it, it is freed here, so it does not leak.
  if (reply != nullptr && m != nullptr) {
    if (*reply != nullptr) TMSG_Free(*reply);
    *reply = m;
  } else if (m != nullptr) {
    TMSG_Free(m);
  }
  return rc == 0 ? 0 : -1;
}

// Differs from TQOR_HandleVLogin in its answer, which returns both the entry and the held-message
// number, so the asking QOR can release or refuse the message waiting there.
int TQOR_HandleAutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TMSG_TRIPLE who{};
  const unsigned char* credentials = nullptr;
  int32_t entry = 0, stored = 0;
  int rc = CheckVLoginRequest(q, s, msg, 15160020, 15160010, &who, &credentials, &entry, &stored);
  if (rc == -2) return -1;
  if (rc == 0 && TQOR_AddVLoginFrom(q, &who, credentials) < 0) {
    TSL_PrintStatusToLog(q->log, 1, 1);
    rc = -1;
  }
  TMSG_HEADER h{};
  q2q::Header(msg, &h);
  unsigned char st[TMSG_STATUS_BYTES] = {};
  tsl::Store32(st, 4, rc);
  char text[128] = {};
  const int n = std::snprintf(text, sizeof text, rc == 0 ? "AutoVLogin to %s OK" : "AutoVLogin to %s rejected",
                              Text(q->qorName, sizeof q->qorName).c_str());
  // n + 1 steps over the zero that ends the first string, the layout ReadAutoAnswer expects. A
  // name of 32 bytes makes n at most 55, 14 for the start, 32 and 9 for " rejected", so the
  // numbers still fit into the 128 bytes.
  std::snprintf(text + n + 1, sizeof text - static_cast<size_t>(n) - 1, "%ld:%ld", static_cast<long>(entry),
                static_cast<long>(stored));
  std::memcpy(st + 12, text, sizeof text);
  st[TMSG_STATUS_BYTES - 1] = 0;
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(who.w[0], 0, 0);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_AUTOVLOGIN_RTN, &h.cmdId, nullptr, &from, 1, &to, sizeof st, st);
  if (reply != nullptr && m != nullptr) {
    if (*reply != nullptr) TMSG_Free(*reply);
    *reply = m;
  } else if (m != nullptr) {
    TMSG_Free(m);
  }
  return rc == 0 ? 0 : -1;
}

int TQOR_RelayVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(msg, &len);
  if (!q2q::Header(msg, &h) || d == nullptr || len < TMSG_STATUS_BYTES) return -1;
  const long rc = tsl::LoadOrdered32(d + 4, 0, h.byteOrder == 1);
  // Text without digits gives 0, which is a possible index; the checks on the entry below decide
  // whether the answer belongs to it.
  const long index = std::strtol(Text(d + 12, 128).c_str(), nullptr, 10);
  TQOR_VLOGIN* e = Entry(q, index);
  // Only the QOR that was asked answers for the entry.
  if (e == nullptr || e->qorId != static_cast<int32_t>(q->qorId) || s->kind != TQOR_KIND_QOR || e->key != PeerId(q, s)) {
    TSL_LogWrite(q->log, 2, "Virtual login answer for entry %ld from %s ignored", index, q2q::Name(s));
    return -1;
  }
  TQOR_SESSION* client = q2q::SessionById(q, e->sessionId);
  if (client == nullptr) return -1;
  const char* tail;
  // A refusal leaves the entry alone. A login confirmed earlier keeps its old credentials, and one
  // never confirmed stays inactive until TQOR_ExpireVLogins frees it.
  if (rc != 0) {
    tail = "  NOT OK!\n";
  } else if (e->active) {
    // Only now do the credentials of a repeated login replace the ones in use.
    std::memcpy(e->credentials, e->pending, 96);
    tail = "  UPDATED OK!\n";
  } else {
    e->active = 1;
    e->time = Now();
    tail = "  OK!\n";
  }
  char text[256];
  // For client ops logged in as root on QOR 7, session 42, with B at the other end, the line reads
  // "VLogin <ops(root), 7, 42> ==> B  OK!".
  std::snprintf(text, sizeof text, "VLogin <%s(%s), %ld, %ld> ==> %s%s", q2q::Name(client).c_str(),
                q2q::LoginId(e->credentials).c_str(), static_cast<long>(q->qorId), static_cast<long>(client->sessionId),
                q2q::Name(s).c_str(), tail);
  TMSG* m = q2q::StatusTo(q, TMSG_TYPE_STATUS, h.cmdId, h.sender,
                          q2q::Triple(static_cast<int32_t>(q->qorId), client->sessionId, 0), rc, text);
  const bool ok = m != nullptr && q2q::Send(q, client, m, 1000);
  if (m != nullptr) TMSG_Free(m);
  if (!ok) {
    TSL_PushStatus(15240100, -1, 0, "Error on SendMessage for session (%ld) %s!", static_cast<long>(client->sessionId),
                   q2q::Name(client));
    return -1;
  }
  return 0;
}

namespace {

// Values from 1 to 29 are kept and anything else becomes 30, so the 45 that
// TQOR_HandleAutoVLoginRtn passes means 30 seconds.
long PromptWaitSeconds(long waitSeconds) { return waitSeconds >= 1 && waitSeconds <= 29 ? waitSeconds : 30; }

// Sends the credentials prompt (550) for msg to the console of session s; its id out.
bool SendPrompt(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, long waitSeconds, TMSG_CMDID* id) {
  // The session's own login id is put at offset 32 of the prompt. The destination written into it
  // is the first one of the waiting message, although the prompt is sent on session s.
  unsigned char data[128] = {};
  q2q::PutText(data + 32, 32, Text(s->login, 32));
  *id = NextCmdId(q);
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::FirstDestination(msg);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_CREDENTIALS, id, nullptr, &from, 1, &to, sizeof data, data);
  const bool sent = m != nullptr && q2q::Send(q, s, m, PromptWaitSeconds(waitSeconds) * 1000);
  if (m != nullptr) TMSG_Free(m);
  return sent;
}

// The login id and password of a console's 560; 1 when it gave a password, else 0.
int ReadCredentialsAnswer(TIPC_MSG* answer, char* loginId, char* password) {
  // Expects the login id at 12 and the password at 44, and takes nothing from a message of another
  // type or shorter than 108 bytes. An empty field leaves its output as it was, so callers should
  // clear both buffers first; each needs room for 32 bytes.
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(answer, &len);
  int result = 0;
  if (q2q::Header(answer, &h) && h.type == TMSG_TYPE_CREDENTIALS_RTN && d != nullptr && len >= 108) {
    const std::string id12 = Text(d + 12, 32), pw = Text(d + 44, 32);
    if (!pw.empty()) {
      TQOR_CopyField(password, 32, pw.c_str());
      result = 1;
    }
    if (!id12.empty()) TQOR_CopyField(loginId, 32, id12.c_str());
  }
  return result;
}

}  // namespace

// Returns 1 when a password was given, 0 when no answer or no password came, and -1 for bad
// arguments or a prompt that could not be sent. It blocks in WaitFor for up to 30 seconds, whereas
// the automatic logins below use a wait record and leave the loop running.
int TQOR_PromptLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, long waitSeconds, char* loginId, long loginSize,
                     char* password, long passwordSize) {
  if (s == nullptr || TIPC_IsBadPointer(msg) || loginId == nullptr || password == nullptr || loginSize < 32 ||
      passwordSize < 32)
    return -1;
  TMSG_CMDID id{};
  if (!SendPrompt(q, s, msg, waitSeconds, &id)) return -1;
  // Only the answer is taken: whatever else the session sends meanwhile stays queued.
  TIPC_MSG* answer = WaitFor(q, s, id, PromptWaitSeconds(waitSeconds) * 1000, 5000);
  if (answer == nullptr) return 0;
  const int result = ReadCredentialsAnswer(answer, loginId, password);
  TMSG_FreeMessage(answer);
  return result;
}

namespace {

long long SteadyMs() { return NowMs(); }

// An entry has at most one wait, because TQOR_RequestAutoVLogin drops an old one before adding
// another. The pointer is valid only until autoWaits changes.
TQOR_AUTOVLOGIN_WAIT* FindWait(HTQOR q, long vlogin) {
  for (auto& w : q->q2q.autoWaits)
    if (w.vlogin == vlogin) return &w;
  return nullptr;
}

// The session's later messages waited behind its automatic login; they go on now. Its
// message that asked for the login was handled already.
void ReleaseClient(HTQOR q, int32_t sessionId) {
  TQOR_SESSION* c = q2q::SessionById(q, sessionId);
  // A session that has closed or is no longer parked needs nothing.
  if (c == nullptr || !c->waiting) return;
  if (c->parked != nullptr) TMSG_FreeMessage(c->parked);
  c->parked = nullptr;
  tqor::Resume(q, c);
}

void DropWait(HTQOR q, const TQOR_AUTOVLOGIN_WAIT* w) {
  // The session id is copied because erasing makes w invalid and moves later waits down by one.
  // Callers must not use w, or pointers to later waits, after this call.
  const int32_t sessionId = w->sessionId;
  auto& v = q->q2q.autoWaits;
  v.erase(v.begin() + (w - v.data()));
  ReleaseClient(q, sessionId);
}

// The live inter-QOR session to the target of an outgoing entry, or NULL.
TQOR_SESSION* PeerOf(HTQOR q, const TQOR_VLOGIN* e) {
  // Accepts a null entry, so the result of Entry can be passed in directly.
  char name[32] = {};
  if (e == nullptr || TQOR_GetQorNameById(q, e->key, name) != 0) return nullptr;
  return q2q::Live(q, TQOR_FindQorSession(q, name));
}

// Sends a 113 for entry index with the given credentials: 0, -1 when it could not be built
// (pushed and logged), -2 when it could not be sent.
int SendAutoRequest(HTQOR q, TQOR_SESSION* s, TQOR_SESSION* peer, const TMSG_CMDID& id, long qorId, long index,
                     long stored, const unsigned char* credentials) {
  // Used for the first request and for each retry with new credentials. Index and stored number
  // come back in the answer, where TQOR_HandleAutoVLoginRtn uses them to find the wait.
  unsigned char data[TQOR_VLOGIN_BYTES];
  EncodeVLogin(data, static_cast<int32_t>(q->qorId), s->sessionId, credentials, static_cast<int32_t>(index),
               static_cast<int32_t>(stored));
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(static_cast<int32_t>(qorId), 0, 0);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_AUTOVLOGIN, &id, nullptr, &from, 1, &to, sizeof data, data);
  if (m == nullptr) {
    TSL_PushStatus(15210020, -1, 0, "Error building (virtual login from) message!");
    TSL_LogWrite(q->log, 1, "Error building (virtual login from) message!");
    return -1;
  }
  const bool sent = q2q::Send(q, peer, m, 1000);
  TMSG_Free(m);
  return sent ? 0 : -2;
}

// The refusal of a wait applied: the waiting message is answered and the entry freed.
void RefuseWait(HTQOR q, TQOR_AUTOVLOGIN_WAIT* w) {
  // The values are copied first, because DropWait destroys the wait. refusedRc was set from a
  // nonzero answer when the prompt went out, so ApplyAutoAnswer takes its refusal path and tells
  // the sender.
  const long index = w->vlogin, stored = w->stored, rc = w->refusedRc;
  DropWait(q, w);
  if (TQOR_SESSION* peer = PeerOf(q, Entry(q, index))) {
    ApplyAutoAnswer(q, peer, rc, index, stored);
    return;
  }
  // No link to the other QOR is left: its loss frees the entries and what waits for them.
  if (TQOR_STOREDMSG* m = Stored(q, stored); m != nullptr && m->vlogin == index) FreeStored(*m);
  if (TQOR_VLOGIN* e = Entry(q, index); e != nullptr && !e->active) *e = TQOR_VLOGIN{};
}

}  // namespace

// Returns 0 when the request went out, 1 when the session's user is not known here and -1 for
// other failures; TQOR_AutoVLogin treats both nonzero results alike. The entry and the held
// message remain the caller's to undo.
int TQOR_RequestAutoVLogin(HTQOR q, TQOR_SESSION* s, long qorId, long vloginIndex, long storedIndex) {
  TQOR_VLOGIN* e = Entry(q, vloginIndex);
  if (e == nullptr) return -1;
  TSEC_USER u{};
  TQOR_CopyField(u.name, sizeof u.name, q2q::Name(s).c_str());
  if (q->security == nullptr || TSEC_Get(q->security, TSEC_KIND_USER, &u) != 0) {
    TSL_PushStatus(15210010, -1, 0, "Error in finding userID %s for automatic virtual login!", q2q::Name(s));
    TSL_LogWrite(q->log, 1, "Error in finding userID %s for automatic virtual login!", q2q::Name(s));
    return 1;
  }
  // Only the existence of the user matters here, so the stored hash is wiped straight away.
  explicit_bzero(u.password, sizeof u.password);
  unsigned char credentials[96] = {};
  // Credentials in the entry are used only if both id and password are filled. TQOR_AutoVLogin
  // puts just the id into a new entry, so such a first request goes out with the session's own
  // login.
  if (!Text(e->credentials, 32).empty() && !Text(e->credentials + 32, 32).empty()) {
    std::memcpy(credentials, e->credentials, 96);
  } else {
    // The store keeps only a hash: the password the session logged in with goes, scrambled
    // as every virtual login carries it.
    q2q::PutText(credentials, 32, q2q::Name(s));
    TSEC_ScramblePassword(Text(s->login + 32, 32).c_str(), reinterpret_cast<char*>(credentials + 32));
  }
  char qorName[32] = {};
  if (TQOR_GetQorNameById(q, qorId, qorName) != 0) {
    TSL_PushStatus(15210030, -1, 0, "Error finding qor name by ID (%ld)", qorId);
    TSL_LogWrite(q->log, 1, "Error finding qor name by ID (%ld)", qorId);
    return -1;
  }
  TQOR_SESSION* peer = q2q::Live(q, TQOR_FindQorSession(q, qorName));
  if (peer == nullptr) {
    TSL_PushStatus(15210030, -1, 0, "Error finding InterQor session for qor %s (%ld)", Text(qorName, 32), qorId);
    TSL_LogWrite(q->log, 1, "Error finding InterQor session for qor %s (%ld)", Text(qorName, 32), qorId);
    return -1;
  }
  // The request carries an id of its own so that its answer can be told from other traffic.
  const TMSG_CMDID id = NextCmdId(q);
  const int sent = SendAutoRequest(q, s, peer, id, qorId, vloginIndex, storedIndex, credentials);
  if (sent == -1) return -1;
  if (sent != 0) {
    TSL_PushStatus(15210040, -1, 0, "Error sending virtual login message to qor %s (%ld)", Text(qorName, 32), qorId);
    TSL_LogWrite(q->log, 1, "Error sending virtual login message to qor %s (%ld)", Text(qorName, 32), qorId);
    return -1;
  }
  // For other kinds of session there is nobody to prompt, so no wait is kept and the answer is
  // applied as it arrives.
  if (s->kind != TQOR_KIND_CLIENT) return 0;
  // A console may be asked for other credentials when the other QOR refuses. The answer and
  // the console's reply are taken as they come, so the loop serves everyone meanwhile; only
  // this session's later messages wait (parked), so that they keep their order behind it.
  if (TQOR_AUTOVLOGIN_WAIT* old = FindWait(q, vloginIndex)) DropWait(q, old);
  // Parking has to come after the old wait is dropped: dropping resumes that wait's session, which
  // may be this same one.
  tqor::Park(s);
  TQOR_AUTOVLOGIN_WAIT w;
  w.vlogin = static_cast<int32_t>(vloginIndex);
  w.stored = static_cast<int32_t>(storedIndex);
  w.sessionId = s->sessionId;
  w.request = id;
  // The other QOR has ten seconds to answer before the console goes on; after a prompt the
  // deadline is set anew.
  w.deadlineMs = SteadyMs() + 10000;
  q->q2q.autoWaits.push_back(w);
  return 0;
}

// Adds the entry, stores the message under its index, then sends the request; each step needs the
// result of the one before. Returns 0 when the message is held and the login under way, or -1 with
// an error reply once the steps have been undone.
int TQOR_AutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  const long target = q2q::FirstDestination(msg).w[0];
  unsigned char credentials[96] = {};
  // The password half stays empty on purpose: that is the sign for TQOR_RequestAutoVLogin to use
  // the password the session logged in with.
  q2q::PutText(credentials, 32, q2q::Name(s));
  const TMSG_TRIPLE who = q2q::Triple(static_cast<int32_t>(q->qorId), s->sessionId, 0);
  bool failed = false;
  const long index = TQOR_AddVLoginTo(q, &who, credentials, target);
  long stored = -1;
  if (index < 0) {
    TSL_PushStatus(15060020, -1, 0, "Unable to add VLOGIN to list!");
    failed = true;
  } else if ((stored = TQOR_StoreMessage(q, msg, index)) < 0) {
    TSL_PushStatus(15060010, -1, 0, "Unable to store msg!");
    failed = true;
  } else if (TQOR_RequestAutoVLogin(q, s, target, index, stored) != 0) {
    TSL_PushStatus(15060030, -1, 0, "Unable to request virtual login!");
    failed = true;
  }
  if (!failed) return 0;
  // Whichever step failed, index or stored may still be -1, and both lookups then give null. An
  // entry confirmed earlier is kept; only an inactive one is cleared.
  if (TQOR_STOREDMSG* m = Stored(q, stored); m != nullptr) FreeStored(*m);
  if (TQOR_VLOGIN* e = Entry(q, index); e != nullptr && !e->active) *e = TQOR_VLOGIN{};
  TSL_PrintStatusToLog(q->log, 1, 1);
  char text[128];
  std::snprintf(text, sizeof text, "Could not create virtual login to qor %ld for %s", target, q2q::Name(s).c_str());
  if (q2q::Answer(q, s, msg, reply, -1, text) != 0)
    TSL_PushStatus(15060040, -1, 0, "TQOR_AutoVLogin: Unable to prepare status msg!");
  return -1;
}

// Turns the answer into one of two steps: another prompt to the console, which leaves entry, held
// message and parked session as they are, or the final result through ApplyAutoAnswer.
int TQOR_HandleAutoVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  if (s == nullptr || s->kind != TQOR_KIND_QOR) {
    TSL_LogWrite(q->log, 1, "Got a TMSG_TYPE_AUTOVLOGIN_RTN msg for a non-InterQOR session!!!");
    return -1;
  }
  long rc = -1, index = -1, stored = -1;
  if (!ReadAutoAnswer(msg, &rc, &index, &stored)) return -1;
  const TQOR_VLOGIN* e = Entry(q, index);
  // The index is only a number from the message. The entry must be outgoing and directed at the
  // QOR on this session, or one QOR could settle a login meant for another.
  if (e == nullptr || e->qorId != static_cast<int32_t>(q->qorId) || e->key != PeerId(q, s)) {
    TSL_LogWrite(q->log, 2, "Automatic virtual login answer for entry %ld from %s ignored", index, q2q::Name(s));
    return -1;
  }
  TQOR_AUTOVLOGIN_WAIT* w = FindWait(q, index);
  // A wait for a different held message belongs to a newer request and is left in place.
  if (w != nullptr && w->stored != stored) w = nullptr;
  // prompts counts the answers of the console. Counting from zero, the first three refusals each
  // lead to a prompt and the fourth is final.
  if (w != nullptr && !w->prompting && rc != 0 && w->prompts < 3) {
    // Refused: the console that sent the waiting message may give other credentials.
    TQOR_STOREDMSG* sm = Stored(q, stored);
    TQOR_SESSION* client = q2q::SessionById(q, w->sessionId);
    if (sm != nullptr && sm->vlogin == index && client != nullptr && client->inUse &&
        client->kind == TQOR_KIND_CLIENT) {
      auto* copy = static_cast<TMSG*>(std::malloc(sm->message.size()));
      TIPC_MSG* waiting = nullptr;
      if (copy != nullptr) {
        std::memcpy(copy, sm->message.data(), sm->message.size());
        waiting = TMSG_WrapMessage(copy);
        if (waiting == nullptr) std::free(copy);
      }
      const bool asked = waiting != nullptr && SendPrompt(q, client, waiting, 45, &w->prompt);
      if (waiting != nullptr) TMSG_FreeMessage(waiting);
      if (asked) {
        w->prompting = true;
        w->refusedRc = rc;
        // The requested 45 seconds are cut to 30 by PromptWaitSeconds, so the deadline is 30000 ms
        // from now.
        w->deadlineMs = SteadyMs() + PromptWaitSeconds(45) * 1000;
        return 0;
      }
    }
  }
  // The answer is final, so the session's later messages may go on; w is invalid from here.
  if (w != nullptr) DropWait(q, w);
  ApplyAutoAnswer(q, s, rc, index, stored);
  return 0;
}

// Takes a console's answer and sends the request again with its credentials. Session and both
// halves of the command id must match an open prompt, so a late answer to an earlier prompt is
// ignored. A refusal also returns 0, as the message has been dealt with; msg stays with the
// caller.
int TQOR_HandleCredentialsRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG_HEADER h{};
  if (q == nullptr || s == nullptr || !q2q::Header(msg, &h)) return -1;
  TQOR_AUTOVLOGIN_WAIT* w = nullptr;
  for (auto& c : q->q2q.autoWaits)
    if (c.prompting && c.sessionId == s->sessionId && c.prompt.session == h.cmdId.session &&
        c.prompt.sequence == h.cmdId.sequence)
      w = &c;
  if (w == nullptr) {
    TSL_LogWrite(q->log, 2, "Credentials answer from %s that nothing waits for ignored", q2q::Name(s));
    return -1;
  }
  char login[32] = {}, pw[32] = {};
  TQOR_VLOGIN* e = Entry(q, w->vlogin);
  TQOR_SESSION* peer = PeerOf(q, e);
  // No password, a freed entry or a lost link ends the attempt with the refusal received before.
  if (ReadCredentialsAnswer(msg, login, pw) != 1 || e == nullptr || peer == nullptr) {
    explicit_bzero(pw, sizeof pw);
    RefuseWait(q, w);
    return 0;
  }
  // The console's answer carries the password scrambled, the form the credentials keep.
  q2q::PutText(e->credentials, 32, Text(login, 32));
  q2q::PutText(e->credentials + 32, 32, Text(pw, 32));
  explicit_bzero(pw, sizeof pw);
  ++w->prompts;
  // Cleared so that another refusal can lead to a new prompt; the deadline now applies to the
  // other QOR again.
  w->prompting = false;
  w->deadlineMs = SteadyMs() + 10000;
  if (SendAutoRequest(q, s, peer, w->request, e->key, w->vlogin, w->stored, e->credentials) != 0) {
    TSL_LogWrite(q->log, 1, "Error sending virtual login message to qor %s (%ld)", q2q::Name(peer),
                 static_cast<long>(e->key));
    RefuseWait(q, w);
  }
  return 0;
}

// Called again and again from the loop and does not wait for input. The first pass collects
// answers to prompts, the second ends waits whose time is up. Both walk backwards because handling
// a wait can erase it, which moves only the ones behind it.
void TQOR_StepAutoVLogins(HTQOR q) {
  // A parked console is out of the wait set: its answer to a prompt is looked for here, the
  // rest of what it sent staying queued.
  for (size_t i = q->q2q.autoWaits.size(); i-- > 0;) {
    // A turn can remove waits, so the index is checked against the current size before use.
    if (i >= q->q2q.autoWaits.size()) continue;
    TQOR_AUTOVLOGIN_WAIT& w = q->q2q.autoWaits[i];
    TQOR_SESSION* client = q2q::SessionById(q, w.sessionId);
    if (!w.prompting || client == nullptr || !client->inUse || client->queue == nullptr) continue;
    TIPC_MSG* m = TMSG_GetMessage(client->queue, TMSGQ_BY_CMDID, &w.prompt, 1, 0);
    if (m == nullptr || TIPC_IsBadPointer(m)) {
      // A wait of 0 takes in what has already arrived; if that brought anything, the queue is
      // searched once more.
      const long added = TMSGQ_Read(client->queue, 0);
      if (added < 0) {
        // The connection failed: the session's own service finds and removes it.
        client->readable = 1;
        DropWait(q, &w);
        continue;
      }
      client->queued += static_cast<int32_t>(added);
      m = added > 0 ? TMSG_GetMessage(client->queue, TMSGQ_BY_CMDID, &w.prompt, 1, 0) : nullptr;
      if (m == nullptr || TIPC_IsBadPointer(m)) continue;
    }
    if (client->queued > 0) --client->queued;
    // This may erase the wait, so w must not be used afterwards. The handler does not keep the
    // message, which is freed here.
    TQOR_HandleCredentialsRtn(q, client, m);
    TMSG_FreeMessage(m);
  }
  const long long now = SteadyMs();
  for (size_t i = q->q2q.autoWaits.size(); i-- > 0;) {
    if (i >= q->q2q.autoWaits.size()) continue;
    TQOR_AUTOVLOGIN_WAIT& w = q->q2q.autoWaits[i];
    TQOR_SESSION* client = q2q::SessionById(q, w.sessionId);
    // A freed entry or a closed console ends the wait at once, whatever its deadline.
    const bool gone = Entry(q, w.vlogin) == nullptr || client == nullptr || !client->inUse;
    if (!gone && now < w.deadlineMs) continue;
    // A console that did not answer in time is refused; an answer of the other QOR that is
    // late is applied when it comes, as for agents.
    if (w.prompting && !gone) RefuseWait(q, &w);
    else DropWait(q, &w);
  }
}

// Tells each QOR concerned once, however many entries point to it. A QOR without a name or live
// link is skipped, while a message that cannot be built or sent ends the round with -1.
int TQOR_SendRemoteReleaseNotices(HTQOR q, TQOR_SESSION* s) {
  // Only clients and agents act on other QORs, and only after a login.
  if (s == nullptr || s->kind == TQOR_KIND_QOR || (!s->wasLoggedIn && !s->loggedIn)) return 0;
  // The QORs it has a virtual login with: a removal costs what the session had.
  std::vector<int32_t> targets;
  // Inactive entries count too, because the other QOR may have accepted a login whose answer has
  // not arrived here yet.
  for (const auto& e : q->vlogins)
    if (e.inUse && e.qorId == static_cast<int32_t>(q->qorId) && e.sessionId == s->sessionId &&
        std::find(targets.begin(), targets.end(), e.key) == targets.end())
      targets.push_back(e.key);
  for (const int32_t target : targets) {
    char name[32] = {};
    if (TQOR_GetQorNameById(q, target, name) != 0) continue;
    TQOR_SESSION* peer = q2q::Live(q, TQOR_FindQorSession(q, name));
    if (peer == nullptr || peer == s) continue;
    TMSG* m = BuildVLogout(q, s->sessionId, target);
    if (m == nullptr) {
      TSL_LogWrite(q->log, 1, "Error building message for removing virtual login");
      return -1;
    }
    const bool ok = q2q::Send(q, peer, m, 1000);
    TMSG_Free(m);
    if (!ok) {
      TSL_LogWrite(q->log, 1, "Error sending message to qor %s for removing virtual login", q2q::Name(peer));
      return -1;
    }
  }
  return 0;
}

// Clears only the outgoing entries of the session. They are cleared even if a notice could not be
// sent; the result then reports that failure.
int TQOR_EndSessionVLogins(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr) return -1;
  if (!s->wasLoggedIn && !s->loggedIn) return 0;
  // The other QORs hear of it while its entries still name them.
  const int rc = TQOR_SendRemoteReleaseNotices(q, s);
  bool freed = false;
  for (auto& e : q->vlogins) {
    if (e.inUse && e.qorId == static_cast<int32_t>(q->qorId) && e.sessionId == s->sessionId) {
      e = TQOR_VLOGIN{};
      freed = true;
    }
  }
  if (freed) {
    // A held message must not outlive its entry: the slot can be reused, and the old index would
    // then point to another session's login.
    for (auto& m : q->storedMsgs)
      if (m.inUse && Entry(q, m.vlogin) == nullptr) FreeStored(m);
  }
  return rc;
}

// Receives what BuildVLogout names on the other side, the QOR id and the session id there. A
// session without entries is not an error.
int TQOR_HandleVLogout(HTQOR q, long qorId, long sessionId) {
  for (auto& e : q->vlogins)
    if (e.inUse && e.qorId == qorId && e.sessionId == sessionId) e = TQOR_VLOGIN{};
  return 0;
}

// Has to run before TQOR_RemoveVLogins for the same QOR, since the first pass finds its sessions
// through the entries. Failed sends are logged by SendReleaseTo and do not change the result; an
// entry whose session is gone ends the call with -1.
int TQOR_NotifyAllSessionsV(HTQOR q, const char* qorName) {
  long r = 0;
  if (qorName == nullptr || TQOR_GetQorIdByName(q, qorName, &r) != 0) {
    TSL_LogWrite(q->log, 1, "TQOR_NotifyAllSessionsV: %s not found in qor list", std::string(qorName ? qorName : ""));
    return -1;
  }
  int result = 0;
  for (const auto& e : q->vlogins) {
    if (!e.inUse || e.qorId != static_cast<int32_t>(q->qorId) || e.key != r) continue;
    TQOR_SESSION* s = q2q::SessionById(q, e.sessionId);
    if (s == nullptr) {
      TSL_LogWrite(q->log, 1, "Error in finding session by ID");
      return -1;
    }
    SendReleaseTo(q, s, static_cast<int32_t>(r));
  }
  // Every client and agent lets go of what it held of that QOR; the other QORs are not
  // clients of this one.
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* s = q2q::Live(q, i);
    if (s == nullptr || s->kind == TQOR_KIND_QOR || !s->loggedIn) continue;
    SendReleaseTo(q, s, static_cast<int32_t>(r));
  }
  return result;
}

int TQOR_RemoveVLogins(HTQOR q, const char* qorName) {
  long r = 0;
  if (qorName == nullptr || TQOR_GetQorIdByName(q, qorName, &r) != 0) {
    TSL_LogWrite(q->log, 1, "TQOR_RemoveVLogins: %s not found in qor list", std::string(qorName ? qorName : ""));
    return -1;
  }
  bool any = false;
  for (auto& e : q->vlogins) {
    // The key covers logins to that QOR and the incoming ones from it, whose key is the same id;
    // the second test matches the QOR id itself.
    if (e.inUse && (e.key == r || e.qorId == r)) {
      e = TQOR_VLOGIN{};
      any = true;
    }
  }
  for (auto& m : q->storedMsgs)
    if (m.inUse && Entry(q, m.vlogin) == nullptr) FreeStored(m);
  if (any)
    TSL_LogWrite(q->log, 2, "%s:  All virtual logins to and from %s terminated", q2q::OwnName(q),
                 std::string(qorName, strnlen(qorName, 32)));
  return 0;
}

int TQOR_ExpireVLogins(HTQOR q) {
  const time_t now = std::time(nullptr);
  // Limits the scan to once in 30 seconds however often the loop calls; with lastExpiry 0 the
  // first call scans at once.
  if (q->q2q.lastExpiry != 0 && now - q->q2q.lastExpiry < 30) return 0;
  q->q2q.lastExpiry = now;
  for (size_t i = 0; i < q->vlogins.size(); ++i) {
    TQOR_VLOGIN& e = q->vlogins[i];
    // Only unconfirmed entries expire. With the default of 60 seconds, an entry stamped 1000 is
    // kept at 1060 and goes in the first scan from 1061 on, which may come up to about 30 seconds
    // later.
    if (!e.inUse || e.active || now - e.time <= q->maxWaitForVLogin) continue;
    e = TQOR_VLOGIN{};
    for (auto& m : q->storedMsgs)
      if (m.inUse && m.vlogin == static_cast<int32_t>(i)) FreeStored(m);
  }
  return 0;
}

// Finds the local user for whom a request is to be handled: for a client or agent the session's
// name, for a request through another QOR the login id of its incoming entry. user must have room
// for 32 bytes and is cleared before the other checks, so on failure it is empty.
int TQOR_RequestUser(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, char* user) {
  std::memset(user, 0, 32);
  if (q == nullptr || s == nullptr) return -1;
  if (s->kind != TQOR_KIND_QOR) {
    TQOR_CopyField(user, 32, q2q::Name(s).c_str());
    return 0;
  }
  TMSG_HEADER h{};
  if (!q2q::Header(msg, &h)) return -1;
  // The sender must be a session of the QOR at the other end of this session.
  const int32_t peer = PeerId(q, s);
  if (peer == 0 || h.sender.w[0] != peer) return -1;
  // Without an active incoming login the search gives -1, for which Entry returns null, and the
  // request has no user.
  const TQOR_VLOGIN* e = Entry(q, TQOR_FindVLoginFrom(q, h.sender.w[1], h.sender.w[0]));
  if (e == nullptr) return -1;
  TQOR_CopyField(user, 32, q2q::LoginId(e->credentials).c_str());
  return user[0] != '\0' ? 0 : -1;
}
