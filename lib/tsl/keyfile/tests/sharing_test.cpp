// Processes sharing one keyed file: mixed work of several processes against a replay of
// what they reported, processes killed at any moment, share slots, bounded lock waits
// and key locks taken from inside read phases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../engine.h"
#include "../sharing.h"
#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/records.h"
#include "tsl/keyfile/repair.h"
#include "vzk/os/write_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string o;
  for (unsigned char c : s) {
    o += d[c >> 4];
    o += d[c & 15];
  }
  return o.empty() ? "-" : o;
}

pid_t Spawn(const std::function<int()>& body) {
  pid_t p = fork();
  if (p == 0) {
    int rc = 99;
    rc = body();
    _exit(rc);
  }
  return p;
}

// Waits for a child at most `seconds`; -1 when it had to be killed (a hang).
int Reap(pid_t p, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(p, &st, WNOHANG);
    if (r == p) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (Clock::now() > end) {
      kill(p, SIGKILL);
      waitpid(p, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int DamageWord(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  uint8_t b[2] = {};
  ssize_t n = pread(fd, b, 2, 1010);
  close(fd);
  return n == 2 ? b[0] | b[1] << 8 : -1;
}

class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kf_share_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/s.kf";
    KFCB f;
    ASSERT_EQ(bcreate(&f, path_.c_str(), 'S', 1, kDefs), 0);
    ASSERT_EQ(mclose(&f), 0);
  }
  void TearDown() override { (void)!system(("rm -rf " + dir_).c_str()); }
  static constexpr KINDEXDEF kDefs[] = {{1, 0, nullptr}, {0, 0, nullptr}};
  std::string dir_, path_;
};

// Eight processes add, change, delete and read overlapping keys. Every write that
// succeeded is logged with the update counter of its phase; replaying the logs in that
// order must give exactly the file's contents.
TEST_F(Sharing, EightProcessesMatchTheReplayOfTheirSuccesses) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  constexpr int kProcs = 8, kOps = 150, kKeys = 40;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    kids.push_back(Spawn([&, p] {
      std::mt19937 rng(seed + unsigned(p));
      KFCB f;
      if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
      FILE* log = std::fopen((dir_ + "/log" + std::to_string(p)).c_str(), "w");
      for (int i = 0; i < kOps; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%02d", int(rng() % kKeys));
        std::string data = std::string(key) + "/" + std::to_string(p) + "/" + std::to_string(i);
        data.append(rng() % 300, 'x');  // sometimes several pieces
        int op = int(rng() % 10), rc;
        if (op < 4) rc = cunqadd(&f, 1, key, 1, data.data(), int32_t(data.size()));
        else if (op < 6) rc = cchange(&f, 1, key, 1, data.data(), int32_t(data.size()));
        else if (op < 8) rc = cdelete(&f, 1, key, 1);
        else {
          char buf[512];
          rc = cfind(&f, 1, key, 0, buf, sizeof buf);
          if (rc >= 0 && rc <= 2) {
            std::string got(reinterpret_cast<char*>(f.curEntry), size_t(f.curKeyLen - 1));
            if (std::string(buf, 3) != got) return 20;  // data of another key
            // The cursor moves on from its saved entry even after others wrote.
            std::this_thread::yield();
            int n = cnext(&f, 1, nullptr, 0);
            if (n == 0 && std::string(reinterpret_cast<char*>(f.curEntry)) <= got) {
              std::fprintf(stderr, "find %s rc %d got %s next %s\n", key, rc, got.c_str(),
                           reinterpret_cast<char*>(f.curEntry));
              return 21;
            }
            if (n != 0 && n != -1) return 22;
          } else if (rc != -1) {
            return 23;
          }
          continue;
        }
        if (rc == 0) {
          std::fprintf(log, "%d %d %s %s\n", tsl::kf::F(&f).hdr.updCount, op < 6 ? 1 : 0, key,
                       op < 6 ? data.c_str() : "-");
        } else if (rc != -1) {
          std::fprintf(stderr, "child %d op %d: %d\n", p, op, rc);
          return 30;
        }
      }
      std::fclose(log);
      return mclose(&f) == 0 ? 0 : 40;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(Reap(k, 120), 0);

  std::map<int, std::string> ordered;  // counter -> "put key data" / "del key"
  for (int p = 0; p < kProcs; ++p) {
    FILE* log = std::fopen((dir_ + "/log" + std::to_string(p)).c_str(), "r");
    ASSERT_NE(log, nullptr);
    int ctr, put;
    char key[16], data[1024];
    while (std::fscanf(log, "%d %d %15s %1023s", &ctr, &put, key, data) == 4) {
      ASSERT_EQ(ordered.count(ctr), 0u) << "two writes in one phase " << ctr;
      ordered[ctr] = std::string(put ? "+" : "-") + key + " " + data;
    }
    std::fclose(log);
  }
  std::map<std::string, std::string> model;
  for (auto& [ctr, line] : ordered) {
    std::string key = line.substr(1, 3);
    if (line[0] == '+') model[key] = line.substr(5);
    else model.erase(key);
  }
  KFCB f;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'S', 1, kDefs), 0);
  std::map<std::string, std::string> file;
  char buf[1024];
  for (int rc = cfirst(&f, 1, buf, sizeof buf); rc == 0; rc = cnext(&f, 1, buf, sizeof buf))
    file[reinterpret_cast<char*>(f.curEntry)] = std::string(buf, size_t(f.placed));
  ASSERT_EQ(mclose(&f), 0);
  EXPECT_EQ(file, model);

  std::string listing = dir_ + "/listing.txt";
  FILE* out = std::fopen(listing.c_str(), "w");
  for (auto& [k, d] : model) std::fprintf(out, "1 %s 1 %s\n", Hex(k).c_str(), Hex(d).c_str());
  std::fclose(out);
  std::string cmd = "python3 " VZK_SOURCE_DIR "/lib/tsl/keyfile/tests/format_reader.py --check " + path_ +
                    " " + listing;
  EXPECT_EQ(system(cmd.c_str()), 0);
}

// A process killed inside a write phase of file mode 4 leaves the damage marker: the
// others are not left waiting, their next write phase answers -40, and so does every
// later open.
TEST_F(Sharing, KilledWriterLeavesTheDamageMarker) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t victim = Spawn([&] {
    KFCB f;
    if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
    csetfile(&f, 4);
    (void)!write(ready[1], "r", 1);
    for (int i = 0;; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "v%05d", i % 500);
      int rc = cchange(&f, 1, key, 1, "victim", 6);
      if (rc != 0 && rc != -1) std::fprintf(stderr, "victim %d\n", rc);
    }
  });
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::vector<pid_t> survivors;
  for (int p = 0; p < 3; ++p) {
    survivors.push_back(Spawn([&, p] {
      tsl::kf::SetLockWaitMs(5000);
      KFCB f;
      if (int rc = bopen(&f, path_.c_str(), 'S', 2, kDefs); rc != 0) {
        std::fprintf(stderr, "survivor open %d\n", rc);
        return 10;
      }
      csetfile(&f, 4);
      (void)!write(ready[1], "s", 1);
      close(go[1]);
      char g;
      (void)!read(go[0], &g, 1);  // until the victim is dead
      auto end = Clock::now() + std::chrono::seconds(30);
      for (int i = 0; Clock::now() < end; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "s%d-%04d", p, i % 300);
        int rc = csave(&f, 1, key, 1, "survivor", 8);
        if (rc == KF_DAMAGEMARK) return 40;
        if (rc != 0) return 50;
        char buf[16];
        rc = cfind(&f, 1, key, 1, buf, sizeof buf);
        if (rc != 0) return 51;
      }
      return 0;
    }));
  }
  for (int p = 0; p < 3; ++p) ASSERT_EQ(read(ready[0], &c, 1), 1);
  // Stop the victim until it is caught inside a write phase, then kill it there.
  bool caught = false;
  for (int i = 0; i < 5000 && !caught; ++i) {
    kill(victim, SIGSTOP);
    int st = 0;
    if (waitpid(victim, &st, WUNTRACED) != victim || !WIFSTOPPED(st)) break;
    if (DamageWord(path_) == 13245) {
      kill(victim, SIGKILL);
      caught = true;
    } else {
      kill(victim, SIGCONT);
      std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 500));
    }
  }
  if (!caught) kill(victim, SIGKILL);
  Reap(victim, 10);
  close(go[1]);
  ASSERT_TRUE(caught) << "the victim was never stopped inside a write phase";
  for (pid_t s : survivors) EXPECT_EQ(Reap(s, 60), 40);
  EXPECT_EQ(DamageWord(path_), 13245);
  KFCB f;
  EXPECT_EQ(bopen(&f, path_.c_str(), 'S', 2, kDefs), KF_DAMAGEMARK);
  EXPECT_EQ(checkpsp(&f), 'C');
}

