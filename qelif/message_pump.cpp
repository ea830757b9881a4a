// The message pump: results, statuses, releases and losses of a connection, delivered to
// the callers' callbacks while they call TQEL_ProcessServerMessages.
#include <strings.h>

#include <cstring>
#include <string>

#include "collection_access.h"
#include "export_frame.h"
#include "handle_table.h"
#include "qelif.h"
#include "type_agent.h"

namespace {

// Takes messages off a connection's session one at a time and turns them into recorded errors and
// callbacks. TQEL_ProcessServerMessages repeats ProcessOne until it returns 0 or less. ProcessOne
// finds the collection a message is meant for by comparing the sender's three address words with
// those of the connection's collections. Statuses go through Status, and a failure of the
// connection itself ends in Lost, which gives up its collections. Callbacks run on the caller's
// thread, inside the pump call.
bool SameAddress(const QEL_COLLSTRUCT* c, const TMSG_TRIPLE& t) {
  return c->address[0] == t.w[0] && c->address[1] == t.w[1] && c->address[2] == t.w[2];
}

QEL_COLLSTRUCT* ByAddress(QEL_CONNSTRUCT* c, const TMSG_TRIPLE& t) {
  for (QEL_COLLSTRUCT* coll : c->collections) {
    if (coll != nullptr && SameAddress(coll, t)) return coll;
  }
  return nullptr;
}

// The error is recorded after the collections are released and before the callback runs, so the
// callback finds this text as the last one set here. A negative status stays in the record and
// makes ProcessOne refuse the connection from then on.
void Lost(QEL_CONNSTRUCT* c, int32_t connection, long status, const std::string& text) {
  c->status = static_cast<int32_t>(status);
  qelif::ReleaseAllCollections(c);
  TQEL_SetError(status, "%s", text.c_str());
  qelif::CallCallback(c->callback, connection, QEL_HANDLE_CONNECTION, 1);
}

// A status or status array (flag set) from an agent or the server.
int32_t Status(QEL_CONNSTRUCT* c, int32_t connection, const TMSG_TRIPLE& from, const qelif::StatusRecord& s,
               bool isArray) {
  // A third address word of 0 means that the connection as a whole is concerned; a collection's
  // status carries its full triple.
  if (from.w[2] == 0) {
    char text[400];
    std::snprintf(text, sizeof text, isArray ? "Connection Status(%ld): %s" : "Connection Status (%ld): %s",
                  static_cast<long>(s.rc), s.text.c_str());
    Lost(c, connection, s.rc, text);
    return s.rc;
  }
  QEL_COLLSTRUCT* coll = ByAddress(c, from);
  // A status for a collection that is not in the connection's slots is dropped, and the 1 keeps
  // the pump going.
  if (coll == nullptr) return 1;
  TQEL_SetError(s.rc, "Collection %s.%s, Status(%ld): %s", coll->entityName, coll->collectionName,
                static_cast<long>(s.rc), s.text.c_str());
  // The last argument tells the callback what happened: 1 for a status, a release or a loss, 2 for
  // a new result.
  qelif::CallCallback(coll->callback, qelif::FindHandleNumber(coll), QEL_HANDLE_COLLECTION, 1);
  return 1;
}

// Handles one message. Above 0 means go on with the next, 0 means that nothing arrived in time,
// and a negative value ends the pump after an error.
int32_t ProcessOne(int32_t connection) {
  qelif::ExportFrame frame("TQEL_ProcessServerMessage");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = qelif::LookupConnection(connection, "Connect handle", "Invalid QEL_CONNSTRUCT pointer!");
    if (c == nullptr) return -1;
    if (c->status < 0 || c->session == nullptr) {
      TQEL_SetError(-1, "Handle does not represent a valid connection!");
      return -1;
    }
    // The last argument is the wait in milliseconds, as in WaitById, so an idle connection holds
    // the caller for about half a second before the pump ends.
    TIPC_MSG* raw = TSESS_GetMessage(c->session, TMSGQ_OLDEST, nullptr, 1, 1, 500);
    const auto code = reinterpret_cast<intptr_t>(raw);
    if (raw == nullptr || code == -2) return 0;
    if (qelif::IsBadPointer(raw)) {
      qelif::Trace("TQEL_ProcessServerMessage - Error Connection lost");
      Lost(c, connection, -1, "Connection Status (-1): Connection lost");
      return -1;
    }
    // Ownership is taken after the null, -2 and bad-pointer cases are gone; from here each return
    // frees the message unless it was moved on.
    qelif::Message m(raw);
    qelif::MessageView v;
    if (!qelif::View(m.get(), &v)) return 1;
    const TMSG_TRIPLE from = v.header.sender;
    qelif::StatusRecord s;
    switch (v.header.type) {
      case TMSG_TYPE_STATUS:
        if (!qelif::ReadStatus(m.get(), &s) || s.rc == 0) return 1;
        return Status(c, connection, from, s, false);
      case TMSG_TYPE_STATUSARRAY:
        // The first read, without push, just fetches the flag. The second pushes the entries, so
        // an array whose flag is 0 leaves the process status stack untouched.
        if (!qelif::ReadStatusArray(m.get(), &s, false) || s.flag == 0) return 1;
        qelif::ReadStatusArray(m.get(), &s, true);
        return Status(c, connection, from, s, true);
      case TMSG_TYPE_RESULT: {
        qelif::Trace("TQEL_ProcessServerMessage - Result msg");
        QEL_COLLSTRUCT* coll = ByAddress(c, from);
        if (coll == nullptr || coll->released != 0) return 1;
        // The message is moved away here, so v.data must not be used after this call. On failure
        // the pump ends without the result callback.
        if (!qelif::TakeCollectionResult(coll, std::move(m))) return -1;
        qelif::CallCallback(coll->callback, qelif::FindHandleNumber(coll), QEL_HANDLE_COLLECTION, 2);
        return 1;
      }
      case TMSG_TYPE_ALERT:
        qelif::Trace("TQEL_ProcessServerMessage - Alert msg");
        return 1;
      case TMSG_TYPE_COMMAND: {
        qelif::Trace("TQEL_ProcessServerMessage - Command msg");
        const std::string text = v.data == nullptr ? std::string()
                                                   : std::string(reinterpret_cast<const char*>(v.data),
                                                                 strnlen(reinterpret_cast<const char*>(v.data),
                                                                         static_cast<size_t>(v.length)));
        if (strcasecmp(text.c_str(), "RELEASE") != 0) {
          TQEL_SetError(-1, "Unexpected Command %s", text.c_str());
          return -1;
        }
        // With a third word a single collection is released. Its record stays and is merely
        // marked, so the name getters in rows.cpp still answer inside the callback.
        if (from.w[2] != 0) {
          QEL_COLLSTRUCT* coll = ByAddress(c, from);
          if (coll == nullptr) return 1;
          coll->released = 1;
          TQEL_SetError(-1, "Collection %s.%s Released by %s", coll->entityName, coll->collectionName,
                        coll->entityType);
          qelif::CallCallback(coll->callback, qelif::FindHandleNumber(coll), QEL_HANDLE_COLLECTION, 1);
          return 1;
        }
        // Without a third word the whole agent is gone: a sender of 7, 3, 0 releases the
        // collections 7, 3, 1 and 7, 3, 2 but leaves 7, 4, 1 alone.
        for (QEL_COLLSTRUCT* coll : c->collections) {
          if (coll == nullptr || coll->address[0] != from.w[0] || coll->address[1] != from.w[1]) continue;
          coll->released = 1;
          TQEL_SetError(-1, "Collection %s.%s Released. Agent %s no longer communicating!", coll->entityName,
                        coll->collectionName, coll->entityType);
          qelif::CallCallback(coll->callback, qelif::FindHandleNumber(coll), QEL_HANDLE_COLLECTION, 1);
        }
        return 1;
      }
      case TMSG_TYPE_BEGINSYNCH:
      case TMSG_TYPE_ENDSYNCH:
        return 1;
      default:
        qelif::Trace("TQEL_ProcessServerMessage - Unhandled Message Type %ld", static_cast<long>(v.header.type));
        TQEL_SetError(-1, "Unhandled Message Type %ld", static_cast<long>(v.header.type));
        return -1;
    }
  }));
}

}  // namespace

// Returns 0 however the pump ended, a lost connection or an invalid handle included, so the return
// value cannot be used to detect a failure.
int32_t TQEL_ProcessServerMessages(int32_t connection) {
  qelif::ExportFrame frame("TQEL_ProcessServerMessages");
  frame.In();
  // The last status stays that of the step that ended the pump, so a caller can read why.
  while (ProcessOne(connection) > 0) {
  }
  qelif::Trace("TQEL_ProcessServerMessages Out");
  return 0;
}
