/*
 * Checks partition files by writing records through the library and reading them back three ways:
 * through the library, through an independent reader's text lines, and at raw byte offsets. A
 * context carries from one append to the next which blocks a record may share, so tests choose
 * between keeping one, making a new one or taking it to another partition. The map from record
 * number to snapshot offset that Append returns is what the later checks work from. Snapshots are
 * read under a partition lock, and key indexes live in files of their own beside the data file.
 */
#include "store/tpartition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/tstore.h"
#include "store_fixture.h"

namespace {

using namespace storetest;

class PartitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    // A stem, not a file: partition 0 becomes DISK_0 with a suffix for the data file or an index,
    // padded to three digits.
    path_ = dir_ / "DISK";
  }
  void TearDown() override {
    // Restored here so that a test which shortened the time-out and then stopped at an ASSERT
    // doesn't pass it on.
    TSTORE_SetLockTimeout(30);
    TSL_ResetStatus(1);
  }

  // The dictionary, registry and key list made here end with the call, so tests that go on using
  // the partition rely on it holding no pointers into them. A failed creation comes back as a null
  // pointer with its reason on the status stack.
  PartitionPtr Create(long number, const TDICT* dict = nullptr) {
    DictPtr own = MakeDict();
    TSTOREREGISTRY reg = Registry(path_);
    TKEYFIELDLIST kfl = KeyFieldList();
    return PartitionPtr(TPARTITION_Create(path_.c_str(), number, &reg, dict ? dict : own.get(), &kfl));
  }

  // Appends records from..to-1 through ctx; their snapshot offsets by number.
  std::map<long, long> Append(TPARTITION* p, TPARTCONTEXT* ctx, long from, long to) {
    std::map<long, long> acks;
    for (long r = from; r < to; ++r) {
      ResultPtr rec = Record(r);
      const long off = TPARTITION_AddResult(p, rec.get(), ctx);
      // A failed append is reported but the loop goes on, and its negative offset still enters the
      // map.
      EXPECT_GE(off, 0) << r << ": " << LastStatusText();
      acks[r] = off;
    }
    return acks;
  }

  // The independent reader's record lines by snapshot offset: the block fields.
  std::map<long, std::vector<std::string>> ReaderRecords(long number) {
    // Runs the reader on the data file and keeps its "record" lines. Element 0 of a result is the
    // time, so block N stands at element N + 1.
    ReaderRun run = RunReader({"partition", TSTORE_MakePartitionName(path_.c_str(), number)});
    EXPECT_EQ(run.Error(), "");
    std::map<long, std::vector<std::string>> out;
    for (const auto& l : run.lines) {
      if (l.rfind("record ", 0) != 0) continue;
      std::istringstream in(l);
      std::string w;
      long off, time;
      in >> w >> off >> time;
      std::vector<std::string> blocks{std::to_string(time)};
      while (in >> w) blocks.push_back(w);
      out[off] = blocks;
    }
    return out;
  }

  TempDir dir_{"partition"};
  std::string path_;
};

// Block field i ("id:offset:rows:length:seconds:ms:hex") of a reader record line.
std::string Field(const std::string& block, int i) {
  // Counts fields from 0: in "0:4096:1:2:0:0:3412", field 2 is the row count 1 and field 6 the
  // data. An index past the end gives the last field again.
  std::istringstream in(block);
  std::string f;
  for (int k = 0; k <= i; ++k) std::getline(in, f, ':');
  return f;
}

