// The export's walk over a store: time order across partitions whose times overlap, equal
// times by partition and then writing order, the range's ends, and walks long enough to
// take several fetches from one key index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "export_fixture.h"
#include "store_walk.h"
#include "tsl/status.h"

namespace {

using namespace dumptest;
namespace fs = std::filesystem;

constexpr int32_t kDay = 86400;
constexpr int32_t kBase = 1609761600;  // 2021-01-04 12:00 UTC

struct Written {
  int32_t time;
  int partition;
  int32_t id;
};

class StoreWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/storedump_walk_XXXXXX";
    dir_ = mkdtemp(templ);
    path_ = dir_ + "/walk";
  }
  void TearDown() override {
    TSL_ClockSetOffset(0);
    fs::remove_all(dir_);
  }

  // Writes records of the given times into partition `day` (the clock stands on that day,
  // so the store rolls over to it); each record's row 0 carries its sequence number.
  void Write(TSTORE* store, int day, const std::vector<int32_t>& times) {
    ClockAt(kBase + day * kDay);
    for (int32_t t : times) {
      Record rec{t, {MakeRow(1, 0)}};
      rec.rows[0].id = static_cast<int32_t>(written_.size());
      ResultPtr r = MakeResult(rec);
      ASSERT_EQ(TSTORE_WriteResult(store, r.get()), 0);
      written_.push_back({t, day, rec.rows[0].id});
    }
  }

  // The ids the walk gives for [start, end], or the status stack when it failed.
  std::vector<int32_t> Walk(int64_t start, int64_t end, std::string* error) {
    TSTORE* store = TSTORE_Open(path_.c_str(), 1, nullptr);
    EXPECT_NE(store, nullptr);
    std::vector<int32_t> ids;
    storedump::StoreWalk walk;
    if (!walk.Open(store, start, end)) *error = "open failed";
    while (const TRESULT* r = walk.Next()) {
      const TDATABLOCK* b = CONST_TRESULT_getBlockById(r, 0);
      ids.push_back(tsl::Load32(tsl::BlockRows(b), 0));
    }
    if (walk.failed()) *error = "walk failed";
    walk.Close();
    EXPECT_EQ(TSTORE_Close(store), 0);
    return ids;
  }

  // What the walk must give: by time, then partition, then writing order.
  std::vector<int32_t> Expected(int64_t start, int64_t end) const {
    std::vector<Written> in;
    for (const Written& w : written_)
      if (w.time >= start && w.time <= end) in.push_back(w);
    std::stable_sort(in.begin(), in.end(), [](const Written& a, const Written& b) {
      return std::tie(a.time, a.partition) < std::tie(b.time, b.partition);
    });
    std::vector<int32_t> ids;
    for (const Written& w : in) ids.push_back(w.id);
    return ids;
  }

  std::string dir_, path_;
  std::vector<Written> written_;
};

TEST_F(StoreWalkTest, PartitionsWithOverlappingTimesMergeInTimeOrder) {
  TKEYFIELD key{};
  const TSTOREDEF def = Definition(path_, &key);
  DictPtr dict = MakeDict();
  ClockAt(kBase);
  TSTORE* store = TSTORE_Create(&def, dict.get());
  ASSERT_NE(store, nullptr);
  // A later partition holds times before and equal to those of an earlier one, and each
  // partition was written out of time order.
  Write(store, 0, {kBase + 10, kBase, kBase + 10, kBase + 20});
  Write(store, 1, {kBase + 5, kBase + 10, kBase - 100, kBase + 10});
  Write(store, 2, {kBase + 10, kBase + 30});
  ASSERT_EQ(TSTORE_Close(store), 0);

  struct Case {
    const char* what;
    int64_t start, end;
  } const cases[] = {
      {"all", 0, INT32_MAX},
      {"one second in three partitions", kBase + 10, kBase + 10},
      {"from the middle", kBase + 5, kBase + 20},
      {"none in range", kBase + 11, kBase + 19},
      {"after everything", kBase + 31, int64_t(INT32_MAX) + 100},
      {"before everything", 0, kBase - 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(Walk(c.start, c.end, &error), Expected(c.start, c.end));
    EXPECT_EQ(error, "");
  }
}

TEST_F(StoreWalkTest, LongWalksTakeSeveralFetchesFromEachIndex) {
  TKEYFIELD key{};
  const TSTOREDEF def = Definition(path_, &key);
  DictPtr dict = MakeDict();
  ClockAt(kBase);
  TSTORE* store = TSTORE_Create(&def, dict.get());
  ASSERT_NE(store, nullptr);
  // Long chains of one key and many keys, interleaved between two partitions.
  std::vector<int32_t> first, second;
  for (int i = 0; i < 1300; ++i) first.push_back(kBase + (i < 700 ? 3 : i % 400));
  for (int i = 0; i < 900; ++i) second.push_back(kBase + (i * 7) % 450);
  Write(store, 0, first);
  Write(store, 1, second);
  ASSERT_EQ(TSTORE_Close(store), 0);
  for (auto [start, end] : {std::pair<int64_t, int64_t>{0, INT32_MAX}, {kBase + 3, kBase + 3}, {kBase + 4, kBase + 390}}) {
    std::string error;
    const std::vector<int32_t> got = Walk(start, end, &error);
    EXPECT_EQ(got, Expected(start, end)) << start - kBase << ".." << end - kBase;
    EXPECT_EQ(error, "");
  }
}

}  // namespace
