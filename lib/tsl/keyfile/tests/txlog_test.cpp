// The transaction log inside a keyed file, read back from the file's bytes: its rules,
// its entries for every write phase, its growth, the mirror it keeps, the rebuild that
// carries it over, and writers killed while it is on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/repair.h"
#include "raw_file.h"

namespace {

using namespace kftest;

// Create, open and rebuild targets all pass this same table. The records go into index 1; the lock
// entries of one test go to index 20, which is not listed here.
const KINDEXDEF kDefs[] = {{1, 0, nullptr}, {0, 0, nullptr}};

// Equality leaves out id and seq on purpose: a rebuild numbers the entries again, so old and new
// logs can only be matched by type and payload.
struct LogEntry {
  int32_t id;
  int seq;
  int type;
  std::vector<uint8_t> payload;
  bool operator==(const LogEntry& o) const { return type == o.type && payload == o.payload; }
};
// The chain shows in these fields: the first node has level -2 and link0 -1, each later one level
// -3 and link0 0, and a next of 0 ends the log.
struct LogNode {
  int32_t node;
  int level;
  int32_t link0, next;
};

// The active log as the file holds it.
std::vector<LogEntry> ReadLog(const std::string& path, std::vector<LogNode>* nodes = nullptr) {
  // Header word 344 names the first log node. Without a log it is -1, so the loop is never entered
  // and the result is empty. The hop limit ends the walk should the links form a circle.
  std::vector<LogEntry> out;
  int32_t n = Word(ReadAt(path, 0, 352), 344);
  for (int hops = 0; n > 0 && hops < 10000; ++hops) {
    auto d = ReadAt(path, NodeOff(n), kNode);
    if (nodes) nodes->push_back(LogNode{n, Half(d, 12), Word(d, 0), Word(d, 4)});
    // Entries start behind the 18-byte node header, whose bytes 14 and 15 hold their count. Each
    // has 14 bytes of its own before the payload, with the payload length in byte 13. An entry at
    // 18 with a 4-byte payload is therefore followed by one at 36.
    size_t at = 18;
    for (int i = 0; i < (d[14] | d[15] << 8); ++i) {
      LogEntry e{Word(d, at), d[at + 4] | d[at + 5] << 8, d[at + 12], {}};
      e.payload.assign(d.begin() + long(at) + 14, d.begin() + long(at) + 14 + d[at + 13]);
      out.push_back(e);
      at += 14 + d[at + 13];
    }
    n = Word(d, 4);
  }
  return out;
}

// Runs the Python reader, so the tree is judged by code apart from the library. A failed start or
// a nonzero exit fails the test but still returns what was read. Lines of 4096 bytes or more would
// come back in pieces and upset tests that count lines.
std::vector<std::string> Tree(const std::string& file) {
  std::string cmd = "python3 " VZK_SOURCE_DIR "/lib/tsl/keyfile/tests/format_reader.py --tree " + file;
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::string> out;
  char line[4096];
  while (p && std::fgets(line, sizeof line, p)) out.emplace_back(line);
  EXPECT_EQ(p ? pclose(p) : -1, 0);
  return out;
}

// Zero padding makes byte order equal number order for 0 to 99999, and gives each key six
// characters: 7 becomes k00007.
std::string Key(int i) {
  char k[16];
  std::snprintf(k, sizeof k, "k%05d", i);
  return k;
}
// The letters follow from i and len alone, so expected data can be computed again instead of
// stored. Even i starts at 'A', odd i at 'N', since 13 is half the alphabet.
std::string Data(int i, int len) {
  std::string d;
  for (int j = 0; j < len; ++j) d += char('A' + (i * 13 + j) % 26);
  return d;
}

// Each test gets a fresh directory, removed with everything in it afterwards, so tests can pick
// fixed file names without meeting each other's files.
class TxLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kf_txlog_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/t.kf";
  }
  void TearDown() override { (void)!system(("rm -rf " + dir_).c_str()); }
  // Leaves the file closed, so a test opens it with the mode it needs. A failed assertion here
  // ends only this helper; the test itself runs on.
  void Create(const std::string& p, char mode = 'E') {
    KFCB f;
    ASSERT_EQ(bcreate(&f, p.c_str(), mode, 1, kDefs), 0);
    ASSERT_EQ(mclose(&f), 0);
  }
  std::string dir_, path_;
};

