// The repository's state: its settings, the collection table and the collections'
// configuration keys.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "repos/trepos.h"
#include "repos_internal.h"
#include "tsl/clock.h"
#include "tsl/paths.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

namespace trepos {

// Bounded by the field's size, so a field filled to its last byte without a terminator is read
// correctly.
std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

// A text that does not fit leaves the field empty, not cut short. One byte is kept for the
// terminator: a field of 16 takes 15 characters, and 16 give false.
bool Fill(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  if (text.size() >= size) return false;
  std::memcpy(out, text.data(), text.size());
  return true;
}

// Entity E1 and name H1 give "HISTORY/COLLECTIONS/E1/H1".
std::string CollectionKey(const TREPOS_COLLECTION& c) {
  return std::string(kCollections) + "/" + Entity(c) + "/" + Name(c);
}

std::vector<std::string> NameList(HCFG cfg, const std::string& parent) {
  std::vector<char> buf(30000, 0);
  std::vector<std::string> out;
  const long n = TSL_CfgBldNameList(cfg, parent.c_str(), T_KEY, static_cast<long>(buf.size()), buf.data());
  if (n <= 0) return out;
  // The names lie one after another, each ended by a zero byte, and an empty name ends the list.
  // For "H1", "H5" p goes 0, 3, 6 and stops there.
  for (size_t p = 0; p < buf.size() && buf[p] != 0;) {
    const std::string name(buf.data() + p, strnlen(buf.data() + p, buf.size() - p));
    out.push_back(name);
    p += name.size() + 1;
  }
  return out;
}

int32_t ReadLong(HCFG cfg, const std::string& parent, const char* name, int32_t def) {
  // Preset as well as passed as default, so the caller gets def even if the read leaves v
  // untouched.
  int32_t v = def;
  TSL_CfgRead(cfg, parent.c_str(), name, T_LONG, 4, &def, &v, nullptr);
  return v;
}

// A text setting: 0, 1 when missing without a default, -1 when it does not fit its field.
int ReadText(HCFG cfg, const std::string& parent, const char* name, const char* def, char* out, size_t size) {
  // Read into a buffer for the longest possible value and not straight into the field, so that a
  // value too long for the field is noticed by Fill and not silently shortened.
  std::vector<char> buf(static_cast<size_t>(TSL_CFG_MAXVALUE) + 1, 0);
  const long n = TSL_CfgRead(cfg, parent.c_str(), name, T_STRING, TSL_CFG_MAXVALUE, def, buf.data(), nullptr);
  if (n < 0) return def == nullptr ? 1 : -1;
  const std::string whole(buf.data(), strnlen(buf.data(), buf.size()));
  return Fill(out, size, whole) ? 0 : -1;
}

bool IntervalOk(const std::string& text) {
  // Zero seconds is accepted below, but an empty text is refused before it is converted.
  if (text.empty()) return false;
  const long s = TSL_ConvertTimeToSeconds(text.c_str(), nullptr);
  return s >= 0;
}

// Relative to the program's folder, the form TREPOS_PathInsideData measures from: E1 and H1 give
// "..\data\E1\H1".
std::string DefaultPath(const std::string& entity, const std::string& name) {
  return std::string("..\\data\\") + entity + "\\" + name;
}

std::string FullEntity(const TREPOS_STATE* state, const std::string& entity) {
  if (entity.find('.') != std::string::npos || state->qorName.empty()) return entity;
  return state->qorName + "." + entity;
}

// The forms an entity of a command may be kept under: as written, then with the own QOR's
// name put before it or taken off ("LINUX" and "QOR1.LINUX" name the same entity).
std::vector<std::string> EntityForms(const TREPOS_STATE* state, const std::string& entity) {
  // The form as written comes first, and callers try the forms in order, so it wins over the other
  // one. With own name QOR1, "LINUX" gives LINUX and QOR1.LINUX, "qor1.LINUX" gives itself and
  // LINUX, and "QOR2.LINUX" only itself. Something must follow the prefix, so no empty form
  // arises.
  std::vector<std::string> out{entity};
  const std::string own = state->qorName + ".";
  if (entity.find('.') == std::string::npos && !state->qorName.empty()) out.push_back(own + entity);
  else if (!state->qorName.empty() && entity.size() > own.size() &&
           TSL_strncmpi(entity.c_str(), own.c_str(), static_cast<long>(own.size())) == 0)
    out.push_back(entity.substr(own.size()));
  return out;
}

}  // namespace trepos

using namespace trepos;