// Writers killed at random moments never leave the others waiting: every survivor
// finishes its work without a sharing error (what a half-written phase damaged may
// answer other codes; the check of damaged files is not this test's business).
TEST_F(Sharing, SurvivorsOfRandomKillsNeverHang) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 4; ++round) {
    std::vector<pid_t> kids;
    for (int p = 0; p < 4; ++p) {
      kids.push_back(Spawn([&, p] {
        tsl::kf::SetLockWaitMs(10000);
        KFCB f;
        if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
        for (int i = 0; i < 400; ++i) {
          char key[16];
          std::snprintf(key, sizeof key, "r%d-%03d", p, i % 97);
          int rc = csave(&f, 1, key, 1, key, 8);
          if (rc == KF_NOPHASE) return 2;
          if (rc == KF_DAMAGEMARK) return 0;
          rc = cfind(&f, 1, key, 0, nullptr, 0);
          if (rc == KF_NOPHASE) return 2;
        }
        return 0;
      }));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    kill(kids[0], SIGKILL);
    // Killed, or done before the kill: a write half done by an earlier round's victim may
    // have left the damage mark, at which every writer stops at once.
    const int victim = Reap(kids[0], 10);
    EXPECT_TRUE(victim == 128 + SIGKILL || victim == 0) << "round " << round << ": " << victim;
    for (size_t k = 1; k < kids.size(); ++k) EXPECT_EQ(Reap(kids[k], 60), 0) << "round " << round;
  }
}

