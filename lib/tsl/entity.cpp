/*
 * Keeps entity records in the configuration store under ENTITIES/qor.name and translates entity
 * types, commands, request statuses and product versions between codes and text. An options text
 * reaches a record through MaintainEntityBody, which loads the stored record or starts an empty
 * one, lets OptionReader overwrite the fields that are named, and writes the whole record back.
 * The reading and writing bodies share the list of entries and the password passes, so a change in
 * one needs its counterpart in the other. The TSL_ functions at the end wrap the bodies, which may
 * throw.
 */
#include "tsl/entity.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "tsl/scrambler.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

namespace {

struct TypeWord {
  long code;
  const char* word;
};
// Searched by code and by word. The longest word takes 12 bytes with its zero, which is the least
// room TSL_EntTypeToStr needs in out.
constexpr TypeWord kTypes[] = {{1, "SYBASE"}, {2, "ORACLE"}, {3, "MSSQLSERVER"}, {4, "MPEIX"}, {6, "NUV"}, {7, "VUV"}};

struct CommandWord {
  const char* word;
  long id;
};
// MaintainEntityBody compares with 70, 80 and 90 as plain numbers, so the ids of CREATE, ALTER and
// DELETE must change in both places.
constexpr CommandWord kCommands[] = {
    {"RELEASE", 10},   {"LIST", 20},     {"SET", 30},      {"NOW", 40},        {"SUSPEND", 50},
    {"RESUME", 60},    {"CREATE", 70},   {"ALTER", 80},    {"DELETE", 90},     {"START", 100},
    {"STOP", 110},     {"EXECUTECMD", 120}, {"QUERY", 130}, {"ATTACH", 140},   {"DETACH", 150},
    {"CLOSE", 160},    {"CANCEL", 170},  {"EXECUTE", 190}, {"RESOLVE", 200},   {"GETVERSION", 220},
    {"INSTALL", 230},  {"UNINSTALL", 240}, {"DISCOVER", 250}, {"CONNECT", 260}, {"PING", 270},
    {"GRANT", 280},    {"SHUTDOWN", 990}};

// Request status words by code, from 1.
constexpr const char* kStatusWords[] = {"NEW",     "CONTINUING", "RESET",    "OPEN",         "CLOSED",   "HOLD",
                                        "PENDING", "DISPATCHED", "COMPLETE", "PENDINGRETRY", "CANCELLED"};

// Cuts the text to N - 1 bytes and clears the rest, so the field is terminated and keeps nothing
// of a longer value it held before.
template <size_t N>
void Copy(char (&field)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Reads to the first zero or the end of the array, so a field filled to its last byte is not read
// past.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// An entry that is missing, empty or unreadable gives an empty name, and CompleteName then builds
// a name that starts with the point.
std::string LocalQorName(HCFG cfg, const char* entry) {
  char buf[64] = "";
  long n = TSL_CfgRead(cfg, "QOR_INFO", entry, T_STRING, sizeof buf, "", buf, nullptr);
  if (n <= 0) return "";
  return std::string(buf, strnlen(buf, sizeof buf));
}

// A name without a point belongs to the local QOR.
std::string CompleteName(HCFG cfg, const char* name) {
  // With QorName SRV1, "db" becomes "SRV1.db", while "SRV2.db" stays as it is. A null name counts
  // as empty and gives "SRV1.".
  std::string n = name != nullptr ? name : "";
  if (n.find('.') == std::string::npos) n = LocalQorName(cfg, "QorName") + "." + n;
  return n;
}

// An optional entry is read with a default of 0 and a required one with none. The value passes
// through a 32-bit variable because the entry has 4 bytes and long may be wider; out keeps its old
// value on failure.
bool ReadLong(HCFG cfg, const std::string& key, const char* entry, bool required, long* out) {
  int32_t v = 0;
  int32_t zero = 0;
  long n = TSL_CfgRead(cfg, key.c_str(), entry, T_LONG, 4, required ? nullptr : &zero, &v, nullptr);
  if (n < 0) return false;
  *out = v;
  return true;
}

template <size_t N>
bool ReadString(HCFG cfg, const std::string& key, const char* entry, bool required, char (&out)[N]) {
  // Cleared before the read and terminated after it, so the field holds a proper string whatever
  // the read stored, even when it failed.
  std::memset(out, 0, N);
  long n = TSL_CfgRead(cfg, key.c_str(), entry, T_STRING, static_cast<long>(N), required ? nullptr : "", out, nullptr);
  out[N - 1] = '\0';
  return n >= 0;
}

bool KeyExists(HCFG cfg, const std::string& parent, const std::string& name) {
  return TSL_CfgRead(cfg, parent.c_str(), name.c_str(), T_KEY, 0, nullptr, nullptr, nullptr) >= 0;
}

// The parameters of a list text, split at ";" outside braces.
std::vector<std::string> SplitParms(const std::string& text) {
  // "A={x;y};;B" gives "A={x;y}", "" and "B": an empty parameter in the middle is kept, a blank
  // tail is dropped. A "}" without an open brace does not lower the depth, and an unclosed "{"
  // takes the rest of the text into one parameter.
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    if (c == '}' && depth > 0) --depth;
    if (c == ';' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(c);
  }
  if (cur.find_first_not_of(" \t") != std::string::npos) parts.push_back(cur);
  return parts;
}

std::string ParmName(const std::string& parm) {
  // Without "=" the search gives npos and substr takes the whole text, so a bare MS is its own
  // name.
  std::string name = parm.substr(0, parm.find('='));
  size_t a = name.find_first_not_of(" \t");
  size_t b = name.find_last_not_of(" \t");
  return a == std::string::npos ? "" : name.substr(a, b - a + 1);
}

// MS follows a SYBASE connect string that names a server with "/".
std::string AdjustMsAttribute(const std::string& attributes, bool wanted) {
  // The other parameters keep their order: "X=1;MS;Y=2" becomes "X=1;Y=2" when MS is not wanted,
  // and "X=1" becomes "X=1;MS" when it is. An MS already there stays in its place and is not
  // doubled.
  std::vector<std::string> parms = SplitParms(attributes);
  bool has = false;
  std::string out;
  for (const std::string& p : parms) {
    if (strcasecmp(ParmName(p).c_str(), "MS") == 0) {
      has = true;
      if (!wanted) continue;
    }
    out += (out.empty() ? "" : ";") + p;
  }
  if (wanted && !has) out += out.empty() ? "MS" : ";MS";
  return out;
}

}  // namespace

long TSL_EntTypeToStr(long code, char* out) {
  for (const TypeWord& t : kTypes) {
    if (t.code == code) {
      if (out != nullptr) std::strcpy(out, t.word);
      return 0;
    }
  }
  TSL_PushStatus(1150010, -1, 0, "Invalid entity type");
  return -1;
}

long TSL_StrToEntType(const char* word, long* code) {
  // The whole word must match, without regard to case. When none does, code keeps its old value.
  if (word != nullptr) {
    for (const TypeWord& t : kTypes) {
      if (strcasecmp(word, t.word) == 0) {
        if (code != nullptr) *code = t.code;
        return 0;
      }
    }
  }
  TSL_PushStatus(1160010, -1, 0, "Invalid entity type");
  return -1;
}

static long GetEntityInfoBody(HCFG cfg, const char* name, TSL_ENTITY* entity) {
  if (TSL_CfgBadHandle(cfg) || entity == nullptr) return -1;
  // A copy made before the record is cleared, so name may point into the entity itself. An entity
  // that is not found leaves the record untouched.
  std::string full = CompleteName(cfg, name);
  if (!KeyExists(cfg, "ENTITIES", full)) {
    TSL_PushStatus(1120005, -3, 0, "Entity not found");
    return -1;
  }
  std::memset(entity, 0, sizeof *entity);
  std::string key = "ENTITIES/" + full;
  Copy(entity->name, full);
  Copy(entity->qorName, full.substr(0, full.find('.')));
  struct Step {
    bool ok;
    long location;
    const char* text;
  };
  // The initializers run before the loop looks at them, so a failed read does not stop those after
  // it. The loop then reports the first failure in this order, and the record stays partly filled.
  const Step steps[] = {
      {ReadLong(cfg, key, "Remote", false, &entity->remote), 1120008, "Error retreiving entity remote indicator"},
      {ReadLong(cfg, key, "Type", true, &entity->type), 1120010, "Error retreiving entity type"},
      {ReadString(cfg, key, "ConnectString", true, entity->connectString), 1120020,
       "Error retreiving entity connect string"},
      {ReadString(cfg, key, "PublicUserID", false, entity->publicUserId), 1120030, "Error retreiving PUBLIC user id"},
  };
  for (const Step& s : steps) {
    if (!s.ok) {
      TSL_PushStatus(s.location, -1, 0, s.text);
      return -1;
    }
  }
  unsigned char zeros[32] = {};
  if (TSL_CfgRead(cfg, key.c_str(), "PublicPassword", T_UCHAR, 32, zeros, entity->publicPassword, nullptr) < 0) {
    TSL_PushStatus(1120040, -1, 0, "Error retreiving PUBLIC password");
    return -1;
  }
  // 1 then 0 here mirrors the 0 then 1 in WriteEntityInfoBody; changing one side alone would
  // change what a stored password reads back as.
  TSL_CryptString(entity->publicPassword, 32, 1);
  TSL_CryptString(entity->publicPassword, 32, 0);
  const Step more[] = {
      {ReadString(cfg, key, "Version", false, entity->version), 1120050, "Error retreiving entity version"},
      {ReadLong(cfg, key, "KEEPALIVE", false, &entity->keepAlive), 1120060, "Error retreiving Keep Alive seconds value"},
      {ReadString(cfg, key, "ATTRIBUTES", false, entity->attributes), 1120070, "Error retreiving entity attributes string"},
      {ReadLong(cfg, key, "STDRULE", false, &entity->stdRule), 1120080, "Error retreiving StdRule"},
      {ReadLong(cfg, key, "STDSTORE", false, &entity->stdStore), 1120090, "Error retreiving StdStore"},
  };
  for (const Step& s : more) {
    if (!s.ok) {
      TSL_PushStatus(s.location, -1, 0, s.text);
      return -1;
    }
  }
  // A stored 0 and a missing entry look the same here. An entity with a nonzero stdRule or with
  // names under its RULES key then gets 120 seconds. An alter starts from this record, so it
  // writes the 120 to the store unless it sets KEEPALIVE itself.
  if (entity->keepAlive == 0) {
    bool hasRules = entity->stdRule != 0 ||
                    TSL_CfgBldNameList(cfg, (key + "/RULES").c_str(), T_ANY, 0, nullptr) > 0;
    if (hasRules) entity->keepAlive = 120;
  }
  return 0;
}

static long WriteEntityInfoBody(HCFG cfg, const TSL_ENTITY* entity) {
  if (TSL_CfgBadHandle(cfg) || entity == nullptr) return -1;
  std::string name = Field(entity->name);
  if (name.find('.') == std::string::npos) {
    // A remote record keeps the key its QOR gave it; a local one belongs to this QOR.
    name = entity->remote != 0 ? Field(entity->qorName) : LocalQorName(cfg, "QorName") + "." + name;
  }
  std::string key = "ENTITIES/" + name;
  // The passes change the buffer in place, so they run on a copy and the caller's record keeps its
  // password as given.
  unsigned char password[32];
  std::memcpy(password, entity->publicPassword, 32);
  TSL_CryptString(password, 32, 0);
  TSL_CryptString(password, 32, 1);
  auto str = [&](const char* entry, const std::string& text) {
    // The size counts the terminating zero, so an empty text is written as one byte.
    return TSL_CfgWrite(cfg, key.c_str(), entry, T_STRING, static_cast<long>(text.size() + 1), text.c_str()) >= 0;
  };
  auto lng = [&](const char* entry, long v) {
    int32_t x = static_cast<int32_t>(v);
    return TSL_CfgWrite(cfg, key.c_str(), entry, T_LONG, 4, &x) >= 0;
  };
  // Written in order; the first failure stops the write.
  bool ok = true;
  auto step = [&](bool done, long location, const char* text) {
    if (!ok) return;
    if (!done) {
      TSL_PushStatus(location, -1, 0, text);
      ok = false;
    }
  };
  step(lng("Remote", entity->remote), 1130005, "Error writing entity remote indicator");
  // The test of ok is needed outside step as well: arguments are evaluated before the call, so
  // without it this write would still happen after an earlier one failed. Entries written before a
  // failure stay in the store.
  if (ok) step(lng("Type", entity->type), 1130010, "Error writing entity type");
  if (ok) step(str("ConnectString", Field(entity->connectString)), 1130020, "Error writing entity connect string");
  if (ok) step(str("PublicUserID", Field(entity->publicUserId)), 1130030, "Error writing PUBLIC user id");
  if (ok) step(TSL_CfgWrite(cfg, key.c_str(), "PublicPassword", T_UCHAR, 32, password) >= 0, 1130040,
               "Error writing PUBLIC password");
  if (ok) step(str("Version", Field(entity->version)), 1130050, "Error writing entity version");
  if (ok) step(lng("KEEPALIVE", entity->keepAlive), 1130060, "Error writing Keep Alive seconds");
  if (ok) step(str("ATTRIBUTES", Field(entity->attributes)), 1130070, "Error writing entity attributes string");
  if (ok) step(lng("STDRULE", entity->stdRule), 1130080, "Error writing StdRule");
  if (ok) step(lng("STDSTORE", entity->stdStore), 1130090, "Error writing StdStore");
  return ok ? 0 : -1;
}

static long DeleteEntityBody(HCFG cfg, const char* name) {
  if (TSL_CfgBadHandle(cfg)) return -1;
  std::string full = CompleteName(cfg, name);
  // A result of 0, nothing deleted, is a failure too.
  if (TSL_CfgDelete(cfg, "ENTITIES", full.c_str(), 1) <= 0) {
    TSL_PushStatus(1140050, -1, 0, "Error deleting entity");
    return -1;
  }
  return 0;
}

namespace {

// The words of an option text, separated by "=", ";" and blanks, with the position after each.
struct OptionReader {
  explicit OptionReader(const char* t) : text(t != nullptr ? t : "") {}
  static bool Sep(char c) { return c == '=' || c == ';' || c == ' ' || c == '\t'; }
  // Keywords and values come out alike: "TYPE=SYBASE;REMOTE" yields TYPE, SYBASE and REMOTE, so
  // the caller takes the value before it asks for the next keyword. pos stops right behind the
  // word, where SkipToValue can still see the "=".
  bool Next(std::string& word) {
    while (pos < text.size() && Sep(text[pos])) ++pos;
    if (pos >= text.size()) return false;
    size_t start = pos;
    while (pos < text.size() && !Sep(text[pos])) ++pos;
    word = text.substr(start, pos - start);
    return true;
  }
  // The value after a keyword: skips one "=" and blanks.
  void SkipToValue() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && text[pos] == '=') ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  // Whether a keyword has no value ("keepalive=;"): the next option is then not its value.
  bool NoValue() {
    SkipToValue();
    return pos >= text.size() || text[pos] == ';';
  }
  // Text up to ";" or a double quote; a quoted value is taken without its quotes.
  std::string UpToSemicolon(size_t max) {
    SkipToValue();
    std::string v;
    if (pos < text.size() && text[pos] == '"') {
      // Between quotes a ";" belongs to the value. A quote that is not closed takes the rest of
      // the text.
      size_t end = text.find('"', pos + 1);
      if (end == std::string::npos) end = text.size();
      v = text.substr(pos + 1, end - pos - 1);
      pos = std::min(end + 1, text.size());
    } else {
      size_t end = text.find_first_of(";\"", pos);
      if (end == std::string::npos) end = text.size();
      v = text.substr(pos, end - pos);
      pos = end;
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    }
    // The cut comes after pos has passed the whole value, so the part dropped is not read as the
    // next option.
    if (v.size() > max) v.resize(max);
    return v;
  }
  // A value in braces (as callers send values that may hold separators), without its outer
  // braces, inner pairs kept; false, nothing taken, when the value does not start with one.
  bool Braced(size_t max, std::string* v) {
    SkipToValue();
    if (pos >= text.size() || text[pos] != '{') return false;
    // Counting depth finds the brace that closes the first one: {a{b};c} gives a{b};c. When none
    // does, the value is all that remains of the text.
    size_t end = pos + 1;
    for (int depth = 1; end < text.size(); ++end) {
      if (text[end] == '{') ++depth;
      if (text[end] == '}' && --depth == 0) break;
    }
    *v = text.substr(pos + 1, std::min(end, text.size()) - pos - 1);
    if (v->size() > max) v->resize(max);
    pos = std::min(end + 1, text.size());
    return true;
  }
  std::string text;
  size_t pos = 0;
};

// Accepts abbreviations of at least minimum letters: with 3, "rem" matches REMOTE, while "re" and
// "remotes" do not.
bool MatchesKeyword(const std::string& word, const char* keyword, size_t minimum) {
  return word.size() >= minimum && word.size() <= std::strlen(keyword) &&
         strncasecmp(word.c_str(), keyword, word.size()) == 0;
}

}  // namespace

