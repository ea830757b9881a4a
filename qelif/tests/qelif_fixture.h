#pragma once
// What the library's tests share: the installation root in the registry layer's system
// hive, a trace file to read back, and the library's own file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qelif.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "vzk/registry/registry.h"

namespace qelif_test {

namespace fs = std::filesystem;

inline constexpr const char* kHomeKey = "SOFTWARE\\Orvalen";
inline constexpr const char* kHomeValue = "KESTRAVON_HOME";

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline std::string LibraryPath() { return std::string(VZK_TEST_BIN_DIR) + "/../root/bin/libqelif.so"; }

// A temporary folder with its own registry hives; removed at the end.
class TempRoot {
 public:
  TempRoot() : dir_("qelif_test") {
    fs::create_directories(dir_.path() + "/reg");
    setenv("VZK_REGISTRY_SYSTEM", (dir_.path() + "/reg/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (dir_.path() + "/reg/user.cfg").c_str(), 1);
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testkit::TempDir dir_;
};

// Records the installation root as the installer does.
inline void SetHome(const std::string& home) {
  ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, kHomeKey, kHomeValue, home), 0);
}

// The trace of one test, switched on for its lifetime.
class TraceFile {
 public:
  explicit TraceFile(const std::string& path) : path_(path) { EXPECT_EQ(TQEL_EnableTrace(1, path.c_str()), 0); }
  ~TraceFile() { TQEL_EnableTrace(0, nullptr); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  std::string text() const { return Slurp(path_); }
  std::vector<std::string> lines() const { return Lines(text()); }
  bool Has(const std::string& part) const { return text().find(part) != std::string::npos; }

 private:
  std::string path_;
};

// One line of the trace: "YYYY/MM/DD hh:mm:ss (tid),text".
struct TraceLine {
  long seconds = 0;  // of the day
  unsigned long tid = 0;
  std::string text;
};
inline bool ParseTraceLine(const std::string& line, TraceLine* out) {
  int y, mo, d, h, mi, s, used = 0;
  unsigned long tid = 0;
  if (std::sscanf(line.c_str(), "%4d/%2d/%2d %2d:%2d:%2d (%lu),%n", &y, &mo, &d, &h, &mi, &s, &tid, &used) != 7 ||
      used < 23 || line[4] != '/' || line[19] != ' ') {
    return false;
  }
  out->seconds = h * 3600L + mi * 60L + s;
  out->tid = tid;
  out->text = line.substr(static_cast<size_t>(used));
  return true;
}

// The plain user of the tests' servers, besides ADMIN.
inline constexpr const char* kUser = "ops1";
inline constexpr const char* kUserPassword = "ops-secret";
using testkit::kAdminPassword;

// A real server in an installation tree of its own, with the plain user created through
// its command language. Settings go into tree() before Start.
class TestServer {
 public:
  explicit TestServer(const std::string& qorName = "QORT", int32_t qorId = 7) : tree_(qorName, qorId) {}
  void Start() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR") << tree_.Output("qor.out");
    testkit::Session admin;
    ASSERT_TRUE(admin.Login(server_, "ADMIN", kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(admin, kUser, kUserPassword, "user"));
  }
  testkit::InstallTree& tree() { return tree_; }
  const std::string& root() const { return tree_.root(); }
  int port() const { return server_.port(); }
  std::string connect() const { return server_.connect(); }
  bool WaitForLog(const std::string& text, long timeoutMs = 30000) const {
    return tree_.WaitForLog("QOR", text, timeoutMs);
  }
  std::string log() const { return tree_.Log("QOR"); }
  const testkit::QorServer& qor() const { return server_; }

 private:
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
};

// The last status as a pair, for one comparison.
inline std::pair<int32_t, std::string> LastStatus() { return {TQEL_GetLastStatusNo(), TQEL_GetLastStatusMsg()}; }

}  // namespace qelif_test

#include <dlfcn.h>

namespace qelif_test {

// A second, independent instance of the library, as a program that loads it afresh sees
// it: a copy of the file loaded by its own path, whose state nothing before has touched.
class FreshLibrary {
 public:
  explicit FreshLibrary(const std::string& folder) {
    const std::string copy = folder + "/libqelif_copy.so";
    fs::copy_file(LibraryPath(), copy, fs::copy_options::overwrite_existing);
    // Kept loaded to the end of the process: unloading would drop what it still holds.
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  template <class F>
  F* Get(const char* name) const {
    void* p = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace qelif_test
