// A writer that rolls a store over and a reader checking its partitions out, in separate
// processes; writers killed at any moment, also inside roll-over and retention.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "store_fixture.h"

namespace {

using namespace storetest;

constexpr const char* kInterval = "1 hour";
// Twenty-four records at this step fill partitions 0 to 7, 3600 / 1200 = 3 in each, which gives
// the seven roll-overs the first test expects.
constexpr long kStep = 1200;  // three records per partition
constexpr int32_t kRetain = 3;

class StoreProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    path_ = dir_ / "S";
  }
  void TearDown() override { TSL_ResetStatus(1); }

  // The arguments are taken by position, with pause as one more word at the end. A count of -1 is
  // passed where the test itself ends the writer with Kill.
  Child Writer(long from, long count, const std::vector<std::string>& env = {}, bool pause = false) {
    std::vector<std::string> args = {HelperPath("store_writer"), path_, std::to_string(from), std::to_string(count),
                                     kInterval, std::to_string(kRetain), std::to_string(kStep)};
    if (pause) args.push_back("pause");
    return Child(args, env);
  }

  // Reads "ack R PARTITION" lines until the writer's output ends; its exit status.
  int Collect(Child& writer, int timeoutMs = 60000) {
    for (;;) {
      std::string line = writer.Line(timeoutMs);
      if (line.empty()) break;
      std::istringstream in(line);
      std::string word;
      long r, part;
      // Other lines, such as "rolled 3", do not pass this condition and are skipped. A record
      // acknowledged twice keeps the later partition.
      if (in >> word >> r >> part && word == "ack") acks_[r] = part;
    }
    return writer.Wait();
  }
  // A record stored by a writer that died before its ack is not in acks_, so the next writer
  // begins with that number again. With 0 to 6 acknowledged it begins at 7, and 7 may then be in
  // the store twice.
  long Next() const { return acks_.empty() ? 0 : acks_.rbegin()->first + 1; }

  // "" when the store's files are exactly those of its live partitions, the closed-record
  // count is what they hold, every acknowledged record of a live partition reads back
  // whole, and the independent reader finds every file sound.
  std::string VerifyStore() {
    TCATALOG* c = TCATALOG_Open(path_.c_str());
    if (c == nullptr) return "catalog: " + LastStatusText();
    TCATALOG_HEADER h{};
    TCATALOG_GetHeader(c, &h);
    // want takes bare names for comparison with the directory listing; files takes the same files
    // with their path, for the independent reader.
    std::vector<std::string> want = {"S.cat"}, files = {TSTORE_MakeCatalogName(path_.c_str())};
    std::set<long> stored;
    long closed = 0;
    std::string why;
    std::vector<int32_t> offsets;
    // Live partitions run from the one after lastDeleted to the current one. With lastDeleted 0
    // and partition 3 current, the loop visits 1, 2 and 3, and closed adds up 1 and 2.
    for (long i = h.lastDeleted + 1; i <= h.currentPartition && why.empty(); ++i) {
      want.push_back(TSTORE_MakePartitionName("S", i));
      files.push_back(TSTORE_MakePartitionName(path_.c_str(), i));
      for (const TKEYFIELD& f : KeyFields()) {
        want.push_back(TSTORE_MakeKeyIndexName("S", i, &f));
        files.push_back(TSTORE_MakeKeyIndexName(path_.c_str(), i, &f));
      }
      TPARTITION* p = TCATALOG_CheckOut(c, i, 0);
      if (p == nullptr) {
        why = "check-out of " + std::to_string(i) + ": " + LastStatusText();
        break;
      }
      // From here on a failure only sets why, so that the unlock and check-in at the end of the
      // body still run; the loop condition then ends the walk.
      if (TPARTITION_KeyIndexesComplete(p) != 1) why = "indexes of " + std::to_string(i) + " incomplete";
      TPARTITION_Lock(p, 0);
      if (TPARTITION_ListSnapshots(p, &offsets) != 0) why = "chain of " + std::to_string(i);
      for (int32_t off : offsets) {
        ResultPtr rec(TPARTITION_GetSnapshotAt(p, off));
        const long r = rec ? RecordNumber(rec.get()) : -1;
        if (!CheckRecord(rec.get(), r).empty()) why = "record " + std::to_string(r) + " in " + std::to_string(i);
        stored.insert(r);
      }
      // This counts snapshots, not distinct record numbers, so a record stored twice around a kill
      // counts twice. The current partition is left out because the header counts closed ones
      // only.
      if (i < h.currentPartition) closed += long(offsets.size());
      TPARTITION_Unlock(p, 0);
      TCATALOG_CheckIn(c, p);
    }
    TCATALOG_Close(c);
    if (!why.empty()) return why;
    std::sort(want.begin(), want.end());
    if (Listing(dir_.path) != want) {
      std::string got;
      for (const auto& f : Listing(dir_.path)) got += f + " ";
      return "files: " + got;
    }
    if (closed != h.closedRecords)
      return "closed records " + std::to_string(h.closedRecords) + ", the live closed partitions hold " +
             std::to_string(closed);
    // Acknowledged records in partitions that retention has removed are exempt; the others must
    // have turned up in the walk above.
    for (const auto& [r, part] : acks_)
      if (part > h.lastDeleted && !stored.count(r)) return "record " + std::to_string(r) + " lost";
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), files.begin(), files.end());
    ReaderRun run = RunReader(args);
    return run.Error().empty() ? "" : "independent reader: " + run.Error();
  }

  TempDir dir_{"storeproc"};
  std::string path_;
  std::map<long, long> acks_;  // record -> the partition current after its append
};

