// The type-agent exports: entity types, the entities of a type, and the database commands
// (discover, ping, connect, grant) answered by the agent named after the entity type.
#include <strings.h>

#include <cstring>
#include <string>

#include "export_frame.h"
#include "qelif.h"
#include "tsl/parms.h"
#include "type_agent.h"

namespace {

using qelif::RequestTexts;
using qelif::TextArgs;

constexpr RequestTexts kEnumTexts{
    "Error({n}) on SendMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}",
    "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}", "Error({n}) on GetMessage RESOLVEOBJECT {p}: {t}",
    "Unexpected message type {y} for GetMessage RESOLVEOBJECT {p}", "Error on SendCommand '{c}': {t}",
    "Error on GetMessage from SendCommand '{c}': {t}", "Error on GetMessage from SendCommand '{c}': {t}",
    "Error ({n}) on GetMessage for result '{c}': {t}", "Unexpected Message type {y} on GetMessage for Result '{c}'",
    "GetMessage for Dict '{c}' returned status {n}: {t}", "Unexpected Message type {y} on GetMessage for Dict '{c}'",
    "Could not find EntityID Column in Dictionary!"};

constexpr RequestTexts kDiscoverTexts{
    kEnumTexts.resolveSend, kEnumTexts.resolveWait, kEnumTexts.resolveStatus, kEnumTexts.resolveArray,
    kEnumTexts.resolveOther, "Send Message Error: {t}", "Get Message Error: Discover databases timed out.",
    "Get Message Error: {t}", "Error ({n}) for result: {t}", "Unexpected Message type {y} on GetMessage for Result",
    "GetMessage returned status {n}: {t}", "Unexpected Message type {y} on GetMessage",
    "Could not find DBNameID Column in Dictionary!"};

constexpr RequestTexts kPingTexts{
    kEnumTexts.resolveSend, kEnumTexts.resolveWait, kEnumTexts.resolveStatus, kEnumTexts.resolveArray,
    kEnumTexts.resolveOther, "Send Command Error: {t}", "Get Message Error: Ping database {m} timed out.",
    "Get Message Error: {t}", "Error ({n}) on GetMessage: {t}", "Unexpected Message type {y} on GetMessage",
    "GetMessage returned status {n}: {t}", "Unexpected Message type {y} on GetMessage",
    "Could not find DBNameID Column in Dictionary!"};

constexpr RequestTexts kConnectTexts{
    kEnumTexts.resolveSend, kEnumTexts.resolveWait, kEnumTexts.resolveStatus, kEnumTexts.resolveArray,
    kEnumTexts.resolveOther, "Send Command Error: {t}", "Get Message Error: Connecting to the database timed out.",
    "Get Message Error: {t}", "Error ({n}) on GetMessage: {t}", "Unexpected Message type {y} on GetMessage",
    "GetMessage returned status {n}: {t}", "Unexpected Message type {y} on GetMessage",
    "Could not connect to desired database!"};

constexpr RequestTexts kGrantTexts{
    kEnumTexts.resolveSend, kEnumTexts.resolveWait, kEnumTexts.resolveStatus, kEnumTexts.resolveArray,
    kEnumTexts.resolveOther, "Send Command Error: {t}", "Get Message Error: Grant Zelko role timed out.",
    "Get Message Error: {t}", "", "", "GetMessage returned status {n}: {t}",
    "Unexpected Message type {y} on GetMessage", ""};

const char* Text(const char* s) { return qelif::IsBadPointer(s) ? "" : s; }

bool IsOneOf(const char* type, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (strcasecmp(type, n) == 0) return true;
  }
  return false;
}

// The connection of a type-agent export; nullptr with the failure recorded and, for the
// exports with an error text, written there.
QEL_CONNSTRUCT* Connection(int32_t connection, char* errorText, bool hasErrorText) {
  QEL_CONNSTRUCT* c = nullptr;
  switch (qelif::FindConnection(connection, &c)) {
    case qelif::Lookup::Found:
      return c;
    case qelif::Lookup::NotFound:
      TQEL_SetError(-1, "Connect handle: %s", qelif::LastStatusText().c_str());
      break;
    case qelif::Lookup::WrongKind:
      if (hasErrorText) {
        qelif::WriteErrorText(errorText, "Invalid connect handle pointer");
        return nullptr;
      }
      TQEL_SetError(-1, "Invalid connect handle pointer");
      break;
    case qelif::Lookup::BadRecord:
      TQEL_SetError(-1, "Invalid CONNSTRUCT pointer!");
      break;
  }
  if (hasErrorText) qelif::CopyLastStatusText(errorText);
  return nullptr;
}

