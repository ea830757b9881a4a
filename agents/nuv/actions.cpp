// Action files: their names, their text, CREATE, ALTER, DELETE and EXECUTE ACTION, and the
// list of an entity type's actions.
#include "nuv/actions.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "nuv/os_driver.h"
#include "tsl/entity.h"
#include "tsl/paths.h"

namespace {

constexpr const char* kActionsRoot = "../cfg/Actions";
constexpr long kExecuteLocation = 10290050;

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

struct ActionPtr {
  TNUV_ACTIONDEF* p = nullptr;
  ~ActionPtr() { TNUV_FreeActionDef(&p); }
};

// The newest entry of the status stack, or an empty text.
std::string NewestStatus() {
  TSL_STATUS s{};
  if (TSL_GetStatusCount() <= 0 || TSL_GetLastStatus(&s) != 0) return {};
  return Field(s.text, sizeof s.text);
}

// The entity's record and type word; on failure entry holds the refusal.
bool EntityAndType(HCFG system, const std::string& name, TSL_ENTITY* entity, std::string* type, TSL_STATUS* entry,
                   long infoLocation, long typeLocation) {
  *entity = TSL_ENTITY{};
  if (TSL_GetEntityInfo(system, name.c_str(), entity) != 0) {
    const std::string why = NewestStatus();
    if (why.empty())
      TSL_FillStatus(entry, infoLocation, -1, 0, "Error getting entity info for %s", name);
    else
      TSL_FillStatus(entry, infoLocation, -1, 0, "Error getting entity info for %s: %s", name, why);
    TSL_ResetStatus(0);
    return false;
  }
  char word[16] = {};
  if (TSL_EntTypeToStr(entity->type, word) != 0) {
    const std::string why = NewestStatus();
    if (why.empty())
      TSL_FillStatus(entry, typeLocation, -1, 0, "Error Getting entitytype for %s", name);
    else
      TSL_FillStatus(entry, typeLocation, -1, 0, "Error Getting entitytype for %s:%s", name, why);
    TSL_ResetStatus(0);
    return false;
  }
  *type = word;
  return true;
}

std::string Folder(const std::string& type) { return std::string(kActionsRoot) + "/" + type; }
std::string FilePath(const std::string& type, const std::string& name) { return Folder(type) + "/" + name + ".act"; }

bool ReadWhole(const std::string& path, std::string* text, int* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  text->clear();
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Writes the whole text; flags add O_EXCL for a file that must be new.
bool WriteWhole(const std::string& path, const std::string& text, int flags, int* err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | flags, 0640);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool MakeFolder(const std::string& path, TSL_STATUS* entry) {
  if (::mkdir(path.c_str(), 0750) == 0 || errno == EEXIST) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (errno == 0) errno = ENOTDIR;
  }
  TSL_FillStatus(entry, 10370040, -1, 0, "Error creating directory '%s': %s", path, std::string(std::strerror(errno)));
  return false;
}

bool SameFields(const TNUV_ACTIONDEF& a, const TNUV_ACTIONDEF& b) {
  auto same = [](const char* x, const char* y, size_t n) { return strncmp(x, y, n) == 0; };
  return same(a.name, b.name, sizeof a.name) && same(a.description, b.description, sizeof a.description) &&
         same(a.startVersion, b.startVersion, sizeof a.startVersion) &&
         same(a.endVersion, b.endVersion, sizeof a.endVersion) && same(a.type, b.type, sizeof a.type) &&
         same(a.command, b.command, sizeof a.command);
}

// A value as a phrase: plain words where the parser gives them back as they are, else one
// quoted string with the phrase escapes.
std::string PhraseOf(const std::string& v) {
  bool plain = !v.empty() && v.front() != ' ' && v.back() != ' ' && v.find("  ") == std::string::npos;
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(" ._-:/,+()@%", c) != nullptr)) plain = false;
  if (plain) return v;
  std::string q = "\"";
  for (char c : v) {
    switch (c) {
      case '"': q += "\\\""; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      case '\v': q += "\\v"; break;
      default: q += c;
    }
  }
  return q + "\"";
}

}  // namespace

