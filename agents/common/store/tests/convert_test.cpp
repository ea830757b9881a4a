// Stores of the older format, written byte by byte by the test kit, converted when opened.
#include <gtest/gtest.h>

#include <fstream>

#include "store/tstore.h"
#include "store_fixture.h"
#include "testkit/old_store_writer.h"
#include "tsl/clock.h"

namespace {

using namespace storetest;


// What the progress routines were called with.
struct Calls {
  std::vector<long> start, status, progress;
  long abortAt = -1;  // the progress call (from 0) that answers -2
};

int OnStart(TSTORE_DELAYCALLBACK* rec, long code) {
  static_cast<Calls*>(rec->userData)->start.push_back(code);
  TSL_ClockSetOffset(TSL_ClockOffset() + 10);  // so that the first record is due a report
  return 0;
}
int OnStatus(TSTORE_DELAYCALLBACK* rec, long code) {
  static_cast<Calls*>(rec->userData)->status.push_back(code);
  return 0;
}
int OnProgress(TSTORE_DELAYCALLBACK* rec, long percent) {
  auto* calls = static_cast<Calls*>(rec->userData);
  calls->progress.push_back(percent);
  TSL_ClockSetOffset(TSL_ClockOffset() + 10);
  return long(calls->progress.size()) - 1 == calls->abortAt ? -2 : 0;
}

testkit::OldRecord OldRecordOf(long r) {
  auto block = [](const std::vector<unsigned char>& b) {
    return testkit::OldBlock{tsl::BlockId(reinterpret_cast<const TDATABLOCK*>(b.data())),
                             tsl::BlockRowCount(reinterpret_cast<const TDATABLOCK*>(b.data())),
                             tsl::BlockRowLength(reinterpret_cast<const TDATABLOCK*>(b.data())),
                             std::vector<unsigned char>(b.begin() + 20, b.end()),
                             tsl::BlockSeconds(reinterpret_cast<const TDATABLOCK*>(b.data())),
                             tsl::BlockMilliseconds(reinterpret_cast<const TDATABLOCK*>(b.data()))};
  };
  return testkit::OldRecord{RecordTime(r), {block(StaticBlock(r)), block(ChangingBlock(r))}};
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    TSL_ClockSetOffset(0);
    path_ = dir_ / "OLD";
    progress_ = TSTORE_DELAYCALLBACK{1, &calls_, OnProgress, OnStatus, OnStart};
  }
  void TearDown() override {
    TSL_ClockSetOffset(0);
    TSL_ResetStatus(1);
  }

  // Old partitions numbered 0.. with these record counts; record numbers run on.
  void WriteOld(const std::vector<long>& counts, int32_t total = -1) {
    DictPtr dict = MakeDict();
    std::vector<unsigned char> d(reinterpret_cast<unsigned char*>(dict.get()),
                                 reinterpret_cast<unsigned char*>(dict.get()) + tsl::DictSize(5));
    std::vector<testkit::OldPartition> parts;
    long r = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      testkit::OldPartition p{int32_t(i), {}};
      for (long k = 0; k < counts[i]; ++k) p.records.push_back(OldRecordOf(r++));
      parts.push_back(p);
    }
    testkit::OldDefinition def;
    def.path = path_;
    ASSERT_TRUE(testkit::WriteOldStore(path_, def, d, parts));
    if (total >= 0) {
      std::fstream cat(path_ + ".cat", std::ios::in | std::ios::out | std::ios::binary);
      cat.seekp(4);
      unsigned char b[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8), 0, 0};
      cat.write(reinterpret_cast<char*>(b), 4);
    }
    written_ = r;
  }

  // The records of the converted store, in writing order, checked whole.
  std::string CheckConverted(long records) {
    TPARTITION* p = TPARTITION_Open(path_.c_str(), 0);
    if (p == nullptr) return "open: " + LastStatusText();
    std::map<long, long> acks;
    std::vector<int32_t> offsets;
    TPARTITION_Lock(p, 0);
    TPARTITION_ListSnapshots(p, &offsets);
    TPARTITION_Unlock(p, 0);
    if (std::string(TPARTITION_GetRegistry(p)->storeName) != "OldStats") return "store name";
    TPARTITION_Close(p);
    if (long(offsets.size()) != records) return std::to_string(offsets.size()) + " records";
    for (size_t i = 0; i < offsets.size(); ++i) acks[long(i)] = offsets[i];
    return VerifyPartition(path_, 0, acks, {{TKEYFIELD_TIME, 0, 1, 1}});
  }

  std::vector<std::string> Files() { return Listing(dir_.path); }

  TempDir dir_{"convert"};
  std::string path_;
  Calls calls_;
  TSTORE_DELAYCALLBACK progress_{};
  long written_ = 0;
};

