#pragma once
// Installations for the migration's tests: folders of the two products made in a private
// folder, holding the files that make them valid (the programs are the recording stand-in),
// and registered in a system registry of the test's own; the stand-in's records of what ran.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "migration.h"
#include "page_frame.h"
#include "templates.h"
#include "testkit/dialog_driver.h"
#include "tsetup_fixture.h"
#include "vzk/registry/registry.h"

namespace tsetup_test {

constexpr int kMigrationPage = tsetup::kMigrationTemplateId;

inline std::string Standin() { return std::string(VZK_TEST_BIN_DIR) + "/recording_standin"; }

class MigrationHost {
 public:
  MigrationHost() {
    fs::create_directories(dir / "reg");
    fs::create_directories(runs());
    setenv("VZK_REGISTRY_SYSTEM", (dir / "reg/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (dir / "reg/user.cfg").c_str(), 1);
    setenv("VZK_EVENTLOG_FILE", events().c_str(), 1);
    setenv("VZK_STANDIN_DIR", runs().c_str(), 1);
    unsetenv("VZK_STANDIN_PACED");
    unsetenv("VZK_MIGRATION_TIMEOUT_SEC");
  }
  ~MigrationHost() {
    for (const char* v : {"VZK_REGISTRY_SYSTEM", "VZK_REGISTRY_USER", "VZK_EVENTLOG_FILE", "VZK_STANDIN_DIR",
                          "VZK_STANDIN_PACED", "VZK_MIGRATION_TIMEOUT_SEC"})
      unsetenv(v);
  }

  // An installation of the earlier product in dir/<name>, registered as version; its
  // registered folder (<root>/QV/bin).
  std::string Qel(const std::string& name, const std::string& version, bool withCfg = true) {
    const std::string root = dir / name;
    const std::string bin = root + "/QV/bin";
    Programs(bin, {"vzkqornt", "vzkanlz", "vzkalert", "vzkrepos", "cfgtool"});
    if (withCfg) fs::create_directories(root + "/QV/cfg");
    Register(tsetup::kQelKey, version, tsetup::kQelValue, bin);
    return bin;
  }
  // An installation of this system in dir/<name> (<root>/Varnosk), registered as version;
  // without is a program it lacks.
  std::string Varn(const std::string& name, const std::string& version, const std::string& without = {}) {
    const std::string base = dir / name + "/Varnosk";
    std::vector<std::string> programs = {"vzkqornt", "vzkanlz", "vzkalert", "vzkrepos", "cfgtool", "vral"};
    programs.erase(std::remove(programs.begin(), programs.end(), without), programs.end());
    Programs(base + "/bin", programs);
    fs::create_directories(base + "/cfg");
    Register(tsetup::kVarnKey, version, tsetup::kVarnValue, base);
    return base;
  }
  static void Register(const std::string& key, const std::string& version, const char* value, const std::string& path) {
    ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, (key + "\\" + version).c_str(), value, path), VZKREG_OK);
  }
  // The registry's own order of a product's installations.
  static std::vector<std::string> Registered(const char* key) {
    std::vector<std::string> names;
    EXPECT_EQ(VZKREG_EnumKeys(VZKREG_HKEY_LOCAL_MACHINE, key, &names), VZKREG_OK);
    return names;
  }

  std::string runs() const { return dir / "runs"; }
  std::string events() const { return dir / "events.txt"; }
  // The argument vector of the n-th run (1, 2 ...), empty when it has not been made.
  std::vector<std::string> Run(int n) const {
    const std::string raw = ReadText(runs() + "/run." + std::to_string(n));
    std::vector<std::string> argv;
    for (size_t i = 0; i < raw.size();) {
      const size_t e = raw.find('\0', i);
      if (e == std::string::npos) break;
      argv.push_back(raw.substr(i, e - i));
      i = e + 1;
    }
    return argv;
  }
  int RunCount() const {
    int n = 0;
    while (fs::exists(runs() + "/run." + std::to_string(n + 1))) ++n;
    return n;
  }

  TempDir dir;

 private:
  static void Programs(const std::string& bin, const std::vector<std::string>& names) {
    fs::create_directories(bin);
    for (const std::string& p : names) fs::create_symlink(Standin(), bin + "/" + p);
  }
};

}  // namespace tsetup_test
