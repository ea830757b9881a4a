// Users, collection objects and attachments: attach, share, detach, release and the
// commands that change their schedules.
#include "nuv/attachments.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "nuv/bindvars.h"
#include "nuv/colldefs.h"
#include "nuv/entities.h"
#include "nuv/joins.h"
#include "nuv/kept_status.h"
#include "nuv/sortmerge.h"
#include "tsl/entity.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace {

template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
template <size_t N>
void Put(char (&f)[N], const std::string& v) {
  std::memset(f, 0, N);
  std::memcpy(f, v.data(), std::min(v.size(), N - 1));
}

bool Same3(const int32_t a[3], const int32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool Zero3(const int32_t a[3]) { return a[0] == 0 && a[1] == 0 && a[2] == 0; }
bool Upper(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A join attachment's triple is {0, 0, master object id}: an attachment is free only when
// all three words are zero.
bool AttachmentFree(const TNUV_ATTACHMENT& a) { return Zero3(a.address); }

std::vector<std::string> Split(const std::string& s, char delim) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t end = s.find(delim, pos);
    out.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return out;
    pos = end + 1;
  }
}

std::vector<std::string> Words(const std::string& s, const char* delims) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t a = s.find_first_not_of(delims, pos);
    if (a == std::string::npos) return out;
    size_t b = s.find_first_of(delims, a);
    out.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) return out;
    pos = b;
  }
}

std::string FirstWord(const std::string& s, const char* delims) {
  auto w = Words(s, delims);
  return w.empty() ? std::string() : w[0];
}

bool IsListWord(const std::string& w) {
  for (const char* l : {"ACTIVE", "USERS", "ATTACHMENTS", "ENTITIES", "SYNCH"})
    if (Upper(w, l)) return true;
  return false;
}

// Frees the object and its command handle once no attachment refers to it.
void ReleaseObjectsAttachment(COLLDATA* data, long index) { TNUV_ReleaseAttachment(data, index); }

void DetachOne(COLLDATA* data, size_t index, long release);

// After a release of one of object's attachments: the attachments of its joins beyond one
// for each attachment the object still has. A DETACH drops a master attachment's list of
// its join attachments (they stay, inactive, for the next ATTACH to take again), and a
// RESOLVE makes them without a list: without this their join objects would stay for as
// long as the agent runs.
void ReleaseSpareJoinAttachments(COLLDATA* data, int32_t object, int32_t objectId) {
  if (objectId == 0 || object < 0 || static_cast<size_t>(object) >= data->objects.size()) return;
  const bool alive = data->objects[static_cast<size_t>(object)].objectId == objectId;
  long needed = 0;
  for (const TNUV_ATTACHMENT& at : data->attachments)
    if (alive && !AttachmentFree(at) && at.objectIndex == object) ++needed;
  const int32_t pseudo[3] = {0, 0, objectId};
  std::vector<int32_t> joinObjects;
  for (const TNUV_ATTACHMENT& at : data->attachments)
    if (!AttachmentFree(at) && Same3(at.address, pseudo) &&
        std::find(joinObjects.begin(), joinObjects.end(), at.objectIndex) == joinObjects.end())
      joinObjects.push_back(at.objectIndex);
  for (int32_t j : joinObjects) {
    long total = 0;
    for (const TNUV_ATTACHMENT& at : data->attachments)
      if (!AttachmentFree(at) && Same3(at.address, pseudo) && at.objectIndex == j) ++total;
    for (size_t k = 0; k < data->attachments.size() && total > needed; ++k) {
      const TNUV_ATTACHMENT& at = data->attachments[k];
      if (AttachmentFree(at) || !Same3(at.address, pseudo) || at.objectIndex != j || at.active != 0) continue;
      DetachOne(data, k, 1);
      --total;
    }
  }
}

void DetachOne(COLLDATA* data, size_t index, long release) {
  if (index >= data->attachments.size() || AttachmentFree(data->attachments[index])) return;
  const std::vector<int32_t> joins = data->attachments[index].joinAttachments;
  for (int32_t j : joins) {
    if (j >= 0 && static_cast<size_t>(j) != index) DetachOne(data, static_cast<size_t>(j), release);
  }
  TNUV_ATTACHMENT& a = data->attachments[index];
  a.joinAttachments.clear();
  if (a.active != 0 && a.userIndex >= 0 && static_cast<size_t>(a.userIndex) < data->users.size() &&
      data->users[static_cast<size_t>(a.userIndex)].attachmentCount > 0)
    --data->users[static_cast<size_t>(a.userIndex)].attachmentCount;
  a.sortMerge.reset();
  a.active = 0;
  if (release == 0) return;
  const int32_t object = a.objectIndex;
  const int32_t objectId =
      object >= 0 && static_cast<size_t>(object) < data->objects.size() ? data->objects[static_cast<size_t>(object)].objectId : 0;
  ReleaseObjectsAttachment(data, static_cast<long>(index));
  ReleaseSpareJoinAttachments(data, object, objectId);
}

