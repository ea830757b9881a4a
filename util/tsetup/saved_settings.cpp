// Carrying the saved settings of monitor windows over from an older console database into
// a newer one: for each window definition version that the newer database still has and
// that allows saved settings, the subtree MapToSavedSettings is unloaded from the older one
// into a temporary file and loaded into the newer one under the same paths.
//
// The temporary files lie in a folder the caller names, which may be shared: each is created
// new (exclusively, never through a link, readable by its owner only), so that no other user
// can make the copy write into a file of theirs choosing, and removed after its load.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "open_cfg.h"
#include "tsetup.h"
#include "tsl/cfgtext.h"

namespace tsetup {
namespace {

// Numbers tried for one temporary file before the copy gives up.
constexpr long kMaxFileNumbers = 1000;

bool WindowDefinitionExists(HCFG h, const std::string& version) {
  std::string name;
  return ReadString(h, version, "Name", &name) == 1;
}

bool WindowDefinitionAllowsSavedSettings(HCFG h, const std::string& savedSettings) {
  int32_t keep = 1;
  return ReadLong(h, savedSettings, "SaveSettings", 1, &keep) == 1 && keep != 0;
}

bool WindowDefinitionHasSavedSettings(HCFG h, const std::string& map) {
  std::vector<std::string> names;
  return ListNames(h, map, &names) == 0 && !names.empty();
}

// A temporary file of its own in folder: "css%02ld.ins" with the first number from *counter
// on whose name is free (a file of this user left there before is replaced; a name taken by
// anything else is skipped). The open descriptor, or -1; *path gets the name.
int CreateTempFile(const std::string& folder, long* counter, std::string* path) {
  for (long tries = 0; tries < kMaxFileNumbers; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "/css%02ld.ins", (*counter)++);
    *path = folder + name;
    struct stat st{};
    if (lstat(path->c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || unlink(path->c_str()) != 0) continue;
    }
    const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Copies the subtree below key from source to target through a temporary file of folder.
// The unload and the load go through the open descriptor's own name, so that they reach
// the file that was created whatever is done to its name in the folder meanwhile.
int CopySavedSettings(HCFG source, HCFG target, const std::string& key, const std::string& folder, long* counter) {
  std::string path;
  const int fd = CreateTempFile(folder, counter, &path);
  if (fd < 0) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int rc = TSL_CfgUnloadEx(source, self.c_str(), 0, 1, 1, key.c_str()) < 0 ? -1 : 0;
  if (rc == 0) {
    TSL_CfgSetTransLevel(target, 0);
    rc = TSL_CfgLoadNoPrintfs(target, self.c_str()) < 0 ? -1 : 0;
    if (rc == 0) TSL_CfgSetTransLevel(target, 3);
  }
  unlink(path.c_str());
  close(fd);
  return rc;
}

}  // namespace
}  // namespace tsetup

using namespace tsetup;

extern "C" {

int32_t T_CopySavedSettings(const char* source, const char* target, const char* folder) {
  if (!Given(source) || !Given(target) || !Given(folder)) return -1;
  OpenCfg src(source, kReadShared);
  if (!src.ok()) return -1;
  {
    OpenCfg probe(target, kReadShared);
    if (!probe.ok()) return -1;
  }
  OpenCfg dst(target, kReadWriteShared);
  if (!dst.ok()) return -1;
  long counter = 0;
  std::vector<std::string> types;
  if (ListNames(src.get(), "Windows", &types) != 0) return -1;
  for (const std::string& type : types) {
    if (strcasecmp(type.c_str(), "ICONS") == 0) continue;
    const std::string typeKey = "WINDOWS/" + type;
    std::vector<std::string> windows;
    if (ListNames(src.get(), typeKey, &windows) != 0) return -1;
    for (const std::string& window : windows) {
      const std::string versionsKey = typeKey + "/" + window + "/VERSIONS";
      std::vector<std::string> versions;
      if (ListNames(src.get(), versionsKey, &versions) != 0) return -1;
      for (const std::string& version : versions) {
        const std::string k = versionsKey + "/" + version;
        const std::string map = k + "/SAVEDSETTINGS/MAPTOSAVEDSETTINGS";
        if (!WindowDefinitionExists(dst.get(), k) || !WindowDefinitionAllowsSavedSettings(dst.get(), k + "/SAVEDSETTINGS") ||
            !WindowDefinitionHasSavedSettings(src.get(), map))
          continue;
        if (CopySavedSettings(src.get(), dst.get(), map, folder, &counter) != 0) return -1;
      }
    }
  }
  return 0;
}

}  // extern "C"