// Returns 1 only for a path that leads to something below the data folder, not to the folder
// itself. It works on the text alone and does not look at the disk, so the path need not exist.
int TREPOS_PathInsideData(const std::string& path) {
  std::string p = path;
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  // An absolute path would replace "bin" when joined to it, so it is refused before the join.
  if (p.empty() || p[0] == '/') return 0;
  for (char ch : p)
    if (static_cast<unsigned char>(ch) < 0x20) return 0;
  // Measured from the program's folder, which lies beside the data folder.
  const std::filesystem::path normal = (std::filesystem::path("bin") / p).lexically_normal();
  auto it = normal.begin();
  if (it == normal.end() || it->string() != "data") return 0;
  ++it;
  // "../data" ends right after its first part and "../data/" has an empty second one; both mean
  // the folder itself.
  if (it == normal.end() || it->empty()) return 0;
  for (; it != normal.end(); ++it)
    if (it->string() == "..") return 0;
  return 1;
}

// Accepts a name only as a single path component, since entity and name are put into both
// configuration keys and folder paths. Points inside a name are fine, as in "QOR1.LINUX".
int TREPOS_PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return 0;
  for (char ch : name)
    if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) return 0;
  return 1;
}

TREPOS_COLLECTION* TREPOS_FindCollection(TREPOS_STATE* state, int32_t id) {
  // Id 0 marks a free slot, so a search for it must not return one. The pointer returned stays
  // good only until the table grows.
  if (state == nullptr || id == 0) return nullptr;
  for (auto& c : state->table)
    if (c.id == id) return &c;
  return nullptr;
}

TREPOS_COLLECTION* TREPOS_FindByName(TREPOS_STATE* state, const std::string& entity, const std::string& name) {
  // The whole table is searched for one form before the next is tried, so a collection stored
  // under the entity as written is preferred wherever it stands. Case does not matter.
  for (const std::string& form : EntityForms(state, entity)) {
    for (auto& c : state->table) {
      if (c.id != 0 && TSL_strcmpi(Entity(c).c_str(), form.c_str()) == 0 &&
          TSL_strcmpi(Name(c).c_str(), name.c_str()) == 0)
        return &c;
    }
  }
  return nullptr;
}

// Reads the keys of a collection into c (entity and name already set). 0, or -1 pushed.
int trepos::ReadCollectionConfig(TREPOS_STATE* state, TREPOS_COLLECTION& c) {
  const std::string key = CollectionKey(c);
  const std::string en = Entity(c) + "." + Name(c);
  TSTOREDEF& d = c.def;
  // COLLECTION is the one key without a default, so its absence is what tells that the collection
  // does not exist; the other keys fall back to the defaults below.
  const int r = ReadText(state->cfg, key, "COLLECTION", nullptr, d.collectionName, sizeof d.collectionName);
  if (r == 1) {
    TSL_PushStatus(13050010, -1, 0, "Collection %s.%s not found", Entity(c), Name(c));
    return -1;
  }
  if (r < 0) {
    TSL_PushStatus(13050020, -1, 0, "Collection %s: COLLECTION is longer than %ld characters", en,
                   static_cast<long>(sizeof d.collectionName - 1));
    return -1;
  }
  d.storeType = ReadLong(state->cfg, key, "STORETYPE", 0);
  struct TextKey {
    const char* name;
    const char* def;
    char* out;
    size_t size;
  } texts[] = {{"PATH", "", d.path, sizeof d.path},
               {"OVERDUETIMEOUT", "1 MINUTE", d.overdueTimeout, sizeof d.overdueTimeout},
               {"REFRESHINT", "1 MINUTE", d.refreshInterval, sizeof d.refreshInterval},
               {"PARTITIONINT", "1 DAY", d.partitionInterval, sizeof d.partitionInterval}};
  for (const TextKey& t : texts) {
    // Each of these has a default, so ReadText cannot return 1 here and the message about the
    // length covers the failure.
    if (ReadText(state->cfg, key, t.name, t.def, t.out, t.size) != 0) {
      TSL_PushStatus(13050030, -1, 0, "Collection %s: %s is longer than %ld characters", en, t.name,
                     static_cast<long>(t.size - 1));
      return -1;
    }
  }
  // An empty PATH means the default folder. If that is too long for the field, Fill leaves it
  // empty and the check below refuses it as an invalid path.
  if (d.path[0] == 0) Fill(d.path, sizeof d.path, DefaultPath(Entity(c), Name(c)));
  if (!TREPOS_PathInsideData(Field(d.path, sizeof d.path))) {
    TSL_PushStatus(13050040, -1, 0, "Invalid path %s specified", Field(d.path, sizeof d.path));
    return -1;
  }
  d.partitionsToRetain = ReadLong(state->cfg, key, "PARTITIONSTORETAIN", 7);
  d.enabled = ReadLong(state->cfg, key, "ENABLED", 1);
  d.keepOpen = ReadLong(state->cfg, key, "KEEPOPEN", 1);
  return 0;
}