// Puts value into a parameter list as NAME={value}; false (recorded) when it would end
// its braces and so add or change parameters.
bool Braced(std::string* command, const char* name, const char* value) {
  if (TSL_ParmValueFitsBraces(value) != 1) {
    TQEL_SetError(-1, "Value of %s refused: its braces or double quotes do not pair up", name);
    return false;
  }
  *command += ";";
  *command += name;
  *command += "={";
  *command += value;
  *command += "}";
  return true;
}

bool FitsCommand(const std::string& command, size_t room, const char* what) {
  if (command.size() < room) return true;
  TQEL_SetError(-1, "%s command of %zu characters refused: at most %zu fit", what, command.size(), room - 1);
  return false;
}

// The common path: resolve ".<type>", send the command, read the list reply.
int32_t ListRequest(QEL_CONNSTRUCT* c, const char* type, const std::string& command, const RequestTexts& t,
                    const TextArgs& args, bool with310, long sendMs, qelif::ListReply* list) {
  TMSG_TRIPLE agent{};
  const int32_t rc = qelif::ResolveObject(c, std::string(".") + type, t, &agent);
  if (rc != 0) return rc;
  const long waitMs = static_cast<long>(c->timeoutSec) * 1000;
  TMSG_CMDID id{};
  qelif::Message reply;
  if (qelif::SendCommand(c, agent, command, t, args, sendMs, waitMs, &id, &reply) != 0) return -1;
  return qelif::ReadListReply(c, std::move(reply), id, t, args, with310, waitMs, list);
}

// The value list of the list's only column, which must be named DBNameID.
int32_t DBNameList(const qelif::ListReply& list, const RequestTexts& t, std::string* values, char* errorText) {
  if (!list.empty && (tsl::DictColumnCount(list.dictionary) != 1 || qelif::FindColumn(list.dictionary, "DBNameID") != 0)) {
    TQEL_SetError(-1, "%s", t.noColumn);
    qelif::WriteErrorText(errorText, "Could not find DBNameID Column in Dictionary.");
    return -1;
  }
  return qelif::BuildValueList(list, 0, values);
}

}  // namespace

int32_t TQEL_EnumEntityTypes(char* buffer, int32_t bufferSize) {
  static constexpr char kTypes[] = "ORACLE\0SYBASE\0MSSQLSERVER\0";  // and the array's NUL
  if (bufferSize < static_cast<int32_t>(sizeof kTypes) || qelif::IsBadPointer(buffer)) return -1;
  std::memcpy(buffer, kTypes, sizeof kTypes);
  return 3;
}

int32_t TQEL_EnumEntitiesByType(int32_t connection, const char* type, char* buffer, int32_t bufferSize) {
  qelif::ExportFrame frame("TQEL_EnumEntitiesByType");
  qelif::Trace("TQEL_EnumEntitiesByType In - Type=%s", Text(type));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection, nullptr, false);
    if (c == nullptr) return -1;
    if (qelif::IsBadPointer(type) || !IsOneOf(type, {"ORACLE", "SYBASE", "MSSQLSERVER", "REPOS"})) {
      TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
      return -1;
    }
    if (qelif::IsBadPointer(buffer) || bufferSize < 1) {
      TQEL_SetError(-1, "Invalid list buffer");
      return -1;
    }
    TextArgs args;
    args.command = "LIST ENTITIES";
    qelif::ListReply list;
    const long ms = static_cast<long>(c->timeoutSec) * 1000;
    const int32_t rc = ListRequest(c, type, args.command, kEnumTexts, args, true, ms, &list);
    if (rc != 0) return rc;
    const int32_t column = list.empty ? 0 : qelif::FindColumn(list.dictionary, "EntityID");
    if (column < 0) {
      TQEL_SetError(-1, "%s", kEnumTexts.noColumn);
      return -1;
    }
    std::string values;
    const int32_t count = qelif::BuildValueList(list, column, &values);
    std::memcpy(buffer, values.data(), std::min(values.size(), static_cast<size_t>(bufferSize)));
    qelif::Trace("TQEL_EnumEntitiesByType Out - ReturnCount=%d, First=%s", count, values.c_str());
    return count;
  }));
}

