// Power cuts at every moment of a workload: the writes and syncs of a run of changes are
// recorded, and from every cut the files a power cut could have left are built (each
// write after its file's last sync there, missing or torn at 512-byte sectors). Opened
// again, every such state must be exactly the state after a committed change, never one
// that returned lost, never a torn node or half a change: the verifier finds the file
// sound and every entry equals the model's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../engine.h"
#include "crash_states.h"
#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/records.h"
#include "tsl/keyfile/repair.h"
#include "vzk/os/write_recorder.h"

namespace fs = std::filesystem;

namespace {

using Model = std::map<std::string, std::string>;  // key -> data

const KINDEXDEF kDefs[] = {{1, 0, nullptr}, {0, 0, nullptr}};

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spill(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Every entry of index 1: key and data.
bool Entries(KFCB* fcb, Model* out, std::string* why) {
  out->clear();
  std::vector<char> data(64 << 10);
  int rc = cfirst(fcb, 1, data.data(), int32_t(data.size()));
  for (; rc == 0; rc = cnext(fcb, 1, data.data(), int32_t(data.size())))
    (*out)[std::string(reinterpret_cast<const char*>(fcb->curEntry))] = std::string(data.data(), size_t(fcb->placed));
  if (rc != KF_NOTFOUND) *why = "the walk of the entries ended with " + std::to_string(rc);
  return rc == KF_NOTFOUND;
}

std::string Describe(const Model& m) { return std::to_string(m.size()) + " entries"; }

// n random letters.
std::string RandomValue(std::mt19937& rng, int n) {
  std::string v(size_t(n), ' ');
  for (char& c : v) c = char('a' + rng() % 26);
  return v;
}

std::string Key(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "key%04d", i);
  return std::string(b);
}

class CrashState : public ::testing::Test {
 protected:
  void SetUp() override {
    // The power cuts are built, not lived through: memory-backed files spare the thousands
    // of states the wait for the disk at each open's checkpoint.
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path tmp = fs::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0 ? shm : fs::temp_directory_path();
    dir_ = tmp / ("keyfile_crash_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    fs::create_directories(dir_ / "state");
    file_ = (dir_ / "run" / "x.kf").string();
  }
  void TearDown() override {
    tsl::kf::SetLogCheckpoint(tsl::kf::kCheckpointCommits, int64_t{16} << 20, 8);
    cibufmax(8192);
    fs::remove_all(dir_);
  }

  // A change returned: the model as it now is, and where the recording stood.
  void Returned(const vzk::os::WriteRecorder& rec) { marks_.push_back({rec.Count(), model_}); }

  // The workload: changes of every kind the engine commits, each change one step of the
  // model that is marked when it returns.
  void Workload(const vzk::os::WriteRecorder& rec) {
    std::mt19937 rng(20240601);
    const auto value = [&](int n) { return RandomValue(rng, n); };
    const auto key = Key;
    KFCB fcb;
    // Written through, one change a call: adds that split leaves and grow the file,
    // values replaced by longer, shorter and same-sized ones, deletes; checkpoints come
    // every few changes.
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
    for (int i = 0; i < 60; ++i) {
      const std::string k = key(int(rng() % 90)), v = value(int(50 + rng() % 700));
      const int what = int(rng() % 6);
      if (model_.count(k) && what == 0) {
        ASSERT_EQ(cdelete(&fcb, 1, k.c_str(), 0), 0);
        model_.erase(k);
      } else if (model_.count(k)) {
        const std::string w = what == 1 ? value(int(model_[k].size())) : v;
        ASSERT_EQ(cchange(&fcb, 1, k.c_str(), 0, w.data(), int32_t(w.size())), 0);
        model_[k] = w;
      } else {
        ASSERT_EQ(cdupadd(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size())), 0);
        model_[k] = v;
      }
      Returned(rec);
    }
    ASSERT_EQ(mclose(&fcb), 0);

    // Everything between two flushes as one change, larger than the pool can hold: nodes
    // go into the log before the change commits.
    ASSERT_EQ(cibufnum(KF_MINBUFFERS), 0);
    cibufmax(KF_MINBUFFERS);
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
    ASSERT_EQ(csetfile(&fcb, 0), 0);
    // New keys from `first` on, with values of least+ bytes and some more.
    const auto adds = [&](int first, int count, int least, int more) {
      for (int i = 0; i < count; ++i) {
        const std::string k = key(first + i), v = value(int(least + rng() % unsigned(more)));
        ASSERT_EQ(cdupadd(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size())), 0);
        model_[k] = v;
      }
    };
    const size_t from = rec.Count();
    adds(1000, 150, 900, 300);
    if (HasFatalFailure()) return;
    ASSERT_EQ(cflush(&fcb), 0);
    Returned(rec);
    int frames = 0;
    const std::vector<vzk::os::RecordedOp> ops = rec.Ops();
    for (size_t i = from; i < ops.size(); ++i)
      frames += ops[i].kind == vzk::os::RecordedOp::Kind::Write && ops[i].path == file_ + ".img" && ops[i].off >= 4096;
    ASSERT_GE(frames, 3) << "the change never went into the log before it committed";
    cibufmax(8192);
    ASSERT_EQ(csetfile(&fcb, 3), 0);

