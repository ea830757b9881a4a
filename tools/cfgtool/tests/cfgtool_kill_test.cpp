// A real cfgtool load killed at random moments and, through strace, right before chosen
// writes of its flushes (and, where the kill must land on a write chosen in advance, a load
// by this program itself that writes its whole text as one change, in the same order on
// every run): whatever the moment, the check, a rebuild and the next open all
// give the database as the last batch whose change reached the log left it, compared entry
// by entry with the text, and the check calls a file damaged whenever its nodes as they lie
// are not that state.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/keyfile/repair.h"
#include "tsl/status.h"
#include "testkit/traced_writes.h"

namespace fs = std::filesystem;

namespace {

struct Line {
  std::string parent, name;
  long value;  // the line's number in the text
};

// Keys in shuffled order: the entries of one batch lie all over the tree, so that entries
// of a batch that never committed cannot pass for the text's next lines.
std::vector<Line> ShuffledLines(long n, unsigned seed) {
  std::vector<long> keys(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = i;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
  std::vector<Line> out;
  for (long i = 0; i < n; ++i) {
    const long k = keys[static_cast<size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "K%06ld", k);
    out.push_back({"LOAD/G" + std::to_string(k % 64), name, i});
  }
  return out;
}

void WriteText(const fs::path& p, const std::vector<Line>& lines, size_t from, size_t to) {
  std::ofstream out(p);
  for (size_t i = from; i < to; ++i) out << lines[i].parent << ',' << lines[i].name << ",LONG," << lines[i].value << '\n';
}

// The load's entries a database holds (parent/name -> value), read through an unload;
// none when it cannot be read whole.
using Entries = std::map<std::string, long>;

std::optional<Entries> Readable(const std::string& db, long flags = 0) {
  HCFG h = TSL_CfgOpen(db.c_str(), flags);
  if (TSL_CfgBadHandle(h)) return std::nullopt;
  const std::string text = db + ".unl";
  const int rc = TSL_CfgUnloadEx(h, text.c_str(), 0, 0, 1, nullptr);
  TSL_CfgClose(h);
  TSL_ResetStatus(1);
  Entries e;
  std::ifstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("LOAD/G", 0) != 0) continue;
    const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
    if (c == std::string::npos || line.compare(b + 1, c - b - 1, "LONG") != 0) continue;
    e[line.substr(0, b)] = std::stol(line.substr(c + 1));
  }
  fs::remove(text);
  if (rc != 0) return std::nullopt;
  return e;
}

Entries Loaded(const std::string& db, long flags = 0) {
  std::optional<Entries> e = Readable(db, flags);
  EXPECT_TRUE(e.has_value()) << db << " cannot be read whole";
  return e.value_or(Entries{});
}

// How many lines of the text, from the first, the entries are exactly; -1, and why, when
// they are not the text's first lines.
long PrefixOf(const Entries& e, const std::vector<Line>& lines, std::string* why) {
  const size_t k = e.size();
  if (k > lines.size()) {
    *why = "more entries than lines";
    return -1;
  }
  for (size_t i = 0; i < k; ++i) {
    auto it = e.find(lines[i].parent + "," + lines[i].name);
    if (it == e.end() || it->second != lines[i].value) {
      *why = "of " + std::to_string(k) + " entries, line " + std::to_string(i) + " (" + lines[i].parent + "," +
             lines[i].name + ") is " + (it == e.end() ? "missing" : "wrong");
      return -1;
    }
  }
  return static_cast<long>(k);
}

// A write the load made, as strace saw it: the file's name, the length and the offset.
using Write = testkit::TracedWrite;

// What a write was to the database: a node, its header, or in its log (the image file)
// the log's header (its first page) or a frame of a change.
enum class Kind { Node, Header, LogHead, Frame, Other };
Kind KindOf(const Write& w, const std::string& db) {
  if (w.file == db) return w.off == 0 ? Kind::Header : Kind::Node;
  if (w.file != db + ".img") return Kind::Other;
  return w.off < 4096 ? Kind::LogHead : Kind::Frame;
}

