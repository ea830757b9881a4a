// LIST: the agent's objects, users, entities, collections and actions, each as a
// dictionary and a one-block result of fixed rows.
#include <strings.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "handler_internal.h"
#include "nuv/actions.h"
#include "nuv/cfg_names.h"
#include "nuv/lists.h"
#include "nuv/tdbc.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/parms.h"
#include "tsl/paths.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

constexpr long L = TSL_TYPE_LONG, S = TSL_TYPE_STRING;

// The tables below feed only the dictionary that Build makes. The functions that fill the rows
// write to the same offsets as plain numbers, so a moved or resized column must be changed in the
// table, in its filling function and in the row length given to Rows.
struct Column {
  const char* name;
  const char* heading;  // NULL: the name
  long type;
  long size;
  long width;
  long offset;
};

// Columns follow each other without gaps: Obj ends at 0 + 4, where Owner starts, and Dict at 68 +
// 4 = 72, where Data starts. The end of the last column is the row length, here 72 + 4 = 76. For
// the tables after this one it is 68, 828, 160 and 4384.
const Column kActive[] = {{"Obj", nullptr, L, 4, 3, 0},           {"Owner", nullptr, S, 20, 20, 4},
                          {"Entity", nullptr, S, 20, 20, 24},     {"Collection", nullptr, S, 20, 20, 44},
                          {"ResolveCnt", "Res Cnt", L, 4, 7, 64}, {"Dict", nullptr, L, 4, 5, 68},
                          {"Data", nullptr, L, 4, 7, 72}};
const Column kUsers[] = {{"ObjectID", nullptr, S, 20, 20, 0},          {"Synch", nullptr, L, 4, 5, 20},
                         {"LastRefresh", "Last Refresh", S, 24, 24, 24}, {"Stopped", nullptr, S, 4, 8, 48},
                         {"Output", nullptr, S, 8, 8, 52},              {"DefaultInt", "Default Int", L, 4, 12, 60},
                         {"Attached", nullptr, L, 4, 8, 64}};
// The empty heading of Attributes is not NULL, so Build passes it on as a blank heading and does
// not put the name in its place.
const Column kEntities[] = {{"Type", nullptr, L, 4, 4, 0},
                            {"QOR", nullptr, S, 32, 24, 4},
                            {"EntityID", "Entity ID", S, 64, 24, 36},
                            {"Remote", nullptr, L, 4, 6, 100},
                            {"Version", nullptr, S, 32, 16, 104},
                            {"ConnectString", "Connect String", S, 128, 24, 136},
                            {"PublicUser", "Pub User", S, 32, 16, 264},
                            {"KeepAlive", nullptr, L, 4, 10, 296},
                            {"Status", nullptr, L, 4, 6, 300},
                            {"PrivateCount", "# Private Conn", L, 4, 14, 304},
                            {"Attributes", "", S, 512, 16, 308},
                            {"StdRule", nullptr, L, 4, 7, 820},
                            {"StdStore", nullptr, L, 4, 8, 824}};
const Column kCollections[] = {{"CollectionID", "Collection ID", S, 32, 32, 0}, {"Description", nullptr, S, 128, 32, 32}};
const Column kActions[] = {{"ActionName", "Action Name", S, 64, 32, 0},  {"Description", nullptr, S, 128, 64, 64},
                           {"StartVer", "Start Version", S, 32, 16, 192}, {"EndVer", "End Version", S, 32, 16, 224},
                           {"ActionType", "Action Type", S, 32, 16, 256}, {"Action", nullptr, S, 4096, 64, 288}};