// Releases what a failed attach made for an object: its join attachments and the object.
void DropNewObject(COLLDATA* data, size_t object) {
  const int32_t id = data->objects[object].objectId;
  const int32_t pseudo[3] = {0, 0, id};
  for (size_t a = 0; a < data->attachments.size(); ++a) {
    if (!AttachmentFree(data->attachments[a]) && Same3(data->attachments[a].address, pseudo))
      DetachOne(data, a, 1);
  }
  TNUV_OBJECT& o = data->objects[object];
  // The reasons of the failure stay on the stack for the sender.
  if (o.commandHandle != nullptr) nuv::KeepingStatus([&] { TDBC_FreeCmdHandle(o.commandHandle); });
  o = TNUV_OBJECT{};
}

// One reference per attachment: an ATTACH that reuses the user's inactive attachment after
// a DETACH adds none, so that the releases of its attachments free the object.
void CountReferences(COLLDATA* data, size_t object) {
  int32_t n = 0;
  for (const TNUV_ATTACHMENT& a : data->attachments)
    if (!AttachmentFree(a) && a.objectIndex == static_cast<int32_t>(object)) ++n;
  data->objects[object].referenceCount = n;
}

void PingEntity(COLLDATA* data, long entity) {
  if (entity >= 0 && static_cast<size_t>(entity) < data->entities.size())
    nuv::KeepingStatus([&] { TNUV_EntityState(&data->entities[static_cast<size_t>(entity)], 1); });
}

// The prepared command's dictionary: its columns, the definition's orientation and
// variability, one block.
bool BuildDictionary(TNUV_OBJECT& o, const TNUV_COLLDEF& def) {
  const long n = TDBC_GetResultNumCols(o.commandHandle);
  if (n < 0) {
    TSL_PushStatus(10120010, -1, 0, "Error retrieving SQL column count");
    return false;
  }
  TDICT* d = nullptr;
  if (TSL_CreateDict(&d, nullptr, n, def.orientation, def.variability) != 0) {
    TSL_PushStatus(10120020, -1, 0, "Cannot allocate memory for dictionary structure");
    return false;
  }
  tsl::Store32(d, 12, 1);
  if (n > 0 && TDBC_GetColDesc(o.commandHandle, tsl::DictColumn(d, 0), 1, n) < 0) {
    std::free(d);
    TSL_PushStatus(10120030, -1, 0, "Error retrieving column information for dictionary");
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(d);
  o.dictionary.assign(bytes, bytes + tsl::DictSize(n));
  std::free(d);
  if (o.inverted != 0) {
    TDICT* inv = nullptr;
    if (TSL_InvertDictionary(&inv) < 0) return false;
    const auto* ib = reinterpret_cast<const unsigned char*>(inv);
    o.invertedDictionary.assign(ib, ib + tsl::DictSize(tsl::DictColumnCount(inv)));
    std::free(inv);
  }
  return true;
}

TDICT* ObjectDict(TNUV_OBJECT& o) {
  auto& v = o.inverted != 0 ? o.invertedDictionary : o.dictionary;
  return v.empty() ? nullptr : reinterpret_cast<TDICT*>(v.data());
}

long FindUser(COLLDATA* data, const int32_t sender[3]) {
  for (size_t u = 0; u < data->users.size(); ++u) {
    const TNUV_USER& x = data->users[u];
    if (!Zero3(x.address) && x.address[0] == sender[0] && x.address[1] == sender[1]) return static_cast<long>(u);
  }
  return -1;
}

long FindSendersAttachment(COLLDATA* data, const int32_t sender[3], long objectId) {
  for (size_t a = 0; a < data->attachments.size(); ++a) {
    const TNUV_ATTACHMENT& at = data->attachments[a];
    if (AttachmentFree(at) || !Same3(at.address, sender)) continue;
    if (at.objectIndex >= 0 && static_cast<size_t>(at.objectIndex) < data->objects.size() &&
        data->objects[static_cast<size_t>(at.objectIndex)].objectId == objectId)
      return static_cast<long>(a);
  }
  return -1;
}

// Whether a new attachment for sender stays within the caps (a join attachment, whose
// triple names no session, always does); false after pushing which cap it would pass.
bool WithinCaps(const COLLDATA* data, const int32_t sender[3]) {
  if (sender[0] == 0 && sender[1] == 0) return true;
  long mine = 0, all = 0;
  for (const TNUV_ATTACHMENT& at : data->attachments) {
    if (AttachmentFree(at) || (at.address[0] == 0 && at.address[1] == 0)) continue;
    ++all;
    if (at.address[0] == sender[0] && at.address[1] == sender[1]) ++mine;
  }
  if (mine >= data->maxSessionAttachments) {
    TSL_PushStatus(10130015, -1, 0,
                   "Attachment refused: session %ld.%ld holds %ld attachments, the most MaxAttachmentsPerSession "
                   "allows",
                   static_cast<long>(sender[0]), static_cast<long>(sender[1]), mine);
    return false;
  }
  if (all >= data->maxAttachments) {
    TSL_PushStatus(10130016, -1, 0, "Attachment refused: the agent holds %ld attachments, the most MaxAttachments allows",
                   all);
    return false;
  }
  return true;
}

}  // namespace

