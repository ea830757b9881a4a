// Collections of a database entity: listing, attaching, detaching, the synch interval and
// collect-now requests.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collection_access.h"
#include "export_frame.h"
#include "handle_table.h"
#include "qelif.h"
#include "type_agent.h"

namespace {

using qelif::RequestTexts;
using qelif::TextArgs;

constexpr RequestTexts kEnumCollectionsTexts{
    "Error({n}) on SendMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage from RESOLVEOBJECT {p}: {t}",
    "Status({n}) on GetMessage from RESOLVEOBJECT {p}: {t}", "Status ({n}) on GetMessage from RESOLVEOBJECT {p}: {t}",
    "Invalid message type ({y}) on GetMessage from RESOLVEOBJECT", "Error({n}) on SendCommand '{c}': {t}",
    "Error({n}) on GetMessage from SendCommand '{c}': {t}", "Error({n}) on GetMessage from SendCommand '{c}': {t}",
    "Error({n}) on GetMessage for result '{c}': {t}", "Unexpected Message type {y} on GetResult of '{c}'!",
    "Status ({n}) returned from SendCommand '{c}': {t}", "Unexpected Message type {y} on Get Dict for '{c}'",
    "Could not find CollectionID Column in Dictionary"};

constexpr RequestTexts kAttachTexts{
    "Error({n}) on SendMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage from RESOLVEOBJECT {p}: {t}",
    "Status({n}) on GetMessage from RESOLVEOBJECT {p}: {t}", "Status({n}) on GetMessage from RESOLVEOBJECT {p}: {t}",
    "Unexpected message type ({y}) for RESOLVEOBJECT {p}", "Error({n}) on SendCommand '{c}': {t}",
    "Error({n}) on GetMessage from command '{c}': {t}", "Error({n}) on GetMessage from command '{c}': {t}",
    "", "", "", "", ""};

constexpr RequestTexts kTypeResolveTexts{
    "Error({n}) on SendMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}",
    "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}",
    "Unexpected message type {y} for GetMessage RESOLVEOBJECT {p}", "", "", "", "", "", "", "", ""};

const char* Text(const char* s) { return qelif::IsBadPointer(s) ? "" : s; }

bool IsDatabaseType(const char* type) {
  return !qelif::IsBadPointer(type) && (strcasecmp(type, "ORACLE") == 0 || strcasecmp(type, "SYBASE") == 0 ||
                                        strcasecmp(type, "MSSQLSERVER") == 0);
}

QEL_CONNSTRUCT* Connection(int32_t connection) {
  return qelif::LookupConnection(connection, "Connect handle", "Invalid QEL_CONNSTRUCT pointer!");
}

void CopyName(char (&to)[64], const char* from) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, strnlen(from, sizeof to - 1));
}

bool SameAgent(const TMSG_TRIPLE& a, const TMSG_TRIPLE& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

// Sends a command to an address and waits for its status: the export's result.
// timedOutSend: what a send that took nothing in time gives (Execute: 0 after recording).
int32_t CommandStatus(QEL_CONNSTRUCT* c, const TMSG_TRIPLE& to, const char* command, TMSG_CMDID* id, long waitMs,
                      bool executeTexts) {
  const long ms = static_cast<long>(c->timeoutSec) * 1000;
  const long sent =
      TSESS_SendMessage(c->session, TMSG_TYPE_COMMAND, id, nullptr, 1, &to, static_cast<long>(std::strlen(command) + 1),
                        command, ms);
  if (sent <= 0) {
    const bool timedOut = sent == 0 || qelif::SendTimedOut();
    const TextArgs a = qelif::SessionFailure(timedOut);
    if (executeTexts && timedOut) {
      TQEL_SetError(-2, "Error(%ld) on SendMessage COMMAND '%s': %s", -2L, command, "Timed out");
      return 0;
    }
    if (executeTexts) {
      TQEL_SetError(-1, "Error(%ld/%ld) on SendMessage COMMAND '%s': %s", sent, a.number, command, a.text.c_str());
    } else {
      TQEL_SetError(-1, "Error(%ld) on SendMessage COMMAND '%s': %s", a.number, command, a.text.c_str());
    }
    return -1;
  }
  qelif::Message reply;
  const qelif::WaitResult w = qelif::WaitById(c->session, *id, waitMs, &reply);
  if (w != qelif::WaitResult::Message) {
    const TextArgs a = qelif::SessionFailure(w == qelif::WaitResult::TimedOut);
    TQEL_SetError(-1, "Error(%ld) on GetMessage COMMAND '%s': %s", a.number, command, a.text.c_str());
    return -1;
  }
  const long type = qelif::TypeOf(reply.get());
  qelif::StatusRecord s;
  if (type == TMSG_TYPE_STATUS && qelif::ReadStatus(reply.get(), &s)) {
    if (s.rc == 0) return 0;
    TQEL_SetError(s.rc, "Status(%ld) on GetMessage COMMAND '%s': %s", static_cast<long>(s.rc), command, s.text.c_str());
    return s.rc;
  }
  if (type == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(reply.get(), &s, true)) {
    TQEL_SetError(s.rc, "Status(%ld) on GetMessage COMMAND '%s': %s", static_cast<long>(s.rc), command, s.text.c_str());
    return s.rc;
  }
  TQEL_SetError(-1, "Unexpected message type (%ld) from GetMessage Command '%s'", type, command);
  return -1;
}

}  // namespace

