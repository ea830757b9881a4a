// The handle's table of known children, and loads whose siblings arrive in turn under
// many parents (the order that the sibling table and the engine's leaf hints serve).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../cfg_internal.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Against an ordered map: finds, inserts of present names, erases in the middle of
// probe runs, growth and the arena's compaction after many erases; names at random, and
// names mostly in ascending order (a load) with older ones coming back now and then.
class ChildTableModel : public ::testing::TestWithParam<bool> {};

TEST_P(ChildTableModel, MatchesMap) {
  const bool ascending = GetParam();
  std::mt19937 rng(7);
  ChildTable t;
  std::map<std::string, ChildTable::Child> model;
  int next = 0;
  auto name = [&] {
    // A small domain so that names come back; some long ones for the arena.
    int n = static_cast<int>(rng() % 3000);
    if (ascending && rng() % 8 != 0) n = next++;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", n);
    std::string s = std::string("N") + digits;
    if (n % 7 == 0) s += std::string(100 + n % 50, 'X');
    return s;
  };
  for (int step = 0; step < 60000; ++step) {
    std::string s = name();
    int op = static_cast<int>(rng() % 10);
    if (op < 5) {
      ChildTable::Child c{step, op};
      bool fresh = model.emplace(s, c).second;
      ASSERT_EQ(t.Insert(s, c), fresh) << s;
    } else if (op < 8) {
      ASSERT_EQ(t.Erase(s), model.erase(s) == 1) << s;
    } else {
      ChildTable::Child* c = t.Find(s);
      auto it = model.find(s);
      ASSERT_EQ(c != nullptr, it != model.end()) << s;
      if (c) {
        EXPECT_EQ(c->recno, it->second.recno);
        EXPECT_EQ(c->type, it->second.type);
      }
    }
    ASSERT_EQ(t.size(), model.size());
    if (step % 20000 == 19999) {
      for (auto& [k, v] : model) {
        ChildTable::Child* c = t.Find(k);
        ASSERT_NE(c, nullptr) << k;
        EXPECT_EQ(c->recno, v.recno);
      }
    }
  }
  // Emptied completely, then used again.
  for (auto& [k, v] : model) ASSERT_TRUE(t.Erase(k));
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.Find("N1"), nullptr);
  EXPECT_TRUE(t.Insert("N1", {1, 2}));
  ASSERT_NE(t.Find("N1"), nullptr);
  EXPECT_EQ(t.Find("N1")->type, 2);
}

INSTANTIATE_TEST_SUITE_P(Orders, ChildTableModel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ascending" : "Random"; });

class CfgLoadTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("cfg_cache_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Siblings under 37 parents in turn, deletes and rewrites among them: what a fresh
// handle reads afterwards, and each parent's list, is exactly what the text said.
TEST_F(CfgLoadTurns, EveryEntryOnceWithItsLastValue) {
  const int kParents = 37, kEntries = 6000;
  std::map<std::string, std::map<std::string, std::string>> want;
  fs::path text = dir_ / "load.txt";
  {
    std::ofstream out(text);
    for (int i = 0; i < kEntries; ++i) {
      std::string p = "TURN/P" + std::to_string(i % kParents), n = "E" + std::to_string(i / 3);
      std::string v = "value " + std::to_string(i);
      out << p << "," << n << ",STRING," << v << "\n";
      want[p][n] = v;  // every third line rewrites an entry written just before
      if (i % 97 == 0 && i > 0) {
        // Drop an entry of an earlier turn.
        std::string dp = "TURN/P" + std::to_string((i - 40) % kParents), dn = "E" + std::to_string((i - 40) / 3);
        out << "#delete " << dp << " " << dn << "\n";
        want[dp].erase(dn);
      }
    }
  }
  fs::path db = dir_ / "t.cfg";
  HCFG h = TSL_CfgOpen(db.c_str(), 3);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  ASSERT_EQ(TSL_CfgLoadNoPrintfs(h, text.c_str()), 0);
  // More under the same parents after the load, through the same handle's table.
  for (int i = 0; i < kParents; ++i) {
    std::string p = "TURN/P" + std::to_string(i);
    ASSERT_EQ(TSL_CfgWrite(h, p.c_str(), "LATE", T_STRING, 5, "late"), 5);
    want[p]["LATE"] = "late";
  }
  TSL_CfgClose(h);
  ASSERT_EQ(TSL_CfgCheck(db.c_str()), 0);

  h = TSL_CfgOpen(db.c_str(), 3);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  for (auto& [p, kids] : want) {
    long n = TSL_CfgRead(h, p.c_str(), "", T_ANY, 0, nullptr, nullptr, nullptr);
    std::vector<char> buf(static_cast<size_t>(std::max(n, 1L)));
    ASSERT_EQ(TSL_CfgRead(h, p.c_str(), "", T_ANY, n, nullptr, buf.data(), nullptr), n);
    std::map<std::string, int> listed;
    for (const char* s = buf.data(); n > 0 && *s; s += strlen(s) + 1) ++listed[s];
    ASSERT_EQ(listed.size(), kids.size()) << p;
    for (auto& [name, value] : kids) {
      EXPECT_EQ(listed[name], 1) << p << "/" << name;
      char got[64] = {};
      ASSERT_GT(TSL_CfgRead(h, p.c_str(), name.c_str(), T_STRING, sizeof got, nullptr, got, nullptr), 0)
          << p << "/" << name;
      EXPECT_EQ(std::string(got), value) << p << "/" << name;
    }
  }
  TSL_CfgClose(h);
}

// A parent the handle knows to be a KEY is not looked at again; deleting it and writing
// another entry of its name must still stop a write below it, through the same handle
// and through one that another process's change reaches.
TEST_F(CfgLoadTurns, ParentKnownAsKeyIsForgottenWithIt) {
  fs::path db = dir_ / "k.cfg";
  HCFG h = TSL_CfgOpen(db.c_str(), 1);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  HCFG other = TSL_CfgOpen(db.c_str(), 1);
  ASSERT_FALSE(TSL_CfgBadHandle(other));
  const int32_t one = 1;
  for (const char* name : {"C", "D", "E"}) ASSERT_EQ(TSL_CfgWrite(h, "A/B", name, T_LONG, 4, &one), 4) << name;
  EXPECT_EQ(TSL_CfgDelete(h, "A", "B", 1), 4);
  ASSERT_EQ(TSL_CfgWrite(h, "A", "B", T_LONG, 4, &one), 4);
  EXPECT_EQ(TSL_CfgWrite(h, "A/B", "F", T_LONG, 4, &one), -8);

  // The same through the other handle, which knew A/B as a KEY before.
  ASSERT_EQ(TSL_CfgWrite(other, "X/Y", "C", T_LONG, 4, &one), 4);
  ASSERT_EQ(TSL_CfgWrite(other, "X/Y", "D", T_LONG, 4, &one), 4);
  EXPECT_EQ(TSL_CfgDelete(h, "X", "Y", 1), 3);
  ASSERT_EQ(TSL_CfgWrite(h, "X", "Y", T_STRING, 2, "y"), 2);
  EXPECT_EQ(TSL_CfgWrite(other, "X/Y", "E", T_LONG, 4, &one), -8);
  TSL_CfgClose(other);
  TSL_CfgClose(h);
}

}  // namespace
