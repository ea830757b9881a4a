// The installer's writes that a package manager cannot make itself: the registry values of
// an installation, the server's record in the service table and its system unit file. The
// package's maintainer scripts and the per-user install call it, one action a run, with
// the values the installation manifest gives.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tqor/service_shell.h"
#include "vzk/registry/registry.h"
#include "vzk/service/service.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vzkinstall -value <key> <name> sz|dword <data>\n"
               "       vzkinstall -key <key>\n"
               "       vzkinstall -delete <key>\n"
               "       vzkinstall -service <image> auto|demand\n"
               "       vzkinstall -unservice\n"
               "       vzkinstall -unit <folder> <image> <user> <system hive> <writable folder>...\n"
               "       vzkinstall -unitname\n"
               "       vzkinstall -reroot <root>\n"
               "       vzkinstall -unregister <module>\n");
  return 1;
}

std::string ServerName() { return std::string(TQOR_MODULE_TITLE) + " " + TQOR_SERVICE_VERSION; }

int Fail(const std::string& what) {
  std::fprintf(stderr, "vzkinstall: %s failed (%s)\n", what.c_str(),
               VZKREG_HivePath(VZKREG_HKEY_LOCAL_MACHINE).c_str());
  return 2;
}

int SetValue(const char* key, const char* name, const std::string& type, const char* data) {
  int rc = -1;
  if (type == "sz") {
    rc = VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, key, name, data);
  } else if (type == "dword") {
    char* end = nullptr;
    const long v = std::strtol(data, &end, 10);
    if (end == data || *end != '\0') return Usage();
    rc = VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, key, name, v);
  } else {
    return Usage();
  }
  return rc == 0 ? 0 : Fail(std::string("writing ") + key + "\\" + name);
}

int WriteUnit(int argc, char** argv) {
  if (argc < 6) return Usage();
  VZKSVC_SYSTEM_UNIT sys;
  sys.user = argv[4];
  sys.wantedBy = "multi-user.target";
  sys.environment.push_back(std::string("VZK_REGISTRY_SYSTEM=") + argv[5]);
  for (int i = 6; i < argc; ++i) sys.readWritePaths.push_back(argv[i]);
  const std::string name = ServerName();
  const std::string text = VZKSVC_UnitText(name.c_str(), name.c_str(), argv[3], VZKSVC_AUTO_START, &sys);
  if (text.empty()) return Usage();
  const std::string path = std::string(argv[2]) + "/" + VZKSVC_UnitName(name.c_str());
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::perror(path.c_str());
    return 2;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) {
    std::perror(path.c_str());
    return 2;
  }
  ::chmod(path.c_str(), 0644);
  return 0;
}

// The registration store: SOFTWARE\Classes\CLSID\<class id> with the module's path in
// Module and its program id in ProgID; SOFTWARE\Classes\<program id> names the class id.
const char* const kClasses = "SOFTWARE\\Classes\\CLSID";

// Calls fn(class key, module path) for every registered class.
template <typename Fn>
int ForEachClass(Fn fn) {
  std::vector<std::string> ids;
  const int rc = VZKREG_EnumKeys(VZKREG_HKEY_LOCAL_MACHINE, kClasses, &ids);
  if (rc == VZKREG_NO_KEY) return 0;
  if (rc != 0) return Fail("reading the registration store");
  for (const std::string& id : ids) {
    const std::string key = std::string(kClasses) + "\\" + id;
    std::string module;
    if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Module", &module) != 0) continue;
    if (!fn(key, module)) return Fail("changing the registration of " + id);
  }
  return 0;
}

// Modules registered from inside another root are named as that root sees them.
int Reroot(const std::string& root) {
  if (root.empty() || root[0] != '/') return Usage();
  return ForEachClass([&](const std::string& key, const std::string& module) {
    if (module.size() <= root.size() || module.compare(0, root.size(), root) != 0 || module[root.size()] != '/')
      return true;
    return VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Module", module.substr(root.size())) == 0;
  });
}

// Removes the classes of a module by its registered path, without loading it: the module
// may be one of another root.
int Unregister(const std::string& path) {
  return ForEachClass([&](const std::string& key, const std::string& module) {
    if (module != path) return true;
    std::string progId;
    VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "ProgID", &progId);
    if (VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, key.c_str()) != 0) return false;
    if (progId.empty() || progId.find('\\') != std::string::npos) return true;
    const int rc = VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, ("SOFTWARE\\Classes\\" + progId).c_str());
    return rc == 0 || rc == VZKREG_NO_KEY;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "-value" && argc == 6) return SetValue(argv[2], argv[3], argv[4], argv[5]);
  if (cmd == "-key" && argc == 3)
    return VZKREG_CreateKey(VZKREG_HKEY_LOCAL_MACHINE, argv[2]) == 0 ? 0 : Fail(std::string("creating ") + argv[2]);
  if (cmd == "-delete" && argc == 3) {
    const int rc = VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, argv[2]);
    return rc == 0 || rc == VZKREG_NO_KEY ? 0 : Fail(std::string("deleting ") + argv[2]);
  }
  if (cmd == "-service" && argc == 4) {
    const std::string how = argv[3];
    if (how != "auto" && how != "demand") return Usage();
    const std::string name = ServerName();
    return VZKSVC_RecordService(name.c_str(), name.c_str(), argv[2],
                                how == "auto" ? VZKSVC_AUTO_START : VZKSVC_DEMAND_START) == 0
               ? 0
               : Fail("recording the service");
  }
  if (cmd == "-unservice" && argc == 2) {
    // The record only: the unit file is the package's, and no user's unit folder is touched.
    const int rc = VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(ServerName().c_str()).c_str());
    return rc == 0 || rc == VZKREG_NO_KEY ? 0 : Fail("removing the service");
  }
  if (cmd == "-unit") return WriteUnit(argc, argv);
  if (cmd == "-unitname" && argc == 2) {
    std::printf("%s\n", VZKSVC_UnitName(ServerName().c_str()).c_str());
    return 0;
  }
  if (cmd == "-reroot" && argc == 3) return Reroot(argv[2]);
  if (cmd == "-unregister" && argc == 3) return Unregister(argv[2]);
  return Usage();
}