static long MaintainEntityBody(HCFG cfg, const char* name, long commandId, const char* options) {
  if (TSL_CfgBadHandle(cfg) || name == nullptr) return -1;
  TSL_ENTITY e;
  // For an alter the stored record is the starting point, so options that are not named keep their
  // values.
  bool exists = TSL_GetEntityInfo(cfg, name, &e) == 0;
  if (!exists) {
    if (commandId == 80) {
      TSL_PushStatus(1170100, -1, 0, "Entity %s does not exist", name);
      return -1;
    }
    // The failed lookup has pushed a status such as "Entity not found", which is no error for a
    // create or a delete, so it is reset before going on.
    TSL_ResetStatus(0);
    std::memset(&e, 0, sizeof e);
    Copy(e.name, CompleteName(cfg, name));
  } else if (commandId == 70) {
    TSL_PushStatus(1170100, -1, 0, "Entity %s already exists", name);
    return -1;
  }
  // Deleting an entity that does not exist succeeds. The options are not read for a delete.
  if (commandId == 90) return exists ? TSL_DeleteEntity(cfg, name) : 0;
  if (commandId != 70 && commandId != 80) return -1;

  OptionReader r(options);
  std::string word;
  while (r.Next(word)) {
    if (MatchesKeyword(word, "TYPE", 3)) {
      std::string type;
      if (!r.Next(type) || TSL_StrToEntType(type.c_str(), &e.type) != 0) {
        TSL_PushStatus(1170110, -1, 0, "Invalid entity type %s", type);
        return -1;
      }
    } else if (MatchesKeyword(word, "REMOTE", 3)) {
      e.remote = 1;
    } else if (MatchesKeyword(word, "LOCAL", 3)) {
      e.remote = 0;
    } else if (MatchesKeyword(word, "CONNECTSTRING", 3)) {
      Copy(e.connectString, r.UpToSemicolon(127));
    } else if (MatchesKeyword(word, "PUBLICUSER", 3)) {
      std::string v;
      // Braced moves to the value even when it returns false, so the plain form can start at
      // r.pos. The plain form ends at the first of the listed characters; a value that holds one
      // of them has to come in braces.
      if (!r.Braced(63, &v)) {
        size_t end = r.text.find_first_of("=;+- \t", r.pos);
        if (end == std::string::npos) end = r.text.size();
        v = r.text.substr(r.pos, end - r.pos);
        r.pos = end;
      }
      // The first slash divides: "sa/pw" gives user sa and password pw. Without a slash the whole
      // value, up to 31 characters, is the user, and the password is cleared, so an alter that
      // names a user alone drops the old password.
      size_t slash = v.find('/');
      Copy(e.publicUserId, v.substr(0, std::min<size_t>(slash, 31)));
      std::memset(e.publicPassword, 0, sizeof e.publicPassword);
      if (slash != std::string::npos) {
        std::string pw = v.substr(slash + 1, 31);
        std::memcpy(e.publicPassword, pw.data(), pw.size());
      }
    } else if (MatchesKeyword(word, "VERSION", 3)) {
      std::string v;
      Copy(e.version, r.Braced(31, &v) ? v : r.UpToSemicolon(31));
    } else if (MatchesKeyword(word, "KEEPALIVE", 3)) {
      std::string number, unit;
      if (r.NoValue()) {
        e.keepAlive = 0;
        continue;
      }
      if (!r.Next(number)) number = "0";
      // The word after the number may be a unit or already the next option. In
      // "KEEPALIVE=60;REMOTE" the word REMOTE is tried as a unit, and when
      // TSL_ConvertTimeToSeconds refuses it, pos returns here so that the main loop reads it as an
      // option.
      size_t save = r.pos;
      // A unit word may follow the number.
      if (r.Next(unit) && !unit.empty() && std::isalpha(static_cast<unsigned char>(unit[0])) &&
          TSL_ConvertTimeToSeconds(number.c_str(), unit.c_str()) >= 0) {
        e.keepAlive = TSL_ConvertTimeToSeconds(number.c_str(), unit.c_str());
      } else {
        r.pos = save;
        e.keepAlive = std::atol(number.c_str());
      }
    } else if (MatchesKeyword(word, "ATTRIBUTES", 3)) {
      std::string v;
      Copy(e.attributes, r.Braced(511, &v) ? v : r.UpToSemicolon(511));
    } else if (MatchesKeyword(word, "STDRULE", 1)) {
      // A missing value leaves v empty, which atol reads as 0. With a minimum of 1 and this test
      // standing first, "s", "st" and "std" mean STDRULE; STDSTORE needs at least "stds".
      std::string v;
      if (!r.NoValue()) r.Next(v);
      e.stdRule = std::atol(v.c_str());
    } else if (MatchesKeyword(word, "STDSTORE", 1)) {
      std::string v;
      if (!r.NoValue()) r.Next(v);
      e.stdStore = std::atol(v.c_str());
    } else {
      TSL_PushStatus(1170120, -1, 0, "Invalid option %s", word);
      return -1;
    }
  }
  // No type in the table has code 0, so 0 marks a new record whose options named none.
  if (e.type == 0) {
    TSL_PushStatus(1170130, -1, 0, "Entity type must be specified");
    return -1;
  }
  // Waits until the options are all read, because TYPE, CONNECTSTRING and ATTRIBUTES may come in
  // any order. The connect string decides: an MS given in ATTRIBUTES is removed again when there
  // is no "/".
  if (e.type == TSL_ENT_SYBASE) {
    bool wanted = std::strchr(e.connectString, '/') != nullptr;
    Copy(e.attributes, AdjustMsAttribute(Field(e.attributes), wanted));
  }
  if (TSL_WriteEntityInfo(cfg, &e) != 0) {
    TSL_PushStatus(1170140, -1, 0, "Entity connect string must be specified");
    return -1;
  }
  return 0;
}