int32_t TQEL_DiscoverEntitiesByType(int32_t connection, const char* type, char** list, int32_t bufferSize,
                                    char* errorText) {
  qelif::ExportFrame frame("TQEL_DiscoverEntitiesByType");
  qelif::Trace("TQEL_DiscoverEntitiesByType In - Type=%s", Text(type));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection, errorText, true);
    if (c == nullptr) return -1;
    const int32_t rc = [&]() -> int32_t {
      if (!qelif::IsPlainName(type, 63)) {
        TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
        return -1;
      }
      if (qelif::IsBadPointer(list) || qelif::IsBadPointer(*list) || bufferSize < 1) {
        TQEL_SetError(-1, "Invalid list buffer");
        return -1;
      }
      TextArgs args;
      args.command = "DISCOVER ENTITIES";
      qelif::ListReply reply;
      const long ms = static_cast<long>(c->timeoutSec) * 1000;
      const int32_t r = ListRequest(c, type, args.command, kDiscoverTexts, args, false, ms, &reply);
      if (r != 0) return r;
      std::string values;
      const int32_t count = DBNameList(reply, kDiscoverTexts, &values, errorText);
      if (count < 0) return -2000;  // the error text is written
      std::memcpy(*list, values.data(), std::min(values.size(), static_cast<size_t>(bufferSize)));
      qelif::Trace("TQEL_DiscoverEntitiesByType Out - ReturnCount=%d, First=%s", count, values.c_str());
      return count;
    }();
    if (rc == -2000) return -1;
    if (rc < 0) qelif::CopyLastStatusText(errorText);
    return rc;
  }));
}

int32_t TQEL_PingDBNamesByType(int32_t connection, const char* type, char* names, char* errorText) {
  qelif::ExportFrame frame("TQEL_PingDBNamesByType");
  qelif::Trace("TQEL_PingDBNamesByType In - Type=%s", Text(type));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection, errorText, true);
    if (c == nullptr) return -1;
    const int32_t rc = [&]() -> int32_t {
      if (!qelif::IsPlainName(type, 63)) {
        TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
        return -1;
      }
      if (qelif::IsBadPointer(names)) {
        TQEL_SetError(-1, "Invalid names buffer");
        return -1;
      }
      const std::string asked(names, strnlen(names, qelif::kValueListBytes));
      if (asked.find_first_of(";{}\"") != std::string::npos) {
        TQEL_SetError(-1, "Database names refused: ';', braces and double quotes cannot be in the list");
        return -1;
      }
      TextArgs args;
      args.command = "PING DBNAMES;LIST=" + asked + ";";
      args.names = asked;
      if (!FitsCommand(args.command, 128, "Ping")) return -1;
      qelif::ListReply reply;
      const long ms = static_cast<long>(c->timeoutSec) * 1000;
      const int32_t r = ListRequest(c, type, args.command, kPingTexts, args, false, ms, &reply);
      if (r != 0) return r;
      std::string values;
      const int32_t count = DBNameList(reply, kPingTexts, &values, errorText);
      if (count < 0) return -2000;
      // The list is built within the 1,024 bytes that the caller's buffer must hold.
      std::memcpy(names, values.data(), values.size());
      qelif::Trace("TQEL_PingDBNamesByType Out - ReturnCount=%d, First=%s", count, values.c_str());
      return count;
    }();
    if (rc == -2000) return -1;
    if (rc < 0) qelif::CopyLastStatusText(errorText);
    return rc;
  }));
}