// Shared at transaction level 0 (nothing synced), a change of one page of one node goes to
// the file in place and the others through the log. A writer killed at each of its writes
// in turn, right before it and inside it after its first page (while another process holds
// the file open): that process, and the next open, find the file sound, holding every
// change that returned and of the last one all or nothing.
TEST_F(Sharing, AWriterOfAFileThatSyncsNothingKilledAtAnyWriteLeavesWholeChanges) {
  using Model = std::map<std::string, std::string>;
  // Small values, single changes of a leaf; long ones, pieces and leaves that split.
  const auto writer = [&](size_t killAt, bool inside) {
    vzk::os::WriteRecorder rec(dir_);
    if (killAt > 0) rec.KillAtWrite(killAt, inside);
    std::mt19937 r(42);
    KFCB f;
    if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
    csetfile(&f, 0);
    FILE* log = std::fopen((dir_ + "/log").c_str(), "w");
    for (int i = 0; i < 80; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "k%03d", int(r() % 80));
      const std::string data(size_t(1 + (i % 2 == 1 ? 1000 + r() % 600 : r() % 30)), char('a' + r() % 26));
      const bool put = r() % 5 != 0;
      std::fprintf(log, "I %s %s %s\n", put ? "put" : "del", key, data.c_str());
      std::fflush(log);
      const int rc = put ? csave(&f, 1, key, 1, data.data(), int32_t(data.size())) : cdelete(&f, 1, key, 1);
      if (rc != 0 && !(rc == KF_NOTFOUND && !put)) return 20;
      std::fprintf(log, "D\n");
      std::fflush(log);
    }
    std::fclose(log);
    if (mclose(&f) != 0) return 30;
    if (killAt == 0) {
      FILE* n = std::fopen((dir_ + "/writes").c_str(), "w");
      size_t writes = 0;
      for (const auto& op : rec.Ops()) writes += op.kind == vzk::os::RecordedOp::Kind::Write ? 1 : 0;
      std::fprintf(n, "%zu\n", writes);
      std::fclose(n);
    }
    return 0;
  };
  // The entries that every change that returned left, and those the last one would have.
  const auto replay = [&](Model* done, Model* withLast) {
    FILE* log = std::fopen((dir_ + "/log").c_str(), "r");
    char line[4096];
    std::string op, key, data;
    bool open = false;
    while (log != nullptr && std::fgets(line, sizeof line, log) != nullptr) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "I") {
        in >> op >> key >> data;
        open = true;
      } else if (tag == "D" && open) {
        if (op == "put") (*done)[key] = data;
        else done->erase(key);
        open = false;
      }
    }
    if (log != nullptr) std::fclose(log);
    *withLast = *done;
    if (open && op == "put") (*withLast)[key] = data;
    if (open && op == "del") withLast->erase(key);
  };
  const auto contents = [](KFCB* f, Model* m) {
    char buf[2048];
    for (int rc = cfirst(f, 1, buf, sizeof buf); rc == 0; rc = cnext(f, 1, buf, sizeof buf))
      (*m)[reinterpret_cast<char*>(f->curEntry)] = std::string(buf, size_t(f->placed));
  };
  const std::string base = dir_ + "/base.kf";
  ASSERT_EQ(system(("cp " + path_ + " " + base).c_str()), 0);
  ASSERT_EQ(Reap(Spawn([&] { return writer(0, false); }), 60), 0);
  size_t writes = 0;
  {
    FILE* n = std::fopen((dir_ + "/writes").c_str(), "r");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(std::fscanf(n, "%zu", &writes), 1);
    std::fclose(n);
  }
  ASSERT_GT(writes, 80u);
  int killed = 0;
  for (size_t run = 0; run < 2 * writes; ++run) {
    const size_t at = run / 2 + 1;
    const bool inside = run % 2 == 1;
    SCOPED_TRACE(std::string(inside ? "killed inside write " : "killed before write ") + std::to_string(at) + " of " +
                 std::to_string(writes));
    ASSERT_EQ(system(("cp " + base + " " + path_ + " && rm -f " + path_ + ".img").c_str()), 0);
    KFCB held;
    ASSERT_EQ(bopen(&held, path_.c_str(), 'S', 1, kDefs), 0);
    char probe[8];
    ASSERT_EQ(cfirst(&held, 1, probe, sizeof probe), KF_NOTFOUND);
    const int st = Reap(Spawn([&] { return writer(at, inside); }), 60);
    ASSERT_EQ(st, 128 + SIGKILL);
    ++killed;
    Model done, withLast;
    replay(&done, &withLast);
    Model seen, reopened;
    contents(&held, &seen);
    EXPECT_TRUE(seen == done || seen == withLast) << "the process that held it open sees " << seen.size() << " keys";
    EXPECT_EQ(bcheck(&held), 0) << held.checkCode << " at node " << held.checkNode;
    ASSERT_EQ(mclose(&held), 0);
    KFCB f;
    ASSERT_EQ(bopen(&f, path_.c_str(), 'S', 1, kDefs), 0);
    EXPECT_EQ(bcheck(&f), 0) << f.checkCode << " at node " << f.checkNode;
    contents(&f, &reopened);
    // A change whose frame the log held whole when its writer died is rolled forward by
    // the next open alone, though the processes beside the writer went on without it: it
    // may come later, never go.
    EXPECT_TRUE(reopened == seen || (seen == done && reopened == withLast))
        << "reopened: " << reopened.size() << " keys, the process that held it open: " << seen.size();
    ASSERT_EQ(mclose(&f), 0);
    if (HasFailure()) break;
  }
  EXPECT_EQ(size_t(killed), 2 * writes);
}