static long CheckEntityFormatBody(HCFG cfg, char* name, long size) {
  if (name == nullptr || size <= 0) return -1;
  // Works on a copy and puts the form qor.type.qor.entity back into the same buffer: "SRV1.db" of
  // type 1 becomes "SRV1.SYBASE.SRV1.db".
  std::string n(name, strnlen(name, static_cast<size_t>(size)));
  long points = static_cast<long>(std::count(n.begin(), n.end(), '.'));
  std::string result;
  auto typeOf = [&](const std::string& key, std::string& word) {
    // False when the type is missing or unknown; the caller then returns -1 and name stays as it
    // was.
    int32_t type = 0;
    std::string parent = "ENTITIES/" + key;
    if (TSL_CfgRead(cfg, parent.c_str(), "Type", T_LONG, 4, nullptr, &type, nullptr) < 0) return false;
    char buf[16];
    if (TSL_EntTypeToStr(type, buf) != 0) return false;
    word = buf;
    return true;
  };
  if (points >= 3) {
    result = n;
  } else if (points == 2) {
    // The type comes from the name itself, without a lookup: "Q.ORACLE.db" becomes
    // "Q.ORACLE.Q.db".
    size_t a = n.find('.'), b = n.find('.', a + 1);
    std::string qor = n.substr(0, a), type = n.substr(a + 1, b - a - 1), entity = n.substr(b + 1);
    result = qor + "." + type + "." + qor + "." + entity;
  } else {
    std::string qor, entity;
    if (points == 0) {
      qor = LocalQorName(cfg, "QORNAME");
      entity = n;
    } else {
      qor = n.substr(0, n.find('.'));
      entity = n.substr(n.find('.') + 1);
    }
    std::string type;
    if (!typeOf(qor + "." + entity, type)) return -1;
    result = qor + "." + type + "." + qor + "." + entity;
  }
  // A small buffer cuts the result and the call still succeeds. The return value counts the bytes
  // stored with the zero, 20 for "SRV1.SYBASE.SRV1.db".
  size_t keep = std::min(result.size(), static_cast<size_t>(size - 1));
  std::memcpy(name, result.data(), keep);
  name[keep] = '\0';
  return static_cast<long>(keep + 1);
}