long TNUV_AttachUser(COLLDATA* data, const int32_t sender[3], const char* options) {
  if (data == nullptr || sender == nullptr) return -1;
  long u = FindUser(data, sender);
  if (u < 0) {
    u = TNUV_FreeEntry(data->users, [](const TNUV_USER& x) { return Zero3(x.address); });
    if (u < 0) {
      TSL_PushStatus(10090010, -1, 0, "Unable to increase user array size");
      return -1;
    }
    TNUV_USER& x = data->users[static_cast<size_t>(u)];
    x = TNUV_USER{};
    x.address[0] = sender[0];
    x.address[1] = sender[1];
    int32_t synch = 60;
    const int32_t def = 60;
    if (!TSL_CfgBadHandle(TNUV_GetAgentConfig()))
      TSL_CfgRead(TNUV_GetAgentConfig(), data->configPath, "DefaultSynchInterval", T_LONG, 4, &def, &synch, nullptr);
    x.synchInterval = synch;
  }
  TNUV_USER& x = data->users[static_cast<size_t>(u)];
  for (const std::string& seg : Split(options != nullptr ? options : "", ';')) {
    std::vector<std::string> w = Words(seg, " \t=");
    if (w.empty() || !Upper(w[0], "SYNCH")) continue;
    size_t i = 1;
    if (i < w.size() && Upper(w[i], "INTERVAL")) ++i;
    if (i >= w.size()) continue;
    const std::string number = w[i];
    // The unit is the rest of the segment after the number.
    size_t at = seg.find(number, seg.find_first_not_of(" \t=", seg.find_first_of(" \t=")));
    std::string unit = at == std::string::npos ? std::string() : seg.substr(at + number.size());
    unit.erase(0, unit.find_first_not_of(" \t"));
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t')) unit.pop_back();
    const long seconds = TSL_ConvertTimeToSeconds(number.c_str(), unit.c_str());
    if (seconds >= 0) x.synchInterval = static_cast<int32_t>(seconds);
  }
  return u;
}