TEST_F(ConvertTest, OpeningConvertsEveryOldPartitionWithProgressReports) {
  struct Case {
    const char* name;
    std::vector<long> counts;
  } cases[] = {
      {"several partitions", {5, 7, 4}},
      {"no records", {0}},
      {"an empty partition between full ones", {3, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path);
    fs::create_directories(dir_.path);
    calls_ = Calls{};
    WriteOld(c.counts);
    auto oldFiles = Files();
    EXPECT_EQ(TSTORE_CheckVersion(path_.c_str()), 1);
    EXPECT_EQ(TSTORE_GetType(path_.c_str()), 1);
    {
      StorePtr s(TSTORE_Open(path_.c_str(), 2, &progress_));
      ASSERT_TRUE(s) << LastStatusText();
      EXPECT_EQ(TSTORE_GetType(path_.c_str()), 4);
    }
    EXPECT_EQ(calls_.start, std::vector<long>{-100});
    EXPECT_EQ(calls_.status, (std::vector<long>{-1, -2}));
    ASSERT_EQ(long(calls_.progress.size()), written_);
    for (size_t i = 0; i < calls_.progress.size(); ++i) EXPECT_EQ(calls_.progress[i], long(i + 1) * 100 / written_);
    EXPECT_EQ(CheckConverted(written_), "");

    // The moved files keep their suffixes behind the base name with "_old".
    std::vector<std::string> moved;
    for (const auto& f : oldFiles) moved.push_back("OLD_old" + f.substr(3));
    auto now = Files();
    for (const auto& m : moved) EXPECT_NE(std::find(now.begin(), now.end(), m), now.end()) << m;
    EXPECT_NE(std::find(now.begin(), now.end(), "OLD.cat"), now.end());

    // A second open converts nothing and leaves the old files alone.
    calls_ = Calls{};
    auto before = Files();
    StorePtr again(TSTORE_Open(path_.c_str(), 0, &progress_));
    ASSERT_TRUE(again);
    EXPECT_TRUE(calls_.start.empty() && calls_.status.empty() && calls_.progress.empty());
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ConvertTest, AnAbortRestoresTheOldNamesAndLeavesNoNewStore) {
  WriteOld({4, 4});
  auto before = Files();
  calls_.abortAt = 0;
  TSL_ResetStatus(1);
  EXPECT_FALSE(StorePtr(TSTORE_Open(path_.c_str(), 2, &progress_)));
  EXPECT_TRUE(HasStatus("Conversion of TSTORE " + path_ + " from old to new format aborted.  Old files left unconverted."));
  EXPECT_TRUE(HasStatus("Could not convert old TSTORE " + path_ +
                        " to new format.  Please backup those files and delete them."));
  EXPECT_EQ(calls_.progress.size(), 1u);
  EXPECT_EQ(calls_.status, (std::vector<long>{-1, -2}));
  EXPECT_EQ(Files(), before);
  // Nothing was lost: the next open converts it whole.
  calls_ = Calls{};
  StorePtr s(TSTORE_Open(path_.c_str(), 2, &progress_));
  ASSERT_TRUE(s) << LastStatusText();
  EXPECT_EQ(CheckConverted(8), "");
}

TEST_F(ConvertTest, AFailedConversionIsUndoneAsAnAbortIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> damage;
  } cases[] = {
      {"a record length past its file",
       [](const std::string& path) {
         std::fstream dat(path + "_001.dat", std::ios::in | std::ios::out | std::ios::binary);
         dat.seekp(356 + long(tsl::DictSize(5)));
         unsigned char b[4] = {0xff, 0xff, 0xff, 0x0f};
         dat.write(reinterpret_cast<char*>(b), 4);
       }},
      {"an index that counts more records than it holds",
       [](const std::string& path) {
         std::fstream idx(path + "_000.idx", std::ios::in | std::ios::out | std::ios::binary);
         idx.seekp(8);
         unsigned char b[4] = {0x40, 0, 0, 0};
         idx.write(reinterpret_cast<char*>(b), 4);
       }},
      {"a block that runs past its record",
       [](const std::string& path) {
         std::fstream dat(path + "_000.dat", std::ios::in | std::ios::out | std::ios::binary);
         dat.seekp(356 + long(tsl::DictSize(5)) + 4 + 8 + 4);  // row count of the first block
         unsigned char b[4] = {0, 0, 1, 0};
         dat.write(reinterpret_cast<char*>(b), 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path);
    fs::create_directories(dir_.path);
    calls_ = Calls{};
    WriteOld({3, 3});
    c.damage(path_);
    auto before = Files();
    TSL_ResetStatus(1);
    EXPECT_FALSE(StorePtr(TSTORE_Open(path_.c_str(), 2, &progress_)));
    EXPECT_EQ(calls_.status, (std::vector<long>{-1, -4, -2}));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(TSTORE_GetType(path_.c_str()), 1);
  }
}

TEST_F(ConvertTest, AShortfallAgainstTheOldCatalogIsReportedAndTheConversionStands) {
  WriteOld({3, 2}, 9);
  TSL_ResetStatus(1);
  StorePtr s(TSTORE_Open(path_.c_str(), 2, nullptr));
  ASSERT_TRUE(s) << LastStatusText();
  EXPECT_TRUE(HasStatus("May not have converted all records.  Converted 5, but catalog of old TSTORE says there were 9 records."));
  EXPECT_EQ(CheckConverted(5), "");
}

}  // namespace