int32_t TQEL_EnumCollections(int32_t connection, const char* type, const char* entity, char* buffer,
                             int32_t bufferSize) {
  qelif::ExportFrame frame("TQEL_EnumCollections");
  qelif::Trace("TQEL_EnumCollections In - Type=%s, Name=%s", Text(type), Text(entity));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection);
    if (c == nullptr) return -1;
    if (!IsDatabaseType(type)) {
      TQEL_SetError(-1, "Invalid Entity Type %s", Text(type));
      return -1;
    }
    if (!qelif::IsEntityName(entity)) {
      TQEL_SetError(-1, "Invalid entity name '%s'", Text(entity));
      return -1;
    }
    if (qelif::IsBadPointer(buffer) || bufferSize < 1) {
      TQEL_SetError(-1, "Invalid list buffer");
      return -1;
    }
    TextArgs args;
    args.command = std::string("LIST COLLECTIONS;ENTITY=") + entity;
    TMSG_TRIPLE agent{};
    const int32_t rc = qelif::ResolveObject(c, std::string(".") + type, kEnumCollectionsTexts, &agent);
    if (rc != 0) return rc;
    const long ms = static_cast<long>(c->timeoutSec) * 1000;
    TMSG_CMDID id{};
    qelif::Message reply;
    if (qelif::SendCommand(c, agent, args.command, kEnumCollectionsTexts, args, ms, ms, &id, &reply) != 0) return -1;
    qelif::ListReply list;
    const int32_t lr = qelif::ReadListReply(c, std::move(reply), id, kEnumCollectionsTexts, args, true, ms, &list);
    if (lr != 0) return lr;
    const int32_t column = list.empty ? 0 : qelif::FindColumn(list.dictionary, "CollectionID");
    if (column < 0) {
      TQEL_SetError(-1, "%s", kEnumCollectionsTexts.noColumn);
      return -1;
    }
    std::string values;
    const int32_t count = qelif::BuildValueList(list, column, &values);
    std::memcpy(buffer, values.data(), std::min(values.size(), static_cast<size_t>(bufferSize)));
    qelif::Trace("TQEL_EnumCollections - Count=%d, First=%s", count, values.c_str());
    return count;
  }));
}