long TNUV_AttachCollection(COLLDATA* data, const char* name, long user, const int32_t sender[3],
                           const char* options, HTSESS session, TIPC_MSG* message) {
  if (data == nullptr || name == nullptr || sender == nullptr) return -1;
  std::string word = FirstWord(name, "= ;");
  if (IsListWord(word)) return TNUV_LISTWORD;
  if (!word.empty() && word[0] == '.') word = Field(data->qorName) + word;
  const size_t p1 = word.find('.');
  const size_t p2 = p1 == std::string::npos ? std::string::npos : word.find('.', p1 + 1);
  if (p2 == std::string::npos) {
    TSL_PushStatus(10100001, -1, 0, "Invalid collection object name %s", word);
    return -1;
  }
  const std::string entityName = word.substr(0, p2);
  const size_t p3 = word.find('.', p2 + 1);
  const std::string collection = word.substr(p2 + 1, p3 == std::string::npos ? std::string::npos : p3 - p2 - 1).substr(0, 31);
  const std::string instance = p3 == std::string::npos ? std::string() : word.substr(p3 + 1);
  if (p1 == 0 || p2 == p1 + 1 || collection.empty()) {
    TSL_PushStatus(collection.empty() ? 10100010 : 10100002, -1, 0, "Invalid collection object name %s", word);
    return -1;
  }

  // The entity: a connection that is public or the sender's, else its record.
  long entityIndex = -1;
  TSL_ENTITY entity{};
  for (size_t i = 0; i < data->entities.size(); ++i) {
    const TNUV_ENTITYCONN& e = data->entities[i];
    if (e.entityType == 0 || strcasecmp(Field(e.entityName).c_str(), entityName.c_str()) != 0) continue;
    if (!Zero3(e.owner) && !Same3(e.owner, sender)) continue;
    entityIndex = static_cast<long>(i);
    break;
  }
  if (entityIndex >= 0) {
    const TNUV_ENTITYCONN& e = data->entities[static_cast<size_t>(entityIndex)];
    Put(entity.name, Field(e.entityName));
    entity.type = e.entityType;
    Put(entity.version, Field(e.version));
    Put(entity.attributes, Field(e.attributes));
    if (e.state == TNUV_ENTITY_NOTCONNECTED) {
      TSL_PushStatus(10100025, -4, 0, "Cannot attach to %s, entity is down or not responding", entityName);
      return -1;
    }
  } else {
    if (TSL_GetEntityInfo(data->systemConfig, entityName.c_str(), &entity) != 0) return -1;
    if (entity.remote != 0 || entity.type != TDBC_GetAgentEntityType()) {
      TSL_PushStatus(10100020, -1, 0, "Invalid entity name %s for this agent", entityName);
      return -1;
    }
  }

  TNUV_COLLDEF def;
  if (TNUV_ReadCollectionDef(collection.c_str(), &entity, &def) != 0 &&
      TNUV_ReadUserCollection(collection.c_str(), &entity, &def) != 0)
    return -1;
  const std::string opts = options != nullptr ? options : "";
  for (const std::string& seg : Split(opts, ';')) {
    const std::string first = FirstWord(seg, "=;+- \t");
    // SYNCH is the user's option (TNUV_AttachUser), no assignment either.
    if (first.empty() || Upper(first, "REFRESH") || Upper(first, "SUSPEND") || Upper(first, "SYNCH") ||
        strncasecmp(first.c_str(), "PERSIST", 7) == 0)
      continue;
    if (TNUV_ParseBindValues(seg.c_str(), def.bindVars) != 0) {
      TNUV_FreeCollectionDef(&def);
      return -1;
    }
  }
  if (def.connectionType == 2 &&
      (entityIndex < 0 || !Same3(data->entities[static_cast<size_t>(entityIndex)].owner, sender))) {
    TSL_PushStatus(10100030, -4, 0, "PRIVATE connection to %s required", entityName);
    TNUV_FreeCollectionDef(&def);
    return -4;
  }
  if (entityIndex < 0) {
    const int32_t zero[3] = {0, 0, 0};
    entityIndex = TNUV_ConnectEntity(data, &entity, TNUV_CONNECT_PUBLIC, nullptr, nullptr, zero, session, message, 0, 1);
    if (entityIndex == -5) {
      TNUV_FreeCollectionDef(&def);
      return -5;
    }
    if (entityIndex < 0) {
      TSL_PushStatus(10100040, -4, 0, "Cannot connect to %s", entityName);
      TNUV_FreeCollectionDef(&def);
      return -4;
    }
  }

  // An object to share: same connection, collection and instance, owned by nobody.
  for (size_t i = 0; i < data->objects.size(); ++i) {
    TNUV_OBJECT& o = data->objects[i];
    if (o.objectId == 0 || o.entityIndex != entityIndex || !Zero3(o.owner)) continue;
    if (strcasecmp(Field(o.collectionName).c_str(), collection.c_str()) != 0 ||
        strcasecmp(Field(o.instance).c_str(), instance.c_str()) != 0)
      continue;
    TNUV_FreeCollectionDef(&def);
    if (TNUV_AddAttachment(data, static_cast<long>(i), user, sender, nullptr, opts.c_str(), 0) < 0) {
      TSL_PushStatus(10100100, -1, 0, "Unable to create attachment entry for collection %s.%s", entityName, collection);
      return -1;
    }
    CountReferences(data, i);
    return static_cast<long>(i);
  }

  const long oi = TNUV_FreeEntry(data->objects, [](const TNUV_OBJECT& o) { return o.objectId == 0; });
  if (oi < 0) {
    TSL_PushStatus(10100050, -1, 0, "Error increasing Object Array size");
    TNUV_FreeCollectionDef(&def);
    return -1;
  }
  const size_t at = static_cast<size_t>(oi);
  {
    TNUV_OBJECT& o = data->objects[at];
    o = TNUV_OBJECT{};
    o.objectId = ++data->lastObjectId;
    o.entityIndex = static_cast<int32_t>(entityIndex);
    o.commandHandle = TDBC_AllocCmdHandle(data->entities[static_cast<size_t>(entityIndex)].connection);
    if (o.commandHandle == nullptr) {
      TSL_PushStatus(10100060, -1, 0, "Error Allocating SQL Handle on %s", entityName);
      o = TNUV_OBJECT{};
      PingEntity(data, entityIndex);
      TNUV_FreeCollectionDef(&def);
      return -1;
    }
    Put(o.entityName, entityName);
    Put(o.collectionName, collection);
    Put(o.instance, instance);
    o.commandType = def.commandType;
    o.inverted = def.invertScalarsToRows != 0 ? 1 : 0;
    o.command = def.command;
    o.bindVars = def.bindVars;
    o.overrides = def.overrides;
    if (TNUV_PrepareObject(data, &o) != 0) {
      TSL_PushStatus(10100070, -1, 0, "Error Preparing SQL statement %s.%s", entityName, collection);
      DropNewObject(data, at);
      PingEntity(data, entityIndex);
      TNUV_FreeCollectionDef(&def);
      return -1;
    }
    if (!BuildDictionary(o, def)) {
      TSL_PushStatus(10100080, -1, 0, "Error Preparing Dictionary for %s.%s", entityName, collection);
      DropNewObject(data, at);
      TNUV_FreeCollectionDef(&def);
      return -1;
    }
    if (def.connectionType == 2 || def.exclusivity == 2) std::memcpy(o.owner, sender, sizeof o.owner);
    o.merge = def.merge;
    o.rowId = def.rowId;
    o.joins = def.joins;
    o.referenceCount = 1;
  }
  TNUV_FreeCollectionDef(&def);

  const int32_t objectId = data->objects[at].objectId;
  const int32_t pseudo[3] = {0, 0, objectId};
  for (size_t j = 0; j < data->objects[at].joins.size(); ++j) {
    const std::string joinName = entityName + "." + Field(data->objects[at].joins[j].collection);
    const long ji = TNUV_AttachCollection(data, joinName.c_str(), -1, pseudo, opts.c_str(), session, message);
    if (ji < 0) {
      TSL_PushStatus(10100050, -1, 0, "Error resolving join object %s for collection %s.%s", joinName, entityName,
                     collection);
      DropNewObject(data, at);
      return -1;
    }
    data->objects[at].joins[j].objectId = data->objects[static_cast<size_t>(ji)].objectId;
  }
  if (TNUV_AddAttachment(data, oi, user, sender, nullptr, opts.c_str(), 0) < 0) {
    TSL_PushStatus(10100100, -1, 0, "Unable to create attachment entry for collection %s.%s", entityName, collection);
    DropNewObject(data, at);
    return -1;
  }
  CountReferences(data, at);
  ++data->entities[static_cast<size_t>(entityIndex)].objectCount;
  return oi;
}

