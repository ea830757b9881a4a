// Entity connections: the entity table, its keep-alive step and the entity events.
#include "nuv/entities.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "nuv/attachments.h"
#include "nuv/bindvars.h"
#include "nuv/cfg_names.h"
#include "nuv/kept_status.h"
#include "tsl/clock.h"
#include "tsl/status.h"

namespace {

constexpr size_t kEventTextMax = 191;

template <size_t N>
void CopyCut(char (&out)[N], const char* text, size_t width) {
  const size_t n = std::min(strnlen(text, width), N - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

using nuv::KeptStatus;

bool SameOwner(const int32_t a[3], const int32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void FreeConnection(TNUV_ENTITYCONN& e) {
  if (e.connection == nullptr) return;
  if (e.connection->connected != 0) TDBC_Disconnect(e.connection);
  TDBC_FreeConnectHandle(e.connection);
  e.connection = nullptr;
}

std::string Cut(std::string text) {
  if (text.size() > kEventTextMax) text.resize(kEventTextMax);
  return text;
}

// One event for the alerter: no keys, no wait for its answer.
// Notify type 1 is the disconnect; 2 and its reset 3 share the id ENTITY_DOWN.
bool RaiseEvent(HTSESS session, const TNUV_ENTITYCONN& e, long notifyType, const std::string& text) {
  const char* id = notifyType == 1 ? "ENTITY_DISCONNECT" : "ENTITY_DOWN";
  return TSESS_SendAlertEvent(session, Field(e.entityName).c_str(), notifyType, e.lastAttempt, id, nullptr,
                              Cut(text).c_str(), 0, nullptr) == 0;
}

}  // namespace

int TNUV_StartEntityMonitors(COLLDATA* data) {
  if (data == nullptr) return -1;
  std::vector<std::string> names;
  if (!TNUV_CfgNames(data->systemConfig, "Entities", T_ANY, names)) return -1;
  const long agentType = TDBC_GetAgentEntityType();
  int failed = 0;
  KeptStatus kept;
  for (const std::string& name : names) {
    TSL_ENTITY entity{};
    if (TSL_GetEntityInfo(data->systemConfig, name.c_str(), &entity) != 0) {
      TSL_PushStatus(10280010, -1, 0, "Error retrieving config info for entity %s", name);
      --failed;
      kept.Keep();
      continue;
    }
    if (entity.remote != 0 || entity.keepAlive == 0 || entity.type != agentType) continue;
    const int32_t none[3] = {};
    if (TNUV_ConnectEntity(data, &entity, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, data->session, nullptr, 1, 1) ==
        -1) {
      TSL_PushStatus(10280020, -1, 0, "Error logging into entity %s", Field(entity.name));
      --failed;
    }
    kept.Keep();
  }
  kept.Restore();
  return failed;
}

long TNUV_ConnectEntity(COLLDATA* data, const TSL_ENTITY* entity, long mode, const char* userId,
                        const char* password, const int32_t owner[3], HTSESS, TIPC_MSG*, long keep, long) {
  if (data == nullptr || entity == nullptr) return -1;
  const bool priv = mode == TNUV_CONNECT_PRIVATE;
  if (priv && (userId == nullptr || *userId == '\0' || password == nullptr || *password == '\0' || owner == nullptr)) {
    TSL_PushStatus(10110010, -1, 0, "User ID and password must be specified for PRIVATE logons");
    return -1;
  }
  const long index =
      TNUV_FreeEntry(data->entities, [](const TNUV_ENTITYCONN& e) { return e.entityType == 0; });
  if (index < 0) {
    TSL_PushStatus(10110020, -1, 0, "Error increasing Connected Entity Array size");
    return -1;
  }
  TNUV_ENTITYCONN& e = data->entities[static_cast<size_t>(index)];
  e = TNUV_ENTITYCONN{};
  if (priv) {
    CopyCut(e.userId, userId, 31);
    CopyCut(e.password, password, 31);
  } else {
    CopyCut(e.userId, entity->publicUserId, sizeof entity->publicUserId);
    CopyCut(e.password, reinterpret_cast<const char*>(entity->publicPassword), sizeof entity->publicPassword);
  }
  e.state = TNUV_ENTITY_NOTCONNECTED;
  e.lastAttempt = Now();
  e.connection = TDBC_AllocConnectHandle(entity->type);
  if (e.connection == nullptr) {
    TSL_PushStatus(10110030, -1, 0, "Error allocating TDBC connection");
    e = TNUV_ENTITYCONN{};
    return -1;
  }
  CopyCut(e.entityName, entity->name, sizeof entity->name);
  CopyCut(e.connectString, entity->connectString, sizeof entity->connectString);
  if (priv) std::memcpy(e.owner, owner, sizeof e.owner);
  e.entityType = static_cast<int32_t>(entity->type);
  CopyCut(e.attributes, entity->attributes, sizeof entity->attributes);
  e.keepAlive = static_cast<int32_t>(entity->keepAlive);

  const std::string name = Field(e.entityName);
  if (TDBC_Connect(e.connection, e.connectString, e.userId, e.password) != 0) {
    KeptStatus kept;
    kept.Keep();
    TDBC_FreeConnectHandle(e.connection);
    e.connection = nullptr;
    if (keep == 0) e = TNUV_ENTITYCONN{};
    kept.Restore();
    TSL_PushStatus(10110040, -1, 0, "Error connecting to entity %s", name);
    return -1;
  }
  if (TDBC_GetDBVersion(e.connection, e.version, sizeof e.version) <= 0) {
    KeptStatus kept;
    kept.Keep();
    FreeConnection(e);
    e = TNUV_ENTITYCONN{};
    kept.Restore();
    TSL_PushStatus(10110050, -1, 0, "Error retrieving entity %s version", name);
    return -1;
  }
  long result = index;
  const std::string recorded(entity->version, strnlen(entity->version, sizeof entity->version));
  if (TSL_CompareVersionIDs(e.version, recorded.c_str(), entity->type) != 0) {
    const std::string key = "ENTITIES/" + Field(e.entityName);
    const std::string version = Field(e.version);
    TSL_CfgWrite(data->systemConfig, key.c_str(), "VERSION", T_STRING, static_cast<long>(version.size() + 1),
                 version.c_str());
    TSL_PushStatus(10110060, -5, 0, "Version changed on entity %s, updating", Field(e.entityName));
    result = -5;
  }
  e.lastContact = e.lastAttempt;
  e.state = TNUV_ENTITY_CONNECTED;
  return result;
}

long TNUV_EntityState(TNUV_ENTITYCONN* entry, long ping) {
  if (entry == nullptr) return TNUV_ENTITY_NOTCONNECTED;
  if (ping == 0) return entry->state;
  const long state = entry->connection == nullptr ? TNUV_ENTITY_NOTCONNECTED
                                                  : TDBC_GetConnectionState(entry->connection, nullptr);
  entry->state = state == TNUV_ENTITY_CONNECTED ? TNUV_ENTITY_CONNECTED : TNUV_ENTITY_NOTCONNECTED;
  if (entry->state == TNUV_ENTITY_NOTCONNECTED) {
    TSL_PushStatus(10300010, -1, 0, "Lost Connection to Entity %s, all attachments will be released",
                   Field(entry->entityName));
  } else {
    entry->lastAttempt = entry->lastContact = Now();
  }
  return entry->state;
}

long TNUV_ReleaseConnections(COLLDATA* data, const char* entityName, const int32_t owner[3]) {
  if (data == nullptr) return 0;
  long released = 0;
  for (TNUV_ENTITYCONN& e : data->entities) {
    if (e.entityType == 0) continue;
    if (entityName != nullptr && strncasecmp(e.entityName, entityName, sizeof e.entityName) != 0) continue;
    if (owner != nullptr && !SameOwner(e.owner, owner)) continue;
    FreeConnection(e);
    e = TNUV_ENTITYCONN{};
    ++released;
  }
  return released;
}

void TNUV_ReleaseAttachment(COLLDATA* data, long attachment) {
  if (data == nullptr || attachment < 0 || static_cast<size_t>(attachment) >= data->attachments.size()) return;
  TNUV_ATTACHMENT& a = data->attachments[static_cast<size_t>(attachment)];
  if (a.objectIndex >= 0 && static_cast<size_t>(a.objectIndex) < data->objects.size()) {
    TNUV_OBJECT& o = data->objects[static_cast<size_t>(a.objectIndex)];
    if (o.objectId != 0 && --o.referenceCount <= 0) {
      if (o.entityIndex >= 0 && static_cast<size_t>(o.entityIndex) < data->entities.size()) {
        int32_t& count = data->entities[static_cast<size_t>(o.entityIndex)].objectCount;
        if (count > 0) --count;
      }
      if (o.commandHandle != nullptr) TDBC_FreeCmdHandle(o.commandHandle);
      o = TNUV_OBJECT{};
    }
  }
  a = TNUV_ATTACHMENT{};
}

int TNUV_PrepareObject(COLLDATA*, TNUV_OBJECT* object) {
  if (object == nullptr || object->commandHandle == nullptr) return -1;
  const std::string name = Field(object->entityName) + "." + Field(object->collectionName);
  const long type = object->commandType;
  std::string text;
  // Script and log-file statements get their values placed by the driver after it parsed
  // them: a value spliced into their text could add statements, run commands or read files.
  const bool placedByDriver = type == TNUV_CMDTYPE_EXECSCRIPT || type == TNUV_CMDTYPE_LOGFILE;
  if (placedByDriver) {
    text = object->command;
  } else if (TNUV_SubstituteBindVars(object->command, object->bindVars, text) != 0) {
    TSL_PushStatus(10230010, -1, 0, "Error Binding Variables to SQL statement for %s", name);
    return -1;
  }
  if (TDBC_SetCmdOption(object->commandHandle, TDBC_OPT_CMDTYPE, &type) != 0) {
    TSL_PushStatus(10230020, -1, 0, "Error Preparing SQL statement for %s", name);
    return -1;
  }
  if (placedByDriver) {
    TDBC_BINDVALUES binds;
    try {
      for (const TNUV_BINDVAR& v : object->bindVars) {
        binds.names.emplace_back(v.name, strnlen(v.name, sizeof v.name));
        binds.values.push_back(TNUV_BindValueTexts(v));
      }
    } catch (const std::bad_alloc&) {
      TSL_PushStatus(10230040, -1, 0, "Error Binding Variables to SQL statement for %s", name);
      return -1;
    }
    if (TDBC_SetCmdOption(object->commandHandle, TDBC_OPT_BINDVALUES, &binds) != 0) {
      TSL_PushStatus(10230010, -1, 0, "Error Binding Variables to SQL statement for %s", name);
      return -1;
    }
  }
  if (TDBC_Prepare(object->commandHandle, text.c_str(), static_cast<long>(text.size())) != 0) {
    TSL_PushStatus(10230020, -1, 0, "Error Preparing SQL statement for %s", name);
    return -1;
  }
  for (const TNUV_COLUMNOVERRIDE& c : object->overrides) {
    // A length of 0 (none given) keeps the column's size: no column has 0 bytes.
    if (TDBC_SetColumnType(object->commandHandle, Field(c.name).c_str(), nullptr, c.columnType, c.precision,
                           c.decimalDigits, c.length > 0 ? c.length : -1) != 0) {
      TSL_PushStatus(10230030, -1, 0, "Error Preparing SQL statement for %s", name);
      return -1;
    }
  }
  return 0;
}

int TNUV_KeepAliveStep(COLLDATA* data, HTSESS session, long) {
  if (data == nullptr) return 0;
  bool failed = false;
  KeptStatus kept;
  TMSG_TRIPLE self{};
  TSESS_CopyOwnAddress(session, &self);
  for (size_t i = 0; i < data->entities.size(); ++i, kept.Keep()) {
    TNUV_ENTITYCONN& e = data->entities[i];
    if (e.entityType == 0) continue;
    const std::string name = Field(e.entityName);
    int32_t now = Now();
    if (e.keepAlive > 0 && e.state == TNUV_ENTITY_CONNECTED && now >= e.lastAttempt + e.keepAlive &&
        TNUV_EntityState(&e, 1) == TNUV_ENTITY_NOTCONNECTED)
      TSL_PrintStatusToLog(data->log, 1, 1);

    if (e.state == TNUV_ENTITY_NOTCONNECTED && e.downReported == 0) {
      if (!RaiseEvent(session, e, 1, "Connection to entity " + name + " is disconnected, resetting")) {
        TSL_PushStatus(10310010, -1, 0, "Error sending down entity event to the alerter");
        failed = true;
      }
      kept.Keep();
      for (size_t a = 0; a < data->attachments.size(); ++a) {
        TNUV_ATTACHMENT& at = data->attachments[a];
        if ((at.address[0] == 0 && at.address[1] == 0) || at.objectIndex < 0 ||
            static_cast<size_t>(at.objectIndex) >= data->objects.size())
          continue;
        TNUV_OBJECT& o = data->objects[static_cast<size_t>(at.objectIndex)];
        if (o.objectId == 0 || o.entityIndex != static_cast<int32_t>(i)) continue;
        if (o.persistent != 0) {
          if (o.commandHandle != nullptr) TDBC_RebindCmdHandle(nullptr, o.commandHandle);
          if (e.keepAlive <= 0) e.keepAlive = TNUV_PERSIST_KEEPALIVE;
          continue;
        }
        const TMSG_TRIPLE to = {{at.address[0], at.address[1], at.address[2]}};
        TMSG_TRIPLE from = self;
        from.w[2] = o.objectId;
        TMSG_CMDID id = at.commandId;
        // Detach, not only release: the attachment's join attachments go with it.
        const int32_t user[3] = {at.address[0], at.address[1], at.address[2]};
        const int32_t object[3] = {self.w[0], self.w[1], o.objectId};
        TNUV_Detach(data, user, object, 1);
        kept.Keep();
        static const char kRelease[8] = "RELEASE";
        if (TSESS_SendMessage(session, TMSG_TYPE_COMMAND, &id, &from, 1, &to, sizeof kRelease, kRelease, 5000) <= 0) {
          TSL_PushStatus(10310020, -1, 0, "Error sending release message");
          failed = true;
        }
      }
      kept.Keep();
      FreeConnection(e);
      e.objectCount = 0;
      if (e.keepAlive == 0) {
        TSL_LogWrite(data->log, 2, "Entity %s forgotten after its connection was lost", name);
        e = TNUV_ENTITYCONN{};
        continue;
      }
    }
    if (e.state == TNUV_ENTITY_CONNECTED) continue;
    now = Now();
    if (e.downReported != 0 && !(e.keepAlive > 0 && now >= e.lastAttempt + e.keepAlive)) continue;

    e.lastAttempt = now;
    e.connection = TDBC_AllocConnectHandle(e.entityType);
    if (e.connection == nullptr) {
      TSL_PushStatus(10310030, -1, 0, "Error allocating TDBC connection");
      failed = true;
      continue;
    }
    if (TDBC_Connect(e.connection, e.connectString, e.userId, e.password) != 0) {
      long code = 0;
      char text[129] = {};
      TDBC_GetLastError(e.connection, &code, text, 128);
      text[128] = '\0';
      kept.Keep();
      TDBC_FreeConnectHandle(e.connection);
      e.connection = nullptr;
      TSL_ResetStatus(0);
      TSL_PushStatus(10310040, -1, 0, "Error connecting to entity %s: Error %ld: %s", name, code, std::string(text));
      failed = true;
      if (e.downReported == 0) {
        std::string clean;
        for (const char* p = text; *p != '\0'; ++p)
          if (*p != '\r' && *p != '\n') clean.push_back(*p);
        if (!RaiseEvent(session, e, 2,
                        "Entity " + name + " is unavailable, Connect Error: " + std::to_string(code) + ", " + clean)) {
          TSL_PushStatus(10310050, -1, 0, "Error sending down entity event to the alerter");
        }
        e.downReported = 1;
      }
      continue;
    }
    if (e.downReported != 0 && !RaiseEvent(session, e, 3, "Entity " + name + " is back online")) {
      TSL_PushStatus(10310060, -1, 0, "Error sending down entity reset event to the alerter");
      failed = true;
    }
    kept.Keep();
    TDBC_GetDBVersion(e.connection, e.version, sizeof e.version);
    TSL_ResetStatus(0);
    e.state = TNUV_ENTITY_CONNECTED;
    e.lastContact = e.lastAttempt;
    e.downReported = 0;
    TSL_LogWrite(data->log, 2, "Entity %s connected again", name);
    for (TNUV_OBJECT& o : data->objects) {
      if (o.objectId == 0 || o.persistent == 0 || o.entityIndex != static_cast<int32_t>(i) ||
          o.commandHandle == nullptr)
        continue;
      TDBC_RebindCmdHandle(e.connection, o.commandHandle);
      if (TNUV_PrepareObject(data, &o) != 0) failed = true;
      kept.Keep();
    }
  }
  kept.Restore();
  return failed ? -1 : 0;
}