TEST_F(TxLog, BeginningRules) {
  Create(path_);
  KFCB f, m;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  EXPECT_EQ(transtst(&f), 0);
  // transbeg is refused until csetfile switches the handle to mode 4, which is why the other tests
  // call csetfile before it.
  EXPECT_EQ(transbeg(&f, 3, nullptr), KF_TXMODE) << "file mode 3";
  ASSERT_EQ(csetfile(&f, 4), 0);
  EXPECT_EQ(transbeg(&f, 0, nullptr), KF_BADARG);
  EXPECT_EQ(transbeg(&f, 1, &m), KF_NOTOPEN) << "mirror not open";
  std::string mp = dir_ + "/m.kf";
  Create(mp);
  ASSERT_EQ(bopen(&m, mp.c_str(), 'E', 2, kDefs), 0);
  EXPECT_EQ(transbeg(&f, 3, &m), KF_BADARG) << "a mirror with key logging only";
  // None of the refused calls may have started a log, so the header still names no node.
  EXPECT_EQ(Word(ReadAt(path_, 0, 352), 344), -1);

  ASSERT_EQ(transbeg(&f, 3, nullptr), 0);
  const int32_t first = Word(ReadAt(path_, 0, 352), 344);
  ASSERT_GT(first, 0);
  auto node = ReadAt(path_, NodeOff(first), kNode);
  EXPECT_EQ(Word(node, 0), -1);
  EXPECT_EQ(Word(node, 4), 0);
  EXPECT_EQ(Half(node, 12), -2);
  EXPECT_EQ(Half(node, 14), 0);
  // Bytes still free for entries. With the 18-byte header the empty node makes 16384 bytes.
  EXPECT_EQ(Half(node, 16), 16366);
  EXPECT_EQ(transtst(&f), KF_LOGEMPTY);
  ASSERT_EQ(transbeg(&f, 3, nullptr), 0) << "an empty log of this handle is used again";
  EXPECT_EQ(Word(ReadAt(path_, 0, 352), 344), first);

  ASSERT_EQ(cdupadd(&f, 1, "a", 1, "x", 1), 0);
  EXPECT_EQ(transtst(&f), KF_LOGENTRIES);
  EXPECT_EQ(transbeg(&f, 3, nullptr), KF_LOGENTRIES);
  ASSERT_EQ(mclose(&f), 0);
  ASSERT_EQ(mclose(&m), 0);
  // Closing leaves the log named by the header; the next handle sees it.
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  EXPECT_EQ(Word(ReadAt(path_, 0, 352), 344), first);
  EXPECT_EQ(transtst(&f), KF_LOGENTRIES);
  // Set again for the new handle, so that the refusal below comes from the old entries and not
  // from the mode.
  csetfile(&f, 4);
  EXPECT_EQ(transbeg(&f, 3, nullptr), KF_LOGENTRIES);
  ASSERT_EQ(mclose(&f), 0);
}

