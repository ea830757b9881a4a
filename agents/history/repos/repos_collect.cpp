// Collections: attach, resume, release, the overdue check, the dictionary that opens or
// creates the store, the results written into it, and the store layer's progress calls
// during a long operation.
#include <cstring>
#include <string>
#include <vector>

#include "repos/trepos.h"
#include "repos_internal.h"
#include "tagent/frame.h"
#include "tmsg/queue.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/parms.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/times.h"

using namespace trepos;

namespace trepos {

// The session's own address with the third word replaced by the collection's id, so the sender of
// a request names its collection. Passing 0 names none, as when only the first word is wanted.
TMSG_TRIPLE OwnAddress(TREPOS_STATE* state, int32_t objectId) {
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(state->session, &own);
  own.w[2] = objectId;
  return own;
}

// An unreadable header, absent data or a length of 0 or less gives an empty string. The text ends
// at the first zero byte or at dataLength, whichever comes first, so a message without a
// terminator is not read past its end.
std::string MessageText(TIPC_MSG* msg) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h) != 0) return {};
  const unsigned char* d = TSESS_GetMessageData(msg);
  if (d == nullptr || h.dataLength <= 0) return {};
  const char* t = reinterpret_cast<const char*>(d);
  return std::string(t, strnlen(t, static_cast<size_t>(h.dataLength)));
}

}  // namespace trepos

namespace {

// The fields stay zero and the text empty when ReadStatus finds no readable status, and error
// messages built from it then show those zeros.
struct StatusReply {
  int32_t location = 0, rc = 0, errorNo = 0;
  std::string text;
};

// A status answer (120); of a status stack (122) its newest entry, which says why a
// collector refused, so that a refusal is not reported as "Rc=0,Loc=0,Error#=0". True only
// for a 120.
bool ReadStatus(TIPC_MSG* m, StatusReply* out) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) return false;
  if (h.type == TMSG_TYPE_STATUSARRAY) {
    TSESS_ConvertMessage(m, nullptr, 0);
    const unsigned char* d = TSESS_GetMessageData(m);
    // The array starts with a count and its first entry begins at byte 8, so each field sits 8
    // bytes further on than in a single status: location at 8 instead of 0, text at 20 instead of
    // 12. A count below 1 or a short message leaves the reply untouched.
    if (d == nullptr || h.dataLength < 8 + TMSG_STATUS_BYTES || tsl::Load32(d, 0) < 1) return false;
    out->location = tsl::Load32(d, 8);
    out->rc = tsl::Load32(d, 12);
    out->errorNo = tsl::Load32(d, 16);
    out->text = std::string(reinterpret_cast<const char*>(d) + 20, strnlen(reinterpret_cast<const char*>(d) + 20, 128));
    return false;
  }
  if (h.type != TMSG_TYPE_STATUS) return false;
  TSESS_ConvertMessage(m, nullptr, 0);
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d == nullptr || h.dataLength < TMSG_STATUS_BYTES) return false;
  out->location = tsl::Load32(d, 0);
  out->rc = tsl::Load32(d, 4);
  out->errorNo = tsl::Load32(d, 8);
  out->text = std::string(reinterpret_cast<const char*>(d) + 12, strnlen(reinterpret_cast<const char*>(d) + 12, 128));
  return true;
}

// Blocks for up to replyTimeoutMs for a message with this command id. A bad pointer becomes null,
// so callers need only one test; a message that is returned is theirs to free.
TIPC_MSG* WaitFor(TREPOS_STATE* st, const TMSG_CMDID& id) {
  TIPC_MSG* m = TSESS_GetMessage(st->session, TMSGQ_BY_CMDID, &id, 1, 1, st->replyTimeoutMs);
  return TIPC_IsBadPointer(m) ? nullptr : m;
}

// Sends a command in the collection's name and hands back through id the command id by which
// WaitFor finds the answer. Callers treat a result of 0 or less as failure. The length includes
// the terminating zero, so "Resume" goes out as 7 bytes.
long Send(TREPOS_STATE* st, TREPOS_COLLECTION* c, const TMSG_TRIPLE& to, const std::string& text, TMSG_CMDID* id) {
  *id = TMSG_CMDID{};
  const TMSG_TRIPLE from = OwnAddress(st, c->id);
  return TSESS_SendMessage(st->session, TMSG_TYPE_COMMAND, id, &from, 1, &to, static_cast<long>(text.size() + 1),
                           text.c_str(), st->sendTimeoutMs);
}