// One list's rows, each rowLength bytes, filled at the columns' offsets.
class Rows {
 public:
  explicit Rows(size_t rowLength) : length_(rowLength) {}
  // Appends a zeroed row and returns its start. The pointer holds only until the next Add, because
  // growing the vector may move its bytes, so the callers fill one row completely before adding
  // another.
  unsigned char* Add() {
    bytes_.resize(bytes_.size() + length_, 0);
    return bytes_.data() + bytes_.size() - length_;
  }
  // Stores the low 32 bits of the value, to match the 4-byte size of the L columns.
  static void Long(unsigned char* row, size_t offset, long v) { tsl::Store32(row, offset, static_cast<int32_t>(v)); }
  // At most size bytes of the text; the rest of the field stays zero.
  static void Text(unsigned char* row, size_t offset, size_t size, const std::string& v) {
    // There is no check against the row length; offset plus size must lie within the row. A text
    // that fills the whole size gets no zero behind it, which is why some callers pass one byte
    // less than the column has.
    std::memcpy(row + offset, v.data(), std::min(size, v.size()));
  }
  // The row count follows from the bytes held; a row length of zero would divide by zero and
  // counts as no rows.
  size_t count() const { return length_ == 0 ? 0 : bytes_.size() / length_; }
  size_t length() const { return length_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  size_t length_;
  std::vector<unsigned char> bytes_;
};

// Makes both halves of the reply from one column table: the dictionary, and a result of result
// header, block header and rows. N comes from the array itself, so the column count can't drift
// from the table. On failure a status is pushed and both outputs stay as they were.
template <size_t N>
bool Build(const Column (&columns)[N], long variability, const Rows& rows, std::vector<unsigned char>* dict,
           std::vector<unsigned char>* result) {
  TDICT* d = nullptr;
  unsigned size = 0;
  if (TSL_CreateDict(&d, &size, static_cast<long>(N), 1, variability) != 0 || d == nullptr) {
    TSL_PushStatus(10150010, -1, 0, "Cannot allocate memory for list dictionary");
    return false;
  }
  // The dictionary is released with free, not delete, on every way out from here, also if a vector
  // below fails to grow. Its bytes are copied into dict before that.
  std::unique_ptr<TDICT, void (*)(void*)> owned(d, std::free);
  for (size_t i = 0; i < N; ++i) {
    const Column& c = columns[i];
    TSL_SetDictCol(tsl::DictColumn(d, static_cast<long>(i)), c.type, c.type == L ? 5 : 0, 0, c.size, c.width, 0, 0,
                   c.offset, c.name, c.heading != nullptr ? c.heading : c.name, 0);
  }
  dict->assign(reinterpret_cast<unsigned char*>(d), reinterpret_cast<unsigned char*>(d) + size);
  TSL_TIME now{};
  TSL_ClockNowTime(&now);
  // Both headers are zeroed first, so that the fields not set below read as zero.
  result->assign(tsl::kResultHeaderSize + tsl::kBlockHeaderSize, 0);
  tsl::Store32(result->data(), 0, 1);
  tsl::Store32(result->data(), 4, static_cast<int32_t>(now.seconds));
  // The block header is written in place through a pointer into the vector. This has to come
  // before the insert below, which may move the bytes and leave such a pointer dangling.
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(result->data() + tsl::kResultHeaderSize), 0,
                      static_cast<long>(rows.count()), static_cast<long>(rows.length()), now.seconds, now.milliseconds);
  result->insert(result->end(), rows.bytes().begin(), rows.bytes().end());
  return true;
}

// Three 32-bit numbers take at most 3 * 11 characters and two dots, 35 in all, so the buffer
// always holds the text and its terminator.
std::string Triple(const int32_t w[3]) {
  char t[48];
  std::snprintf(t, sizeof t, "%d.%d.%d", w[0], w[1], w[2]);
  return t;
}

// Reads a fixed-width field that need not be terminated: it stops at the first NUL or at width,
// whichever comes first.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Takes its argument by value because it trims it. "all  " counts as ALL; an empty text, a leading
// blank or a further word does not, and the lists then keep to the sender's session.
bool IsAll(std::string options) {
  while (!options.empty() && (options.back() == ' ' || options.back() == '\t')) options.pop_back();
  return strcasecmp(options.c_str(), "ALL") == 0;
}

// The third number is left out on purpose of the comparison: 12.3.1 and 12.3.9 are the same
// session, 12.4.1 is another.
bool SameSession(const int32_t a[3], const int32_t b[3]) { return a[0] == b[0] && a[1] == b[1]; }

