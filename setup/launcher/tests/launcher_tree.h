#pragma once
// A private installation tree for the launcher: <root>/bin with copies of the built launcher,
// console, registration tool, server and the five control modules (copies, so that the
// tree's own files are the ones registered), <root>/cfg with the console's settings, and the
// registry hives and unit folder in <root>/reg and <root>/units. The installer's registry
// entries are written by Installed().
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/eventually.h"
#include "tsl/locks.h"
#include "varnosk/launcher_texts.h"
#include "vzk/registry/registry.h"

namespace varnosk_test {

namespace fs = std::filesystem;

inline constexpr const char* kServiceName = "Zelko Varnosk Module 2.00.08";

inline std::string Built(const std::string& name) { return std::string(VZK_TEST_BIN_DIR) + "/../root/" + name; }

class LauncherTree {
 public:
  LauncherTree() {
    TSL_InitLocks();
    char templ[] = "/tmp/varnosk_tree_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log", "reg", "units", "work"}) fs::create_directories(root_ + "/" + d);
    std::vector<std::string> files = {"varnosk", "vzkmon", "ctlreg", "vzkqornt"};
    for (const char* m : varnosk::kControlModules) files.push_back(std::string(m) + ".so");
    for (const std::string& f : files) fs::copy_file(Built("bin/" + f), bin() + "/" + f);
    fs::copy_file(Built("cfg/vzkccom.cfg"), root_ + "/cfg/vzkccom.cfg");
    setenv("VZK_REGISTRY_SYSTEM", hive().c_str(), 1);
    setenv("VZK_REGISTRY_USER", (root_ + "/reg/user.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", units().c_str(), 1);
  }
  ~LauncherTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  LauncherTree(const LauncherTree&) = delete;
  LauncherTree& operator=(const LauncherTree&) = delete;

  const std::string& root() const { return root_; }
  std::string bin() const { return root_ + "/bin"; }
  std::string hive() const { return root_ + "/reg/system.cfg"; }
  std::string units() const { return root_ + "/units"; }
  std::string launcher() const { return bin() + "/varnosk"; }

  // The entries the installer writes: its fixed default path in both path values, and
  // NewInstall as given (-1: not written).
  void Installed(long newInstall) const {
    const std::string fixed = "/opt/Orvalen/Zelko 2.0/Varnosk";
    VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kCompanyKey, varnosk::kHomeValue, fixed);
    VZKREG_CreateKey(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kFirstRunKey);
    if (newInstall >= 0) VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kFirstRunKey, varnosk::kNewInstall, newInstall);
    VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Zelko 2.0\\2.00.08.33", "MAINTENANCE_LEVEL", "0");
    VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kProductVersionKey, varnosk::kBaseDirectory, fixed);
  }
  // KESTRAVON_HOME set to this tree, as a first start leaves it.
  void HomeIsTheTree() const {
    VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, varnosk::kCompanyKey, varnosk::kHomeValue, root_);
  }

  static std::string String(const char* key, const char* name) {
    std::string v;
    return VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key, name, &v) == VZKREG_OK ? v : "<none>";
  }
  static long Dword(const char* key, const char* name) {
    long v = -1;
    return VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key, name, &v) == VZKREG_OK ? v : -99;
  }

 private:
  std::string root_;
};

}  // namespace varnosk_test