long TSL_ParseCommandID(const char* text, const char** rest) {
  if (text == nullptr) {
    if (rest != nullptr) *rest = text;
    return 999;
  }
  // " list  all" gives 20 and leaves rest at "all". rest is set for an unknown word too.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  // 63 characters are more than the longest command word has, so the cut cannot turn an unknown
  // word into a match.
  std::string word(start, std::min<size_t>(static_cast<size_t>(p - start), 63));
  while (*p == ' ' || *p == '\t') ++p;
  if (rest != nullptr) *rest = p;
  for (const CommandWord& c : kCommands) {
    if (strcasecmp(word.c_str(), c.word) == 0) return c.id;
  }
  return 999;
}

long TSL_ConvertStatusToText(long code, char* buffer, long size) {
  if (code < 1 || code > static_cast<long>(std::size(kStatusWords))) return -3;
  const char* word = kStatusWords[code - 1];
  // A short buffer gets a cut word that is still terminated: with size 5, code 9 gives "COMP".
  // With a null buffer the call just checks the code.
  if (buffer != nullptr && size > 0) {
    size_t n = std::min(std::strlen(word), static_cast<size_t>(size - 1));
    std::memcpy(buffer, word, n);
    buffer[n] = '\0';
  }
  return 0;
}

long TSL_ConvertTextToStatus(const char* word) {
  if (word == nullptr) return -3;
  for (size_t i = 0; i < std::size(kStatusWords); ++i) {
    // Adds back the 1 that TSL_ConvertStatusToText takes off for its index, so CLOSED gives 5 and
    // 5 gives CLOSED.
    if (strcasecmp(word, kStatusWords[i]) == 0) return static_cast<long>(i) + 1;
  }
  return -3;
}