int32_t TQEL_AttachCollection(int32_t connection, const char* type, const char* entity, const char* collection,
                              const char* options, int32_t intervalSec, TQEL_CALLBACK callback,
                              int32_t* collectionHandle, TDICT** dictionary) {
  qelif::ExportFrame frame("TQEL_AttachCollection");
  qelif::Trace("TQEL_AttachCollection In - Type=%s, Ent=%s, Name=%s,Interval=%d", Text(type), Text(entity),
               Text(collection), intervalSec);
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection);
    if (c == nullptr) return -1;
    if (!IsDatabaseType(type)) {
      TQEL_SetError(-1, "Invalid Entity Type %s!", Text(type));
      return -1;
    }
    if (!qelif::IsPlainName(entity, 63)) {
      TQEL_SetError(-1, "Invalid entity name '%s'", Text(entity));
      return -1;
    }
    if (!qelif::IsPlainName(collection, 63)) {
      TQEL_SetError(-1, "Invalid collection name '%s'", Text(collection));
      return -1;
    }
    if (qelif::IsBadPointer(collectionHandle) || qelif::IsBadPointer(dictionary)) {
      TQEL_SetError(-1, "Invalid collection handle or dictionary pointer");
      return -1;
    }
    std::string command = std::string("ATTACH .") + entity + "." + collection + ";REFRESH=" + std::to_string(intervalSec);
    if (!qelif::IsBadPointer(options) && options[0] != '\0') command += std::string(";") + options;
    if (command.size() > 255) {
      TQEL_SetError(-1, "ATTACH command of %zu characters refused: at most 255 fit", command.size());
      return -1;
    }
    TMSG_TRIPLE agent{};
    const int32_t rc = qelif::ResolveObject(c, std::string(".") + type, kAttachTexts, &agent);
    if (rc != 0) return rc;
    const long ms = static_cast<long>(c->timeoutSec) * 1000;
    TMSG_CMDID id{};
    const long sent = TSESS_SendMessage(c->session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &agent,
                                        static_cast<long>(command.size() + 1), command.c_str(), ms);
    if (sent <= 0) {
      const TextArgs a = qelif::SessionFailure(sent == 0);
      TQEL_SetError(-1, "Error(%ld) on SendCommand '%s': %s", a.number, command.c_str(), a.text.c_str());
      return -1;
    }
    TMSG_TRIPLE address{};
    for (;;) {
      qelif::Message reply;
      const qelif::WaitResult w = qelif::WaitById(c->session, id, ms, &reply);
      if (w != qelif::WaitResult::Message) {
        const TextArgs a = qelif::SessionFailure(w == qelif::WaitResult::TimedOut);
        TQEL_SetError(-1, "Error(%ld) on GetMessage from command '%s': %s", a.number, command.c_str(), a.text.c_str());
        return -1;
      }
      const long t = qelif::TypeOf(reply.get());
      if (t == TMSG_TYPE_DIALOG) continue;
      qelif::StatusRecord s;
      if (t == TMSG_TYPE_STATUS && qelif::ReadStatus(reply.get(), &s)) {
        if (s.rc != 0) {
          TQEL_SetError(s.rc, "Status(%ld) on GetMessage from command '%s': %s", static_cast<long>(s.rc),
                        command.c_str(), s.text.c_str());
          return s.rc;
        }
        qelif::MessageView v;
        qelif::View(reply.get(), &v);
        address = v.header.sender;
        break;
      }
      if (t == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(reply.get(), &s, true)) {
        if (s.rc != 0) {
          TQEL_SetError(s.rc, "Status(%ld) on GetMessage from command '%s': %s", static_cast<long>(s.rc),
                        command.c_str(), s.text.c_str());
          return s.rc;
        }
        address = agent;
        break;
      }
      TQEL_SetError(-1, "Unexpected message type (%ld) for GetMessage from command '%s'", t, command.c_str());
      return -1;
    }
    qelif::Message dict;
    const qelif::WaitResult w = qelif::WaitById(c->session, id, ms, &dict);
    if (w != qelif::WaitResult::Message) {
      const TextArgs a = qelif::SessionFailure(w == qelif::WaitResult::TimedOut);
      TQEL_SetError(a.number, "Error(%ld) on GetMessage for dictionary from COMMAND '%s': %s", a.number, command.c_str(),
                    a.text.c_str());
      return -1;
    }
    const long t = qelif::TypeOf(dict.get());
    qelif::StatusRecord s;
    if (t == TMSG_TYPE_STATUS && qelif::ReadStatus(dict.get(), &s)) {
      // A status 0 carries no dictionary either: without one there is nothing to attach.
      TQEL_SetError(s.rc != 0 ? s.rc : -1, "Status(%ld) on GetMessage for dictionary from COMMAND '%s': %s",
                    static_cast<long>(s.rc), command.c_str(), s.text.c_str());
      return -1;
    }
    if (t == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(dict.get(), &s, true)) {
      TQEL_SetError(s.rc != 0 ? s.rc : -1, "Status(%ld) on GetMessage for dictionaryfrom COMMAND '%s': %s",
                    static_cast<long>(s.rc), command.c_str(), s.text.c_str());
      return s.rc != 0 ? s.rc : -1;
    }
    if (t == TMSG_TYPE_RESULTDICT) {
      TQEL_SetError(-1, "Unexpected result with dict for Command '%s'", command.c_str());
      return -1;
    }
    if (t != TMSG_TYPE_DICT) {
      TQEL_SetError(-1, "Unexpected message type %ld for Command '%s'!", t, command.c_str());
      return -1;
    }
    qelif::MessageView v;
    std::string why;
    if (TSESS_ConvertMessage(dict.get(), nullptr, 0) != 0 || !qelif::View(dict.get(), &v) ||
        !qelif::DictionaryFits(v.data, v.length, &why)) {
      TQEL_SetError(-1, "Dictionary for '%s' refused: %s", command.c_str(),
                    why.empty() ? "it does not fit its message" : why.c_str());
      return -1;
    }
    auto record = std::make_unique<QEL_COLLSTRUCT>();
    record->connection = connection;
    std::memcpy(record->address, address.w, sizeof record->address);
    record->commandId[0] = id.session;
    record->commandId[1] = id.sequence;
    record->dictionary = reinterpret_cast<TDICT*>(v.data);
    record->dictionaryLength = v.length;
    CopyName(record->entityType, type);
    CopyName(record->entityName, entity);
    CopyName(record->collectionName, collection);
    record->intervalSec = intervalSec;
    record->callback = callback;
    const int32_t handle = qelif::AddHandle(record.get(), QEL_HANDLE_COLLECTION);
    if (handle < 0) return -1;
    if (qelif::AddCollectionSlot(connection, record.get()) != 0) {
      const int32_t no = qelif::LastStatusNo();
      const std::string text = qelif::LastStatusText();
      qelif::RemoveHandle(handle);
      TQEL_SetError(no, "%s", text.c_str());
      return -1;
    }
    record->dictionaryMessage = dict.release();
    *collectionHandle = handle;
    *dictionary = record->dictionary;
    record.release();  // the handle table holds it until the detach
    qelif::Trace("TQEL_AttachCollection - Attached");
    return 0;
  }));
}

