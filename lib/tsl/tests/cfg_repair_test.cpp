// Check and rebuild of configuration databases whose files were damaged: the rebuilt
// database answers every read as the database did before the damage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/status.h"
#include "../keyfile/tests/raw_file.h"

namespace fs = std::filesystem;

namespace {

using namespace kftest;

// Every entry of the database: path -> type and value bytes.
using Dump = std::map<std::string, std::pair<long, std::string>>;

// Walks the tree depth first. A read with an empty name gives the names of the parent's children,
// each ended by a NUL, with an empty name closing the list; a first read of length 0 asks for its
// size. The result goes out through a pointer because ASSERT macros need a function that returns
// void.
void DumpUnder(HCFG h, const std::string& parent, Dump* out) {
  long n = TSL_CfgRead(h, parent.c_str(), "", T_ANY, 0, nullptr, nullptr, nullptr);
  // A parent without children, or one that cannot be listed, adds nothing.
  if (n <= 0) return;
  std::vector<char> names(static_cast<size_t>(n));
  ASSERT_EQ(TSL_CfgRead(h, parent.c_str(), "", T_ANY, n, nullptr, names.data(), nullptr), n);
  for (const char* p = names.data(); *p; p += strlen(p) + 1) {
    std::string name = p;
    long size = TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, 0, nullptr, nullptr, nullptr);
    ASSERT_GE(size, 0) << parent << "/" << name;
    std::string value(size_t(size), '\0');
    long type = 0;
    if (size > 0) {
      ASSERT_EQ(TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, size, nullptr, value.data(), &type), size);
    } else {
      // A value of no bytes needs no buffer, but its type is still wanted.
      TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, 0, nullptr, nullptr, &type);
    }
    (*out)[parent + "/" + name] = {type, value};
    // The top level has an empty parent, so its entries are stored as "/AGENTS" while the walk
    // goes on with "AGENTS"; a leading slash therefore marks top-level entries only.
    if (type == T_KEY) DumpUnder(h, parent.empty() ? name : parent + "/" + name, out);
  }
}

// A database that does not open fails the test and gives an empty dump.
Dump DumpOf(const std::string& file) {
  HCFG h = TSL_CfgOpen(file.c_str(), 3);
  EXPECT_FALSE(TSL_CfgBadHandle(h));
  Dump d;
  if (TSL_CfgBadHandle(h)) return d;
  DumpUnder(h, "", &d);
  TSL_CfgClose(h);
  return d;
}