// An entry with object id 0 is an empty slot. An owner of 0.0.0 marks a shared object, which
// everyone sees; other objects are shown to the owner's session only, unless all is set. Dict and
// Data give sizes, not contents.
void ListActive(const COLLDATA* data, const int32_t sender[3], bool all, Rows& rows) {
  for (const TNUV_OBJECT& o : data->objects) {
    if (o.objectId == 0) continue;
    const bool shared = o.owner[0] == 0 && o.owner[1] == 0 && o.owner[2] == 0;
    if (!all && !shared && !SameSession(o.owner, sender)) continue;
    unsigned char* row = rows.Add();
    Rows::Long(row, 0, o.objectId);
    // 19 of the 20 bytes, so the column keeps a closing zero even when a long address is cut.
    Rows::Text(row, 4, 19, Triple(o.owner));
    Rows::Text(row, 24, 20, Field(o.entityName, sizeof o.entityName));
    Rows::Text(row, 44, 20, Field(o.collectionName, sizeof o.collectionName));
    Rows::Long(row, 64, o.referenceCount);
    Rows::Long(row, 68, static_cast<long>(o.dictionary.size()));
    Rows::Long(row, 72, static_cast<long>(o.dataBlock.size()));
  }
}

void ListUsers(const COLLDATA* data, const int32_t sender[3], bool all, Rows& rows) {
  for (const TNUV_USER& u : data->users) {
    // An address of 0.0.0 is an unused slot here and not a shared entry, so it is skipped even
    // with all set.
    if (u.address[0] == 0 && u.address[1] == 0 && u.address[2] == 0) continue;
    if (!all && !SameSession(u.address, sender)) continue;
    unsigned char* row = rows.Add();
    Rows::Text(row, 0, 19, Triple(u.address));
    Rows::Long(row, 20, u.synchInterval);
    const time_t t = u.lastSynch;
    char text[32] = {};
    if (ctime_r(&t, text) == nullptr) text[0] = '\0';
    // ctime_r writes 24 characters, then a newline and a NUL; taking 24 drops the newline. If it
    // fails, the text is empty and the column stays zero.
    Rows::Text(row, 24, 24, Field(text, 24));
    Rows::Text(row, 48, 4, u.stopped != 0 ? "Yes" : "No");
    Rows::Text(row, 52, 8, u.outputMode == 1 ? "Ascii" : "Binary");
    Rows::Long(row, 60, u.defaultRefresh);
    Rows::Long(row, 64, u.attachmentCount);
  }
}

// Reads in two steps: a call with no buffer gives the length, a second one fetches the text. The
// buffer is zeroed and one byte longer than asked for, so the text ends inside it. A negative
// answer from either call gives the "None Specified" text that is shown in the list.
std::string CfgString(HCFG cfg, const std::string& key, const char* name) {
  const long need = TSL_CfgRead(cfg, key.c_str(), name, T_STRING, 0, nullptr, nullptr, nullptr);
  if (need < 0) return "None Specified";
  std::vector<char> buffer(static_cast<size_t>(need) + 1, '\0');
  if (TSL_CfgRead(cfg, key.c_str(), name, T_STRING, need + 1, nullptr, buffer.data(), nullptr) < 0)
    return "None Specified";
  return Field(buffer.data(), buffer.size());
}

// Anything but a 4-byte answer gives 0, so an absent value and a stored 0 look alike to the
// caller.
long CfgLong(HCFG cfg, const std::string& key, const char* name) {
  int32_t v = 0;
  const int32_t def = 0;
  if (TSL_CfgRead(cfg, key.c_str(), name, T_LONG, 4, &def, &v, nullptr) != 4) return 0;
  return v;
}