bool TNUV_ValidActionName(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

bool TNUV_ActionFileText(const TNUV_ACTIONDEF& a, std::string* text) {
  const std::string name = Field(a.name, sizeof a.name), type = Field(a.type, sizeof a.type),
                    description = Field(a.description, sizeof a.description),
                    start = Field(a.startVersion, sizeof a.startVersion),
                    end = Field(a.endVersion, sizeof a.endVersion), command = Field(a.command, sizeof a.command);
  std::string t = "ACTION " + name + ";\n";
  t += "TYPE " + PhraseOf(type) + ";\n";
  if (!description.empty()) t += "Description " + PhraseOf(description) + ";\n";
  // An end without a start keeps its range: the start is written as an empty string.
  if (!end.empty())
    t += "VERSION " + (start.empty() ? std::string("\"\"") : PhraseOf(start)) + " TO " + PhraseOf(end) + ";\n";
  else if (!start.empty())
    t += "VERSION " + PhraseOf(start) + ";\n";
  t += "AS\n" + command;
  ActionPtr back;
  if (TNUV_ParseActionStatement(t.c_str(), &back.p) != 0 || !SameFields(a, *back.p)) {
    TSL_ResetStatus(0);
    TSL_PushStatus(10370050, -1, 0, "The fields of action '%s' cannot be stored so that they read back unchanged",
                   name);
    return false;
  }
  *text = std::move(t);
  return true;
}

int TNUV_MaintainAction(HCFG system, long command, const char* text, TSL_STATUS* entry) {
  if (entry == nullptr) return -1;
  ActionPtr given;
  if (TNUV_ParseActionStatement(text, &given.p) != 0) {
    if (TSL_GetLastStatus(entry) != 0) TSL_FillStatus(entry, 10370005, -1, 0, "Invalid action statement");
    TSL_ResetStatus(0);
    return -1;
  }
  TNUV_ACTIONDEF& a = *given.p;
  const std::string name = Field(a.name, sizeof a.name), entityName = Field(a.entity, sizeof a.entity);
  // The name becomes a path: nothing but a plain file name word may.
  if (!TNUV_ValidActionName(name)) {
    TSL_FillStatus(entry, 10370001, -1, 0,
                   "Invalid action name: 1 to 63 letters, digits, '_' and '-' are allowed");
    return -1;
  }
  if (entityName.empty()) {
    TSL_FillStatus(entry, 10370002, -1, 0, "Entity must be provided for Action Create/Alter/Delete!");
    return -1;
  }
  TSL_ENTITY entity{};
  std::string type;
  if (!EntityAndType(system, entityName, &entity, &type, entry, 10, 20)) return -1;
  const std::string path = FilePath(type, name);
  int err = 0;
  std::string old;
  if (command == TNUV_ACTION_CREATE) {
    if (ReadWhole(path, &old, &err) || err != ENOENT) {
      TSL_FillStatus(entry, 40, -1, 0, "Error creating '%s' for '%s': Action already exists", name, entityName);
      return -1;
    }
    if (a.command[0] == '\0') {
      TSL_FillStatus(entry, 40, -1, 0, "Error creating '%s' for '%s': No Action command specified!", name, entityName);
      return -1;
    }
    if (a.type[0] == '\0') {
      TSL_FillStatus(entry, 40, -1, 0, "Error creating '%s' for '%s': No Action type specified!", name, entityName);
      return -1;
    }
    std::string file;
    if (!TNUV_ActionFileText(a, &file)) {
      TSL_GetLastStatus(entry);
      TSL_ResetStatus(0);
      return -1;
    }
    if (!MakeFolder(kActionsRoot, entry) || !MakeFolder(Folder(type), entry)) return -1;
    if (!WriteWhole(path, file, O_EXCL, &err)) {
      TSL_FillStatus(entry, 40, -1, 0, "Error writing '%s' for '%s': %s", name, entityName,
                     std::string(std::strerror(err)));
      return -1;
    }
    TSL_FillStatus(entry, 90, 0, 0, "Created '%s' for '%s'!", name, entityName);
    return 0;
  }
  if (command == TNUV_ACTION_ALTER) {
    if (!ReadWhole(path, &old, &err)) {
      TSL_FillStatus(entry, 100, -1, 0, "Error reading '%s' for '%s': %s", name, entityName,
                     std::string(std::strerror(err)));
      return -1;
    }
    ActionPtr kept;
    if (!old.empty() && TNUV_ParseActionStatement(old.c_str(), &kept.p) == 0) {
      auto keep = [](auto& field, const auto& from) {
        if (field[0] == '\0') std::memcpy(field, from, sizeof field);
      };
      keep(a.command, kept.p->command);
      keep(a.type, kept.p->type);
      keep(a.description, kept.p->description);
      keep(a.startVersion, kept.p->startVersion);
      keep(a.endVersion, kept.p->endVersion);
    }
    TSL_ResetStatus(0);
    std::string file;
    if (!TNUV_ActionFileText(a, &file)) {
      TSL_GetLastStatus(entry);
      TSL_ResetStatus(0);
      return -1;
    }
    // A new file renamed over the old one: a failed write leaves the old action whole.
    const std::string temp = path + ".new";
    if (!WriteWhole(temp, file, 0, &err) || ::rename(temp.c_str(), path.c_str()) != 0) {
      if (err == 0) err = errno;
      ::unlink(temp.c_str());
      TSL_FillStatus(entry, 100, -1, 0, "Error altering '%s' for '%s': %s", name, entityName,
                     std::string(std::strerror(err)));
      return -1;
    }
    TSL_FillStatus(entry, 100, 0, 0, "Altered '%s' for '%s'!", name, entityName);
    return 0;
  }
  if (::unlink(path.c_str()) != 0) {
    err = errno;
    TSL_FillStatus(entry, 30, -1, 0, "Error(%d) deleting '%s' for '%s': %s", static_cast<long>(err), name, entityName,
                   std::string(std::strerror(err)));
    return -1;
  }
  TSL_FillStatus(entry, 30, 0, 0, "Deleted Action '%s' for '%s'", name, entityName);
  return 0;
}

int TNUV_VersionInRange(const char* version, const char* start, const char* end) {
  if (version == nullptr) return 0;
  if (*version == '\0') return 1;
  if (start != nullptr && *start != '\0' && std::strcmp(version, start) < 0) return 0;
  if (end != nullptr && *end != '\0' && std::strcmp(version, end) > 0) return 0;
  return 1;
}

int TNUV_ExecuteAction(HCFG system, const char* nameText, const char* entityText, long timeoutSec, TSL_STATUS* reply) {
  if (reply == nullptr) return -1;
  const std::string name = nameText != nullptr ? nameText : "", entityName = entityText != nullptr ? entityText : "";
  if (!TNUV_ValidActionName(name)) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Action %s not found for %s", name, entityName);
    return 0;
  }
  TSL_ENTITY entity{};
  std::string type;
  if (!EntityAndType(system, entityName, &entity, &type, reply, 10370010, 10370020)) return 0;
  std::string text;
  int err = 0;
  if (!ReadWhole(FilePath(type, name), &text, &err)) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Action %s not found for %s", name, entityName);
    return 0;
  }
  ActionPtr a;
  if (TNUV_ParseActionStatement(text.c_str(), &a.p) != 0) {
    TSL_PushStatus(10370015, -1, 0, "Parse Error for action %s", name);
    return -1;
  }
  const std::string version = Field(entity.version, sizeof entity.version),
                    start = Field(a.p->startVersion, sizeof a.p->startVersion),
                    end = Field(a.p->endVersion, sizeof a.p->endVersion);
  if (TNUV_VersionInRange(version.c_str(), start.c_str(), end.c_str()) == 0) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Entity %s version %s not in Action '%s' range '%s' to '%s'.",
                   entityName, version, name, start, end);
    return 0;
  }
  if (strcasecmp(a.p->type, "OS") != 0) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Invalid command type '%s' in action def for %s. Expected 'OS'.",
                   Field(a.p->type, sizeof a.p->type), name);
    return 0;
  }
  if (a.p->command[0] == '\0') {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Null Action in Action Def %s.", name);
    return 0;
  }
  TNUV_RUNRESULT run;
  const int64_t deadline = TNUV_MonotonicMs() + (timeoutSec > 0 ? timeoutSec : 60) * 1000;
  const int rc = TNUV_RunCommand(Field(a.p->command, sizeof a.p->command), {}, deadline, 1 << 20, run);
  if (rc != 0 || !run.started) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Execute Action '%s' on '%s' could not start the command.", name,
                   entityName);
    return 0;
  }
  if (run.timedOut) {
    TSL_FillStatus(reply, kExecuteLocation, -1, 0, "Execute Action '%s' on '%s' timed out after %ld seconds.", name,
                   entityName, timeoutSec > 0 ? timeoutSec : 60L);
    return 0;
  }
  TSL_FillStatus(reply, kExecuteLocation, 0, 0, "Execute Action '%s' on '%s' returned %ld.", name, entityName,
                 run.exitStatus);
  return 0;
}