// Per transaction type: which entries every write phase leaves.
TEST_F(TxLog, EntriesOfEveryWritePhase) {
  for (int type = 1; type <= 3; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    unlink(path_.c_str());
    Create(path_);
    std::string mp = dir_ + "/m.kf";
    unlink(mp.c_str());
    // The mirror starts as a byte copy, taken while the file is closed.
    ASSERT_EQ(system(("cp " + path_ + " " + mp).c_str()), 0);
    KFCB f, m;
    ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
    ASSERT_EQ(bopen(&m, mp.c_str(), 'E', 2, kDefs), 0);
    csetfile(&f, 4);
    // Type 3 logs keys only and takes no mirror. Types 1 and 2 log nodes and get one here; type 2
    // leaves out the key entries.
    ASSERT_EQ(transbeg(&f, type, type == 3 ? nullptr : &m), 0);
    // Read after transbeg, because this header word is the id that all entries of the transaction
    // must carry.
    const int32_t id = Word(ReadAt(path_, 0, 352), 0);
    ASSERT_EQ(cdupadd(&f, 1, "alpha", 7, "data", 4), 0);
    ASSERT_EQ(cdelete(&f, 1, "alpha", 7), 0);
    // Lock entries change the file too, so they take part in the four phases counted below, yet
    // they must leave no key entry.
    const uint8_t lockKey[] = {3, 1, 1, 'z'};
    ASSERT_EQ(cdupadd(&f, 20, lockKey, 7, "\x01\x00", 2), 0);  // a lock entry
    ASSERT_EQ(cdelete(&f, 20, lockKey, 7), 0);
    auto log = ReadLog(path_);
    ASSERT_FALSE(log.empty());
    int phases = 0, adds = 0, dels = 0, nodes = 0;
    bool open = false;
    for (size_t i = 0; i < log.size(); ++i) {
      const LogEntry& e = log[i];
      EXPECT_EQ(e.seq, int(i) + 1);
      EXPECT_EQ(e.id, id);
      if (e.type == KF_LOG_BEGIN) {
        EXPECT_FALSE(open);
        open = true;
      } else if (e.type == KF_LOG_END) {
        EXPECT_TRUE(open);
        open = false;
        ++phases;
      } else {
        EXPECT_TRUE(open) << "entry type " << e.type << " outside a phase";
      }
      if (e.type == KF_LOG_ADDED || e.type == KF_LOG_DELETED) {
        ASSERT_GE(e.payload.size(), 7u);
        // The first payload byte counts the bytes after it, not itself. The index follows in byte
        // 1, and the key starts at byte 7 with its closing zero.
        EXPECT_EQ(e.payload[0] + 1, int(e.payload.size()));
        EXPECT_EQ(e.payload[1], 1) << "only index 1 is logged, never the locks";
        EXPECT_EQ(std::string(e.payload.begin() + 7, e.payload.begin() + 13), std::string("alpha\0", 6));
        (e.type == KF_LOG_ADDED ? adds : dels)++;
      }
      if (e.type == KF_LOG_NODE) {
        EXPECT_EQ(e.payload.size(), 4u);
        ++nodes;
      }
    }
    EXPECT_FALSE(open);
    // One phase for each of the two adds and two deletes.
    EXPECT_EQ(phases, 4);
    EXPECT_EQ(adds, type == 2 ? 0 : 1);
    EXPECT_EQ(dels, type == 2 ? 0 : 1);
    if (type == 3) {
      EXPECT_EQ(nodes, 0);
    } else {
      EXPECT_GT(nodes, 0);
    }
    ASSERT_EQ(mclose(&f), 0);
    ASSERT_EQ(mclose(&m), 0);
  }
}

TEST_F(TxLog, FullLogNodeContinuesInANewNode) {
  Create(path_);
  KFCB f;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  csetfile(&f, 4);
  ASSERT_EQ(transbeg(&f, 3, nullptr), 0);
  // An add leaves at least a begin, an added and an end entry: three times 14 bytes plus a 14-byte
  // payload for the key, 56 in all. So 300 adds need 16800 bytes or more, beyond the 16366 of one
  // node.
  for (int i = 0; i < 300; ++i) {
    std::string d = Data(i, 60);
    ASSERT_EQ(cdupadd(&f, 1, Key(i).c_str(), i, d.data(), int32_t(d.size())), 0);
  }
  ASSERT_EQ(mclose(&f), 0);
  std::vector<LogNode> nodes;
  auto log = ReadLog(path_, &nodes);
  ASSERT_GE(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].level, -2);
  EXPECT_EQ(nodes[0].link0, -1);
  for (size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].level, -3);
    EXPECT_EQ(nodes[i].link0, 0);
    EXPECT_EQ(nodes[i - 1].next, nodes[i].node);
  }
  EXPECT_EQ(nodes.back().next, 0);
  int adds = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    // The sequence number has 16 bits and runs on across nodes; after 65535 comes 0.
    EXPECT_EQ(log[i].seq, int(i + 1) & 0xffff);
    adds += log[i].type == KF_LOG_ADDED;
  }
  EXPECT_EQ(adds, 300);
}

