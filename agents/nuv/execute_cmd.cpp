// EXECUTECMD: a one-off command text run on an entity through a private connection of the
// sender's, with the user id and password it gives.
#include <cstring>
#include <string>

#include "nuv/actions.h"
#include "nuv/entities.h"
#include "nuv/kept_status.h"
#include "nuv/tdbc.h"
#include "tsl/entity.h"
#include "tsl/parms.h"
#include "tsl/result.h"

namespace {

constexpr const char* kBlanks = " \t";

std::string Trimmed(std::string s, const char* set) {
  const size_t a = s.find_first_not_of(set);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(set) - a + 1);
}

std::string Value(const TPARMLIST* list, const char* name, bool* found) {
  *found = TSL_ParmFindParmIdx(list, name) >= 0 && TSL_ParmGetValCount(list, name) > 0;
  if (!*found) return {};
  char buffer[8192] = {};
  if (TSL_ParmGetVal(list, name, 0, buffer, sizeof buffer) < 0) *found = false;
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void StatusReply(long location, const std::string& text, long* type, std::vector<unsigned char>* reply) {
  TSL_STATUS e{};
  TSL_FillStatus(&e, location, -1, 0, "%s", text);
  reply->assign(sizeof e, 0);
  tsl::Store32(reply->data(), 0, e.location);
  tsl::Store32(reply->data(), 4, e.rc);
  tsl::Store32(reply->data(), 8, e.errorNo);
  std::memcpy(reply->data() + 12, e.text, sizeof e.text);
  *type = TMSG_TYPE_STATUS;
}

}  // namespace

int TNUV_ExecuteCmd(COLLDATA* data, const int32_t sender[3], const char* entityText, const char* options, long* type,
                    std::vector<unsigned char>* reply) {
  if (data == nullptr || type == nullptr || reply == nullptr) return -1;
  const std::string entityName = entityText != nullptr ? entityText : "";
  if (entityName.empty()) {
    TSL_PushStatus(10290005, -1, 0, "ExecuteCmd: No entity name provided!");
    return -1;
  }
  TPARMLIST* list = TSL_ParmAlloc(options != nullptr ? options : "");
  if (list == nullptr) {
    TSL_PushStatus(10290010, -1, 0, "ExecuteCmd:Parm Alloc failed!");
    return -1;
  }
  bool hasUser = false, hasPassword = false, hasCommand = false;
  std::string user = Trimmed(Value(list, "USER", &hasUser), kBlanks);
  std::string password = Trimmed(Value(list, "PASSWORD", &hasPassword), kBlanks);
  std::string command = Value(list, "CMD", &hasCommand);
  TSL_ParmFree(list);
  if (user.size() > 30) user.resize(30);
  if (password.size() > 30) password.resize(30);
  if (!hasUser) {
    StatusReply(10290020, "ExecuteCmd:'USER' parameter not found!", type, reply);
    return 0;
  }
  if (!hasCommand) {
    StatusReply(10290030, "ExecuteCmd:'CMD' parameter not found!", type, reply);
    return 0;
  }
  const size_t first = command.find_first_not_of(" \t\n\r");
  if (first != std::string::npos && (command[first] == '"' || command[first] == '\''))
    command = Trimmed(command, command[first] == '"' ? " \t\n\"" : " \t\n'");
  TSL_ENTITY entity{};
  if (TSL_GetEntityInfo(data->systemConfig, entityName.c_str(), &entity) != 0) {
    TSL_ResetStatus(0);
    StatusReply(10290040, "ExecuteCmd: Entity '" + entityName + "' not found!", type, reply);
    return 0;
  }
  const long index = TNUV_ConnectEntity(data, &entity, TNUV_CONNECT_PRIVATE, user.c_str(), password.c_str(), sender,
                                        data->session, nullptr, 0, 1);
  if (index < 0 && index != -5) {
    TSL_PrintStatusToLog(data->log, 2, 1);
    StatusReply(10290050, "ExecuteCmd: Could not connect to Entity '" + entityName + "'!", type, reply);
    return 0;
  }
  TSL_ResetStatus(0);
  HCONN conn = nullptr;
  for (const TNUV_ENTITYCONN& e : data->entities)
    if (e.entityType != 0 && std::memcmp(e.owner, sender, sizeof e.owner) == 0 &&
        strncasecmp(e.entityName, entityName.c_str(), sizeof e.entityName) == 0)
      conn = e.connection;
  void* dict = nullptr;
  void* rows = nullptr;
  const long rc = TDBC_ExecuteCmd(conn, command.c_str(), &dict, &rows);
  // The reply is built before the connection, which owns what the driver gave, goes.
  int answer = 0;
  if (dict != nullptr && rows != nullptr) {
    const TDICT* d = static_cast<const TDICT*>(dict);
    const TRESULT* result = static_cast<const TRESULT*>(rows);
    const size_t dictSize = tsl::DictSize(tsl::DictColumnCount(d));
    const size_t resultSize = TRESULT_getSize(result);
    reply->assign(4 + dictSize + resultSize, 0);
    tsl::Store32(reply->data(), 0, static_cast<int32_t>(4 + dictSize));
    std::memcpy(reply->data() + 4, dict, dictSize);
    std::memcpy(reply->data() + 4 + dictSize, rows, resultSize);
    *type = TMSG_TYPE_RESULTDICT;
  } else if (rows != nullptr) {
    const int32_t count = tsl::Load32(rows, 0);
    const size_t size = 8 + 140 * static_cast<size_t>(count > 0 ? count : 0);
    reply->assign(static_cast<const unsigned char*>(rows), static_cast<const unsigned char*>(rows) + size);
    *type = TMSG_TYPE_STATUSARRAY;
  } else {
    TSL_PushStatus(10290060, rc, 0, "ExecuteCmd(%ld): No Result message returned!", rc);
    answer = -1;
  }
  nuv::KeptStatus kept;
  kept.Keep();
  TNUV_ReleaseConnections(data, entityName.c_str(), sender);
  kept.Restore();
  return answer;
}