// Lock entries of a process that is gone are removed by the next process that meets
// them, and by the next read/write open that takes the same share slot.
TEST_F(Sharing, LockEntriesOfDeadProcessesAreCleaned) {
  KFCB me;
  ASSERT_EQ(bopen(&me, path_.c_str(), 'S', 2, kDefs), 0);  // holds slot 0
  ASSERT_EQ(cunqadd(&me, 1, "held", 1, nullptr, 0), 0);
  auto lockAndDie = [&] {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t p = Spawn([&] {
      KFCB f;
      if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
      if (cfind(&f, 1, "held", 1, nullptr, 0) != 0) return 11;
      if (msetlock(&f, 1) != 0) return 12;
      (void)!write(ready[1], "r", 1);
      pause();
      return 0;
    });
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    return p;
  };
  auto lockEntries = [&](KFCB* f) {
    int n = 0;
    for (int rc = cfirst(f, 20, nullptr, 0); rc == 0; rc = cnext(f, 20, nullptr, 0)) ++n;
    return n;
  };

  pid_t p = lockAndDie();
  ASSERT_EQ(cfind(&me, 1, "held", 1, nullptr, 0), 0);
  EXPECT_EQ(mtstlock(&me, 1), KF_LOCKEDBYOTHER);
  EXPECT_EQ(msetlock(&me, 1), KF_LOCKEDBYOTHER);
  kill(p, SIGKILL);
  Reap(p, 10);
  EXPECT_EQ(lockEntries(&me), 1);
  ASSERT_EQ(cfind(&me, 1, "held", 1, nullptr, 0), 0);
  EXPECT_EQ(mtstlock(&me, 1), KF_NOTLOCKED);
  EXPECT_EQ(lockEntries(&me), 0);

  p = lockAndDie();
  kill(p, SIGKILL);
  Reap(p, 10);
  EXPECT_EQ(lockEntries(&me), 1);
  KFCB again;  // takes the dead process's slot
  ASSERT_EQ(bopen(&again, path_.c_str(), 'S', 2, kDefs), 0);
  EXPECT_EQ(lockEntries(&me), 0);
  ASSERT_EQ(cfind(&me, 1, "held", 1, nullptr, 0), 0);
  EXPECT_EQ(msetlock(&me, 1), 0);
  EXPECT_EQ(mtstlock(&me, 1), KF_LOCKEDBYME);
  ASSERT_EQ(cfind(&again, 1, "held", 1, nullptr, 0), 0);
  EXPECT_EQ(mtstlock(&again, 1), KF_LOCKEDBYOTHER);
  // Moving the cursor releases the key lock.
  ASSERT_EQ(cfirst(&me, 1, nullptr, 0), 0);
  EXPECT_EQ(mtstlock(&again, 1), KF_NOTLOCKED);
  EXPECT_EQ(mclose(&again), 0);
  EXPECT_EQ(mclose(&me), 0);
  KFCB none;
  ASSERT_EQ(cfind(&none, 1, "held", 1, nullptr, 0), KF_NOTOPEN);
}