TEST_F(TxLog, MirrorStaysEqual) {
  Create(path_);
  std::string mp = dir_ + "/m.kf";
  ASSERT_EQ(system(("cp " + path_ + " " + mp).c_str()), 0);
  KFCB f, m;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  ASSERT_EQ(bopen(&m, mp.c_str(), 'E', 2, kDefs), 0);
  csetfile(&f, 4);
  ASSERT_EQ(transbeg(&f, 1, &m), 0);
  // 7919 shares no factor with 1500, so the keys are a shuffled run of 1500 different ones. Every
  // third is deleted at once, 500 in all, which leaves the 1000 lines expected below.
  for (int i = 0; i < 1500; ++i) {
    std::string d = Data(i, 90);
    ASSERT_EQ(cdupadd(&f, 1, Key(i * 7919 % 1500).c_str(), i, d.data(), int32_t(d.size())), 0);
    if (i % 3 == 0) {
      ASSERT_EQ(cdelete(&f, 1, Key(i * 7919 % 1500).c_str(), i), 0);
    }
  }
  ASSERT_EQ(mclose(&f), 0);
  ASSERT_EQ(mclose(&m), 0);
  auto main = Tree(path_);
  EXPECT_EQ(main.size(), 1000u);
  EXPECT_EQ(Tree(mp), main);
  ASSERT_EQ(bopen(&m, mp.c_str(), 'E', 1, kDefs), 0);
  EXPECT_EQ(bcheck(&m), 0) << m.checkCode << " at " << m.checkNode;
  char buf[128];
  // Operation 1 wrote key 7919 % 1500 = 419 and did not delete it, so the mirror must hold it with
  // that operation's data.
  EXPECT_EQ(cfind(&m, 1, Key(7919 % 1500).c_str(), 1, buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf, size_t(m.placed)), Data(1, 90));
  ASSERT_EQ(mclose(&m), 0);
}

TEST_F(TxLog, RebuildCarriesTheLogOver) {
  Create(path_);
  KFCB f;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  csetfile(&f, 4);
  ASSERT_EQ(transbeg(&f, 3, nullptr), 0);
  for (int i = 0; i < 400; ++i) {
    std::string d = Data(i, 120);
    ASSERT_EQ(cdupadd(&f, 1, Key(i).c_str(), i, d.data(), int32_t(d.size())), 0);
    // Deletes the key added just before: at i = 3 key 2 goes, at i = 7 key 6. Of 400 keys 300
    // stay.
    if (i % 4 == 3) {
      ASSERT_EQ(cdelete(&f, 1, Key(i - 1).c_str(), i - 1), 0);
    }
  }
  ASSERT_EQ(mclose(&f), 0);
  const auto oldLog = ReadLog(path_);
  const auto oldTree = Tree(path_);
  // Leave the write-in-progress word behind, as a writer killed in a phase would.
  {
    int fd = open(path_.c_str(), O_WRONLY);
    // Low byte first this is 0x33bd, or 13245, the value the killed-writer test looks for at the
    // same offset.
    const uint8_t w[2] = {0xbd, 0x33};
    ASSERT_EQ(pwrite(fd, w, 2, 1010), 2);
    close(fd);
  }
  EXPECT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), KF_DAMAGEMARK);
  std::string np = dir_ + "/n.kf";
  KFCB n;
  ASSERT_EQ(bcreate(&n, np.c_str(), 'E', 1, kDefs), 0);
  // An unknown format is refused without spoiling the target, since the next rebuild uses the same
  // handle n.
  EXPECT_EQ(bbuild(path_.c_str(), &n, 9), KF_BADFORMAT);
  // Static, so the lambda can count without a capture; one with a capture would not convert to a
  // plain function pointer. It is set to 0 separately because a static keeps its value when the
  // test is repeated in one process.
  static int calls;
  calls = 0;
  ASSERT_EQ(_bbuild(path_.c_str(), &n, 1, [](KFCB*, int32_t) { ++calls; }), 0);
  EXPECT_EQ(checkpsp(&n), 'C');
  EXPECT_GE(calls, 3);
  EXPECT_EQ(Tree(np), oldTree);
  // The new log holds the old entries in their order, between its own phase markers.
  auto newLog = ReadLog(np);
  // The two extra entries are at least one begin and one end of the rebuild itself. This check
  // also keeps the comparison below inside newLog.
  ASSERT_GE(newLog.size(), oldLog.size() + 2);
  EXPECT_EQ(newLog[0].type, KF_LOG_BEGIN);
  // Shifted by one, as entry 0 is the rebuild's own begin marker.
  EXPECT_TRUE(std::equal(oldLog.begin(), oldLog.end(), newLog.begin() + 1));
  for (size_t i = 0; i < newLog.size(); ++i) EXPECT_EQ(newLog[i].seq, int(i + 1) & 0xffff);
  ASSERT_EQ(bopen(&n, np.c_str(), 'E', 2, kDefs), 0);
  EXPECT_EQ(bcheck(&n), 0);
  EXPECT_EQ(transtst(&n), KF_LOGENTRIES);
  EXPECT_EQ(cfind(&n, 16, "TRANSRBLD", 0, nullptr, 0), KF_NOTFOUND) << "the replay list is gone";
  ASSERT_EQ(mclose(&n), 0);
}