    // A batch of a load: one change at its end.
    ASSERT_EQ(mbegbatch(&fcb), 0);
    adds(2000, 200, 20, 400);
    if (HasFatalFailure()) return;
    ASSERT_EQ(mendbatch(&fcb), 0);
    Returned(rec);
    ASSERT_EQ(mclose(&fcb), 0);

    // Opened shared: the header goes in place first and the log's header marks each
    // change put in place.
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'S', 2, kDefs), 0);
    for (int i = 0; i < 12; ++i) {
      const std::string k = key(int(rng() % 2100));
      if (model_.count(k) && i % 3 == 0) {
        ASSERT_EQ(cdelete(&fcb, 1, k.c_str(), 0), 0);
        model_.erase(k);
      } else {
        const std::string v = value(int(30 + rng() % 400));
        if (model_.count(k)) {
          ASSERT_EQ(cchange(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size())), 0);
        } else {
          ASSERT_EQ(cdupadd(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size())), 0);
        }
        model_[k] = v;
      }
      Returned(rec);
    }
    ASSERT_EQ(mclose(&fcb), 0);
  }

  // Opens a state as the next program would and reads it back; the model states it
  // may be are those of the last change that returned before the cut and the one after.
  void Check(const kftest::Disk& d, size_t cut, bool repair, const std::string& where) {
    const fs::path state = dir_ / "state";
    fs::remove_all(state);
    fs::create_directories(state);
    for (const auto& [path, f] : d)
      if (f.exists) Spill(state / fs::path(path).filename(), f.bytes);
    const std::string file = (state / "x.kf").string();
    size_t r = 0;
    while (r + 1 < marks_.size() && marks_[r + 1].ops <= cut) ++r;
    if (repair) {
      // The check rolls the log forward as an open does, and finds nothing else to mend.
      const std::string bad = (state / "x.bad").string();
      const int rc = ccheck(file.c_str(), bad.c_str());
      ASSERT_TRUE(rc == 0 || rc == KF_BADENTRIES) << where << ": the check answered " << rc;
    }
    KFCB fcb;
    ASSERT_EQ(bopen(&fcb, file.c_str(), 'E', 2, kDefs), 0) << where;
    EXPECT_EQ(bcheck(&fcb), 0) << where << ": code " << fcb.checkCode << " at node " << fcb.checkNode;
    Model got;
    std::string why;
    EXPECT_TRUE(Entries(&fcb, &got, &why)) << where << ": " << why;
    const bool before = got == marks_[r].model;
    const bool after = r + 1 < marks_.size() && got == marks_[r + 1].model;
    EXPECT_TRUE(before || after) << where << ": " << Describe(got) << ", neither the " << r
                                 << " changes that returned (" << Describe(marks_[r].model) << ") nor the next";
    EXPECT_EQ(mclose(&fcb), 0) << where;
  }

  // Checks, at every cut of a recording, none and all of the operations after the syncs
  // and `mixes` random mixes of them; answers how many states it checked.
  size_t CheckEveryCut(const kftest::Disk& base, const std::vector<vzk::os::RecordedOp>& ops, int mixes,
                       uint32_t seed, const std::string& what) {
    const kftest::CrashStates states(base, ops);
    std::mt19937 pick(seed);
    size_t checked = 0;
    for (const size_t cut : states.Cuts()) {
      const std::string at = what + " cut before operation " + std::to_string(cut) + " of " + std::to_string(ops.size());
      Check(states.Build(cut, kftest::CrashStates::Pick::All, pick), cut, false, at + ", all");
      Check(states.Build(cut, kftest::CrashStates::Pick::None, pick), cut, false, at + ", none");
      for (int r = 0; r < mixes; ++r) Check(states.Build(cut, kftest::CrashStates::Pick::Random, pick), cut, false, at + ", mix");
      checked += size_t(2 + mixes);
      if (HasFailure()) break;
    }
    return checked;
  }

  struct Mark {
    size_t ops;   // operations recorded when the change returned
    Model model;  // the entries after it
  };
  fs::path dir_;
  std::string file_;
  Model model_;
  std::vector<Mark> marks_;
};