TEST_F(PartitionTest, RecordsReadBackWholeAndAsTheIndependentReaderSeesThem) {
  PartitionPtr p = Create(0);
  ASSERT_TRUE(p) << LastStatusText();
  ContextPtr ctx(TPARTITION_CreateContext(p.get()));
  ASSERT_TRUE(ctx);
  std::map<long, long> acks = Append(p.get(), ctx.get(), 0, 60);
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");

  ReaderRun run = RunReader({"partition", TSTORE_MakePartitionName(path_.c_str(), 0)});
  ASSERT_EQ(run.Error(), "");
  EXPECT_EQ(run.lines[0], "registry 0 C 4 1");
  EXPECT_EQ(run.lines[1], "names QOR1.HOST1|DiskStats|DISKSTATS");
  EXPECT_EQ(run.lines[2], "intervals 60 seconds|1 day|2 minutes");
  EXPECT_EQ(run.lines[3], "numbers 3 1 1 0 0");
  // The key field list follows a 568-byte registry and a dictionary of 36 + 128 * 5 = 676 bytes
  // for five columns, so it starts at 1244.
  const long kfl = 568 + 36 + 128 * 5;
  // After the sizes come the record count, the last snapshot and the mark of a snapshot whose keys
  // are not all entered; -1 means there is none.
  EXPECT_EQ(run.lines[4], "header 568 676 " + std::to_string(kfl) + " 268 60 " + std::to_string(acks[59]) + " -1 -1");
  EXPECT_EQ(run.lines[7], "column 2 Seq 3 4 0 1");
  EXPECT_EQ(run.lines[10], "keyfield 2 0 1 1");
  EXPECT_EQ(run.lines[12], "keyfield 1 4 1 1");

  // What the library reads is what the reader found, block by block.
  auto records = ReaderRecords(0);
  ASSERT_EQ(records.size(), 60u);
  // One read lock covers the whole comparison, as the snapshots are read by offset from the file.
  ASSERT_EQ(TPARTITION_Lock(p.get(), 0), 0);
  for (const auto& [r, off] : acks) {
    ResultPtr rec(TPARTITION_GetSnapshotAt(p.get(), off));
    ASSERT_TRUE(rec);
    const auto& fields = records[off];
    // The time and two blocks. Records written with one block must show the other as well, taken
    // from an earlier record.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], std::to_string(RecordTime(r)));
    for (long id = 0; id < 2; ++id) {
      const TDATABLOCK* b = CONST_TRESULT_getBlockById(rec.get(), id);
      EXPECT_EQ(Field(fields[size_t(id + 1)], 2), std::to_string(tsl::BlockRowCount(b)));
      EXPECT_EQ(Field(fields[size_t(id + 1)], 4), std::to_string(tsl::BlockSeconds(b)));
    }
  }
  TPARTITION_Unlock(p.get(), 0);

  // A second object opened on the file sees the same.
  PartitionPtr again(TPARTITION_Open(path_.c_str(), 0));
  ASSERT_TRUE(again);
  // Opened while the first object is still in use, so the count and registry must already be in
  // the file.
  EXPECT_EQ(TPARTITION_GetCount(again.get()), 60);
  EXPECT_STREQ(TPARTITION_GetRegistry(again.get())->storeName, "DiskStats");
}

