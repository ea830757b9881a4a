// Entries replaced by values of the same size in a database opened for itself, each write
// its own change: the change goes into the log (the image file), its leaf stays in memory
// until the close's checkpoint puts it into the log whole and then over the old bytes in
// the file. A writer killed (through strace) right before each write of such a change, or
// of the checkpoint, leaves, on the next open, every change that returned before it, and
// the one it was in exactly when that change's frame had reached the log: also in a change
// that is not the first since the file was opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/status.h"
#include "testkit/traced_writes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 120;
constexpr const char* kParent = "KILL/PARENT";

std::string Name(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "K%04d", i);
  return b;
}

// Entry i's value, before (0) or after (1) its replace: even ones LONG, odd ones STRING of
// one length.
std::string Value(int i, int generation) {
  char b[32];
  if (i % 2 == 0) std::snprintf(b, sizeof b, "%d", i + generation * 100000);
  else std::snprintf(b, sizeof b, generation == 0 ? "value-%04d" : "VALUE-%04d", i);
  return b;
}

long Write(HCFG h, int i, int generation) {
  const std::string v = Value(i, generation);
  if (i % 2 == 0) {
    const int32_t n = std::atoi(v.c_str());
    return TSL_CfgWrite(h, kParent, Name(i).c_str(), T_LONG, 4, &n);
  }
  return TSL_CfgWrite(h, kParent, Name(i).c_str(), T_STRING, long(v.size()) + 1, v.c_str());
}

// The writer as a process of its own: every entry replaced, one change each.
int ReplaceAll(const char* db) {
  HCFG h = TSL_CfgOpen(db, TSL_CFG_READWRITE | TSL_CFG_EXCLUSIVE);
  if (TSL_CfgBadHandle(h)) return 2;
  for (int i = 0; i < kEntries; ++i)
    if (Write(h, i, 1) <= 0) return 3;
  TSL_CfgClose(h);
  return 0;
}

using Call = testkit::TracedWrite;

class CfgReplaceKill : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("cfg_replace_kill_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "x.cfg").string();
    HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE | TSL_CFG_EXCLUSIVE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    for (int i = 0; i < kEntries; ++i) ASSERT_GT(Write(h, i, 0), 0);
    TSL_CfgClose(h);
    base_ = dir_ / "base.cfg";
    fs::copy_file(db_, base_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The writer under strace, killed right before its killAt-th pwrite64 when above 0.
  std::vector<Call> Run(long killAt) {
    fs::copy_file(base_, db_, fs::copy_options::overwrite_existing);
    fs::remove(db_ + ".img");
    const fs::path trace = dir_ / "trace.txt";
    fs::remove(trace);
    const pid_t pid = fork();
    if (pid == 0) {
      // LeakSanitizer cannot run under a tracer.
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
      setenv("CFGREPLACE_DB", db_.c_str(), 1);
      std::vector<std::string> args = {"strace", "-f", "-qq", "-y", "-s", "0", "-e", "trace=pwrite64",
                                       "-e", "signal=none", "-o", trace.string()};
      if (killAt > 0) args.insert(args.end(), {"-e", "inject=pwrite64:signal=KILL:when=" + std::to_string(killAt)});
      args.push_back(fs::read_symlink("/proc/self/exe").string());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(98);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_FALSE(WIFEXITED(st) && WEXITSTATUS(st) == 98) << "could not start the writer under strace";
    if (killAt <= 0) {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the writer failed";
    }
    return testkit::TracedWrites(trace);
  }

  // Each entry holds the value of its replace when that replace returned before the kill
  // (finished of them), else its first value; the file is sound.
  void Expect(int finished, const std::string& where) {
    HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE | TSL_CFG_EXCLUSIVE);
    ASSERT_FALSE(TSL_CfgBadHandle(h)) << where;
    for (int i = 0; i < kEntries; ++i) {
      const std::string want = Value(i, i < finished ? 1 : 0);
      std::string got;
      if (i % 2 == 0) {
        int32_t n = 0;
        EXPECT_EQ(TSL_CfgRead(h, kParent, Name(i).c_str(), T_LONG, 4, nullptr, &n, nullptr), 4) << where;
        got = std::to_string(n);
      } else {
        char b[32] = {};
        EXPECT_GT(TSL_CfgRead(h, kParent, Name(i).c_str(), T_STRING, sizeof b, nullptr, b, nullptr), 0) << where;
        got = b;
      }
      EXPECT_EQ(got, want) << where << ": entry " << i << " of " << finished << " finished";
    }
    TSL_CfgClose(h);
    EXPECT_EQ(TSL_CfgCheck(db_.c_str()), 0) << where << ": the file is not sound";
    fs::remove(dir_ / "x.chk");
    TSL_ResetStatus(1);
  }

  fs::path dir_, base_;
  std::string db_;
};

TEST_F(CfgReplaceKill, KilledBeforeAnyWriteOfAChangeTheChangesThatReturnedRemain) {
  const std::vector<Call> all = Run(0);
  Expect(kEntries, "not killed");
  // Each change: its frame in the log (past the log's first page, which a new log gets
  // first), then in place the file's header only. The close's checkpoint: one more frame
  // with the pages of the leaf that changed, then those pages in place, at most two
  // writes of the leaf (the value's pages lie together).
  std::vector<long> frames;  // 1-based numbers of the frame writes: one per replace, the checkpoint's
  std::vector<long> nodeWrites(1, 0);  // node writes in place after each frame
  for (size_t i = 0; i < all.size(); ++i) {
    const Call& c = all[i];
    if (c.file == "x.cfg.img" && c.off >= 4096) {
      frames.push_back(long(i) + 1);
      nodeWrites.push_back(0);
    } else if (c.file == "x.cfg" && c.off != 0) {
      ++nodeWrites.back();
    }
  }
  ASSERT_EQ(frames.size(), size_t(kEntries) + 1) << all.size() << " writes";
  EXPECT_EQ(std::count(nodeWrites.begin(), nodeWrites.end() - 1, 0), kEntries + 1)
      << "a replace wrote its node in place before the checkpoint";
  EXPECT_GE(nodeWrites.back(), 1) << "the checkpoint left the leaf out of the file";
  EXPECT_LE(nodeWrites.back(), 2);

  // Kills before every write of the first change (the log's making among them), of one in
  // the middle, of the last and of the close's checkpoint.
  std::vector<long> at;
  for (size_t k : {size_t(0), frames.size() / 2, frames.size() - 2, frames.size() - 1}) {
    const long last = k + 1 < frames.size() ? frames[k + 1] - 1 : long(all.size());
    for (long n = k == 0 ? 1 : frames[k]; n <= last; ++n) at.push_back(n);
  }
  for (long n : at) {
    const std::vector<Call> done = Run(n);
    ASSERT_FALSE(done.empty());
    const Call& cut = done.back();
    const std::string where = "killed before write " + std::to_string(n) + " (" + cut.file + " " +
                              std::to_string(cut.len) + "@" + std::to_string(cut.off) + ")";
    ASSERT_TRUE(cut.cut) << where << ": the writer was not killed there";
    int finished = 0;
    while (finished < kEntries && frames[size_t(finished)] < n) ++finished;
    Expect(finished, where);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* db = std::getenv("CFGREPLACE_DB")) return ReplaceAll(db);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