class CfgToolKill : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    // A parameterised test's name holds a "/".
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("cfgtool_kill_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "x.cfg").string();
    HCFG h = TSL_CfgOpen(db_.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const char* c = "SOCKET,STREAM,SERVER,127.0.0.1,12203";
    ASSERT_GT(TSL_CfgWrite(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, static_cast<long>(strlen(c)) + 1, c), 0);
    TSL_CfgClose(h);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs cfgtool's load of text into db (oneChange: this program's load of it as one
  // change): under strace, killed right before its killAtWrite-th write when that is above
  // 0; else killed killAfterMs after its start when that is not negative. The trace of its
  // writes, when traced.
  std::vector<Write> Load(const std::string& db, const fs::path& text, bool traced, long killAtWrite,
                          int killAfterMs = -1, bool oneChange = false, int poolMax = 0) {
    const fs::path trace = dir_ / "trace.txt";
    fs::remove(trace);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) _exit(99);
      std::vector<std::string> args;
      if (traced) {
        // LeakSanitizer cannot run under a tracer.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        args = {"strace", "-f", "-qq", "-y", "-s", "0", "-e", "trace=pwrite64", "-e", "signal=none", "-o", trace.string()};
        if (killAtWrite > 0) {
          args.push_back("-e");
          args.push_back("inject=pwrite64:signal=KILL:when=" + std::to_string(killAtWrite));
        }
      }
      if (poolMax > 0) setenv("VZK_KEYFILE_POOL_MAX", std::to_string(poolMax).c_str(), 1);
      if (oneChange) {
        setenv("CFGKILL_ONE_CHANGE_DB", db.c_str(), 1);
        setenv("CFGKILL_ONE_CHANGE_TEXT", text.c_str(), 1);
        args.push_back(fs::read_symlink("/proc/self/exe").string());
      } else {
        args.insert(args.end(), {CFGTOOL_BIN, db, text.string()});
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(98);
    }
    if (killAfterMs >= 0) {
      // The moment is the point: a random one in the load's run.
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
      kill(pid, SIGKILL);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_FALSE(WIFEXITED(st) && (WEXITSTATUS(st) == 98 || WEXITSTATUS(st) == 99)) << "could not start the load";
    return traced ? testkit::TracedWrites(trace) : std::vector<Write>{};
  }

  // Copies the database a kill left, with its image file unless bare.
  std::string Copy(const std::string& name, bool bare = false) {
    const std::string to = (dir_ / name).string();
    fs::copy_file(db_, to, fs::copy_options::overwrite_existing);
    fs::remove(to + ".img");
    if (!bare && fs::exists(db_ + ".img")) fs::copy_file(db_ + ".img", to + ".img");
    return to;
  }

  struct Outcome {
    long committed = -1;  // lines of the text the database holds afterwards
    bool damaged = false;  // its nodes held what no committed batch wrote
  };

  // What the database holds after the kill, by every way back, and what the check says.
  Outcome Judge(const std::vector<Line>& lines, const std::string& at) {
    Outcome o;
    std::string why;
    // The nodes as they lie, read without the images: what a rebuild gave before images.
    const std::string torn = Copy("torn.cfg", true);
    const int tornRc = TSL_CfgRebuild(torn.c_str(), (dir_ / "torn.new").c_str());
    const std::optional<Entries> asTheyLie = tornRc == 0 ? Readable((dir_ / "torn.new").string()) : std::nullopt;

    const std::string rebuilt = Copy("rebuilt.cfg");
    EXPECT_EQ(TSL_CfgRebuild(rebuilt.c_str(), (dir_ / "rebuilt.new").c_str()), 0) << at;
    const Entries back = Loaded((dir_ / "rebuilt.new").string());
    o.committed = PrefixOf(back, lines, &why);
    EXPECT_GE(o.committed, 0) << at << ": the rebuild gave entries of a batch that never committed: " << why;
    o.damaged = !asTheyLie || *asTheyLie != back;

    const std::string checked = Copy("checked.cfg");
    const int rc = TSL_CfgCheck(checked.c_str());
    if (o.damaged) {
      EXPECT_EQ(rc, KF_BADENTRIES) << at << ": a damaged file was called clean";
    } else {
      EXPECT_TRUE(rc == 0 || rc == KF_BADENTRIES) << at << " " << rc;
    }
    EXPECT_EQ(Loaded(checked), back) << at << ": the check left another state than the rebuild";

    // A rebuild put in the file's place keeps its own state: the images were not its own.
    const std::string swapped = Copy("swapped.cfg");
    fs::copy_file(dir_ / "rebuilt.new", swapped, fs::copy_options::overwrite_existing);
    EXPECT_EQ(Loaded(swapped), back) << at << ": the rebuild put in the file's place was changed";
    // A reader that holds the file for itself reads it through the images.
    const std::string alone = Copy("alone.cfg");
    EXPECT_EQ(Loaded(alone, TSL_CFG_EXCLUSIVE), back) << at << ": read alone, the database holds another state";
    // The next open takes back what the kill left unfinished.
    EXPECT_EQ(Loaded(db_), back) << at << ": the database opened again holds another state";
    fs::remove(dir_ / "x.chk");
    EXPECT_EQ(TSL_CfgCheck(db_.c_str()), 0) << at << ": opened again, the database is not sound";
    HCFG h = TSL_CfgOpen((dir_ / "rebuilt.new").c_str(), 0);
    char cs[64] = {};
    EXPECT_GT(TSL_CfgRead(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, sizeof cs, nullptr, cs, nullptr), 0) << at;
    TSL_CfgClose(h);
    for (const char* f : {"torn.cfg", "torn.cfg.img", "torn.new", "rebuilt.cfg", "rebuilt.cfg.img", "rebuilt.new",
                          "checked.cfg", "checked.cfg.img", "checked.chk", "alone.cfg", "alone.cfg.img", "swapped.cfg", "swapped.cfg.img", "torn.chk", "x.chk"})
      fs::remove(dir_ / f);
    return o;
  }

  fs::path dir_;
  std::string db_;
};

std::string Describe(const Write& w) { return w.file + " " + std::to_string(w.len) + "@" + std::to_string(w.off); }

}  // namespace