TEST_F(CrashState, EveryStateAPowerCutLeavesIsACommittedChange) {
  ASSERT_TRUE(vzk::os::WriteRecorderBuilt()) << "this build has no write recorder";
  {
    KFCB fcb;
    ASSERT_EQ(bcreate(&fcb, file_.c_str(), 'E', 1, kDefs), 0);
    ASSERT_EQ(mclose(&fcb), 0);
  }
  // The run makes the log itself, so that its name's way to the disk is part of it.
  fs::remove(file_ + ".img");
  kftest::Disk base;
  base[file_] = kftest::FileBytes{true, Slurp(file_)};
  tsl::kf::SetLogCheckpoint(7, int64_t{96} << 10, 3);
  std::vector<vzk::os::RecordedOp> ops;
  {
    vzk::os::WriteRecorder rec((dir_ / "run").string());
    marks_.push_back({0, model_});
    Workload(rec);
    if (HasFatalFailure()) return;
    ops = rec.Ops();
  }
  const kftest::CrashStates states(base, ops);
  size_t syncs = 0, writes = 0;
  for (const auto& op : ops) {
    syncs += op.kind == vzk::os::RecordedOp::Kind::Sync ? 1 : 0;
    writes += op.kind == vzk::os::RecordedOp::Kind::Write ? 1 : 0;
  }
  ASSERT_GT(syncs, marks_.size() - 1) << "fewer syncs than changes";

  // At each cut: none of the operations since the last syncs, all of them, and random
  // mixes (a fixed seed, so that a failure comes back on every run).
  constexpr int kRandomPerCut = 24;
  std::mt19937 rng(7);
  const std::vector<size_t> cuts = states.Cuts();
  double possible = 0, widest = 0;
  size_t checked = 0, sampled = 0;
  for (size_t ci = 0; ci < cuts.size(); ++ci) {
    const size_t cut = cuts[ci];
    const double bits = states.Log2States(cut);
    possible += std::pow(2.0, bits);
    widest = std::max(widest, bits);
    const std::string at = "cut " + std::to_string(ci) + " (before operation " + std::to_string(cut) + " of " +
                           std::to_string(ops.size()) + ")";
    Check(states.Build(cut, kftest::CrashStates::Pick::None, rng), cut, false, at + ", none after the syncs");
    Check(states.Build(cut, kftest::CrashStates::Pick::All, rng), cut, false, at + ", all after the syncs");
    checked += 2;
    for (int k = 0; k < kRandomPerCut && bits > 0; ++k) {
      Check(states.Build(cut, kftest::CrashStates::Pick::Random, rng), cut, k % 8 == 0,
            at + ", random mix " + std::to_string(k));
      ++sampled;
      ++checked;
    }
    if (HasFailure()) break;
  }
  std::printf("crash states: %zu operations (%zu writes, %zu syncs) of %zu changes; %zu cuts; %.3g states "
              "possible in all (2^%.0f at the widest cut); %zu sampled at random, %zu checked\n",
              ops.size(), writes, syncs, marks_.size() - 1, cuts.size(), possible, widest, sampled, checked);
}