long TNUV_AddAttachment(COLLDATA* data, long object, long user, const int32_t sender[3], const TMSG_CMDID* commandId,
                        const char* options, long activate) {
  if (data == nullptr || sender == nullptr || object < 0 || static_cast<size_t>(object) >= data->objects.size())
    return -1;
  const bool hasUser = user >= 0 && static_cast<size_t>(user) < data->users.size();
  long index = -1;
  bool reused = false;
  for (size_t a = 0; a < data->attachments.size(); ++a) {
    const TNUV_ATTACHMENT& at = data->attachments[a];
    if (!AttachmentFree(at) && at.active == 0 && Same3(at.address, sender) && at.objectIndex == object &&
        at.userIndex == user) {
      index = static_cast<long>(a);
      reused = true;
      break;
    }
  }
  if (index < 0) {
    if (!WithinCaps(data, sender)) return -1;
    index = TNUV_FreeEntry(data->attachments, AttachmentFree);
    if (index < 0) {
      TSL_PushStatus(10130010, -1, 0, "Error increasing Object Attachments Array size");
      return -1;
    }
    TNUV_ATTACHMENT& at = data->attachments[static_cast<size_t>(index)];
    at = TNUV_ATTACHMENT{};
    // The triple first, so that the join attachments made below take other slots.
    std::memcpy(at.address, sender, sizeof at.address);
    at.objectIndex = static_cast<int32_t>(object);
    at.userIndex = static_cast<int32_t>(user);
    at.refreshInterval = hasUser ? data->users[static_cast<size_t>(user)].defaultRefresh : 0;
    at.deliveryFlags = hasUser ? data->users[static_cast<size_t>(user)].outputMode : 0;
    at.collectNow = hasUser ? 1 : 0;
    // Every attachment holds its object: also a join's second attachment, which a second
    // user's attach of a shared master makes here.
    CountReferences(data, static_cast<size_t>(object));
  }
  const size_t ai = static_cast<size_t>(index);
  // An ATTACH resolves (reading the options) and then activates the attachment it found:
  // read twice, "SUSPEND;REFRESH=30" would suspend the attachment instead of its user.
  const char* read = activate != 0 && reused ? "" : options;
  for (const std::string& seg : Split(read != nullptr ? read : "", ';')) {
    std::vector<std::string> w = Words(seg, "= \t");
    if (w.empty()) continue;
    TNUV_ATTACHMENT& at = data->attachments[ai];
    if (Upper(w[0], "REFRESH")) {
      size_t i = 1;
      if (i < w.size() && w[i].size() <= 8 && strncasecmp(w[i].c_str(), "interval", w[i].size()) == 0) ++i;
      if (i >= w.size()) continue;
      const std::string unit = i + 1 < w.size() ? w[i + 1] : std::string();
      const long seconds = TSL_ConvertTimeToSeconds(w[i].c_str(), unit.c_str());
      if (seconds >= 0 && hasUser) at.refreshInterval = static_cast<int32_t>(seconds);
    } else if (Upper(w[0], "SUSPEND")) {
      if (at.refreshInterval == -1 && hasUser) {
        data->users[static_cast<size_t>(user)].stopped = 1;
      } else {
        at.suspended = 1;
      }
      at.collectNow = 0;
    } else if (strncasecmp(w[0].c_str(), "PERSIST", 7) == 0) {
      data->objects[static_cast<size_t>(object)].persistent = 1;
    }
  }
  if (commandId != nullptr) {
    data->attachments[ai].commandId = *commandId;
  } else {
    data->attachments[ai].commandId = TMSG_CMDID{};
  }
  if (activate == 0 || data->attachments[ai].active != 0) return index;

  // A join that leads back to an object being activated would activate it again and again.
  static std::vector<long> activating;
  if (std::find(activating.begin(), activating.end(), object) != activating.end()) {
    const TNUV_OBJECT& o = data->objects[static_cast<size_t>(object)];
    TSL_PushStatus(10130050, -1, 0, "Collection %s.%s is joined to itself", Field(o.entityName),
                   Field(o.collectionName));
    return -1;
  }
  try {
    activating.push_back(object);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10130060, -1, 0, "Out of memory in %s", std::string("TNUV_AddAttachment"));
    return -1;
  }
  struct Done {
    ~Done() { activating.pop_back(); }
  } done;

  TNUV_OBJECT& o = data->objects[static_cast<size_t>(object)];
  TDICT* dict = ObjectDict(o);
  std::shared_ptr<TSORTMERGE> merge;
  if (o.merge.has_value()) {
    merge.reset(TSORTMERGE_Create(dict, &*o.merge), [](TSORTMERGE* s) { TSORTMERGE_Destroy(&s); });
    if (merge == nullptr) return -1;
    if (!o.rowId.empty() && TSORTMERGE_SetRowID(merge.get(), o.rowId.c_str()) != 0) return -1;
  } else if (dict != nullptr && TSL_SetDictRowID(dict, o.rowId.empty() ? nullptr : o.rowId.c_str()) != 0) {
    return -1;
  }
  const int32_t pseudo[3] = {0, 0, o.objectId};
  const std::vector<TNUV_JOINDEF> joins = o.joins;
  const std::string name = Field(o.entityName), collection = Field(o.collectionName);
  std::vector<int32_t> joinAttachments;
  for (const TNUV_JOINDEF& j : joins) {
    const int32_t triple[3] = {0, 0, j.objectId};
    const long jo = TNUV_FindObject(data, triple);
    if (jo < 0) {
      TSL_PushStatus(10130030, -1, 0, "Error validating join object %s.%s", name, Field(j.collection));
      return -1;
    }
    const long ja = TNUV_AddAttachment(data, jo, -1, pseudo, commandId, options, 1);
    if (ja < 0) {
      TSL_PushStatus(10130040, -1, 0, "Error attaching to join object %s.%s", name, Field(j.collection));
      for (int32_t k : joinAttachments) DetachOne(data, static_cast<size_t>(k), 0);
      return -1;
    }
    joinAttachments.push_back(static_cast<int32_t>(ja));
  }
  if (TNUV_CheckJoins(data, object, joinAttachments, merge != nullptr) != 0) {
    for (int32_t k : joinAttachments) DetachOne(data, static_cast<size_t>(k), 0);
    return -1;
  }
  TNUV_ATTACHMENT& at = data->attachments[ai];
  at.sortMerge = std::move(merge);
  at.joinAttachments = std::move(joinAttachments);
  at.active = 1;
  if (hasUser) ++data->users[static_cast<size_t>(user)].attachmentCount;
  return index;
}