TEST_F(Sharing, ShareSlotsRunOut) {
  std::vector<std::unique_ptr<KFCB>> open;
  for (int i = 0; i < 209; ++i) {
    open.push_back(std::make_unique<KFCB>());
    ASSERT_EQ(bopen(open.back().get(), path_.c_str(), 'S', 1, kDefs), 0) << i;
  }
  KFCB extra;
  EXPECT_EQ(bopen(&extra, path_.c_str(), 'S', 1, kDefs), KF_NOSLOT);
  EXPECT_EQ(checkpsp(&extra), 'C');
  ASSERT_EQ(mclose(open.front().get()), 0);
  EXPECT_EQ(bopen(&extra, path_.c_str(), 'S', 1, kDefs), 0);
  EXPECT_EQ(mclose(&extra), 0);
  for (size_t i = 1; i < open.size(); ++i) EXPECT_EQ(mclose(open[i].get()), 0);
}

// A file lock that is never given up makes readers and writers answer the sharing
// error after the bounded wait instead of hanging; a failed write phase leaves nobody
// waiting.
TEST_F(Sharing, LockWaitsEnd) {
  KFCB f;
  ASSERT_EQ(bopen(&f, path_.c_str(), 'S', 2, kDefs), 0);
  ASSERT_EQ(cunqadd(&f, 1, "a", 1, "x", 1), 0);
  tsl::kf::SetLockWaitMs(300);
  int stuck = open(path_.c_str(), O_RDWR);
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 771;
  fl.l_len = 1;
  ASSERT_EQ(fcntl(stuck, F_OFD_SETLK, &fl), 0);
  auto t0 = Clock::now();
  EXPECT_EQ(cunqadd(&f, 1, "b", 1, "y", 1), KF_NOPHASE);
  EXPECT_EQ(cfind(&f, 1, "a", 1, nullptr, 0), KF_NOPHASE);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
  close(stuck);
  // A write phase that fails in its body still releases the read bytes.
  EXPECT_EQ(cunqadd(&f, 1, "a", 1, "z", 1), -1);
  pid_t reader = Spawn([&] {
    tsl::kf::SetLockWaitMs(2000);
    KFCB g;
    if (bopen(&g, path_.c_str(), 'S', 1, kDefs) != 0) return 10;
    char b[4];
    return cfind(&g, 1, "a", 1, b, 4) == 0 && b[0] == 'x' ? 0 : 11;
  });
  EXPECT_EQ(Reap(reader, 20), 0);
  tsl::kf::SetLockWaitMs(30000);
  EXPECT_EQ(mclose(&f), 0);
}

// Two processes that hold key locks and move their cursors at once each clear a lock
// from inside a read phase; neither may keep its read byte while waiting for the other.
TEST_F(Sharing, ClearingKeyLocksFromReadPhasesDoesNotDeadlock) {
  {
    KFCB f;
    ASSERT_EQ(bopen(&f, path_.c_str(), 'S', 2, kDefs), 0);
    for (const char* k : {"a0", "a1", "b0", "b1"}) ASSERT_EQ(cunqadd(&f, 1, k, 1, nullptr, 0), 0);
    ASSERT_EQ(mclose(&f), 0);
  }
  std::vector<pid_t> kids;
  for (char who : {'a', 'b'}) {
    kids.push_back(Spawn([&, who] {
      tsl::kf::SetLockWaitMs(5000);
      KFCB f;
      if (bopen(&f, path_.c_str(), 'S', 2, kDefs) != 0) return 10;
      for (int i = 0; i < 300; ++i) {
        char key[3] = {who, char('0' + i % 2), 0};
        int rc = cfind(&f, 1, key, 1, nullptr, 0);
        if (rc != 0) return rc == KF_NOPHASE ? 2 : 3;
        if ((rc = msetlock(&f, 1)) != 0) return rc == KF_NOPHASE ? 2 : 4;
      }
      return mclose(&f) == 0 ? 0 : 5;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(Reap(k, 60), 0);
}

}  // namespace