// One row for each configured entity that is local and of the agent's own type, joined with the
// connections now open to it. An entity without REMOTE counts as local, since CfgLong answers 0
// for it.
bool ListEntities(const COLLDATA* data, Rows& rows) {
  std::vector<std::string> names;
  if (!TNUV_CfgNames(data->systemConfig, "Entities", T_ANY, names)) {
    TSL_PushStatus(10150031, -1, 0, "Cannot allocate memory for entity list");
    return false;
  }
  const long agentType = TDBC_GetAgentEntityType();
  for (const std::string& n : names) {
    const std::string key = "ENTITIES/" + n;
    if (CfgLong(data->systemConfig, key, "REMOTE") != 0 || CfgLong(data->systemConfig, key, "TYPE") != agentType)
      continue;
    // Connections with owner 0.0.0 are public and give the Status column, the first one found
    // deciding; the others are only counted. With a public one in state 2 and two private ones the
    // row shows 2 and 2; with no public one Status stays -1.
    long status = -1, privateCount = 0;
    for (const TNUV_ENTITYCONN& e : data->entities) {
      // The compare is blind to case and stops at the size of the field, which need not be
      // terminated. Type 0 marks an unused slot.
      if (e.entityType == 0 || strncasecmp(e.entityName, n.c_str(), sizeof e.entityName) != 0) continue;
      if (e.owner[0] == 0 && e.owner[1] == 0 && e.owner[2] == 0) {
        if (status == -1) status = e.state;
      } else {
        ++privateCount;
      }
    }
    // Splits at the first dot: "Q.SALES" gives QOR "Q" and id "SALES", "Q.A.B" gives "Q" and
    // "A.B". A name without a dot takes the agent's own qorName.
    const size_t dot = n.find('.');
    unsigned char* row = rows.Add();
    Rows::Long(row, 0, agentType);
    Rows::Text(row, 4, 32, dot == std::string::npos ? Field(data->qorName, sizeof data->qorName) : n.substr(0, dot));
    Rows::Text(row, 36, 64, dot == std::string::npos ? n : n.substr(dot + 1));
    Rows::Long(row, 100, 0);
    Rows::Text(row, 104, 32, CfgString(data->systemConfig, key, "VERSION"));
    Rows::Text(row, 136, 128, CfgString(data->systemConfig, key, "CONNECTSTRING"));
    Rows::Text(row, 264, 32, CfgString(data->systemConfig, key, "PUBLICUSERID"));
    Rows::Long(row, 296, CfgLong(data->systemConfig, key, "KEEPALIVE"));
    Rows::Long(row, 300, status);
    Rows::Long(row, 304, privateCount);
    Rows::Text(row, 308, 512, CfgString(data->systemConfig, key, "ATTRIBUTES"));
    Rows::Long(row, 820, CfgLong(data->systemConfig, key, "STDRULE"));
    Rows::Long(row, 824, CfgLong(data->systemConfig, key, "STDSTORE"));
  }
  // Optional values that are absent are normal here, so the status is reset before success is
  // reported. The failure above returns earlier and keeps its status.
  TSL_ResetStatus(0);
  return true;
}

void CollectionRows(const std::vector<TNUV_COLLECTIONROW>& found, Rows& rows) {
  for (const TNUV_COLLECTIONROW& c : found) {
    unsigned char* row = rows.Add();
    Rows::Text(row, 0, 31, c.name);
    Rows::Text(row, 32, 127, c.description);
  }
}

// Blind to case; a text shorter than head does not match, as the compare meets its terminator
// first.
bool BeginsWith(const std::string& text, const char* head) {
  return strncasecmp(text.c_str(), head, std::strlen(head)) == 0;
}

}  // namespace