// A second load into a database that holds a committed first one, written as one change:
// it overwrites committed leaves all over the tree. Killed right before each kind of write
// of that change, the database is the first load's while the change's last frame had not
// reached the log, and the second's once it had, never a part of the second. With a pool
// of a few nodes (the parameter, 0 for the default), nodes of the change go into the log
// before it commits.
class CfgToolKillFlush : public CfgToolKill, public ::testing::WithParamInterface<int> {};

TEST_P(CfgToolKillFlush, BeforeEachKindOfWriteTheLastCommittedStateComesBack) {
  const int pool = GetParam();
  constexpr long kFirst = 12000, kSecond = 1000;
  const auto lines = ShuffledLines(kFirst + kSecond, 7);
  WriteText(dir_ / "first.txt", lines, 0, kFirst);
  WriteText(dir_ / "second.txt", lines, kFirst, kFirst + kSecond);
  Load(db_, dir_ / "first.txt", false, 0);
  const fs::path base = dir_ / "base.cfg";
  fs::copy_file(db_, base);
  std::string why;
  ASSERT_EQ(PrefixOf(Loaded(db_), lines, &why), kFirst) << why;

  // The writes of the second load, traced once to the end: its frames, the last of them
  // committing the change, then in place the header and the nodes, then the checkpoint.
  fs::copy_file(base, db_, fs::copy_options::overwrite_existing);
  fs::remove(db_ + ".img");
  const std::vector<Write> all = Load(db_, dir_ / "second.txt", true, 0, -1, true, pool);
  ASSERT_EQ(PrefixOf(Loaded(db_), lines, &why), kFirst + kSecond) << why;
  const std::string name = fs::path(db_).filename().string();
  std::vector<long> frames, nodes, headers;  // 1-based numbers of the writes
  for (size_t i = 0; i < all.size(); ++i) {
    const Kind k = KindOf(all[i], name);
    const long n = static_cast<long>(i) + 1;
    if (k == Kind::Frame && nodes.empty() && headers.empty()) frames.push_back(n);
    if (k == Kind::Node) nodes.push_back(n);
    if (k == Kind::Header) headers.push_back(n);
  }
  ASSERT_TRUE(!frames.empty() && nodes.size() > 4 && !headers.empty())
      << "the second load is not as expected: " << all.size() << " writes";
  const long commit = frames.back();
  if (pool > 0) EXPECT_GE(frames.size(), 3u) << "no node of the change went into the log before it committed";
  // The log's making, the frames before the last and the last, the header and the first
  // node in place, nodes in the middle, the last one, the checkpoint's log header; and a
  // few at random.
  std::vector<long> at = {1, commit - 1, commit, commit + 1, nodes.front(), nodes[nodes.size() / 2],
                          nodes[nodes.size() / 2] + 1, nodes.back(), static_cast<long>(all.size())};
  at.insert(at.end(), headers.begin(), headers.end());
  if (frames.size() > 2) at.push_back(frames[frames.size() / 2]);
  std::mt19937 rng(11);
  for (int i = 0; i < 3; ++i) at.push_back(std::uniform_int_distribution<long>(1, static_cast<long>(all.size()))(rng));

  int damaged = 0;
  for (long n : at) {
    fs::copy_file(base, db_, fs::copy_options::overwrite_existing);
    fs::remove(db_ + ".img");
    const std::vector<Write> done = Load(db_, dir_ / "second.txt", true, n, -1, true, pool);
    ASSERT_FALSE(done.empty());
    const Write& cut = done.back();
    const std::string where = "killed before write " + std::to_string(n) + " (" + Describe(cut) + ")";
    ASSERT_TRUE(cut.cut) << where << ": the load was not killed there";
    // The load writes the same as in the traced run, so each kill lands where it was aimed.
    EXPECT_EQ(Describe(cut), Describe(all[static_cast<size_t>(n - 1)])) << where;
    const Outcome o = Judge(lines, where);
    EXPECT_EQ(o.committed, n > commit ? kFirst + kSecond : kFirst) << where;
    damaged += o.damaged ? 1 : 0;
  }
  // The kills after the commit and before the last node leave the file in place short of
  // the committed change (what a rebuild without the log reads).
  EXPECT_GE(damaged, 4);
}