// Returns the record of a collection, loading it from the configuration when it is not yet in the
// table, or null with statuses pushed. The new record is built in a local variable and copied to a
// slot only after the last check, so a failed load leaves the table as it was.
TREPOS_COLLECTION* TREPOS_LoadCollection(TREPOS_STATE* state, const char* entityDotName) {
  const std::string text = entityDotName != nullptr ? entityDotName : "";
  // Split at the last point, because the entity may hold points itself: "QOR1.LINUX.H1" is entity
  // QOR1.LINUX with name H1. A null argument becomes an empty text and fails here.
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    TSL_PushStatus(13040005, -1, 0, "Invalid object id %s", text);
    return nullptr;
  }
  std::string entity = text.substr(0, dot);
  const std::string name = text.substr(dot + 1);
  // A collection already in the table is returned as it is, without reading its keys again, so its
  // status and open store are kept.
  if (TREPOS_COLLECTION* found = TREPOS_FindByName(state, entity, name)) return found;
  // The form the database keeps it under, when it keeps it under another one.
  bool kept = false;
  // Stops at the first form whose key lists the name. If none does, the entity stays as written
  // and ReadCollectionConfig reports the collection as not found.
  for (const std::string& form : EntityForms(state, entity)) {
    for (const std::string& n : NameList(state->cfg, std::string(kCollections) + "/" + form))
      kept = kept || TSL_strcmpi(n.c_str(), name.c_str()) == 0;
    if (kept) {
      entity = form;
      break;
    }
  }
  TREPOS_COLLECTION c;
  // Checked before the Fill calls below, whose results can therefore be ignored.
  if (entity.size() >= sizeof c.def.sourceName || name.size() >= sizeof c.def.storeName) {
    TSL_PushStatus(13040006, -1, 0, "Collection %s.%s: the entity takes at most %ld and the name %ld characters",
                   entity, name, static_cast<long>(sizeof c.def.sourceName - 1),
                   static_cast<long>(sizeof c.def.storeName - 1));
    return nullptr;
  }
  if (!TREPOS_PlainName(entity) || !TREPOS_PlainName(name)) {
    TSL_PushStatus(13040007, -1, 0, "Invalid path %s specified", text);
    return nullptr;
  }
  Fill(c.def.sourceName, sizeof c.def.sourceName, entity);
  Fill(c.def.storeName, sizeof c.def.storeName, name);
  if (ReadCollectionConfig(state, c) != 0) {
    TSL_PushStatus(13040020, -1, 0, "Collection %s.%s not found", entity, name);
    return nullptr;
  }
  const std::string texts[3] = {Field(c.def.refreshInterval, 16), Field(c.def.partitionInterval, 16),
                                Field(c.def.overdueTimeout, 16)};
  const long seconds[3] = {TSL_ConvertTimeToSeconds(texts[0].c_str(), nullptr),
                           TSL_ConvertTimeToSeconds(texts[1].c_str(), nullptr),
                           TSL_ConvertTimeToSeconds(texts[2].c_str(), nullptr)};
  // A negative number of seconds means the text could not be converted; 0 is let through.
  if (seconds[0] < 0) {
    TSL_PushStatus(13040030, -1, 0, "Collection %s.%s, Invalid refresh interval: %s", entity, name, texts[0]);
    return nullptr;
  }
  if (seconds[1] < 0) {
    TSL_PushStatus(13040040, -1, 0, "Collection %s.%s, Invalid retention interval: %s", entity, name, texts[1]);
    return nullptr;
  }
  if (seconds[2] < 0) {
    TSL_PushStatus(13040045, -1, 0, "Collection %s.%s, Invalid overdue timeout: %s", entity, name, texts[2]);
    return nullptr;
  }
  c.refreshSeconds = static_cast<int32_t>(seconds[0]);
  c.partitionSeconds = static_cast<int32_t>(seconds[1]);
  c.overdueSeconds = static_cast<int32_t>(seconds[2]);
  TREPOS_COLLECTION* slot = nullptr;
  for (auto& s : state->table)
    if (s.id == 0) {
      slot = &s;
      break;
    }
  if (slot == nullptr) {
    // Growing moves the records, so any TREPOS_COLLECTION pointer obtained earlier is invalid from
    // here on. The first free slot is searched for again in the enlarged table.
    state->table.resize(state->table.size() + 10);
    for (auto& s : state->table)
      if (s.id == 0) {
        slot = &s;
        break;
      }
  }
  // Ids count upwards and are not taken from the slot, so a late message for a deleted collection
  // does not reach the one that now uses its place.
  c.id = ++state->idsGiven;
  *slot = c;
  return slot;
}