long TNUV_FindObject(COLLDATA* data, const int32_t triple[3]) {
  if (data == nullptr || triple == nullptr || triple[2] == 0) return -1;
  for (size_t i = 0; i < data->objects.size(); ++i)
    if (data->objects[i].objectId == triple[2]) return static_cast<long>(i);
  return -1;
}

long TNUV_FindObjectByName(COLLDATA* data, const int32_t sender[3], const char* name) {
  if (data == nullptr || sender == nullptr || name == nullptr) return -1;
  const std::string n = name;
  const size_t last = n.rfind('.');
  if (last == std::string::npos || last == 0 || last + 1 >= n.size()) {
    TSL_PushStatus(10140010, -1, 0, "Invalid collection object name %s", n);
    return -1;
  }
  std::string entity = n.substr(0, last);
  const std::string collection = n.substr(last + 1);
  const size_t dot = entity.find('.');
  if (dot != std::string::npos) {
    if (strcasecmp(entity.substr(0, dot).c_str(), Field(data->qorName).c_str()) != 0) {
      TSL_PushStatus(10100005, -1, 0, "Invalid collection object name %s", n);
      return -1;
    }
    entity = entity.substr(dot + 1);
  }
  if (entity.empty()) {
    TSL_PushStatus(10140010, -1, 0, "Invalid collection object name %s", n);
    return -1;
  }
  const std::string qualified = Field(data->qorName) + "." + entity;
  for (const TNUV_ATTACHMENT& at : data->attachments) {
    if (AttachmentFree(at) || !Same3(at.address, sender) || at.objectIndex < 0 ||
        static_cast<size_t>(at.objectIndex) >= data->objects.size())
      continue;
    const TNUV_OBJECT& o = data->objects[static_cast<size_t>(at.objectIndex)];
    if (o.objectId != 0 && strcasecmp(Field(o.entityName).c_str(), qualified.c_str()) == 0 &&
        strcasecmp(Field(o.collectionName).c_str(), collection.c_str()) == 0)
      return o.objectId;
  }
  return -3;
}