int32_t TQEL_DetachCollection(int32_t collection) {
  qelif::ExportFrame frame("TQEL_DetachCollection");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    qelif::CollectionNeeds needs;
    needs.refuseReleased = false;
    needs.result = false;
    QEL_COLLSTRUCT* coll = qelif::CheckCollection(collection, needs);
    if (coll == nullptr) return -1;
    QEL_CONNSTRUCT* c =
        qelif::LookupConnection(coll->connection, "Connect handle", "Invalid QEL_CONNSTRUCT pointer for this collect hande!");
    if (c == nullptr) return -1;
    qelif::Trace("TQEL_DetachCollection for %s.%s.%s", coll->entityType, coll->entityName, coll->collectionName);
    int32_t rc = 0;
    if (coll->released == 0 && c->session != nullptr) {
      TMSG_CMDID id{};
      const TMSG_TRIPLE to{{coll->address[0], coll->address[1], coll->address[2]}};
      rc = CommandStatus(c, to, "DETACH", &id, static_cast<long>(c->timeoutSec) * 1000, false);
      // What the agent still sent under the attach goes with the collection.
      const TMSG_CMDID attachId{coll->commandId[0], coll->commandId[1]};
      for (;;) {
        qelif::Message m;
        if (qelif::WaitById(c->session, attachId, 500, &m) != qelif::WaitResult::Message) break;
      }
    }
    const int32_t no = qelif::LastStatusNo();
    const std::string text = qelif::LastStatusText();
    qelif::Trace("TQEL_DetachCollection %s.%s.%s detached", coll->entityType, coll->entityName, coll->collectionName);
    qelif::RemoveCollectionSlot(coll->connection, coll);
    qelif::RemoveHandle(collection);
    std::unique_ptr<QEL_COLLSTRUCT> owned(coll);
    if (!qelif::IsBadPointer(owned->dictionaryMessage)) TSESS_FreeMessage(owned->dictionaryMessage);
    if (!qelif::IsBadPointer(owned->resultMessage)) TSESS_FreeMessage(owned->resultMessage);
    if (no != 0) {
      TQEL_SetError(no, "%s", text.c_str());
    } else {
      qelif::ResetStatus();
    }
    return rc;
  }));
}