// A program killed with changes the file itself does not have yet (a file opened for
// itself keeps its nodes out of it until a checkpoint): the next open rolls them forward,
// and a power cut anywhere in that roll-forward leaves a state that the open after it
// rolls forward to the same entries.
TEST_F(CrashState, APowerCutInTheRollForwardLeavesItToTheNextOpen) {
  ASSERT_TRUE(vzk::os::WriteRecorderBuilt()) << "this build has no write recorder";
  const std::string work = (dir_ / "work.kf").string();
  std::mt19937 rng(99);
  const auto value = [&](int n) { return RandomValue(rng, n); };
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, work.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  ASSERT_EQ(bopen(&fcb, work.c_str(), 'E', 2, kDefs), 0);
  // Short values that grow and shrink in one leaf, one change each; after a flush the
  // file holds the leaf, and the log holds each later change as the bytes it moved over it.
  for (int i = 0; i < 120; ++i) {
    if (i == 60) {
      ASSERT_EQ(cflush(&fcb), 0);
    }
    const std::string k = Key(int(rng() % 60)), v = value(int(20 + rng() % 60));
    const int rc = model_.count(k) ? cchange(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size()))
                                   : cdupadd(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size()));
    ASSERT_EQ(rc, 0);
    model_[k] = v;
  }
  // What a kill leaves: the files as they are now.
  kftest::Disk base;
  base[file_] = kftest::FileBytes{true, Slurp(work)};
  base[file_ + ".img"] = kftest::FileBytes{true, Slurp(work + ".img")};
  ASSERT_EQ(mclose(&fcb), 0);
  {
    Model inPlace;
    std::string why;
    Spill(file_, base[file_].bytes);
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
    const bool walked = Entries(&fcb, &inPlace, &why);
    ASSERT_EQ(mclose(&fcb), 0);
    fs::remove(file_ + ".img");
    ASSERT_FALSE(walked && inPlace == model_) << "the file itself already held the last changes: nothing to roll forward";
  }
  for (const auto& [path, f] : base) Spill(path, f.bytes);
  std::vector<vzk::os::RecordedOp> ops;
  {
    vzk::os::WriteRecorder rec((dir_ / "run").string());
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
    ASSERT_EQ(mclose(&fcb), 0);
    ops = rec.Ops();
  }
  marks_ = {{0, model_}};
  const size_t checked = CheckEveryCut(base, ops, 16, 5, "roll-forward");
  std::printf("roll-forward: %zu operations, %zu states checked\n", ops.size(), checked);
}