long TNUV_ListActions(HCFG system, const char* entityText, std::vector<TNUV_ACTIONDEF>* actions) {
  if (entityText == nullptr || actions == nullptr) {
    TSL_PushStatus(10360030, -1, 0, "Null Entity passed for List Actions command!");
    return -1;
  }
  TSL_ENTITY entity{};
  std::string type;
  TSL_STATUS why{};
  if (!EntityAndType(system, entityText, &entity, &type, &why, 10360010, 10360015)) {
    TSL_PushStatus(why.location, -1, 0, "%s", Field(why.text, sizeof why.text));
    return -1;
  }
  actions->clear();
  TSL_DIRSTRUCT* files = nullptr;
  if (TSL_EnumDirectoryFiles(Folder(type).c_str(), "*.*", 0, &files) != 0 || files == nullptr) {
    TSL_ResetStatus(0);
    return 0;  // no folder yet: no actions
  }
  for (const TSL_DIRENTRY& e : files->entries) {
    if (e.kind != TSL_DIR_KIND_FILE) continue;
    const size_t dot = e.name.find('.');
    if (dot == std::string::npos || strcasecmp(e.name.c_str() + dot, ".ACT") != 0) continue;
    std::string text;
    int err = 0;
    ActionPtr a;
    if (!ReadWhole(Folder(type) + "/" + e.name, &text, &err) || TNUV_ParseActionStatement(text.c_str(), &a.p) != 0) {
      TSL_ResetStatus(0);
      continue;
    }
    std::memset(a.p->name, 0, sizeof a.p->name);
    std::memcpy(a.p->name, e.name.data(), std::min(dot, sizeof a.p->name - 1));
    actions->push_back(*a.p);
  }
  TSL_FreeDirStruct(files);
  return static_cast<long>(actions->size());
}
