#pragma once
// A private folder per test, databases built from load texts with cfgtool (the loader the
// build uses), and the bytes of archives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"

namespace vzkmon_test {

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
 public:
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/vzkmon_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& body) const {
    std::ofstream(Path(name), std::ios::binary) << body;
  }
  // Builds dir/<name> from a load text with cfgtool; its path.
  std::string BuildCfg(const std::string& name, const std::string& text) const {
    const std::string load = Path(name + ".txt");
    WriteFile(name + ".txt", text);
    const testkit::ProgramResult r = testkit::RunProgram({CFGTOOL_BIN, Path(name), load});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return Path(name);
  }

  std::string dir_;
};

}  // namespace vzkmon_test
