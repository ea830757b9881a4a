// Collection definitions from the agent database and from user-defined collection files.
#include "nuv/colldefs.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nuv/cfg_names.h"
#include "nuv/collector.h"
#include "nuvlang/collection_stmt.h"
#include "tsl/parms.h"
#include "tsl/paths.h"
#include "tsl/status.h"

namespace {

long g_maxBindBuffer = TNUV_DEFAULT_MAXBINDBUFFER;

template <size_t N>
void CopyCut(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Reads of one definition key: a missing key gives its default, a key of another type is a
// failure of the whole definition.
class KeyReader {
 public:
  KeyReader(HCFG cfg, std::string path) : cfg_(cfg), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  bool Has(const char* name) const {
    return TSL_CfgRead(cfg_, path_.c_str(), name, T_ANY, 0, nullptr, nullptr, nullptr) >= 0;
  }
  bool IsKey(const char* name) const {
    long type = 0;
    char probe[1];
    return TSL_CfgRead(cfg_, path_.c_str(), name, T_ANY, 1, nullptr, probe, &type) >= 0 && type == T_KEY;
  }
  int32_t Long(const char* name, int32_t def) {
    int32_t v = def;
    const long n = TSL_CfgRead(cfg_, path_.c_str(), name, T_LONG, 4, &def, &v, nullptr);
    if (n != 4) Bad(name, n);
    return n == 4 ? v : def;
  }
  // A string read whole (width 0) or cut to width - 1 characters.
  std::string String(const char* name, const char* def, size_t width = 0) {
    const long need = TSL_CfgRead(cfg_, path_.c_str(), name, T_STRING, 0, nullptr, nullptr, nullptr);
    if (need == -3) return def;
    if (need < 0) {
      Bad(name, need);
      return def;
    }
    std::vector<char> buffer(static_cast<size_t>(need) + 1, '\0');
    const long n = TSL_CfgRead(cfg_, path_.c_str(), name, T_STRING, need + 1, def, buffer.data(), nullptr);
    if (n < 0) {
      Bad(name, n);
      return def;
    }
    std::string s(buffer.data(), strnlen(buffer.data(), buffer.size()));
    if (width > 0 && s.size() > width - 1) s.resize(width - 1);
    return s;
  }

 private:
  void Bad(const char* name, long rc) {
    TSL_PushStatus(10040155, -1, 0, "Error %ld reading %s/%s", rc, path_, std::string(name));
  }
  HCFG cfg_;
  std::string path_;
};

// Fills the definition from its key; false after pushing why.
bool ReadDefinition(HCFG cfg, const std::string& path, TNUV_COLLDEF* def) {
  KeyReader key(cfg, path);
  // The command is read whole, whatever its type, and closed with a zero byte.
  const long size = TSL_CfgRead(cfg, path.c_str(), "Command", T_ANY, 0, nullptr, nullptr, nullptr);
  if (size <= 0) {
    TSL_PushStatus(10040068, -1, 0, "Collection definition not found");
    return false;
  }
  std::vector<char> command(static_cast<size_t>(size) + 1, '\0');
  if (TSL_CfgRead(cfg, path.c_str(), "Command", T_ANY, size, nullptr, command.data(), nullptr) <= 0) {
    TSL_PushStatus(10040068, -1, 0, "Collection definition not found");
    return false;
  }
  def->command.assign(command.data(), strnlen(command.data(), command.size()));
  def->commandLength = static_cast<int32_t>(def->command.size() + 1);
  TSL_ResetStatus(0);

  def->connectionType = key.Long("ConnectionType", 1);
  def->exclusivity = key.Long("Exclusivity", 1);
  def->orientation = key.Long("Orientation", 1);
  def->invertScalarsToRows = key.Long("InvertScalarsToRows", 0);
  def->variability = key.Long("Variability", 2);
  def->commandType = key.Long("CommandType", 1);
  def->rowId = key.String("ROWID", "");
  if (key.Has("MERGE")) {
    KeyReader merge(cfg, path + "/MERGE");
    TNUV_MERGEDEF m;
    m.keys = merge.String("KEYS", "");
    m.presorted = merge.Long("Presorted", 1);
    m.keepDeleted = merge.Long("KeepDeleted", 1);
    std::vector<std::string> derived;
    if (!TNUV_CfgNames(cfg, path + "/MERGE/DERIVE", T_STRING, derived)) return false;
    KeyReader derive(cfg, path + "/MERGE/DERIVE");
    for (const std::string& d : derived) {
      if (!m.derive.empty()) m.derive += ';';
      m.derive += derive.String(d.c_str(), "");
    }
    def->merge = std::move(m);
  }

  std::vector<std::string> names;
  if (!TNUV_CfgNames(cfg, path + "/PARMS", T_KEY, names)) return false;
  for (const std::string& n : names) {
    KeyReader parm(cfg, path + "/PARMS/" + n);
    TNUV_BINDVAR v;
    CopyCut(v.name, n);
    v.bindMethod = parm.Long("BINDMETHOD", 1);
    v.varType = parm.Long("VARTYPE", 1);
    v.dataType = parm.Long("DATATYPE", 11);
    v.size = parm.Long("SIZE", 32);
    v.maxArray = parm.Long("MAXARRAY", 32);
    if (v.bindMethod != 1 && v.bindMethod != 2) {
      TSL_PushStatus(10040140, -1, 0, "Invalid binding method defined for %s in %s", n, path);
      return false;
    }
    if (v.varType != 1 && v.varType != 2) {
      TSL_PushStatus(10040141, -1, 0, "Invalid variable type defined for %s in %s", n, path);
      return false;
    }
    if (v.dataType != 3 && v.dataType != 6 && v.dataType != 11) {
      TSL_PushStatus(10040142, -1, 0, "Invalid data type defined for %s in %s", n, path);
      return false;
    }
    if (v.size == 0) v.size = v.dataType == 3 ? 4 : (v.dataType == 6 ? 8 : 128);
    if (v.size < 0) {
      TSL_PushStatus(10040145, -1, 0, "Invalid SIZE %ld defined for %s in %s", static_cast<long>(v.size), n, path);
      return false;
    }
    if (v.varType == 1) {
      v.maxArray = 1;
    } else if (v.maxArray <= 0) {
      TSL_PushStatus(10040143, -1, 0, "MAXARRAY must be specified for array variable %s in %s", n, path);
      return false;
    }
    // A definition is outside input: its product is checked before anything is allocated.
    const long long bytes = static_cast<long long>(v.maxArray) * v.size;
    if (bytes > g_maxBindBuffer) {
      TSL_PushStatus(10040146, -1, 0, "Values of bind variable %s in %s need %lld bytes, more than the %ld allowed", n,
                     path, bytes, g_maxBindBuffer);
      return false;
    }
    try {
      v.values.assign(static_cast<size_t>(bytes), 0);
    } catch (...) {
      TSL_PushStatus(10040144, -1, 0, "Error allocating memory for binding parm %s in %s", n, path);
      return false;
    }
    def->bindVars.push_back(std::move(v));
  }

  if (!TNUV_CfgNames(cfg, path + "/COLUMNOVERRIDES", T_KEY, names)) return false;
  for (const std::string& n : names) {
    KeyReader o(cfg, path + "/COLUMNOVERRIDES/" + n);
    TNUV_COLUMNOVERRIDE c;
    CopyCut(c.name, n);
    c.columnType = o.Long("COLUMNTYPE", 0);
    c.precision = o.Long("PRECISION", 0);
    c.decimalDigits = o.Long("DECIMALDIGITS", 0);
    c.length = o.Long("LENGTH", 0);
    def->overrides.push_back(c);
  }

  if (!TNUV_CfgNames(cfg, path + "/JOINS", T_KEY, names)) return false;
  for (const std::string& n : names) {
    KeyReader j(cfg, path + "/JOINS/" + n);
    TNUV_JOINDEF join;
    CopyCut(join.collection, n);
    const std::string refresh = j.String("REFRESHOPTION", "ONMERGECHANGE", 32);
    static const char* const kWords[] = {"ONMERGECHANGE", "ONFIRSTINTERVAL", "ONEACHINTERVAL"};
    join.refreshOption = 0;
    for (int i = 0; i < 3; ++i)
      if (strcasecmp(refresh.c_str(), kWords[i]) == 0) join.refreshOption = i + 1;
    if (join.refreshOption == 0) {
      TSL_PushStatus(10040151, -1, 0, "Invalid REFRESHOPTION %s of join %s in %s", refresh, n, path);
      return false;
    }
    CopyCut(join.joinBy, j.String("JOINBY", "ROWNUMBER", 128));
    CopyCut(join.output, j.String("OUTPUT", "ALL", 128));
    def->joins.push_back(join);
  }
  return true;
}

void ClearDefinition(TNUV_COLLDEF* def) {
  *def = TNUV_COLLDEF{};
}

}  // namespace

long TNUV_GetMaxBindBufferBytes() { return g_maxBindBuffer; }
void TNUV_SetMaxBindBufferBytes(long bytes) { g_maxBindBuffer = bytes > 0 ? bytes : TNUV_DEFAULT_MAXBINDBUFFER; }

int TNUV_FreeCollectionDef(TNUV_COLLDEF* def) {
  if (def != nullptr) ClearDefinition(def);
  return 0;
}

int TNUV_ReadCollectionDef(const char* name, const TSL_ENTITY* entity, TNUV_COLLDEF* def) {
  if (name == nullptr || entity == nullptr || def == nullptr) return -1;
  try {
    ClearDefinition(def);
    const HCFG cfg = TNUV_GetAgentConfig();
    char word[16] = {};
    if (TSL_EntTypeToStr(entity->type, word) != 0 || TSL_CfgBadHandle(cfg)) {
      TSL_PushStatus(10040010, -1, 0, "Error searching for colleciton data");
      return -1;
    }
    const std::string collection = std::string("Collections/") + word + "/" + name;
    const std::string entityVersion = Field(entity->version, sizeof entity->version);
    std::vector<std::string> versions;
    if (!TNUV_CfgNames(cfg, collection + "/Versions", T_KEY, versions)) return -1;
    if (versions.empty()) {
      TSL_PushStatus(10040011, -3, 0, "Collection %s not found", std::string(name));
      return -3;
    }
    auto notAbove = [&](const std::string& v) {
      return TSL_CompareVersionIDs(v.c_str(), entityVersion.c_str(), entity->type) <= 0;
    };
    size_t at = 0;
    while (at + 1 < versions.size() && notAbove(versions[at]) && notAbove(versions[at + 1])) ++at;
    if (!notAbove(versions[at])) {
      TSL_PushStatus(10040020, -3, 0, "Starting version of collection greater than entity version");
      return -3;
    }
    def->entityType = static_cast<int32_t>(entity->type);
    CopyCut(def->name, name);
    CopyCut(def->version, versions[at]);

    const std::string versionKey = collection + "/Versions/" + versions[at];
    std::string path = versionKey;
    const std::string attributes = Field(entity->attributes, sizeof entity->attributes);
    KeyReader version(cfg, versionKey);
    if (!version.Has("Command")) {
      if (attributes.find_first_not_of(" \t") == std::string::npos) {
        path = versionKey + "/Default";
        if (!KeyReader(cfg, path).Has("Command")) {
          TSL_PushStatus(10040021, -1, 0, "Collection definition not found");
          ClearDefinition(def);
          return -1;
        }
      } else {
        std::vector<std::string> specific;
        if (!TNUV_CfgNames(cfg, versionKey, T_KEY, specific)) {
          ClearDefinition(def);
          return -1;
        }
        if (specific.empty()) {
          TSL_PushStatus(10040040, -1, 0, "Collection definition not found");
          ClearDefinition(def);
          return -1;
        }
        std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> have(TSL_ParmAlloc(attributes.c_str()), TSL_ParmFree);
        std::string chosen, fallback;
        for (const std::string& s : specific) {
          if (strcasecmp(s.c_str(), "DEFAULT") == 0) {
            if (fallback.empty()) fallback = s;
            continue;
          }
          std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> want(TSL_ParmAlloc(s.c_str()), TSL_ParmFree);
          if (have != nullptr && want != nullptr && TSL_ParmGetParmCount(want.get()) > 0 &&
              TSL_ParmIsSubsetOfParm(want.get(), have.get()) == 1) {
            chosen = s;
            break;
          }
        }
        if (chosen.empty()) chosen = fallback;
        if (chosen.empty()) {
          TSL_PushStatus(10040030, -1, 0, "Specific collection definition not found");
          ClearDefinition(def);
          return -1;
        }
        path = versionKey + "/" + chosen;
      }
    }
    if (!ReadDefinition(cfg, path, def)) {
      ClearDefinition(def);
      return -1;
    }
    if (TSL_GetStatusCount() > 0) {
      TSL_PushStatus(10040160, -1, 0, "Error retrieving collection info");
      ClearDefinition(def);
      return -1;
    }
    return 0;
  } catch (...) {
    TSL_PushStatus(10040070, -1, 0, "Error allocating memory for command buffer");
    ClearDefinition(def);
    return -1;
  }
}

int TNUV_ReadUserCollection(const char* name, const TSL_ENTITY* entity, TNUV_COLLDEF* def) {
  if (name == nullptr || entity == nullptr || def == nullptr) return -1;
  try {
    const std::string word = TNUV_GetAgentType();
    if (word == "VUV") {
      int32_t allow = 0;
      const int32_t off = 0;
      if (TSL_CfgRead(TNUV_GetSystemConfig(), "AGENTS/VUV", "AllowUDCs", T_LONG, 4, &off, &allow, nullptr) != 4 ||
          allow == 0)
        return -3;
    }
    const std::string folder = "../cfg/Collections/" + word;
    TSL_DIRSTRUCT* files = nullptr;
    std::string file;
    if (TSL_EnumDirectoryFiles(folder.c_str(), "*.*", 0, &files) == 0 && files != nullptr) {
      for (const TSL_DIRENTRY& e : files->entries) {
        if (e.kind != TSL_DIR_KIND_FILE) continue;
        const std::string n = e.name;
        const size_t dot = n.find('.');
        if (dot == std::string::npos || strcasecmp(n.c_str() + dot, ".COL") != 0) continue;
        if (n.size() - 4 == std::strlen(name) && strncasecmp(n.c_str(), name, n.size() - 4) == 0) {
          file = folder + "/" + n;
          break;
        }
      }
      TSL_FreeDirStruct(files);
    }
    if (file.empty()) {
      TSL_PushStatus(10039015, -3, 0, "Collection %s not found or is inaccessible as a user defined collection",
                     std::string(name));
      return -3;
    }
    auto fileError = [&](long err) {
      TSL_PushStatus(10039020, -1, err, "File error %ld openning user defined collection %s", err, file);
      return -1;
    };
    std::string text;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return fileError(errno);
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(f) != 0;
    const long err = errno;
    std::fclose(f);
    if (failed) return fileError(err);
    ClearDefinition(def);
    def->entityType = static_cast<int32_t>(entity->type);
    CopyCut(def->name, name);
    CopyCut(def->version, Field(entity->version, sizeof entity->version));
    def->commandType = 0;
    if (TNUV_ParseCollectionStatement(def, entity, text.c_str()) != 0) {
      TSL_PushStatus(10039030, -1, 0, "Error parsing user defined collection %s", std::string(name));
      ClearDefinition(def);
      return -1;
    }
    return 0;
  } catch (...) {
    TSL_PushStatus(10039040, -1, 0, "Out of memory reading user defined collection %s", std::string(name));
    ClearDefinition(def);
    return -1;
  }
}