// A reader walking forward under one read lock takes the following records with the one it
// reads; what it took is dropped with the lock, so records appended or rewritten in place by
// a writer between two locks are read as they are then, and walks back or by jumps under one
// lock read the same records.
TEST_F(PartitionTest, ReadsUnderALockSeeTheFileAsItIsWhenLocked) {
  PartitionPtr w = Create(0);
  ASSERT_TRUE(w) << LastStatusText();
  ContextPtr ctx(TPARTITION_CreateContext(w.get()));
  ASSERT_TRUE(ctx);
  std::map<long, long> acks = Append(w.get(), ctx.get(), 0, 40);
  // A second object on the same file, opened at 40 records. What it knows of later ones has to
  // come from the file.
  PartitionPtr r(TPARTITION_Open(path_.c_str(), 0));
  ASSERT_TRUE(r) << LastStatusText();
  std::map<long, long> holds;  // record number -> the record its place holds, when rewritten
  // Reads the given records in order under a single lock. Leaving the lock at the end is what
  // makes the next call see later changes.
  const auto readAll = [&](const std::vector<long>& order) {
    ASSERT_EQ(TPARTITION_Lock(r.get(), 0), 0);
    for (const long n : order) {
      ResultPtr rec(TPARTITION_GetSnapshotAt(r.get(), acks.at(n)));
      EXPECT_EQ(CheckRecord(rec.get(), holds.count(n) ? holds[n] : n), "") << "record " << n;
    }
    ASSERT_EQ(TPARTITION_Unlock(r.get(), 0), 0);
  };
  std::vector<long> forward, back, jumps;
  for (long n = 0; n < 40; ++n) forward.push_back(n);
  back.assign(forward.rbegin(), forward.rend());
  // Alternates between the two ends: 0, 39, 7, 32, 14, 25 and so on to 35, 4. Reading ahead gains
  // nothing here and must not return a wrong record.
  for (long n = 0; n < 40; n += 7) jumps.insert(jumps.end(), {n, 39 - n});
  readAll(forward);
  readAll(back);
  readAll(jumps);
  // The writer adds records after the reader's last lock; the reader, locked again, walks
  // forward over the old records into the new ones.
  const std::map<long, long> more = Append(w.get(), ctx.get(), 40, 90);
  acks.insert(more.begin(), more.end());
  // A record rewritten in place between two locks is read as rewritten.
  {
    // Asks for the full form of record 95, so that it brings its own blocks and depends on none
    // that the context would have to supply.
    ResultPtr rec = Record(95, true);
    // A context of its own keeps this rewrite out of the sequence that ctx carries.
    ContextPtr c2(TPARTITION_CreateContext(w.get()));
    ASSERT_EQ(TPARTITION_WriteSnapshot(w.get(), rec.get(), acks.at(35), c2.get()), 0) << LastStatusText();
    holds[35] = 95;
  }
  std::vector<long> all;
  // Starts before the rewritten record 35 and runs over the old end at 39 into the appended ones,
  // under one lock.
  for (long n = 30; n < 90; ++n) all.push_back(n);
  readAll(all);
}