// The text of a dialog request, control characters made blanks.
std::string DialogText(TIPC_MSG* m) {
  const std::string data = MessageText(m);
  if (data.empty()) return "<error getting msg>";
  TPARMLIST* parms = TSL_ParmAlloc(data.c_str());
  if (parms == nullptr) return "<error getting msg>";
  // One byte more than the 1024 that are used, so the text has an end even when the value fills
  // the buffer.
  std::vector<char> buf(1025, 0);
  std::string out = "<error getting msg from parm>";
  if (TSL_ParmGetVal(parms, "DLGDESC", 0, buf.data(), 1025) >= 0) out = std::string(buf.data(), strnlen(buf.data(), 1024));
  TSL_ParmFree(parms);
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
  // blanked as well.
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
  return out;
}

int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

}  // namespace

// Sends the attach and waits for its answer, so the caller is held up meanwhile. A failed attempt
// leaves the collection STARTING, which TREPOS_CheckOverdue retries. Two results of -1 differ: a
// status that may not be started is left as it was, and a failure to store the enabled setting
// leaves the collection attached.
int TREPOS_StartCollection(TREPOS_STATE* st, TREPOS_COLLECTION* c, bool suspended, bool permanent) {
  const std::string en = Entity(*c), nm = Name(*c);
  switch (c->status) {
    case TREPOS_STOPPED:
    case TREPOS_DICT_MISMATCH:
      TSL_LogWrite(st->log, 2, "Starting Repository Collection %s.%s", en, nm);
      break;
    case TREPOS_STARTING:
      TSL_LogWrite(st->log, 2, "Attempting, again, to start Repository Collection %s.%s", en, nm);
      break;
    case TREPOS_RUNNING:
      TSL_LogWrite(st->log, 2, "Attempting to Restart Repository Collection %s.%s", en, nm);
      // The stop resets the record to STOPPED even when the release could not be sent, which is
      // why the restart can go on after an error.
      if (TREPOS_StopCollection(st, c, false, false) != 0)
        TSL_PushStatus(13060003, -1, 0,
                       "Repository collection %s.%s was in the middle of starting up when asked to restart.  Could not "
                       "stop it, but restarting anyway.",
                       en, nm);
      break;
    default:
      TSL_PushStatus(13060005, -1, 0, "Repository Collection %s.%s already started, stop first", en, nm);
      return -1;
  }
  c->status = TREPOS_STARTING;
  c->startTime = Now();
  // The time is taken again because the waits may have been long, and the retry interval counts
  // from the failure. With a refresh of 60 seconds, an attempt begun at 1000 that fails at 1030 is
  // repeated from 1090, not 1060.
  const auto fail = [&] {
    c->startTime = Now();
    c->status = TREPOS_STARTING;
    return -1;
  };
  TSL_ENTITY entity{};
  if (TSL_GetEntityInfo(st->cfg, en.c_str(), &entity) != 0) {
    TSL_PushStatus(13060010, -1, 0, "Error retrieving entity info for %s", en);
    return fail();
  }
  char type[32] = {};
  TSL_EntTypeToStr(entity.type, type);
  // Collection agents name an entity by its full name, its QOR and its name
  // (QOR1.NUV.QOR1.HOST.GLOBALSTATS), whichever form the store's key holds (HOST or
  // QOR1.HOST): without the QOR they refuse the object name.
  const std::string qorName = Field(entity.qorName, sizeof entity.qorName);
  // For QOR QOR1, type NUV, entity QOR1.HOST and collection GLOBALSTATS at 60 seconds, this gives
  // "attach QOR1.NUV.QOR1.HOST.GLOBALSTATS;refresh = 60 seconds", with ";SUSPEND" added for a
  // suspended start.
  std::string text = "attach " + qorName + "." + Field(type, sizeof type) + "." + Field(entity.name, sizeof entity.name) +
                     "." + Field(c->def.collectionName, 32) + ";refresh = " + Field(c->def.refreshInterval, 16);
  if (suspended) text += ";SUSPEND";
  // The collector's address is not known before the attach is answered, so the request goes to the
  // QOR, addressed by the first word of the session's own address.
  const TMSG_TRIPLE qor{{OwnAddress(st, 0).w[0], 0, 0}};
  TMSG_CMDID id{};
  if (Send(st, c, qor, text, &id) <= 0) {
    TSL_PushStatus(13060020, -1, 0, "Collection %s.%s, Error sending attach message", en, nm);
    return fail();
  }
  c->requestId = id;
  TIPC_MSG* m = WaitFor(st, id);
  if (m == nullptr) {
    TSL_PushStatus(13060030, -1, 0, "Collection %s.%s, Error receiving response to attach message", en, nm);
    return fail();
  }
  if (TSESS_GetMessageType(m) == TMSG_TYPE_DIALOG) {
    TSL_LogWrite(st->log, 2, "Collector wants user attention. msg=%s", DialogText(m));
    TSESS_FreeMessage(m);
    // The real answer follows under the same command id. Only one dialog is passed over; a second
    // one is no status and fails the attach below.
    m = WaitFor(st, id);
    if (m == nullptr) {
      TSL_PushStatus(13060035, -1, 0, "Collection %s.%s, Error receiving response to attach message", en, nm);
      return fail();
    }
  }
  StatusReply r;
  const bool isStatus = ReadStatus(m, &r);
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
  TSESS_FreeMessage(m);
  // Only a single status with rc 0 counts as success. A status stack is a refusal, whose newest
  // entry fills the message.
  if (!isStatus || r.rc != 0) {
    TSL_PushStatus(13060040, -1, 0, "Error attaching to collection: %s\nRc=%d,Loc=%d,Error#=%d\n%s", text,
                   static_cast<long>(r.rc), static_cast<long>(r.location), static_cast<long>(r.errorNo), r.text);
    return fail();
  }
  // Whoever answered is the collector: Resume and RELEASE go straight to this address. It was
  // copied into the header, so it outlives the freed message.
  c->producer = h.sender;
  c->attachId = id;
  c->status = suspended ? TREPOS_SUSPENDED : TREPOS_RUNNING;
  TSL_LogWrite(st->log, 2, "%s.%s started", en, nm);
  c->startTime = Now();
  // The attach already stands here, so -1 does not mean that the collection failed to start.
  if (permanent && TREPOS_SetCollectionEnabled(st, c, 1) != 0) {
    TSL_PushStatus(13060900, -1, 0, "Could not enable automatic startup of repository %s.%s.", en, nm);
    return -1;
  }
  return 0;
}