int TREPOS_SetCollectionEnabled(TREPOS_STATE* state, TREPOS_COLLECTION* c, int32_t value) {
  // The record changes before the key is written, so after a -1 the running agent already works
  // with the new value.
  c->def.enabled = value;
  const std::string key = CollectionKey(*c);
  if (TSL_CfgWrite(state->cfg, key.c_str(), "ENABLED", T_LONG, 4, &value) < 0) {
    TSL_PushStatus(13110600, -1, 0, "Could not write ENABLED property to %s in config file.", key);
    return -1;
  }
  return 0;
}

int TREPOS_WriteCollectionConfig(TREPOS_STATE* state, const TREPOS_COLLECTION* c) {
  const std::string key = CollectionKey(*c);
  const TSTOREDEF& d = c->def;
  struct Text {
    const char* name;
    std::string value;
  } texts[] = {{"COLLECTION", Field(d.collectionName, 32)}, {"PATH", Field(d.path, 128)},
               {"OVERDUETIMEOUT", Field(d.overdueTimeout, 16)}, {"REFRESHINT", Field(d.refreshInterval, 16)},
               {"PARTITIONINT", Field(d.partitionInterval, 16)}};
  struct Long {
    const char* name;
    int32_t value;
  } longs[] = {{"STORETYPE", d.storeType},
               {"PARTITIONSTORETAIN", d.partitionsToRetain},
               {"ENABLED", d.enabled},
               {"KEEPOPEN", d.keepOpen}};
  for (const Text& t : texts) {
    // The length includes the terminating zero. Writing ends at the first failure, and keys
    // written before it keep their new values.
    if (TSL_CfgWrite(state->cfg, key.c_str(), t.name, T_STRING, static_cast<long>(t.value.size() + 1),
                     t.value.c_str()) < 0) {
      TSL_PushStatus(13110610, -1, 0, "Could not write %s property to %s in config file.", t.name, key);
      return -1;
    }
  }
  for (const Long& l : longs) {
    if (TSL_CfgWrite(state->cfg, key.c_str(), l.name, T_LONG, 4, &l.value) < 0) {
      TSL_PushStatus(13110610, -1, 0, "Could not write %s property to %s in config file.", l.name, key);
      return -1;
    }
  }
  return 0;
}

// Stops the collection if needed, removes its keys when write is true, and clears the record,
// which sets the slot free for the next load. On a -1 the record is not cleared, so the caller can
// still use c.
int TREPOS_DeleteCollection(TREPOS_STATE* state, TREPOS_COLLECTION* c, bool write) {
  if (c->status != TREPOS_STOPPED && TREPOS_StopCollection(state, c, false, true) != 0) return -1;
  if (write) {
    const std::string parent = std::string(kCollections) + "/" + Entity(*c);
    if (TSL_CfgDelete(state->cfg, parent.c_str(), Name(*c).c_str(), 1) < 0) {
      TSL_PushStatus(13110620, -1, 0, "Could not delete %s/%s in config file.", parent, Name(*c));
      return -1;
    }
    // The entity's key goes with its last collection.
    if (NameList(state->cfg, parent).empty() &&
        TSL_CfgDelete(state->cfg, kCollections, Entity(*c).c_str(), 1) < 0) {
      TSL_PushStatus(13110620, -1, 0, "Could not delete %s/%s in config file.", std::string(kCollections), Entity(*c));
      return -1;
    }
  }
  *c = TREPOS_COLLECTION{};
  return 0;
}