long TNUV_Detach(COLLDATA* data, const int32_t user[3], const int32_t from[3], long release) {
  if (data == nullptr) return 0;
  long removed = 0;
  const bool namesObject = from != nullptr && from[2] != 0;
  for (size_t a = 0; a < data->attachments.size(); ++a) {
    const TNUV_ATTACHMENT& at = data->attachments[a];
    if (AttachmentFree(at)) continue;
    const int32_t objectId = at.objectIndex >= 0 && static_cast<size_t>(at.objectIndex) < data->objects.size()
                                 ? data->objects[static_cast<size_t>(at.objectIndex)].objectId
                                 : 0;
    bool match = false;
    if (user == nullptr && from == nullptr) {
      match = true;
    } else if (user != nullptr && namesObject) {
      match = from[2] == objectId && Same3(user, at.address);
    } else if (user != nullptr && user[1] == 0 && user[2] == 0) {
      match = user[0] == at.address[0];
    } else if (user != nullptr) {
      match = user[0] == at.address[0] && user[1] == at.address[1];
    }
    if (!match) continue;
    DetachOne(data, a, release);
    ++removed;
    if (namesObject) return removed;
  }
  // A detach of one object ends there, also when the sender had no attachment to it: its
  // user entry serves its other attachments still.
  if (namesObject) return removed;
  for (TNUV_USER& u : data->users) {
    if (Zero3(u.address)) continue;
    const bool match = user == nullptr || (user[1] == 0 && user[2] == 0 ? user[0] == u.address[0]
                                                                         : user[0] == u.address[0] && user[1] == u.address[1]);
    if (!match) continue;
    TNUV_ReleaseConnections(data, nullptr, u.address);
    u = TNUV_USER{};
    u.address[0] = u.address[1] = u.address[2] = 0;
    ++removed;
  }
  if (user == nullptr) TNUV_ReleaseConnections(data, nullptr, nullptr);
  return removed;
}

int TNUV_SetSynch(COLLDATA* data, const int32_t sender[3], const char* number, const char* unit) {
  const long seconds = TSL_ConvertTimeToSeconds(number, unit);
  if (seconds < 0) return -1;
  const long u = data != nullptr && sender != nullptr ? FindUser(data, sender) : -1;
  if (u < 0) {
    TSL_PushStatus(10160010, -1, 0, "User object is not connected");
    return -1;
  }
  data->users[static_cast<size_t>(u)].synchInterval = static_cast<int32_t>(seconds);
  return 0;
}

