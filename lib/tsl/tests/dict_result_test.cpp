// List results over configuration keys: block layout and name lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/cfg.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> List(const char* p) {
  std::vector<std::string> out;
  for (; p && *p; p += strlen(p) + 1) out.emplace_back(p);
  return out;
}

int32_t At(const TRESULT* r, size_t off) { return tsl::Load32(r, off); }

class DictResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    path_ = fs::temp_directory_path() / ("dict_result_" + std::to_string(getpid()) + ".cfg");
    fs::remove(path_);
    cfg_ = TSL_CfgOpen(path_.c_str(), 3);
    int32_t v = 1;
    for (const char* n : {"ALPHA", "BETA", "GAMMA"}) TSL_CfgWrite(cfg_, "ENTITIES", n, T_LONG, 4, &v);
  }
  void TearDown() override {
    TSL_CfgClose(cfg_);
    fs::remove(path_);
  }
  fs::path path_;
  HCFG cfg_ = nullptr;
};

TEST_F(DictResultTest, AllChildrenLessExcludedMakeOneBlock) {
  TRESULT* r = nullptr;
  unsigned size = 0;
  char* names = nullptr;
  const char exclude[] = "beta\0";
  ASSERT_EQ(TSL_CreateDictResult(cfg_, &r, &size, 1, 12, "", "ENTITIES", exclude, nullptr, &names), 0);
  EXPECT_EQ(List(names), (std::vector<std::string>{"ALPHA", "GAMMA"}));
  // 32 + 3 rows of 12: blockCount 1, time stamp 0, block id 0, 3 rows, row length 12.
  EXPECT_EQ(size, 32u + 36u);
  EXPECT_EQ(At(r, 0), 1);
  EXPECT_EQ(At(r, 4), 0);
  EXPECT_EQ(At(r, 8), 0);
  EXPECT_EQ(At(r, 12), 3);
  EXPECT_EQ(At(r, 16), 12);
  EXPECT_GT(At(r, 20), 0);
  EXPECT_EQ(TRESULT_getRowCount(r), 3);
  TRESULT_destroy(r);
  TSL_CleanupDictResult(names);
}

TEST_F(DictResultTest, NamedEntriesMustExist) {
  TRESULT* r = nullptr;
  unsigned size = 0;
  char* names = nullptr;
  ASSERT_EQ(TSL_CreateDictResult(cfg_, &r, &size, 0, 4, "GAMMA NOPE  alpha", "ENTITIES", nullptr, nullptr, &names), 0);
  EXPECT_EQ(List(names), (std::vector<std::string>{"GAMMA", "alpha"}));
  EXPECT_EQ(At(r, 12), 2);
  TRESULT_destroy(r);
  TSL_CleanupDictResult(names);
  EXPECT_EQ(TSL_CreateDictResult(nullptr, &r, &size, 0, 4, "", "ENTITIES", nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(TSL_CreateDictResult(cfg_, &r, &size, 0x7fffffff, 0x7fffffff, "", "E", nullptr, nullptr, nullptr), -1);
  TSL_CleanupDictResult(nullptr);
}

}  // namespace
