// INSTALL and UNINSTALL (objects): a public connection to the entity in install or
// uninstall mode, which tests it and writes a changed version back to the server database.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "handler_internal.h"
#include "nuv/entities.h"
#include "nuv/lists.h"
#include "nuv/tdbc.h"
#include "tagent/sender.h"
#include "tsl/entity.h"
#include "tsl/status.h"

namespace {

bool IsPublicOf(const TNUV_ENTITYCONN& e, const std::string& name) {
  return e.entityType != 0 && e.owner[0] == 0 && e.owner[1] == 0 && e.owner[2] == 0 &&
         strncasecmp(e.entityName, name.c_str(), sizeof e.entityName) == 0;
}

}  // namespace

// 0, or -1 with the status pushed.
int TNUV_InstallObjects(COLLDATA* data, HTSESS session, TIPC_MSG* msg, const char* entityName, const int32_t sender[3],
                        bool install) {
  const long base = install ? 10340000 : 10350000;
  const std::string name = entityName != nullptr ? entityName : "";
  TSL_ENTITY entity{};
  // The server database the agent holds open, not a file of its own opening.
  if (TSL_GetEntityInfo(data->systemConfig, name.c_str(), &entity) != 0) {
    TSL_PushStatus(base + 20, -1, 0, "Error getting entity info");
    return -1;
  }
  std::vector<bool> before(data->entities.size());
  for (size_t i = 0; i < data->entities.size(); ++i) before[i] = IsPublicOf(data->entities[i], name);
  const int32_t none[3] = {0, 0, 0};
  const long rc = TNUV_ConnectEntity(data, &entity, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, session, msg, 0,
                                     install ? 3 : 2);
  // A changed version is what the command is for: it was written back.
  if (rc < 0 && rc != -5) {
    TSL_PushStatus(base + 30, -1, 0, install ? "Error installing Tarn objects" : "Error uninstalling Tarn objects");
    return -1;
  }
  if (rc == -5) {
    TSL_LogWrite(data->log, 2, "Version of entity %s updated", name);
    TSL_ResetStatus(0);
  }
  // The connection made for the command is no one's: it goes again.
  for (size_t i = 0; i < data->entities.size(); ++i) {
    TNUV_ENTITYCONN& e = data->entities[i];
    if (!IsPublicOf(e, name) || (i < before.size() && before[i]) || e.objectCount > 0) continue;
    if (e.connection != nullptr) {
      if (e.connection->connected != 0) TDBC_Disconnect(e.connection);
      TDBC_FreeConnectHandle(e.connection);
    }
    e = TNUV_ENTITYCONN{};
  }
  TNUV_ReleaseConnections(data, name.c_str(), sender);
  return 0;
}

namespace tnuv {

int InstallCommand(Request& r, bool install) {
  std::string who;
  if (!SenderMay(r, TAGENT_CAP_CONFIG, &who)) return 1;
  std::string rest;
  FirstWord(r.operand, " ;", 255, &rest);
  std::string name = FirstWord(rest, " ;\t", 63, nullptr);
  if (TNUV_InstallObjects(r.data, r.session, r.msg, name.c_str(), r.Sender(), install) != 0)
    return ReplyError(r, r.to);
  TSL_LogWrite(r.data->log, 2, "Objects of %s %s by %s", name, std::string(install ? "installed" : "deinstalled"),
               who);
  TSL_STATUS ok{};
  TSL_FillStatus(&ok, 10020081, 0, 0, install ? "Objects successfully installed" : "Objects successfully deinstalled");
  TSESS_SendStatus(r.session, r.msg, &ok, &r.to);
  return 1;
}

}  // namespace tnuv