int TNUV_SetRefresh(COLLDATA* data, const int32_t sender[3], long objectId, const char* number, const char* unit) {
  if (data == nullptr || sender == nullptr || objectId == 0) {
    TSL_PushStatus(10170010, -1, 0, "Invalid handle specified");
    return -1;
  }
  const long a = FindSendersAttachment(data, sender, objectId);
  if (a < 0) {
    TSL_PushStatus(10170020, -1, 0, "Object ID not found");
    return -1;
  }
  const long seconds = TSL_ConvertTimeToSeconds(number, unit);
  if (seconds < 0) {
    TSL_PushStatus(10170030, -1, 0, "Invalid time period specified");
    return -1;
  }
  data->attachments[static_cast<size_t>(a)].refreshInterval = static_cast<int32_t>(seconds);
  return 0;
}

namespace {

// NOW (0), SUSPEND (1) and RESUME (2) on the sender's attachment or, when it follows the
// user's synch or no object is named, on the user.
int Schedule(COLLDATA* data, const int32_t sender[3], long objectId, int what) {
  if (data == nullptr || sender == nullptr) return -1;
  long u = -1;
  if (objectId != 0) {
    const long a = FindSendersAttachment(data, sender, objectId);
    if (a < 0) {
      TSL_PushStatus(what == 0 ? 10180010 : 10190010, -1, 0, "Invalid Object ID %d", objectId);
      return -1;
    }
    TNUV_ATTACHMENT& at = data->attachments[static_cast<size_t>(a)];
    if (at.refreshInterval != -1) {
      if (what == 0) at.collectNow = 1;
      if (what == 1) at.suspended = 1;
      if (what == 2) at.suspended = 0;
      return 0;
    }
    u = at.userIndex;
  } else {
    u = FindUser(data, sender);
  }
  if (u < 0 || static_cast<size_t>(u) >= data->users.size()) {
    TSL_PushStatus(10180020, -1, 0, "User Object not found %d.%d", static_cast<long>(sender[0]),
                   static_cast<long>(sender[1]));
    return -1;
  }
  TNUV_USER& user = data->users[static_cast<size_t>(u)];
  if (what == 0) user.synchNow = 1;
  if (what == 1) user.stopped = 1;
  if (what == 2) user.stopped = 0;
  return 0;
}

}  // namespace

int TNUV_CollectNow(COLLDATA* data, const int32_t sender[3], long objectId) { return Schedule(data, sender, objectId, 0); }
int TNUV_Suspend(COLLDATA* data, const int32_t sender[3], long objectId) { return Schedule(data, sender, objectId, 1); }
int TNUV_Resume(COLLDATA* data, const int32_t sender[3], long objectId) { return Schedule(data, sender, objectId, 2); }

int TNUV_AlterObject(COLLDATA* data, const int32_t sender[3], const int32_t from[3], const char* name,
                     const char* text) {
  if (data == nullptr || sender == nullptr) return -1;
  long objectId = from != nullptr ? from[2] : 0;
  if (objectId == 0) {
    objectId = name != nullptr ? TNUV_FindObjectByName(data, sender, name) : -1;
    if (objectId <= 0) {
      TSL_PushStatus(10250020, -1, 0, "Invalid object name specified");
      return -1;
    }
  }
  const int32_t triple[3] = {0, 0, static_cast<int32_t>(objectId)};
  const long oi = TNUV_FindObject(data, triple);
  if (oi < 0) {
    TSL_PushStatus(10250030, -1, 0, "Invalid Object ID %d.%d.%d", static_cast<long>(from != nullptr ? from[0] : 0),
                   static_cast<long>(from != nullptr ? from[1] : 0), objectId);
    return -1;
  }
  TNUV_OBJECT& o = data->objects[static_cast<size_t>(oi)];
  for (const std::string& seg : Split(text != nullptr ? text : "", ';')) {
    if (seg.find_first_not_of(" \t") == std::string::npos) continue;
    if (TNUV_ParseBindValues(seg.c_str(), o.bindVars) != 0) return -1;
  }
  bool again = false;
  for (const TNUV_BINDVAR& v : o.bindVars) again = again || v.bindMethod == 1;
  if (again && TNUV_PrepareObject(data, &o) != 0) {
    TSL_PushStatus(10250020, -1, 0, "Error reparsing object %s.%s", Field(o.entityName), Field(o.collectionName));
    PingEntity(data, o.entityIndex);
    return -1;
  }
  return 0;
}