// Each test gets a directory of its own. Damage is done to copies of base_, and before_ holds what
// the undamaged database answered.
class CfgRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("cfg_repair_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    base_ = (dir_ / "base.cfg").string();
    HCFG h = TSL_CfgOpen(base_.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    for (int k = 0; k < 30; ++k) {
      std::string parent = "AGENTS/A" + std::to_string(k) + "/SETTINGS";
      for (int i = 0; i < 25; ++i) {
        std::string name = "S" + std::to_string(i);
        std::string v = "value " + std::to_string(k * 100 + i);
        ASSERT_GT(TSL_CfgWrite(h, parent.c_str(), name.c_str(), T_STRING, long(v.size() + 1), v.c_str()), 0);
        int32_t l = k * 1000 + i;
        // A LONG is written with length 0 here, and the result is still its 4 bytes.
        ASSERT_EQ(TSL_CfgWrite(h, parent.c_str(), ("L" + std::to_string(i)).c_str(), T_LONG, 0, &l), 4);
      }
    }
    std::vector<unsigned char> blob(3000);
    // 31 is odd, so the bytes run through all 256 values, zeros included, and a read that stopped
    // at a NUL would show.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<unsigned char>(i * 31);
    ASSERT_EQ(TSL_CfgWrite(h, "RULES", "BLOB", T_BLOB, long(blob.size()), blob.data()), long(blob.size()));
    TSL_CfgClose(h);
    before_ = DumpOf(base_);
    // 30 parents with 50 entries each make 1500; the keys above them and the blob bring the dump
    // past that.
    ASSERT_GT(before_.size(), 1500u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Damaged() {
    std::string p = (dir_ / "damaged.cfg").string();
    fs::remove(p);
    fs::copy_file(base_, p);
    return p;
  }
  std::string LastText() {
    // Zeroed, so that the text is empty if no status gets filled in.
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    return s.text;
  }
  fs::path dir_;
  std::string base_;
  Dump before_;
};

// Swaps entries i and i + 1 of a leaf (they lie side by side).
void SwapEntries(const std::string& p, int32_t node, int i) {
  auto d = ReadAt(p, NodeOff(node), kNode);
  // Entries start at offset 18 of the node, each with a length byte that counts the bytes after
  // it, so the way to the next one is that length plus 1.
  size_t at = 18;
  for (int j = 0; j < i; ++j) at += size_t(d[at]) + 1;
  size_t a = size_t(d[at]) + 1, b = size_t(d[at + a]) + 1;
  std::vector<uint8_t> span(d.begin() + long(at), d.begin() + long(at + a + b));
  // With lengths 5 and 8, a is 6 and b is 9: the second entry's 9 bytes move to at and the first
  // one's 6 to at + 9. Together they still fill 15 bytes, so later entries stay where they are.
  // The copy in span is needed because the two ranges overlap.
  std::memcpy(&d[at], &span[a], b);
  std::memcpy(&d[at + b], &span[0], a);
  WriteAt(p, NodeOff(node), d);
}

TEST_F(CfgRepair, RebuiltDatabaseAnswersAsBefore) {
  const int32_t root = Word(ReadAt(base_, 0, 352), 12);
  // With a single level the root would be a leaf, and smashing it below would destroy entries
  // instead of the way to them.
  ASSERT_GT(Word(ReadAt(base_, 0, 352), 28), 1) << "the database should need index nodes";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  // The swap only changes the order of two entries and the smashed node is an index node, so the
  // entries are still in the file for the rebuild to find.
  const std::vector<Case> cases = {
      {"swapped entries", [](const std::string& p) { SwapEntries(p, 0, 10); }},
      {"smashed index node",
       [&](const std::string& p) { WriteAt(p, NodeOff(root), std::vector<uint8_t>(kNode, 0x5a)); }},
      {"writer killed in a write", [](const std::string& p) { WriteAt(p, 1010, {0xbd, 0x33}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Damaged();
    c.damage(p);
    std::string fresh = (dir_ / "fresh.cfg").string();
    // Removed in each round, because a rebuild refuses a target that exists, as checked after the
    // loop.
    fs::remove(fresh);
    ASSERT_EQ(TSL_CfgRebuild(p.c_str(), fresh.c_str()), 0) << LastText();
    EXPECT_EQ(DumpOf(fresh), before_);
    // And it is a database one can go on writing.
    HCFG h = TSL_CfgOpen(fresh.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    int32_t v = 42;
    EXPECT_EQ(TSL_CfgWrite(h, "AGENTS/NEW", "X", T_LONG, 0, &v), 4);
    TSL_CfgClose(h);
    EXPECT_EQ(TSL_CfgCheck(fresh.c_str()), 0);
  }
  // Clears what the rounds left, so that the text read below comes from the refused rebuild.
  TSL_ResetStatus(1);
  EXPECT_NE(TSL_CfgRebuild(base_.c_str(), base_.c_str()), 0) << "never over an existing file";
  EXPECT_TRUE(fs::exists(base_));
  EXPECT_NE(LastText().find("rebuilding"), std::string::npos) << LastText();
}

TEST_F(CfgRepair, CheckMovesTheEntryOutOfOrderBesideTheDatabase) {
  EXPECT_EQ(TSL_CfgCheck(base_.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "base.chk")) << "a clean check leaves nothing behind";
  // A second check passes only because the first left no bad-entry file, which would stop it with
  // -29 as seen further down.
  EXPECT_EQ(TSL_CfgCheck(base_.c_str()), 0);

  std::string p = Damaged();
  SwapEntries(p, 0, 10);
  TSL_ResetStatus(1);
  EXPECT_EQ(TSL_CfgCheck(p.c_str()), -13);
  const std::string chk = (dir_ / "damaged.chk").string();
  EXPECT_TRUE(fs::exists(chk));
  // The expected text is cut to 127 characters because the status text is, and a long temporary
  // path can reach that limit.
  EXPECT_EQ(LastText(), ("Error (-13) checking '" + p + "' (Errfile '" + chk + "')").substr(0, 127));
  // The database opens and answers for everything but the one entry taken out.
  HCFG h = TSL_CfgOpen(p.c_str(), 3);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  size_t differ = 0;
  for (auto& [path, v] : before_) {
    // For a top-level path such as "/RULES" the cut is at 0, which gives the empty parent and the
    // name "RULES".
    auto cut = path.rfind('/');
    std::string parent = path.substr(0, cut), name = path.substr(cut + 1);
    std::string got(v.second.size(), '\0');
    long type = 0;
    long n = TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, long(got.size()), nullptr,
                         got.empty() ? nullptr : got.data(), &type);
    // An entry that is missing or has another size, type or value counts once.
    if (n != long(v.second.size()) || type != v.first || got != v.second) ++differ;
  }
  TSL_CfgClose(h);
  // 0 would mean that nothing was taken out, and more than 1 that the check lost or hid neighbours
  // of the bad entry.
  EXPECT_EQ(differ, 1u);
  // The bad-entry file of the earlier check is not overwritten.
  TSL_ResetStatus(1);
  EXPECT_EQ(TSL_CfgCheck(p.c_str()), -29);
  EXPECT_NE(LastText().find("(-29)"), std::string::npos);
  fs::remove(chk);
  // The first check already took the bad entry out of the database, so with its file gone nothing
  // is left to report.
  EXPECT_EQ(TSL_CfgCheck(p.c_str()), 0);
}

}  // namespace