// Any failure leaves the status SUSPENDED, which TREPOS_CheckOverdue passes over, so repeating the
// resume is up to the caller.
int TREPOS_ResumeCollection(TREPOS_STATE* st, TREPOS_COLLECTION* c) {
  const std::string en = Entity(*c), nm = Name(*c);
  if (c->status != TREPOS_SUSPENDED) {
    TSL_PushStatus(13070010, -1, 0, "Cannot resume collection %s.%s, since it is not suspended.", en, nm);
    return -1;
  }
  TMSG_CMDID id{};
  if (Send(st, c, c->producer, "Resume", &id) <= 0) {
    TSL_PushStatus(13070010, -1, 0, "Collection %s.%s, Error sending resume message", en, nm);
    return -1;
  }
  // Results keep the attach's command id: the resume's is only for its own answer.
  c->requestId = id;
  TIPC_MSG* m = WaitFor(st, id);
  if (m == nullptr) {
    TSL_PushStatus(13070020, -1, 0, "Collection %s.%s, Error receiving response to resume message", en, nm);
    return -1;
  }
  // Unlike the attach, a dialog is not waited past but makes the resume fail. The type is read now
  // because the message is freed before it is needed.
  const bool dialog = TSESS_GetMessageType(m) == TMSG_TYPE_DIALOG;
  StatusReply r;
  const bool isStatus = ReadStatus(m, &r);
  TSESS_FreeMessage(m);
  if (isStatus && r.rc == 0) {
    c->status = TREPOS_RUNNING;
    return 0;
  }
  if (dialog) {
    TSL_PushStatus(13070025, -1, 0, "Cannot get collections on repository %s, because collector wants user attention.",
                   nm);
  } else {
    TSL_PushStatus(13070030, -1, 0, "Error executing command: %s\nRc=%d,Loc=%d,Error#=%d/n%s", "Resume",
                   static_cast<long>(r.rc), static_cast<long>(r.location), static_cast<long>(r.errorNo), r.text);
  }
  return -1;
}