INSTANTIATE_TEST_SUITE_P(Pools, CfgToolKillFlush, ::testing::Values(0, 10));

// A load of many batches killed at random moments, and right before a write picked at
// random: the database is some batch's committed state.
TEST_F(CfgToolKill, AtRandomMomentsAndWritesSomeCommittedBatchComesBack) {
  constexpr long kLines = 60000;
  const auto lines = ShuffledLines(kLines, 3);
  WriteText(dir_ / "big.txt", lines, 0, kLines);
  const fs::path empty = dir_ / "empty.cfg";
  fs::copy_file(db_, empty);
  // How long a whole load takes here, and how many writes it makes.
  const auto t0 = std::chrono::steady_clock::now();
  Load(db_, dir_ / "big.txt", false, 0);
  const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  fs::copy_file(empty, db_, fs::copy_options::overwrite_existing);
  fs::remove(db_ + ".img");
  const long writes = static_cast<long>(Load(db_, dir_ / "big.txt", true, 0).size());
  ASSERT_GT(writes, 100);

  std::mt19937 rng(5);
  std::vector<long> seen;
  for (int run = 0; run < 6; ++run) {
    fs::copy_file(empty, db_, fs::copy_options::overwrite_existing);
    fs::remove(db_ + ".img");
    std::string where;
    if (run % 2 == 0) {
      const int after = std::uniform_int_distribution<int>(static_cast<int>(ms / 10), static_cast<int>(ms * 9 / 10))(rng);
      Load(db_, dir_ / "big.txt", false, 0, after);
      where = "killed after " + std::to_string(after) + " ms of " + std::to_string(ms);
    } else {
      const long n = std::uniform_int_distribution<long>(1, writes)(rng);
      const auto done = Load(db_, dir_ / "big.txt", true, n);
      where = "killed before write " + std::to_string(n) + " of " + std::to_string(writes) +
              (done.empty() ? "" : " (" + Describe(done.back()) + ")");
    }
    const Outcome o = Judge(lines, where);
    seen.push_back(o.committed);
  }
  // The kills fell between the first batch and the last.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](long k) { return k > 0 && k < kLines; }));
}