long TSL_GetProductVersion(const char* cfgFile, const char* product, char* buffer, long size) {
  if (cfgFile == nullptr || *cfgFile == '\0') return -1;
  if (product == nullptr || *product == '\0') return -2;
  if (buffer == nullptr) return -3;
  if (size <= 0) return -4;
  HCFG h = TSL_CfgOpen(cfgFile, 0);
  if (TSL_CfgBadHandle(h)) return -5;
  long n = TSL_CfgRead(h, product, "Version", T_STRING, size, nullptr, buffer, nullptr);
  // Closed before the result is looked at, so the handle is released on success and failure alike.
  TSL_CfgClose(h);
  return n < 0 ? -6 : 0;
}

long TSL_WriteProductVersion(const char* cfgFile, const char* product, const char* version) {
  if (cfgFile == nullptr || *cfgFile == '\0') return -1;
  if (product == nullptr || *product == '\0') return -2;
  if (version == nullptr || *version == '\0') return -3;
  HCFG h = TSL_CfgOpen(cfgFile, 1);
  if (TSL_CfgBadHandle(h)) return -5;
  // The product's key is written first, and the version below it only when that worked; a failure
  // of either gives -7.
  long n = TSL_CfgWrite(h, "", product, T_KEY, 0, nullptr);
  if (n >= 0) n = TSL_CfgWrite(h, product, "Version", T_STRING, static_cast<long>(std::strlen(version) + 1), version);
  TSL_CfgClose(h);
  return n < 0 ? -7 : 0;
}