int32_t TQEL_SetSynchInterval(int32_t connection, const char* type, int32_t seconds) {
  qelif::ExportFrame frame("TQEL_SetSynchInterval");
  qelif::Trace("TQEL_SetSynchInterval In - Type=%s,Seconds=%d", Text(type), seconds);
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection);
    if (c == nullptr) return -1;
    if (!IsDatabaseType(type)) {
      TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
      return -1;
    }
    if (seconds <= 0) {
      TQEL_SetError(-1, "Invalid interval (%ld seconds), must be > 0!", static_cast<long>(seconds));
      return -1;
    }
    TMSG_TRIPLE agent{};
    const int32_t rc = qelif::ResolveObject(c, std::string(".") + type, kTypeResolveTexts, &agent);
    if (rc != 0) return rc;
    const std::string command = "set synch " + std::to_string(seconds) + " sec";
    TMSG_CMDID id{};
    return CommandStatus(c, agent, command.c_str(), &id, static_cast<long>(c->timeoutSec) * 1000, false);
  }));
}

int32_t TQEL_Execute(int32_t collection) {
  qelif::ExportFrame frame("TQEL_Execute");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    qelif::CollectionNeeds needs;
    needs.result = false;
    QEL_COLLSTRUCT* coll = qelif::CheckCollection(collection, needs);
    if (coll == nullptr) return -1;
    qelif::Trace("TQEL_Execute for %s.%s.%s", coll->entityType, coll->entityName, coll->collectionName);
    QEL_CONNSTRUCT* c = qelif::LookupConnection(coll->connection, "Connect handle", "Invalid QEL_CONNSTRUCT pointer!");
    if (c == nullptr) return -1;
    if (c->status != 0) {
      TQEL_SetError(-1, "Handle does not represent a valid connection!");
      return -1;
    }
    TMSG_CMDID id{};
    const TMSG_TRIPLE to{{coll->address[0], coll->address[1], coll->address[2]}};
    return CommandStatus(c, to, "NOW", &id, static_cast<long>(c->timeoutSec) * 4000, true);
  }));
}

int32_t TQEL_ExecuteAll(int32_t connection) {
  qelif::ExportFrame frame("TQEL_ExecuteAll");
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection);
    if (c == nullptr) return -1;
    if (c->status < 0) {
      TQEL_SetError(-1, "Handle does not represent a valid connection!");
      return -1;
    }
    // Every distinct agent of the connection's collections, in slot order.
    std::vector<TMSG_TRIPLE> agents;
    for (const QEL_COLLSTRUCT* coll : c->collections) {
      if (coll == nullptr) continue;
      const TMSG_TRIPLE a{{coll->address[0], coll->address[1], 0}};
      if (std::none_of(agents.begin(), agents.end(), [&](const TMSG_TRIPLE& b) { return SameAgent(a, b); })) {
        agents.push_back(a);
      }
    }
    TMSG_CMDID id{};
    int32_t result = 0;
    const long ms = static_cast<long>(c->timeoutSec) * 1000;
    for (const TMSG_TRIPLE& a : agents) {
      const long sent =
          TSESS_SendMessage(c->session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &a, 4, "NOW", ms);
      if (sent <= 0) {
        const TextArgs f = qelif::SessionFailure(sent == 0);
        TQEL_SetError(-1, "Error(%ld) on SendMessage COMMAND '%s': %s", f.number, "NOW", f.text.c_str());
        return -1;
      }
      qelif::Message reply;
      const qelif::WaitResult w = qelif::WaitById(c->session, id, ms, &reply);
      if (w != qelif::WaitResult::Message) {
        const TextArgs f = qelif::SessionFailure(w == qelif::WaitResult::TimedOut);
        TQEL_SetError(-1, "Error(%ld) on GetMessage COMMAND '%s': %s", f.number, "NOW", f.text.c_str());
        return -1;
      }
      const long t = qelif::TypeOf(reply.get());
      qelif::StatusRecord s;
      if (t == TMSG_TYPE_STATUS && qelif::ReadStatus(reply.get(), &s)) {
        if (s.rc != 0) {
          TQEL_SetError(s.rc, "Status(%ld) on GetMessage COMMAND '%s': %s", static_cast<long>(s.rc), "NOW", s.text.c_str());
          result = s.rc;
        }
      } else if (t == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(reply.get(), &s, true)) {
        TQEL_SetError(s.rc, "Status(%ld) on GetMessage COMMAND '%s': %s", static_cast<long>(s.rc), "NOW", s.text.c_str());
        result = s.rc;
      } else {
        TQEL_SetError(-1, "Unexpected message type (%ld) from GetMessage Command '%s'", t, "NOW");
        result = -1;
      }
      if (result < 0) return result;
    }
    return result;
  }));
}