// While another program holds the database open, cfgtool loads it shared: killed in the
// middle of a flush, the other program's next read finds the last committed batch, and it
// goes on writing.
TEST_F(CfgToolKill, AReaderThatHeldTheFileOpenFindsTheLastCommittedBatch) {
  constexpr long kLines = 30000;
  const auto lines = ShuffledLines(kLines, 9);
  WriteText(dir_ / "big.txt", lines, 0, kLines);
  char cs[64] = {};
  HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  ASSERT_GT(TSL_CfgRead(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, sizeof cs, nullptr, cs, nullptr), 0);
  const fs::path empty = dir_ / "empty.cfg";
  fs::copy_file(db_, empty);
  TSL_CfgClose(h);
  h = nullptr;
  const std::string name = fs::path(db_).filename().string();
  // Batches end by the clock, so a run does not write quite as the traced one did: the
  // kill is aimed again until it falls in the middle of a change.
  std::string where;
  bool unfinished = false;
  for (int attempt = 0; attempt < 5 && !unfinished; ++attempt) {
    if (h != nullptr) TSL_CfgClose(h);
    fs::copy_file(empty, db_, fs::copy_options::overwrite_existing);
    fs::remove(db_ + ".img");
    h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    ASSERT_GT(TSL_CfgRead(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, sizeof cs, nullptr, cs, nullptr), 0);
    const std::vector<Write> all = Load(db_, dir_ / "big.txt", true, 0);
    // In the middle of the node writes of a change that writes many nodes in place, from a
    // fifth of the load's run on: between its frame and the log header's mark that the
    // change is all in place.
    long n = 0;
    std::vector<long> nodes;  // of the change at hand
    for (size_t i = all.size() * (2 + attempt) / 10; i < all.size() && n == 0; ++i) {
      const Kind k = KindOf(all[i], name);
      if (k == Kind::Frame) nodes.clear();
      if (k == Kind::Node) nodes.push_back(static_cast<long>(i) + 1);
      if (k == Kind::LogHead && nodes.size() >= 6) n = nodes[nodes.size() / 2];
    }
    ASSERT_GT(n, 0) << "no change that overwrites committed nodes in the load's run";
    TSL_CfgClose(h);
    fs::copy_file(empty, db_, fs::copy_options::overwrite_existing);
    fs::remove(db_ + ".img");
    h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    ASSERT_GT(TSL_CfgRead(h, "LISTENERS/CONN01", "CONNECTSTRING", T_STRING, sizeof cs, nullptr, cs, nullptr), 0);
    const auto done = Load(db_, dir_ / "big.txt", true, n);
    ASSERT_FALSE(done.empty());
    where = "killed before write " + std::to_string(n) + " (" + Describe(done.back()) + ")";
    unfinished = done.back().cut && KindOf(done.back(), name) == Kind::Node;
  }
  ASSERT_TRUE(unfinished) << "no kill fell among the node writes of a change";
  // Copies as the kill left the file, before the reader puts it back.
  const std::string rebuilt = Copy("kept.cfg");
  const std::string text = db_ + ".seen";
  ASSERT_EQ(TSL_CfgUnloadEx(h, text.c_str(), 0, 0, 1, nullptr), 0);
  const int32_t one = 1;
  ASSERT_GT(TSL_CfgWrite(h, "AFTER", "KILL", T_LONG, 4, &one), 0);
  TSL_CfgClose(h);
  Entries seen;
  {
    std::ifstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
      if (line.rfind("LOAD/G", 0) == 0 && c != std::string::npos && line.compare(b + 1, c - b - 1, "LONG") == 0)
        seen[line.substr(0, b)] = std::stol(line.substr(c + 1));
    }
  }
  std::string why;
  const long k = PrefixOf(seen, lines, &why);
  EXPECT_GT(k, 0) << where << ": " << why;
  EXPECT_LT(k, kLines) << where;
  ASSERT_EQ(TSL_CfgRebuild(rebuilt.c_str(), (dir_ / "kept.new").c_str()), 0);
  EXPECT_EQ(Loaded((dir_ / "kept.new").string()), seen) << where;
  EXPECT_EQ(Loaded(db_), seen) << where;
  EXPECT_EQ(TSL_CfgCheck(db_.c_str()), 0) << where;
  h = TSL_CfgOpen(db_.c_str(), 0);
  int32_t after = 0;
  EXPECT_EQ(TSL_CfgRead(h, "AFTER", "KILL", T_LONG, 4, nullptr, &after, nullptr), 4);
  EXPECT_EQ(after, 1);
  TSL_CfgClose(h);
}

// The load of the test above as a process of its own: the text's lines written one by one
// at level 0, so that the close writes them all as one change, and no batch cut by the
// clock makes one run write otherwise than another.
int LoadAsOneChange(const char* db, const char* text) {
  HCFG h = TSL_CfgOpen(db, TSL_CFG_READWRITE | TSL_CFG_EXCLUSIVE);
  if (TSL_CfgBadHandle(h)) return 2;
  TSL_CfgSetTransLevel(h, 0);
  std::ifstream in(text);
  std::string line;
  int rc = 0;
  while (rc == 0 && std::getline(in, line)) {
    const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
    if (c == std::string::npos) return 3;
    const int32_t v = static_cast<int32_t>(std::stol(line.substr(c + 1)));
    if (TSL_CfgWrite(h, line.substr(0, a).c_str(), line.substr(a + 1, b - a - 1).c_str(), T_LONG, 4, &v) <= 0) rc = 4;
  }
  TSL_CfgClose(h);
  return rc;
}

int main(int argc, char** argv) {
  const char* db = std::getenv("CFGKILL_ONE_CHANGE_DB");
  const char* text = std::getenv("CFGKILL_ONE_CHANGE_TEXT");
  if (db != nullptr && text != nullptr) return LoadAsOneChange(db, text);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