// Lists the collections that can be run without bind values, for an entity (its type and version
// apply) or for a type (the newest versions apply). The entity wins if both are given. Returns the
// number of rows or -1; after a failure rows may already hold part of the list. Rows from files
// follow the configured ones.
long TNUV_ListCollections(const char* entityName, const char* typeText, const char* attributesText,
                          std::vector<TNUV_COLLECTIONROW>* rows) {
  if (rows == nullptr) return -1;
  rows->clear();
  const HCFG cfg = TNUV_GetAgentConfig();
  TSL_ENTITY entity{};
  std::string type;
  if (entityName != nullptr) {
    char word[16] = {};
    if (TSL_GetEntityInfo(TNUV_GetSystemConfig(), entityName, &entity) != 0) {
      TSL_PushStatus(10045010, -1, 0, "Error building list of collections for entity");
      return -1;
    }
    if (TSL_EntTypeToStr(entity.type, word) != 0) {
      TSL_PushStatus(10045015, -1, 0, "Error building list of collections for entity");
      return -1;
    }
    type = word;
  } else if (typeText != nullptr) {
    type = typeText;
  } else {
    TSL_PushStatus(10045020, -1, 0, "Error building list of collections, entity or entity type must be specified");
    return -1;
  }
  const std::string attributes = attributesText != nullptr ? attributesText : "";
  // Attributes of blanks and tabs only count as none, and then have stays NULL and the Default
  // definition is looked for below.
  const bool withAttributes = attributes.find_first_not_of(" \t") != std::string::npos;
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> have(withAttributes ? TSL_ParmAlloc(attributes.c_str()) : nullptr,
                                                       TSL_ParmFree);
  const std::string root = "Collections/" + type;
  std::vector<std::string> names;
  if (TSL_CfgBadHandle(cfg) || !TNUV_CfgNames(cfg, root, T_KEY, names)) {
    TSL_PushStatus(10045030, -1, 0, "Error building list of collections");
    return -1;
  }
  const std::string entityVersion = Field(entity.version, sizeof entity.version);
  // A read without a buffer only asks whether the value exists: a negative answer means it does
  // not.
  auto has = [&](const std::string& path, const char* name) {
    return TSL_CfgRead(cfg, path.c_str(), name, T_ANY, 0, nullptr, nullptr, nullptr) >= 0;
  };
  for (const std::string& n : names) {
    std::vector<std::string> versions;
    if (!TNUV_CfgNames(cfg, root + "/" + n + "/Versions", T_KEY, versions)) return -1;
    // A collection key without versions ends the whole list with an error, while one that merely
    // has no fitting version is passed over.
    if (versions.empty()) {
      TSL_PushStatus(10045045, -3, 0, "Collection %s not found", n);
      return -1;
    }
    std::string chosen;
    // For an entity, the last version in the order of the names that is not above the entity's own
    // is taken: with 1, 3, 5 and an entity at 4 it is 3, and at 0 the collection is left out. For
    // a type no entity version exists, so the highest is taken whatever the order.
    if (entityName != nullptr) {
      for (const std::string& v : versions)
        if (TSL_CompareVersionIDs(v.c_str(), entityVersion.c_str(), entity.type) <= 0) chosen = v;
      if (chosen.empty()) continue;
    } else {
      chosen = versions[0];
      for (const std::string& v : versions)
        if (TSL_CompareVersionIDs(v.c_str(), chosen.c_str(), 6) > 0) chosen = v;
    }
    const std::string versionKey = root + "/" + n + "/Versions/" + chosen;
    std::string path = versionKey;
    // A Command directly under the version serves every entity. Otherwise the definitions are
    // subkeys, each named by the attributes it needs, or DEFAULT. The first one whose attributes
    // are all among those given is picked, then DEFAULT; with neither the collection is left out.
    if (!has(versionKey, "Command")) {
      if (withAttributes) {
        std::vector<std::string> specific;
        if (!TNUV_CfgNames(cfg, versionKey, T_KEY, specific)) return -1;
        std::string pick, fallback;
        for (const std::string& s : specific) {
          if (strcasecmp(s.c_str(), "DEFAULT") == 0) {
            if (fallback.empty()) fallback = s;
            continue;
          }
          std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> want(TSL_ParmAlloc(s.c_str()), TSL_ParmFree);
          // A name that yields no parameters is refused, as an empty set would be a subset of any
          // attributes.
          if (pick.empty() && have && want && TSL_ParmGetParmCount(want.get()) > 0 &&
              TSL_ParmIsSubsetOfParm(want.get(), have.get()) == 1)
            pick = s;
        }
        if (pick.empty()) pick = fallback;
        if (pick.empty()) continue;
        path = versionKey + "/" + pick;
        // A subkey that was picked but has no Command is an error, whereas without attributes a
        // missing Default only leaves the collection out.
        if (!has(path, "Command")) {
          TSL_PushStatus(10045050, -1, 0, "Collection definition not found");
          return -1;
        }
      } else {
        path = versionKey + "/Default";
        if (!has(path, "Command")) continue;
      }
    }
    std::vector<std::string> parms;
    // Only subkeys are asked for, so the Description value, which stands under the same PARMS key,
    // does not count as a parameter.
    if (!TNUV_CfgNames(cfg, path + "/PARMS", T_KEY, parms)) return -1;
    if (!parms.empty()) continue;  // needs bind values: not offered
    std::string description;
    const long need = TSL_CfgRead(cfg, (path + "/PARMS").c_str(), "Description", T_STRING, 0, nullptr, nullptr, nullptr);
    // An absent or empty description is no error; the row then has an empty text. A longer one is
    // cut to the 128 bytes of its column.
    if (need > 0) {
      std::vector<char> buffer(static_cast<size_t>(need) + 1, '\0');
      if (TSL_CfgRead(cfg, (path + "/PARMS").c_str(), "Description", T_STRING, need + 1, nullptr, buffer.data(),
                      nullptr) >= 0)
        description = Field(buffer.data(), std::min<size_t>(buffer.size(), 128));
    }
    rows->push_back({n, description});
  }
  // The probes above miss in normal use, so what they left in the status is cleared before the
  // files are looked at.
  TSL_ResetStatus(0);
  // User-defined collection files: the agent's own type, whatever was asked.
  const std::string own = TNUV_GetAgentType();
  // Only the VUV type needs AllowUDCs to be set, and a missing value counts as off; the other
  // types always list their files.
  bool udcs = true;
  if (own == "VUV") {
    int32_t allow = 0;
    const int32_t off = 0;
    udcs = TSL_CfgRead(TNUV_GetSystemConfig(), "AGENTS/VUV", "AllowUDCs", T_LONG, 4, &off, &allow, nullptr) == 4 &&
           allow != 0;
    TSL_ResetStatus(0);
  }
  TSL_DIRSTRUCT* files = nullptr;
  // The path is relative to the working directory of the process. A directory that can't be read
  // adds no rows and is not reported as an error.
  if (udcs && TSL_EnumDirectoryFiles(("../cfg/Collections/" + own).c_str(), "*.*", 0, &files) == 0 &&
      files != nullptr) {
    for (const TSL_DIRENTRY& e : files->entries) {
      // The extension runs from the first dot: "sales.col" is listed as SALES, while "a.b.col" is
      // passed over because ".b.col" is not ".COL". Names are not compared with the configured
      // ones, so the same name can appear twice.
      const size_t dot = e.name.find('.');
      if (e.kind != TSL_DIR_KIND_FILE || dot == std::string::npos || strcasecmp(e.name.c_str() + dot, ".COL") != 0)
        continue;
      std::string name = e.name.substr(0, dot);
      // The cast to unsigned char is needed: toupper is undefined for negative values, which a
      // plain char above 127 may have.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      rows->push_back({name, ""});
    }
    TSL_FreeDirStruct(files);
  }
  TSL_ResetStatus(0);
  return static_cast<long>(rows->size());
}