// The writer waits for "go" after each roll-over, and it is sent only once the reader has reported
// the new partition. No partition can therefore pass unseen because the writer ran ahead.
TEST_F(StoreProcessesTest, AReaderCheckingPartitionsOutSeesEveryRollOverAndNoHalfMadePartition) {
  Child writer = Writer(0, 24, {}, true);
  std::string first = writer.Line();
  ASSERT_EQ(first.rfind("ack 0 ", 0), 0u) << first;
  Child reader({HelperPath("store_catalog_reader"), path_});
  auto waitSaw = [&](long n) {
    for (;;) {
      std::string line = reader.Line(60000);
      if (line.empty()) return std::string("no answer");
      if (line.rfind("bad", 0) == 0) return line;
      if (line == "saw " + std::to_string(n)) return std::string();
    }
  };
  long rolls = 0;
  for (;;) {
    std::string line = writer.Line(60000);
    if (line.empty()) break;
    if (line.rfind("rolled ", 0) != 0) continue;
    const long n = std::stol(line.substr(7));
    ASSERT_EQ(waitSaw(n), "") << "partition " << n;
    ++rolls;
    ASSERT_TRUE(writer.Send("go"));
  }
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(rolls, 7);
  reader.CloseInput();
  const std::string done = reader.Line(60000);
  EXPECT_EQ(done.rfind("done ", 0), 0u) << done;
  EXPECT_EQ(reader.Wait(), 0);
}

TEST_F(StoreProcessesTest, AWriterKilledInsideRollOverAndRetentionLeavesOnlyLivePartitions) {
  {
    Child first = Writer(0, 12);
    ASSERT_EQ(Collect(first), 0);
  }
  ASSERT_EQ(VerifyStore(), "");
  // All points work on one store, so each kill meets what the kills and repairs before it left
  // behind.
  const char* points[] = {"catalog.created:1", "catalog.rolled:1",  "catalog.retained:1",
                          "catalog.rolled:2",  "partition.counted:4", "keyindex.flush:5"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    Child killed = Writer(Next(), 40, {std::string("STORE_KILL_AT=") + point});
    EXPECT_EQ(Collect(killed), -SIGKILL);
    // The store is checked only after another writer has run over it. At three records per
    // partition, four records reach into a second one, so this writer goes through a roll-over
    // too.
    Child fresh = Writer(Next(), 4);
    ASSERT_EQ(Collect(fresh), 0);
    ASSERT_EQ(VerifyStore(), "");
  }
}

TEST_F(StoreProcessesTest, AWriterKilledAtRandomMomentsLeavesOnlyLivePartitions) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Child writer = Writer(Next(), -1);
    // Waiting for the first ack puts the kill into a writer that is already appending, not one
    // still starting up.
    std::string first = writer.Line();
    ASSERT_EQ(first.rfind("ack ", 0), 0u) << first;
    std::istringstream in(first);
    std::string word;
    long r, part;
    in >> word >> r >> part;
    // This line has already been taken from the pipe, so Collect will not see it and it has to be
    // noted here.
    acks_[r] = part;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
    writer.Kill();
    // Acks written before the kill are still read, so that Next and the check for lost records
    // know them. The exit status is of no interest here.
    Collect(writer, 5000);
    Child fresh = Writer(Next(), 4);
    ASSERT_EQ(Collect(fresh), 0);
    ASSERT_EQ(VerifyStore(), "");
  }
}

}  // namespace