long TSL_DeleteProduct(const char* cfgFile, const char* product) {
  if (cfgFile == nullptr || *cfgFile == '\0') return -1;
  if (product == nullptr || *product == '\0') return -2;
  HCFG h = TSL_CfgOpen(cfgFile, 1);
  if (TSL_CfgBadHandle(h)) return -5;
  long n = TSL_CfgDelete(h, "", product, 1);
  TSL_CfgClose(h);
  return n <= 0 ? -6 : 0;
}

long TSL_CompareProductVersion(const char* a, const char* b) { return TSL_strcmpi(a, b); }

long TSL_CompareVersionIDs(const char* a, const char* b, long mode) {
  // The same -1 as for a version that sorts first, so a caller who needs the difference must check
  // for null itself.
  if (a == nullptr || b == nullptr) return -1;
  while (*a == ' ' || *a == '\t') ++a;
  while (*b == ' ' || *b == '\t') ++b;
  auto prepare = [mode](const char* v) {
    std::string s(v);
    // A single-digit major version 4 sorts before two-digit ones.
    if (mode == 1 && (s == "4" || s.rfind("4.", 0) == 0 || s.rfind("4 ", 0) == 0)) s = "0" + s;
    return s;
  };
  std::string x = prepare(a), y = prepare(b);
  // Compares character by character, where "4.9" sorts after "11.0" because '4' is above '1'. In
  // mode 1 it has become "04.9" and sorts before it.
  int c = std::strcmp(x.c_str(), y.c_str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The interface: an allocation failure inside gives -1 with its status entry.
long TSL_GetEntityInfo(HCFG cfg, const char* name, TSL_ENTITY* entity) {
  return tsl::NoThrow(1125010, "TSL_GetEntityInfo", long{-1}, [&] { return GetEntityInfoBody(cfg, name, entity); });
}

long TSL_WriteEntityInfo(HCFG cfg, const TSL_ENTITY* entity) {
  return tsl::NoThrow(1125020, "TSL_WriteEntityInfo", long{-1}, [&] { return WriteEntityInfoBody(cfg, entity); });
}

long TSL_DeleteEntity(HCFG cfg, const char* name) {
  return tsl::NoThrow(1125030, "TSL_DeleteEntity", long{-1}, [&] { return DeleteEntityBody(cfg, name); });
}

long TSL_MaintainEntity(HCFG cfg, const char* name, long commandId, const char* options) {
  // The body calls the wrapped read, write and delete, so an allocation failure in one of them
  // reaches it as -1 and not as an exception.
  return tsl::NoThrow(1125040, "TSL_MaintainEntity", long{-1}, [&] { return MaintainEntityBody(cfg, name, commandId, options); });
}

long TSL_CheckEntityFormat(HCFG cfg, char* name, long size) {
  return tsl::NoThrow(1125050, "TSL_CheckEntityFormat", long{-1}, [&] { return CheckEntityFormatBody(cfg, name, size); });
}