// A writer killed inside the write of the log's last node leaves the node's first part new
// and the rest as it was: a rebuild carries the log over up to there. The same break in an
// earlier node still refuses the log.
TEST_F(TxLog, TornLastLogNodeEndsTheLogThere) {
  Create(path_);
  KFCB f;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'E', 2, kDefs), 0);
  csetfile(&f, 4);
  ASSERT_EQ(transbeg(&f, 3, nullptr), 0);
  for (int i = 0; i < 400; ++i) {
    std::string d = Data(i, 120);
    ASSERT_EQ(cdupadd(&f, 1, Key(i).c_str(), i, d.data(), int32_t(d.size())), 0);
  }
  ASSERT_EQ(mclose(&f), 0);
  std::vector<LogNode> nodes;
  const auto oldLog = ReadLog(path_, &nodes);
  const auto oldTree = Tree(path_);
  ASSERT_GE(nodes.size(), 2u);
  const std::string intact = dir_ + "/intact.kf";
  // Kept whole for the second case, because the first tear changes path_ itself.
  ASSERT_EQ(system(("cp " + path_ + " " + intact).c_str()), 0);
  // The node's entries from half way on read as the zeros the node held before.
  auto tear = [&](const std::string& file, int32_t node) {
    auto d = ReadAt(file, NodeOff(node), kNode);
    // Half 16 holds the free bytes, so the rest of 16366 is in use. With 6366 free, 10000 are used
    // and the zeros start at 18 + 5000 = 5018. The entry count in the header stays, so it now
    // promises more entries than can be read.
    const size_t used = size_t(16366 - Half(d, 16));
    std::fill(d.begin() + long(18 + used / 2), d.end(), 0);
    WriteAt(file, NodeOff(node), d);
    WriteAt(file, 1010, {0xbd, 0x33});  // the write-in-progress word a killed writer leaves
  };
  auto rebuild = [&](const std::string& file, const std::string& into) {
    KFCB n;
    EXPECT_EQ(bcreate(&n, into.c_str(), 'E', 1, kDefs), 0);
    return bbuild(file.c_str(), &n, 1);
  };

  tear(path_, nodes.back().node);
  const std::string np = dir_ + "/n.kf";
  ASSERT_EQ(rebuild(path_, np), 0);
  // Only a log node was torn, so the records must all come through even though the log is cut
  // short.
  EXPECT_EQ(Tree(np), oldTree);
  const auto newLog = ReadLog(np);
  // Counts the old entries found again in order; newLog is read one ahead because it opens with
  // the rebuild's own begin marker.
  size_t k = 0;
  while (k + 1 < newLog.size() && k < oldLog.size() && newLog[k + 1] == oldLog[k]) ++k;
  EXPECT_GT(k, 0u);
  EXPECT_LT(k, oldLog.size()) << "the torn entries are not carried over";
  EXPECT_EQ(oldLog[k - 1].type, KF_LOG_END) << "the carried log ends with a whole phase";
  // Whatever follows the carried entries may only be phase markers, so no half-read entry slips
  // in.
  for (size_t i = k + 1; i < newLog.size(); ++i)
    EXPECT_TRUE(newLog[i].type == KF_LOG_BEGIN || newLog[i].type == KF_LOG_END) << "entry " << i;

  tear(intact, nodes.front().node);
  EXPECT_EQ(rebuild(intact, dir_ + "/m.kf"), KF_BADLOG);
}

// ---- Writers killed while the log is on ---------------------------------------------

constexpr int kData = 200;

// Operation i: every fifth deletes the key added two operations before, the others add.
int Op(KFCB* f, int i) {
  if (i % 5 == 4) return cdelete(f, 1, Key(i - 2).c_str(), i - 2);
  std::string d = Data(i, kData);
  return cdupadd(f, 1, Key(i).c_str(), i, d.data(), int32_t(d.size()));
}

// The contents after the first ops operations. Model(5) holds keys 0, 1 and 3, since operation 4
// removed key 2.
std::map<std::string, std::string> Model(int ops) {
  std::map<std::string, std::string> m;
  for (int i = 0; i < ops; ++i) {
    if (i % 5 == 4) m.erase(Key(i - 2));
    else m[Key(i)] = Data(i, kData);
  }
  return m;
}

