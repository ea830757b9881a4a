// cfgtool's load files: any text loads (to its end or to the line it stops at) without
// reading or writing outside its buffers, and what it loaded survives cfgtool's own round
// trip: the unload of the database, loaded into a fresh one, unloads to the same text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, the current folder, so that relative includes stay in
// it; it goes when the process ends.
struct OwnFolder {
  std::string path;
  ~OwnFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const std::string& Folder() {
  static const OwnFolder dir{[] {
    TSL_InitLocks();
    const std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string d = base + "/cfg_load_fuzz_" + std::to_string(getpid());
    fs::remove_all(d);
    fs::create_directories(d);
    if (chdir(d.c_str()) != 0) __builtin_trap();
    return d;
  }()};
  return dir.path;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The database's unload after loading file into a fresh one.
std::string LoadAndUnload(const std::string& db, const std::string& file, const std::string& unload) {
  std::error_code ec;
  fs::remove(db, ec);
  fs::remove(db + ".img", ec);
  HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h)) __builtin_trap();
  TSL_CfgLoadNoPrintfs(h, file.c_str());
  TSL_ResetStatus(0);
  fs::remove(unload, ec);
  if (TSL_CfgUnloadEx(h, unload.c_str(), 0, 1, 1, nullptr) != 0) __builtin_trap();
  TSL_CfgClose(h);
  TSL_ResetStatus(0);
  return Read(unload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Folder();
  {
    std::ofstream(dir + "/input.txt", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  }
  const std::string first = LoadAndUnload(dir + "/one.cfg", dir + "/input.txt", dir + "/one.txt");
  const std::string second = LoadAndUnload(dir + "/two.cfg", dir + "/one.txt", dir + "/two.txt");
  if (first != second) __builtin_trap();
  return 0;
}
