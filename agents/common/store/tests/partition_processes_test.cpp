// Writers and readers of one partition in separate processes, and writers killed at any
// moment.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <thread>

#include "store_fixture.h"

namespace {

using namespace storetest;

class PartitionProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    path_ = dir_ / "LOAD";
  }
  void TearDown() override { TSL_ResetStatus(1); }

  // Reads "ack R OFFSET STATUS" lines into acks until the writer stops; the writer's status.
  int Collect(Child& writer, std::map<long, long>* acks, int timeoutMs = 60000) {
    for (;;) {
      std::string line = writer.Line(timeoutMs);
      if (line.empty()) break;
      std::istringstream in(line);
      std::string word;
      long r, off;
      if (in >> word >> r >> off && word == "ack") (*acks)[r] = off;
    }
    return writer.Wait();
  }

  // One append by a fresh writer, which rebuilds what a killed one left incomplete.
  void AppendOnce(std::map<long, long>* acks) {
    Child fresh({HelperPath("store_part_writer"), path_, "1"});
    ASSERT_EQ(Collect(fresh, acks), 0);
  }

  TempDir dir_{"processes"};
  std::string path_;
};

TEST_F(PartitionProcessesTest, ReadersUnderReadLocksSeeOnlyWholeRecordsWhileAWriterAppends) {
  std::map<long, long> acks;
  AppendOnce(&acks);
  Child writer({HelperPath("store_part_writer"), path_, "-1"});
  ASSERT_NE(writer.Line(), "");
  std::vector<std::unique_ptr<Child>> readers;
  for (int i = 0; i < 3; ++i)
    readers.push_back(std::make_unique<Child>(std::vector<std::string>{HelperPath("store_part_reader"), path_, "2500"}));
  std::vector<long> seen;
  for (auto& r : readers) {
    const std::string result = r->Line(120000);
    EXPECT_EQ(result.rfind("ok ", 0), 0u) << result;
    std::istringstream in(result);
    std::string ok;
    long reads = 0, records = 0;
    in >> ok >> reads >> records;
    EXPECT_GT(reads, 0);
    seen.push_back(records);
    EXPECT_EQ(r->Wait(), 0);
  }
  writer.Kill(SIGTERM);
  // The writer went on while they read: the readers met records it appended meanwhile.
  for (long s : seen) EXPECT_GT(s, 2);
}

TEST_F(PartitionProcessesTest, TheLockTimeOutOfAProcessComesFromItsEnvironment) {
  std::map<long, long> acks;
  AppendOnce(&acks);
  const auto label = KeyFields()[2];
  Child holder({HelperPath("store_index_holder"), TSTORE_MakeKeyIndexName(path_.c_str(), 0, &label)});
  ASSERT_EQ(holder.Line(), "locked");
  const auto start = std::chrono::steady_clock::now();
  Child writer({HelperPath("store_part_writer"), path_, "1"}, {"VZK_STORE_LOCK_TIMEOUT=1"});
  const std::string ack = writer.Line();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The record is stored; the key it could not enter is on its status stack.
  EXPECT_EQ(ack.rfind("ack 1 ", 0), 0u) << ack;
  EXPECT_NE(ack.substr(ack.rfind(' ')), " 0") << ack;
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0);
  std::istringstream in(ack);
  std::string word;
  long r, off;
  in >> word >> r >> off;
  acks[r] = off;
  AppendOnce(&acks);
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");
}

// Writers stopped at chosen points of an append; after each, one append by a fresh writer.
TEST_F(PartitionProcessesTest, AWriterKilledInsideAnAppendLosesNoAcknowledgedRecord) {
  const char* points[] = {
      "partition.appended:4",  // blocks and snapshot written, not yet counted
      "partition.counted:5",   // counted, no key entered
      "partition.key:7",       // between the keys of one record
      "keyindex.flush:9",      // inside an insertion: some of its nodes written, not the head
      "keyindex.flush:40",
      "partition.key:31",
  };
  std::map<long, long> acks;
  for (const char* point : points) {
    SCOPED_TRACE(point);
    Child writer({HelperPath("store_part_writer"), path_, "200"}, {std::string("STORE_KILL_AT=") + point});
    EXPECT_EQ(Collect(writer, &acks), -SIGKILL);
    AppendOnce(&acks);
    ASSERT_EQ(VerifyPartition(path_, 0, acks), "");
  }
  // A fresh writer that is itself killed while it rebuilds what the first one left.
  Child first({HelperPath("store_part_writer"), path_, "50"}, {"STORE_KILL_AT=partition.key:2"});
  EXPECT_EQ(Collect(first, &acks), -SIGKILL);
  Child second({HelperPath("store_part_writer"), path_, "5"}, {"STORE_KILL_AT=partition.rebuilt.index:2"});
  EXPECT_EQ(Collect(second, &acks), -SIGKILL);
  AppendOnce(&acks);
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");
}

TEST_F(PartitionProcessesTest, AWriterKilledAtRandomMomentsLosesNoAcknowledgedRecord) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::map<long, long> acks;
  for (int run = 0; run < 15; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Child writer({HelperPath("store_part_writer"), path_, "-1"});
    std::string first = writer.Line();
    ASSERT_EQ(first.rfind("ack ", 0), 0u) << first;
    std::istringstream in(first);
    std::string word;
    long r, off;
    in >> word >> r >> off;
    acks[r] = off;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    writer.Kill();
    Collect(writer, &acks, 5000);
    AppendOnce(&acks);
    ASSERT_EQ(VerifyPartition(path_, 0, acks), "");
  }
}

}  // namespace