// Releases the collector where there is one, then closes the store and resets the record whatever
// came of the release. With wait false the answer is not read, so a refusal goes unnoticed but the
// caller is not held up.
int TREPOS_StopCollection(TREPOS_STATE* st, TREPOS_COLLECTION* c, bool permanent, bool wait) {
  const std::string en = Entity(*c), nm = Name(*c);
  int rc = 0;
  if (c->status != TREPOS_STOPPED) {
    if (c->status != TREPOS_STARTING) {
      TSL_LogWrite(st->log, 2, "Stopping Repository Collection %s.%s", en, nm);
      // Without a producer or a session there is nobody to tell, and only the local reset below
      // takes place.
      if (!TSL_ObjIsNull(c->producer.w) && st->session != nullptr) {
        TMSG_CMDID id{};
        if (Send(st, c, c->producer, "RELEASE", &id) <= 0) {
          TSL_PushStatus(13070010, -1, 0, "Collection %s.%s, Error sending release message", en, nm);
          rc = -1;
        } else {
          c->requestId = id;
          if (wait) {
            TIPC_MSG* m = WaitFor(st, id);
            StatusReply r;
            if (m == nullptr) {
              TSL_PushStatus(13070020, -1, 0, "Collection %s.%s, Error receiving response to release message", en, nm);
            } else if (ReadStatus(m, &r) && r.rc != 0) {
              TSL_PushStatus(13070030, -1, 0,
                             "Error executing release command on interface agent: %s\nRc=%d,Loc=%d,Error#=%d, %s",
                             en + "." + nm, static_cast<long>(r.rc), static_cast<long>(r.location),
                             static_cast<long>(r.errorNo), r.text);
              rc = -1;
            }
            if (m != nullptr) TSESS_FreeMessage(m);
          }
        }
      }
    }
    // The pointer is cleared with the close, so that a later stop does not close the same store
    // twice.
    if (c->store != nullptr) TSTORE_Close(c->store);
    c->store = nullptr;
    // This test needs the old status, so it must come before the reset.
    if (c->status != TREPOS_STARTING) TSL_LogWrite(st->log, 2, "Repository Collection %s.%s is stopped or reset", en, nm);
    c->status = TREPOS_STOPPED;
    c->producer = TMSG_TRIPLE{};
    c->attachId = TMSG_CMDID{};
    // A failed release returns before the enabled setting is changed. As the record is now
    // STOPPED, a second permanent stop skips the release and goes straight to the setting.
    if (rc != 0) return rc;
  }
  if (permanent && TREPOS_SetCollectionEnabled(st, c, 0) != 0) {
    TSL_PushStatus(13120900, -1, 0, "Could not disable automatic startup of repository %s.%s.", en, nm);
    return -1;
  }
  return 0;
}

// Returns how many collections it tried to restart, failed attempts included. Errors go to the log
// and do not end the pass, so one bad collection does not keep the others from their turn.
int TREPOS_CheckOverdue(TREPOS_STATE* st) {
  const int64_t now = TSL_ClockNow();
  int done = 0;
  for (size_t i = 0; i < st->table.size(); ++i) {
    TREPOS_COLLECTION* c = &st->table[i];
    if (c->id == 0) continue;
    // Nothing is done within one refresh interval of the last start, which also sets the pace of
    // retries for a collection left STARTING.
    if (now < static_cast<int64_t>(c->startTime) + c->refreshSeconds) continue;
    // The latest of the three times counts, so a fresh start or a newly opened store gets a full
    // period. With refresh 60, overdue 120 and a latest time of 1000, the collection is late from
    // 1181 on. The sums are 64-bit so that large intervals cannot overflow.
    const int64_t last = std::max<int64_t>(std::max(c->lastCollect, c->openTime), c->startTime);
    const bool late = static_cast<int64_t>(c->refreshSeconds) + c->overdueSeconds + last < now;
    if (late && (c->status == TREPOS_RUNNING || c->status == TREPOS_STORING)) {
      TSL_LogWrite(st->log, 2, "Restarting repository collection %s.%s, because collection is overdue:", Entity(*c),
                   Name(*c));
    } else if (c->status != TREPOS_STARTING) {
      continue;
    }
    ++done;
    // A STORING collection would be refused by TREPOS_StartCollection, so it has to be stopped
    // first. Even a failed stop leaves it STOPPED, and the start below can proceed.
    if (c->status != TREPOS_STARTING && TREPOS_StopCollection(st, c, false, false) != 0) {
      TSL_PushStatus(13030010, -1, 0, "Error stopping repository collection.");
      TSL_PrintStatusToLog(st->log, 1, 1);
    }
    // Not permanent, so an automatic restart leaves the stored enabled setting alone.
    if (TREPOS_StartCollection(st, c, false, false) != 0) {
      TSL_PushStatus(13030020, -1, 0,
                     "Error attempting to start repository collection %s.%s.  Agent will continue trying to start it.",
                     Entity(*c), Name(*c));
      TSL_PrintStatusToLog(st->log, 1, 1);
    }
  }
  return done;
}
