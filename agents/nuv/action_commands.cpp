// The command words of actions and of EXECUTECMD: who may send them, their operands and
// their replies.
#include <strings.h>

#include <cstring>
#include <string>

#include "handler_internal.h"
#include "nuv/actions.h"
#include "tagent/sender.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace tnuv {

namespace {

int32_t ActionTimeoutSec(const COLLDATA* data) {
  int32_t v = 60;
  const int32_t def = 60;
  if (data == nullptr || TSL_CfgBadHandle(data->systemConfig)) return def;
  if (TSL_CfgRead(data->systemConfig, data->configPath, "ActionTimeoutSec", T_LONG, 4, &def, &v, nullptr) != 4) {
    TSL_ResetStatus(0);
    return def;
  }
  return v > 0 ? v : def;
}

bool SendStatusEntry(const Request& r, const TSL_STATUS& e) {
  unsigned char data[sizeof(TSL_STATUS)] = {};
  tsl::Store32(data, 0, e.location);
  tsl::Store32(data, 4, e.rc);
  tsl::Store32(data, 8, e.errorNo);
  std::memcpy(data + 12, e.text, sizeof e.text);
  return ReplyMessage(r, TMSG_TYPE_STATUS, r.to, data, sizeof data);
}

int SendOrFail(const Request& r, long type, const void* data, long length) {
  if (ReplyMessage(r, type, r.to, data, length)) return 1;
  TSL_PushStatus(10020031, -1, 0, "Error sending return message to user");
  TSL_PrintStatusToLog(r.data->log, 2, 1);
  return -1;
}

}  // namespace

int MaintainActionCommand(Request& r) {
  std::string who;
  if (!SenderMay(r, TAGENT_CAP_CONFIG, &who)) return 1;
  TSL_STATUS entry{};
  const int rc = TNUV_MaintainAction(r.data->systemConfig, r.command, r.operand.c_str(), &entry);
  TSL_LogWrite(r.data->log, 2, "%s by %s: %s", std::string(rc == 0 ? "Action maintained" : "Action refused"), who,
               std::string(entry.text, strnlen(entry.text, sizeof entry.text)));
  TSESS_SendStatus(r.session, r.msg, &entry, &r.to);
  return 1;
}

int ExecuteActionCommand(Request& r) {
  std::string who;
  if (!SenderMay(r, TAGENT_CAP_ADMIN, &who)) return 1;
  // "ACTION name;ENTITY=entity": the name runs to the ";", the entity is the second word after.
  std::string rest;
  FirstWord(r.operand, " \t", 31, &rest);
  const size_t semi = rest.find(';');
  std::string name = rest.substr(0, semi);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.size() > 63) name.resize(63);
  std::string after = semi == std::string::npos ? std::string() : rest.substr(semi + 1), entity;
  FirstWord(after, " \t=", 255, &after);
  entity = FirstWord(after, " \t=", 63, nullptr);
  TSL_STATUS reply{};
  if (TNUV_ExecuteAction(r.data->systemConfig, name.c_str(), entity.c_str(), ActionTimeoutSec(r.data), &reply) != 0)
    return ReplyError(r, r.to);
  TSL_LogWrite(r.data->log, 2, "Action %s on %s by %s: %s", name, entity, who,
               std::string(reply.text, strnlen(reply.text, sizeof reply.text)));
  if (SendStatusEntry(r, reply)) return 1;
  TSL_PushStatus(10020031, -1, 0, "Error sending return message to user");
  TSL_PrintStatusToLog(r.data->log, 2, 1);
  return -1;
}

int ExecuteCmdCommand(Request& r) {
  std::string who;
  if (!SenderMay(r, TAGENT_CAP_ADMIN, &who)) return 1;
  std::string options;
  const std::string entity = FirstWord(r.operand, " ;", 63, &options);
  long type = 0;
  std::vector<unsigned char> reply;
  if (TNUV_ExecuteCmd(r.data, r.Sender(), entity.c_str(), options.c_str(), &type, &reply) != 0)
    return ReplyError(r, r.to);
  return SendOrFail(r, type, reply.data(), static_cast<long>(reply.size()));
}

}  // namespace tnuv