int32_t TQEL_ConnectDBByType(const char* entity, const char* userId, const char* password, char* version,
                             const char* type, int32_t connection, char* errorText) {
  qelif::ExportFrame frame("TQEL_ConnectDBByType");
  qelif::Trace("TQEL_ConnectDBByType In - Type=%s", Text(type));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection, errorText, true);
    if (c == nullptr) return -1;
    const int32_t rc = [&]() -> int32_t {
      if (!qelif::IsPlainName(type, 63)) {
        TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
        return -1;
      }
      if (!qelif::IsEntityName(entity)) {
        TQEL_SetError(-1, "Invalid entity name '%s'", Text(entity));
        return -1;
      }
      if (qelif::IsBadPointer(version)) {
        TQEL_SetError(-1, "Invalid version buffer");
        return -1;
      }
      std::string command = std::string("CONNECT DATABASE;Entity=") + entity;
      if (!Braced(&command, "UserId", Text(userId)) || !Braced(&command, "Password", Text(password))) return -1;
      if (!FitsCommand(command, 256, "Connect")) return -1;
      TextArgs args;  // the command holds a password: it is named in no text
      qelif::ListReply reply;
      const int32_t r = ListRequest(c, type, command, kConnectTexts, args, false,
                                    static_cast<long>(c->timeoutSec) * 2000, &reply);
      explicit_bzero(command.data(), command.size());
      if (r != 0) return r;
      std::memset(version, 0, 16);
      if (reply.empty) return 0;
      if (tsl::DictColumnCount(reply.dictionary) < 2 || qelif::FindColumn(reply.dictionary, "Version#") != 0 ||
          qelif::FindColumn(reply.dictionary, "Security") != 1 || reply.result.rowCount < 1) {
        TQEL_SetError(-1, "%s", kConnectTexts.noColumn);
        return -1;
      }
      const std::string v = qelif::CellText(reply.dictionary, reply.result, 0, 0);
      // At most 15 characters, so that the 16 bytes always end in a NUL.
      std::memcpy(version, v.data(), std::min<size_t>(v.size(), 15));
      const std::string security = qelif::CellText(reply.dictionary, reply.result, 0, 1);
      return security == "No" ? 0 : 1;
    }();
    if (rc < 0 || rc > 1) qelif::CopyLastStatusText(errorText);
    return rc;
  }));
}

int32_t TQEL_GrantRole(const char* connectString, const char* dbaId, const char* dbaPassword, const char* version,
                       const char* type, const char* userId, int32_t connection, char* errorText) {
  qelif::ExportFrame frame("TQEL_GrantRole");
  qelif::Trace("TQEL_GrantRole In - Type=%s", Text(type));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = Connection(connection, errorText, true);
    if (c == nullptr) return -1;
    const int32_t rc = [&]() -> int32_t {
      if (!qelif::IsPlainName(type, 63)) {
        TQEL_SetError(-1, "Invalid entity type '%s'!", Text(type));
        return -1;
      }
      std::string command = "GRANT ROLE";
      if (!Braced(&command, "Connect", Text(connectString)) || !Braced(&command, "DBAId", Text(dbaId)) ||
          !Braced(&command, "DBAPassword", Text(dbaPassword)) || !Braced(&command, "Version", Text(version)) ||
          !Braced(&command, "UserId", Text(userId))) {
        return -1;
      }
      if (!FitsCommand(command, 256, "Grant")) return -1;
      TMSG_TRIPLE agent{};
      const int32_t r = qelif::ResolveObject(c, std::string(".") + type, kGrantTexts, &agent);
      if (r != 0) return r;
      const long ms = static_cast<long>(c->timeoutSec) * 1000;
      TMSG_CMDID id{};
      qelif::Message reply;
      TextArgs args;
      const int32_t sent = qelif::SendCommand(c, agent, command, kGrantTexts, args, ms, ms, &id, &reply);
      explicit_bzero(command.data(), command.size());
      if (sent != 0) return -1;
      const long replyType = qelif::TypeOf(reply.get());
      qelif::StatusRecord s;
      const bool isStatus = replyType == TMSG_TYPE_STATUS && qelif::ReadStatus(reply.get(), &s);
      const bool isArray = replyType == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(reply.get(), &s, true);
      if (!isStatus && !isArray) {
        args.type = replyType;
        TQEL_SetError(-1, "%s", qelif::Expand(kGrantTexts.replyOther, args).c_str());
        return -1;
      }
      if (s.rc == 0) return strcasecmp(s.text.c_str(), "OK") == 0 ? 1 : 0;
      if (s.rc < 0) {
        args.number = s.rc;
        args.text = s.text;
        TQEL_SetError(s.rc, "%s", qelif::Expand(kGrantTexts.replyStatus, args).c_str());
      }
      return s.rc;
    }();
    if (rc < 0) qelif::CopyLastStatusText(errorText);
    return rc;
  }));
}