// A change that cannot reach the log fails, and the changes before it, which a file opened
// for itself keeps in memory until its checkpoint, stay as they were, for this handle and
// for the next open.
TEST_F(CrashState, AChangeThatCannotReachTheLogLeavesTheOnesBeforeIt) {
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, file_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
  const auto key = Key;
  for (int i = 0; i < 30; ++i) {
    const std::string v(size_t(40 + i), char('a' + i % 26));
    ASSERT_EQ(cdupadd(&fcb, 1, key(i).c_str(), 0, v.data(), int32_t(v.size())), 0);
    model_[key(i)] = v;
  }
  // The log's descriptor closed under the engine: its next writes fail.
  int& logFd = tsl::kf::F(&fcb).log.fd;
  const int saved = dup(logFd);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(close(logFd), 0);
  const std::string longer(300, 'z');
  EXPECT_NE(cchange(&fcb, 1, key(5).c_str(), 0, longer.data(), int32_t(longer.size())), 0);
  EXPECT_NE(cdupadd(&fcb, 1, "key999", 0, longer.data(), int32_t(longer.size())), 0);
  ASSERT_EQ(dup2(saved, logFd), logFd);
  ASSERT_EQ(close(saved), 0);
  Model got;
  std::string why;
  EXPECT_TRUE(Entries(&fcb, &got, &why)) << why;
  EXPECT_EQ(got, model_) << "after the failed changes";
  // The handle goes on from there.
  ASSERT_EQ(cchange(&fcb, 1, key(5).c_str(), 0, longer.data(), int32_t(longer.size())), 0);
  model_[key(5)] = longer;
  ASSERT_EQ(mclose(&fcb), 0);
  ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
  EXPECT_EQ(bcheck(&fcb), 0);
  EXPECT_TRUE(Entries(&fcb, &got, &why)) << why;
  EXPECT_EQ(got, model_) << "after the close and the next open";
  EXPECT_EQ(mclose(&fcb), 0);
}

// Single changes that leave their leaves out of the file, then a large change (a batch)
// that changes other pages of the same leaves: every state a power cut leaves is a
// committed one.
TEST_F(CrashState, ALargeChangeOverLeavesKeptOutOfTheFile) {
  ASSERT_TRUE(vzk::os::WriteRecorderBuilt()) << "this build has no write recorder";
  KFCB fcb;
  ASSERT_EQ(bcreate(&fcb, file_.c_str(), 'E', 1, kDefs), 0);
  ASSERT_EQ(mclose(&fcb), 0);
  kftest::Disk base;
  base[file_] = kftest::FileBytes{true, Slurp(file_)};
  std::mt19937 rng(31);
  const auto value = [&](int n) { return RandomValue(rng, n); };
  const auto key = Key;
  std::vector<vzk::os::RecordedOp> ops;
  {
    vzk::os::WriteRecorder rec((dir_ / "run").string());
    marks_.push_back({0, model_});
    ASSERT_EQ(bopen(&fcb, file_.c_str(), 'E', 2, kDefs), 0);
    const auto put = [&](int i) {
      const std::string k = key(i), v = value(700);
      const int rc = model_.count(k) ? cchange(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size()))
                                     : cdupadd(&fcb, 1, k.c_str(), 0, v.data(), int32_t(v.size()));
      model_[k] = v;
      return rc;
    };
    // Some twenty leaves, in one batch.
    ASSERT_EQ(mbegbatch(&fcb), 0);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(put(i), 0);
    ASSERT_EQ(mendbatch(&fcb), 0);
    Returned(rec);
    // One entry of each leaf replaced, one change each: the leaves stay out of the file.
    for (int i = 0; i < 400; i += 20) {
      ASSERT_EQ(put(i), 0);
      Returned(rec);
    }
    // Another entry of each, ten entries on, in one change.
    ASSERT_EQ(mbegbatch(&fcb), 0);
    for (int i = 10; i < 400; i += 20) ASSERT_EQ(put(i), 0);
    ASSERT_EQ(mendbatch(&fcb), 0);
    Returned(rec);
    ASSERT_EQ(mclose(&fcb), 0);
    Returned(rec);
    ops = rec.Ops();
  }
  const size_t checked = CheckEveryCut(base, ops, 6, 11, "large change:");
  std::printf("large change over kept leaves: %zu operations, %zu states checked\n", ops.size(), checked);
}

}  // namespace