// Chooses the list by word, which for collections and actions carries its arguments after a
// semicolon. Returns the number of rows, 0 being a valid empty list, or -1 with a status pushed;
// dict and result are filled only on success. Only ACTIVE and USERS look at options.
long TNUV_List(COLLDATA* data, const int32_t sender[3], const std::string& word, const std::string& options,
               std::vector<unsigned char>* dict, std::vector<unsigned char>* result) {
  using tnuv::PrefixOf;
  if (PrefixOf(word, "ACTIVE", 0)) {
    Rows rows(76);
    ListActive(data, sender, IsAll(options), rows);
    return Build(kActive, 1, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
  }
  if (PrefixOf(word, "USERS", 0)) {
    Rows rows(68);
    ListUsers(data, sender, IsAll(options), rows);
    return Build(kUsers, 1, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
  }
  if (PrefixOf(word, "ENTITIES", 0)) {
    Rows rows(828);
    if (!ListEntities(data, rows)) return -1;
    return Build(kEntities, 2, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
  }
  std::vector<TNUV_COLLECTIONROW> found;
  if (BeginsWith(word, "COLLECTIONS;ENTITY=")) {
    const std::string entity = word.substr(std::strlen("COLLECTIONS;ENTITY="));
    if (entity.empty()) {
      TSL_PushStatus(10150040, -1, 0, "Entity required for list collections;entity=");
      return -1;
    }
    // Only a negative count is an error here, so an entity without collections gives an empty
    // list.
    if (TNUV_ListCollections(entity.c_str(), nullptr, nullptr, &found) < 0) {
      TSL_PushStatus(10150041, -1, 0, "Error encountered during List collections;entity=%s", entity);
      return -1;
    }
    Rows rows(160);
    CollectionRows(found, rows);
    return Build(kCollections, 2, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
  }
  if (BeginsWith(word, "COLLECTIONS;TYPE=")) {
    const std::string rest = word.substr(std::strlen("COLLECTIONS;TYPE="));
    // "COLLECTIONS;TYPE=ABC;ATTR=X" gives type "ABC" and attributes "X". Without a second
    // semicolon semi is npos, and substr then takes all of the rest as the type.
    const size_t semi = rest.find(';');
    const std::string type = rest.substr(0, semi);
    if (type.empty()) {
      TSL_PushStatus(10150050, -1, 0, "Type required for list collections;type=");
      return -1;
    }
    std::string attributes;
    if (semi != std::string::npos) {
      attributes = rest.substr(semi + 1);
      if (BeginsWith(attributes, "ATTR=")) {
        attributes = attributes.substr(5);
        if (attributes.empty()) {
          TSL_PushStatus(10150051, -1, 0, "Attributes required for list %s", word);
          return -1;
        }
        // 511 characters still pass, 512 are refused.
        if (attributes.size() > 511) {
          TSL_PushStatus(10150052, -1, 0, "Attributes exceed size limit for list %s", word);
          return -1;
        }
      }
    }
    // Unlike the entity form, a count of 0 is an error too, so a type without any collections is
    // answered with a status and not with an empty list.
    if (TNUV_ListCollections(nullptr, type.c_str(), attributes.empty() ? nullptr : attributes.c_str(), &found) <= 0) {
      TSL_PushStatus(10150053, -1, 0, "Error encountered during List collections;type=%s", type);
      return -1;
    }
    Rows rows(160);
    CollectionRows(found, rows);
    return Build(kCollections, 2, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
  }
  std::string rest;
  // "ACTIONS;ENTITY=PAY" is taken apart into "ACTIONS", "ENTITY" and "PAY". The equals sign
  // separates only from the second word on, and each call goes on with the rest left by the one
  // before, so their order matters.
  const std::string first = tnuv::FirstWord(word, " \t\r\n;", 127, &rest);
  const std::string second = tnuv::FirstWord(rest, " \t\r\n;=", 127, &rest);
  const std::string third = tnuv::FirstWord(rest, " \t\r\n;=", 127, &rest);
  if (!BeginsWith(first, "ACTION")) {
    TSL_PushStatus(10150099, -1, 0, "Invalid list object");
    return -1;
  }
  if (strcasecmp(second.c_str(), "ENTITY") != 0) {
    TSL_PushStatus(10150069, -1, 0, "Syntax Error! Syntax is 'List Actions; entity=entityname'");
    return -1;
  }
  if (third.empty()) {
    TSL_PushStatus(10150060, -1, 0, "Entity required for list actions;entity= [%s][%s][%s]", first, second, third);
    return -1;
  }
  std::vector<TNUV_ACTIONDEF> actions;
  if (TNUV_ListActions(data->systemConfig, third.c_str(), &actions) < 0) {
    TSL_PushStatus(10150061, -1, 0, "Error encountered during List actions;entity=%s", third);
    return -1;
  }
  Rows rows(4384);
  for (const TNUV_ACTIONDEF& a : actions) {
    unsigned char* row = rows.Add();
    // Each text gets one byte less than its column, so that every field of the zeroed row ends in
    // a zero: a command is cut at 4095 of 4096 bytes.
    Rows::Text(row, 0, 63, Field(a.name, sizeof a.name));
    Rows::Text(row, 64, 127, Field(a.description, sizeof a.description));
    Rows::Text(row, 192, 31, Field(a.startVersion, sizeof a.startVersion));
    Rows::Text(row, 224, 31, Field(a.endVersion, sizeof a.endVersion));
    Rows::Text(row, 256, 31, Field(a.type, sizeof a.type));
    Rows::Text(row, 288, 4095, Field(a.command, sizeof a.command));
  }
  return Build(kActions, 2, rows, dict, result) ? static_cast<long>(rows.count()) : -1;
}

namespace tnuv {

// Answers with two messages, the dictionary first and then the result, whose rows don't describe
// their own columns. Both are built before anything is sent, so a list that fails sends only the
// error reply. If the second send fails, the dictionary has already gone out. Returns 1 on
// success.
int ListCommand(Request& r) {
  std::string options;
  const std::string word = FirstWord(r.operand, " \t", 127, &options);
  std::vector<unsigned char> dict, result;
  if (TNUV_List(r.data, r.Sender(), word, options, &dict, &result) < 0) return ReplyError(r, r.to);
  if (!ReplyMessage(r, TMSG_TYPE_DICT, r.to, dict.data(), static_cast<long>(dict.size()))) {
    TSL_PushStatus(10020030, -1, 0, "Error sending return message to user");
    return -1;
  }
  if (!ReplyMessage(r, TMSG_TYPE_RESULT, r.to, result.data(), static_cast<long>(result.size()))) {
    TSL_PushStatus(10020031, -1, 0, "Error sending return message to user");
    return -1;
  }
  return 1;
}

}  // namespace tnuv