TEST_F(PartitionTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  // Each case works in an emptied directory, so they may all use partition 0 and the exact offsets
  // and file lists hold.
  Case cases[] = {
      {"a record with only block 1 after a full one shares block 0",
       [&] {
         PartitionPtr p = Create(0);
         ContextPtr ctx(TPARTITION_CreateContext(p.get()));
         auto acks = Append(p.get(), ctx.get(), 10, 12);
         auto recs = ReaderRecords(0);
         // Field 1 is the block's offset. Record 11 brings no block 0, so its snapshot points at
         // the one record 10 wrote, while its block 1 is new.
         EXPECT_EQ(Field(recs[acks[11]][1], 1), Field(recs[acks[10]][1], 1));
         EXPECT_NE(Field(recs[acks[11]][2], 1), Field(recs[acks[10]][2], 1));
       }},
      {"the first record of an empty partition must carry every block",
       [&] {
         PartitionPtr p = Create(0);
         ContextPtr ctx(TPARTITION_CreateContext(p.get()));
         ResultPtr rec = Record(11);
         // With nothing stored before it there is no block 0 to point at, so the append is refused
         // and no record is left in the file.
         EXPECT_EQ(TPARTITION_AddResult(p.get(), rec.get(), ctx.get()), -1);
         EXPECT_EQ(LastStatusText(), "Tried writing a result which referenced non-existent static datablocks.");
         EXPECT_EQ(ReaderRecords(0).size(), 0u);
         // The same record in its full form goes in through the same context, so the refusal did
         // not spoil it.
         ResultPtr full = Record(11, true);
         EXPECT_GE(TPARTITION_AddResult(p.get(), full.get(), ctx.get()), 0);
       }},
      {"the first record through a context of another partition rewrites the blocks it lacks",
       [&] {
         PartitionPtr a = Create(0);
         ContextPtr ctx(TPARTITION_CreateContext(a.get()));
         auto acksA = Append(a.get(), ctx.get(), 0, 4);
         PartitionPtr b = Create(1);
         // The context last wrote to partition 0, whose offsets mean nothing in this file. Record
         // 4 therefore needs its missing block written here, and record 5 can then share it.
         auto acks = Append(b.get(), ctx.get(), 4, 6);
         auto recs = ReaderRecords(1);
         ASSERT_EQ(recs.size(), 2u);
         // Registry, dictionary and key field list take 568 + 676 + 268 = 1512 bytes, and blocks
         // start behind them.
         const long dataStart = 568 + 676 + 268;
         EXPECT_GE(std::stol(Field(recs[acks[4]][1], 1)), dataStart);  // block 0 lives in partition 1
         EXPECT_EQ(Field(recs[acks[5]][1], 1), Field(recs[acks[4]][1], 1));
         EXPECT_EQ(VerifyPartition(path_, 1, acks), "");
         // A fresh context of a partition with records does the same once.
         ContextPtr fresh(TPARTITION_CreateContext(a.get()));
         auto more = Append(a.get(), fresh.get(), 4, 6);
         auto recsA = ReaderRecords(0);
         // An offset beyond record 3's snapshot proves a new copy of block 0 and not a link to the
         // old one.
         EXPECT_GT(std::stol(Field(recsA[more[4]][1], 1)), acksA[3]);  // written again, behind record 3
         EXPECT_EQ(Field(recsA[more[5]][1], 1), Field(recsA[more[4]][1], 1));
       }},
      {"partitions 999 and 1000 name their files with 3 and 4 digits",
       [&] {
         for (long n : {999L, 1000L}) {
           PartitionPtr p = Create(n);
           ASSERT_TRUE(p);
           ContextPtr ctx(TPARTITION_CreateContext(p.get()));
           auto acks = Append(p.get(), ctx.get(), 0, 3);
           EXPECT_EQ(VerifyPartition(path_, n, acks), "");
         }
         // Three is the least number of digits, not a limit. The list is in text order, which puts
         // 1000 before 999. Index files end in their column number, or in T for the time key.
         EXPECT_EQ(Listing(dir_.path),
                   (std::vector<std::string>{"DISK_1000.dat", "DISK_1000_2.ndx", "DISK_1000_4.ndx", "DISK_1000_T.ndx",
                                             "DISK_999.dat", "DISK_999_2.ndx", "DISK_999_4.ndx", "DISK_999_T.ndx"}));
       }},
      {"a one-row block of 2 bytes is stored as 32 bytes",
       [&] {
         TDICT* d = nullptr;
         TSL_CreateDict(&d, nullptr, 1, 1, 1);
         DictPtr dict(d);
         tsl::Store32(d, 12, 1);
         TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_SHORT, 5, 0, 2, 6, 0, 0, 0, "Small", nullptr, 0);
         TSTOREREGISTRY reg = Registry(path_);
         TKEYFIELD f{TKEYFIELD_TIME, 0, 1, 1};
         TKEYFIELDLIST kfl;
         TKEYFIELDLIST_Create(&f, 1, &kfl);
         PartitionPtr p(TPARTITION_Create(path_.c_str(), 0, &reg, d, &kfl));
         ASSERT_TRUE(p);
         ContextPtr ctx(TPARTITION_CreateContext(p.get()));
         ResultPtr r(TRESULT_create(5));
         auto b = Block(0, 1, 2, 0, 0);
         // Data starts behind the block's 20-byte head. These two bytes come back in stored order
         // as "3412".
         b[20] = 0x34;
         b[21] = 0x12;
         AddBlock(r, b);
         const auto before = fs::file_size(TSTORE_MakePartitionName(path_.c_str(), 0));
         const long off = TPARTITION_AddResult(p.get(), r.get(), ctx.get());
         // In the file 8 bytes precede the block, so 8 + 20 + 2 = 30 bytes are stored as 32. The
         // snapshot follows, which is the offset returned.
         EXPECT_EQ(off, long(before) + 32);
         // A snapshot takes 16 bytes and 4 more for each block offset, so 20 with one block.
         EXPECT_EQ(fs::file_size(TSTORE_MakePartitionName(path_.c_str(), 0)), before + 32 + 20);
         auto recs = ReaderRecords(0);
         EXPECT_EQ(recs[off][1], "0:" + std::to_string(before) + ":1:2:0:0:3412");
       }},
      {"a block without rows gives its column keys as zeros",
       [&] {
         PartitionPtr p = Create(0);
         ContextPtr ctx(TPARTITION_CreateContext(p.get()));
         auto acks = Append(p.get(), ctx.get(), 0, 1);  // record 0 has no rows in block 1
         ASSERT_EQ(RecordRows(0), 0);
         IndexDump seq = DumpIndex(TSTORE_MakeKeyIndexName(path_.c_str(), 0, &KeyFields()[1]));
         IndexDump label = DumpIndex(TSTORE_MakeKeyIndexName(path_.c_str(), 0, &KeyFields()[2]));
         ASSERT_EQ(seq.keys.size(), 1u);
         // The record still enters each index: a 4-byte number as zeros and a text as the empty
         // key, which the reader prints as "-". Otherwise the record could not be found by that
         // key.
         EXPECT_EQ(seq.keys[0].first, "00000000");
         ASSERT_EQ(label.keys.size(), 1u);
         EXPECT_EQ(label.keys[0].first, "-");
         EXPECT_EQ(label.keys[0].second, std::vector<long>{acks[0]});
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier objects were closed when their case's function ended, so no open file is left to
    // remove.
    fs::remove_all(dir_.path);
    fs::create_directories(dir_.path);
    TSL_ResetStatus(1);
    c.run();
  }
}

TEST_F(PartitionTest, BlocksAboveTheReadLimitAreRefusedWhenWritten) {
  PartitionPtr p = Create(0);
  ContextPtr ctx(TPARTITION_CreateContext(p.get()));
  // The records below carry block 1 alone, so a first record has to provide the block 0 they
  // share.
  Append(p.get(), ctx.get(), 0, 1);
  struct Case {
    // The stored form adds 28 bytes to the data, 8 in front and a 20-byte head. The first size
    // therefore meets the limit exactly and the second passes it by one byte.
    int32_t bytes;
    bool stored;
  } cases[] = {{TSTORE_RAW_BLOCK_MAX - 28, true}, {TSTORE_RAW_BLOCK_MAX - 27, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ResultPtr r(TRESULT_create(77));
    auto b = Block(1, 1, c.bytes, 1, 0);
    // Marks the first and last data bytes, so a block cut short or shifted would fail the
    // comparison.
    b[20] = 'x';
    b.back() = 'y';
    AddBlock(r, b);
    const long off = TPARTITION_AddResult(p.get(), r.get(), ctx.get());
    if (!c.stored) {
      EXPECT_EQ(off, -1);
      continue;
    }
    ASSERT_GE(off, 0) << LastStatusText();
    ASSERT_EQ(TPARTITION_Lock(p.get(), 0), 0);
    ResultPtr back(TPARTITION_GetSnapshotAt(p.get(), off));
    TPARTITION_Unlock(p.get(), 0);
    ASSERT_TRUE(back) << LastStatusText();
    const TDATABLOCK* got = CONST_TRESULT_getBlockById(back.get(), 1);
    ASSERT_EQ(TDATABLOCK_getSize(got), b.size());
    EXPECT_EQ(std::memcmp(got, b.data(), b.size()), 0);
  }
}

TEST_F(PartitionTest, DamagedFilesAreRefusedWithAStatusNeverReadPast) {
  std::map<long, long> acks;
  {
    PartitionPtr p = Create(0);
    ContextPtr ctx(TPARTITION_CreateContext(p.get()));
    acks = Append(p.get(), ctx.get(), 0, 12);
  }
  const std::string good = dir_ / "good.dat";
  fs::copy_file(TSTORE_MakePartitionName(path_.c_str(), 0), good);
  const long size = long(fs::file_size(good));
  const long last = acks[11];
  // A snapshot's block offsets start at +16 with 4 bytes each, so block 1's is at +20. In the
  // block itself the id lies at +8, the rows at +12 and the length at +16.
  const long block1 = Peek(good, last + 16 + 4);
  struct Case {
    const char* name;
    long pos;
    int32_t value;
    // True for damage in the registry, dictionary or key field list, which opening must refuse;
    // damage to snapshots and blocks must show when they are read.
    bool openFails;
  } cases[] = {
      {"store id", 4, 0x58585858, true},
      {"dictionary size against its columns", 524, 676 + 4, true},
      {"dictionary past the end", 524, int32_t(size), true},
      {"dictionary columns", 568, 1 << 28, true},
      {"no data blocks", 568 + 12, 0, true},
      {"key field list size", 532, 268 + 16, true},
      {"key field count above capacity", 568 + 676, 17, true},
      {"key field of another kind", 568 + 676 + 12, 9, true},
      {"negative record count", 536, -1, true},
      {"last snapshot past the end", 540, int32_t(size - 8), true},
      {"outstanding mark past the end", 544, int32_t(size + 4), true},
      {"snapshot block count", last + 8, 3, false},
      {"snapshot chain loop", last + 4, int32_t(last), false},
      {"block offset inside the head", last + 16, 100, false},
      {"negative row count", block1 + 12, -1, false},
      {"rows times length above the limit", block1 + 12, 0x10000, false},
      {"block past the end of the file", block1 + 16, 9000000, false},
      {"block id", block1 + 8, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(good, TSTORE_MakePartitionName(path_.c_str(), 0), fs::copy_options::overwrite_existing);
    Poke(TSTORE_MakePartitionName(path_.c_str(), 0), c.pos, c.value);
    TSL_ResetStatus(1);
    PartitionPtr p(TPARTITION_Open(path_.c_str(), 0));
    if (c.openFails) {
      EXPECT_FALSE(p);
      EXPECT_GT(TSL_GetStatusCount(), 0);
      continue;
    }
    ASSERT_TRUE(p) << LastStatusText();
    ASSERT_EQ(TPARTITION_Lock(p.get(), 0), 0);
    std::vector<int32_t> offsets;
    // Walks the whole chain back from the last snapshot. In the loop case that snapshot links to
    // itself, and the walk must end with a failure instead of running on.
    const bool chain = TPARTITION_ListSnapshots(p.get(), &offsets) == 0;
    ResultPtr rec(TPARTITION_GetSnapshotAt(p.get(), last));
    // Damage to a block leaves the chain whole, and damage to a link may leave the record
    // readable, so one failure of the two is enough.
    EXPECT_TRUE(!chain || !rec);
    EXPECT_GT(TSL_GetStatusCount(), 0);
    TPARTITION_Unlock(p.get(), 0);
    ContextPtr ctx(TPARTITION_CreateContext(p.get()));
    EXPECT_FALSE(ctx && chain && rec);
  }
}

// Keeps one key out of its index by having another process hold that index's lock, then follows
// the mark this leaves until the next append clears it.
TEST_F(PartitionTest, AKeyThatCannotGoInLeavesTheMarkAndTheNextWriterRebuilds) {
  PartitionPtr p = Create(0);
  ContextPtr ctx(TPARTITION_CreateContext(p.get()));
  std::map<long, long> acks = Append(p.get(), ctx.get(), 0, 25);
  const std::string label = TSTORE_MakeKeyIndexName(path_.c_str(), 0, &KeyFields()[2]);
  const std::string dat = TSTORE_MakePartitionName(path_.c_str(), 0);
  {
    Child holder({HelperPath("store_index_holder"), label});
    ASSERT_EQ(holder.Line(), "locked");
    ASSERT_EQ(TSTORE_SetLockTimeout(1), 0);
    ResultPtr rec = Record(25);
    TSL_ResetStatus(1);
    const long off = TPARTITION_AddResult(p.get(), rec.get(), ctx.get());
    // The append still succeeds: the record is stored, and the missing key is reported on the
    // status stack alone.
    ASSERT_GE(off, 0);
    acks[25] = off;
    EXPECT_TRUE(HasStatus("Error writing snapshot offset " + std::to_string(off) +
                          " to key index 2 for partition file " + dat + "."));
    ReaderRun run = RunReader({"partition", dat});
    ASSERT_EQ(run.Error(), "");
    // The reader shows 26 records, the new snapshot as the last one, and the same offset as the
    // outstanding mark.
    EXPECT_NE(run.lines[4].find(" 26 " + std::to_string(off) + " " + std::to_string(off) + " -1"), std::string::npos)
        << run.lines[4];
    EXPECT_EQ(TPARTITION_KeyIndexesComplete(p.get()), 0);
    size_t pods = 0;
    for (const auto& k : DumpIndex(label).keys) pods += k.second.size();
    EXPECT_EQ(pods, 25u);  // the label index lacks the new record
  }
  // The rebuild needs the index lock, and the holder's scope has ended, so the usual time-out
  // applies again.
  TSTORE_SetLockTimeout(30);
  // The next append rebuilds every index from the snapshots first.
  acks.merge(Append(p.get(), ctx.get(), 26, 28));
  EXPECT_EQ(TPARTITION_KeyIndexesComplete(p.get()), 1);
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");
  // The rebuild must not leave a working file beside the finished index.
  EXPECT_FALSE(fs::exists(label + ".tmp"));
}

TEST_F(PartitionTest, AMissingIndexFileIsRebuiltNotStartedEmpty) {
  PartitionPtr p = Create(0);
  std::map<long, long> acks;
  {
    ContextPtr ctx(TPARTITION_CreateContext(p.get()));
    acks = Append(p.get(), ctx.get(), 0, 8);
  }
  // The partition is closed before its index is removed, so the reopened object has to notice the
  // missing file by itself.
  p.reset();
  const std::string time = TSTORE_MakeKeyIndexName(path_.c_str(), 0, &KeyFields()[0]);
  fs::remove(time);
  p.reset(TPARTITION_Open(path_.c_str(), 0));
  ASSERT_TRUE(p);
  // A missing file counts as incomplete even though no append failed and no mark was left.
  EXPECT_EQ(TPARTITION_KeyIndexesComplete(p.get()), 0);
  ContextPtr ctx(TPARTITION_CreateContext(p.get()));
  acks.merge(Append(p.get(), ctx.get(), 8, 9));
  // An index started empty would hold record 8 alone; the check wants all nine records in it.
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");
}

TEST_F(PartitionTest, DestroyRemovesThePartitionAndItsIndexes) {
  PartitionPtr p = Create(3);
  ContextPtr ctx(TPARTITION_CreateContext(p.get()));
  Append(p.get(), ctx.get(), 0, 2);
  // The data file and three key indexes.
  EXPECT_EQ(Listing(dir_.path).size(), 4u);
  EXPECT_EQ(TPARTITION_SetDestroyOnClose(p.get(), 1), 0);
  // The pointer is released so that the partition is closed here, where the result can be checked,
  // and not a second time at the end of the test.
  EXPECT_EQ(TPARTITION_Close(p.release()), 0);
  EXPECT_TRUE(Listing(dir_.path).empty());
  EXPECT_FALSE(PartitionPtr(TPARTITION_Open(path_.c_str(), 3)));
  EXPECT_EQ(LastStatusText(), "Could not open partition file " + TSTORE_MakePartitionName(path_.c_str(), 3) +
                                  " for locking.");
}

}  // namespace