// Builds the state, loads every collection named in the configuration and starts the enabled ones.
// A collection that fails is logged and passed over; only a failed allocation gives null. The
// caller releases the state with TREPOS_Free.
TREPOS_STATE* TREPOS_Init(const char* agentName, HCFG cfg, TSL_LOG* log, HTSESS session) {
  auto* st = new (std::nothrow) TREPOS_STATE;
  if (st == nullptr) {
    TSL_PushStatus(13010010, -1, 0, "Error allocating memory for Repository Structure");
    return nullptr;
  }
  TSL_MakeDirectory(TREPOS_DATA_FOLDER);
  st->cfg = cfg;
  st->log = log;
  st->session = session;
  st->agentName = agentName != nullptr ? agentName : "";
  char qor[33] = {};
  // At most 32 bytes go into a zeroed buffer of 33. The name has to be known before the loading
  // below, since EntityForms uses it to match entities with and without it.
  TSL_CfgRead(cfg, "QOR_INFO", "QorName", T_STRING, 32, "", qor, nullptr);
  st->qorName = Field(qor, sizeof qor);
  const std::string settings = "Agents/" + st->agentName;
  const int32_t capacity = ReadLong(cfg, settings, "ActiveQueueSize", 10);
  // At least 10 slots: a setting of 4 gives 10, one of 25 gives 25. This is only the starting
  // size, as LoadCollection adds slots when they run out.
  st->table.resize(static_cast<size_t>(capacity < 10 ? 10 : capacity));
  st->sendTimeoutMs = ReadLong(cfg, settings, "MessageTimeoutMS", 10000);
  st->replyTimeoutMs = ReadLong(cfg, settings, "ReplyTimeoutMS", 30000);
  const int32_t held = ReadLong(cfg, settings, "BusyQueueSize", 10000);
  // A negative setting counts as 0, and then no collection message is kept during a long store
  // operation.
  st->heldLimit = held < 0 ? 0 : held;

  for (const std::string& entity : NameList(cfg, kCollections)) {
    for (const std::string& name : NameList(cfg, std::string(kCollections) + "/" + entity)) {
      const std::string key = std::string(kCollections) + "/" + entity + "/" + name;
      // Without an ENABLED key the value is 0 here: the collection is loaded and can be addressed,
      // but is not started.
      const int32_t enabled = ReadLong(cfg, key, "ENABLED", 0);
      TREPOS_COLLECTION* c = TREPOS_LoadCollection(st, (entity + "." + name).c_str());
      if (c == nullptr) {
        TSL_PushStatus(13000050, -1, 0, "Error resolving repository collection %s.%s", entity, name);
        TSL_PrintStatusToLog(log, 1, 1);
        continue;
      }
      if (enabled == 0) {
        // A plain START lasts until the agent stops: say how to keep it.
        TSL_LogWrite(log, 2, "store %s.%s is disabled; START %s.%s PERMANENT to keep it running", entity, name, entity,
                     name);
      } else if (TREPOS_StartCollection(st, c, true, false) != 0) {
        TSL_PushStatus(13000060, -1, 0, "Error starting repository collection %s.%s", entity, name);
        TSL_PrintStatusToLog(log, 1, 1);
      }
    }
  }
  // A second pass, so that suspended collections are resumed only after the start of all enabled
  // ones has been tried. One that cannot be resumed is stopped, and the others go on.
  for (auto& c : st->table) {
    if (c.id == 0 || c.status != TREPOS_SUSPENDED) continue;
    if (TREPOS_ResumeCollection(st, &c) != 0) {
      TSL_PushStatus(13000080, -1, 0, "Error resuming collection on repository %s, so it is being stopped.", Name(c));
      TSL_PrintStatusToLog(log, 1, 1);
      TREPOS_StopCollection(st, &c, false, true);
      TSL_PrintStatusToLog(log, 1, 1);
    }
  }
  return st;
}

// Stops each collection that is not yet stopped and goes on after a failure. It runs both on the
// server's stop and from TREPOS_Free; the second run passes over what the first has stopped.
void TREPOS_ReleaseAll(TREPOS_STATE* state) {
  if (state == nullptr) return;
  for (auto& c : state->table) {
    if (c.id == 0 || c.status == TREPOS_STOPPED) continue;
    // Without a session nothing can be sent to a collector, so its address is cleared before the
    // stop.
    if (state->session == nullptr) c.producer = TMSG_TRIPLE{};
    if (TREPOS_StopCollection(state, &c, false, false) != 0) {
      TSL_PushStatus(13020005, -1, 0, "Error stopping repository collection");
      TSL_PrintStatusToLog(state->log, 1, 1);
    }
  }
}

void TREPOS_Free(TREPOS_STATE* state) {
  if (state == nullptr) return;
  // The collections are stopped first, while the session, the log and the stores are still there
  // to work with.
  TREPOS_ReleaseAll(state);
  for (auto& c : state->table) {
    // Closes whatever store is still open, including that of a collection the release skipped as
    // stopped.
    if (c.store != nullptr) TSTORE_Close(c.store);
    c.store = nullptr;
  }
  // Messages held during a store operation and not yet drained belong to the state, so they are
  // freed with it.
  for (TIPC_MSG* m : state->held) TSESS_FreeMessage(m);
  state->held.clear();
  // Written before the delete because the line takes both names and the log from the state. The
  // log, session and configuration handles themselves are not closed here.
  TSL_LogWrite(state->log, 2, "Agent %s.%s shut down", state->qorName, state->agentName);
  delete state;
}