// Ends on any nonzero code, not just the end of the index; a read error thus gives a short map,
// which the comparison with Model shows. The key is taken up to its zero byte, the data by its
// placed length.
std::map<std::string, std::string> Contents(KFCB* f) {
  std::map<std::string, std::string> m;
  char buf[512];
  for (int rc = cfirst(f, 1, buf, sizeof buf); rc == 0; rc = cnext(f, 1, buf, sizeof buf))
    m[reinterpret_cast<const char*>(f->curEntry)] = std::string(buf, size_t(f->placed));
  return m;
}

int DamageWord(const std::string& path) {
  auto b = ReadAt(path, 1010, 2);
  return b[0] | b[1] << 8;
}

TEST_F(TxLog, KilledWriterLeavesACleanFileOrOneRebuiltToItsLastOperation) {
  // The printed seed brings back the delays, but not the exact point at which a writer is killed.
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  int clean = 0, rebuilt = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    unlink(path_.c_str());
    Create(path_);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
      close(done[0]);
      KFCB f;
      // _exit skips the exit handlers and stdio buffers inherited from the test process. The
      // different codes tell which step failed.
      if (bopen(&f, path_.c_str(), 'E', 2, kDefs) != 0) _exit(10);
      csetfile(&f, 4);
      if (transbeg(&f, 3, nullptr) != 0) _exit(11);
      for (int i = 0; i < 20000; ++i) {
        if (Op(&f, i) != 0) _exit(12);
        // Reported only after the operation returned, so each number in the pipe stands for a
        // finished one. The parent reads after the kill; should the pipe fill up, the child waits
        // here, between operations.
        if (write(done[1], &i, sizeof i) != sizeof i) _exit(13);
      }
      _exit(0);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the pipe.
    close(done[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 400)(rng)));
    if (round % 2 == 1) {
      // Catch it inside a write phase.
      for (int t = 0; t < 3000; ++t) {
        // The child is stopped before the word is read, so it cannot leave the phase between the
        // look and the kill. On a hit it stays stopped; otherwise it runs on for a moment and is
        // tried again.
        kill(child, SIGSTOP);
        int st = 0;
        if (waitpid(child, &st, WUNTRACED) != child || !WIFSTOPPED(st)) break;
        if (DamageWord(path_) == 13245) break;
        kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(50, 900)(rng)));
      }
    }
    // SIGKILL also ends a stopped process, so both ways out of the sampling need nothing more.
    kill(child, SIGKILL);
    int st = 0;
    waitpid(child, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the writer ended by itself: " << st;
    // Stays -1 when no operation was reported. With last = 7, operations 0 to 7 are done and 8 is
    // open, so the file must equal Model(8) or Model(9).
    int last = -1, v;
    while (read(done[0], &v, sizeof v) == sizeof v) last = v;
    close(done[0]);
    // Operations 0 .. last completed; the next one may or may not have.
    const auto before = Model(last + 1), after = Model(last + 2);

    KFCB f;
    int rc = bopen(&f, path_.c_str(), 'E', 2, kDefs);
    std::string checked = path_;
    if (rc == KF_DAMAGEMARK) {
      ++rebuilt;
      checked = dir_ + "/rebuilt.kf";
      unlink(checked.c_str());
      KFCB n;
      ASSERT_EQ(bcreate(&n, checked.c_str(), 'E', 1, kDefs), 0);
      ASSERT_EQ(bbuild(path_.c_str(), &n, 1), 0);
      ASSERT_EQ(bopen(&f, checked.c_str(), 'E', 2, kDefs), 0);
    } else {
      ASSERT_EQ(rc, 0);
      ++clean;
    }
    EXPECT_EQ(bcheck(&f), 0) << f.checkCode << " at node " << f.checkNode;
    auto got = Contents(&f);
    EXPECT_TRUE(got == before || got == after)
        << "after " << last + 1 << " operations the file holds " << got.size() << " keys; expected "
        << before.size() << " or " << after.size();
    // Without a reported operation the writer may have died before it had a log, so nothing is
    // asked of it then.
    if (last >= 0) {
      EXPECT_EQ(transtst(&f), KF_LOGENTRIES);
    }
    ASSERT_EQ(mclose(&f), 0);
    std::string bad = dir_ + "/bad.kf";
    unlink(bad.c_str());
    EXPECT_EQ(ccheck(checked.c_str(), bad.c_str()), 0);
  }
  std::printf("%d files opened clean, %d were rebuilt\n", clean, rebuilt);
  // Mostly up to the odd rounds, which seek out a write phase; without one the rebuild path above
  // would go untested.
  EXPECT_GT(rebuilt, 0) << "no writer was caught inside a write phase";
}

}  // namespace
