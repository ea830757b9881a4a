/*
 * Runs the store library within one process on stores in a temporary directory and checks return
 * values, status texts and the files left on disk. The clock offset is moved instead of waiting,
 * so that roll-over and retention fall due on demand. What the catalog header says is held against
 * the directory listing, the partitions read back through the catalog and, in places, the output
 * of the independent reader. Clock offset and lock time-out outlast a single store, so tests that
 * change them rely on their being put back afterwards.
 */
#include "store/tstore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store_fixture.h"
#include "tsl/clock.h"

namespace {

using namespace storetest;

// Status texts hold at most 127 characters.
std::string Cut(const std::string& s) { return s.substr(0, 127); }


class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    TSL_ClockSetOffset(0);
    // No test makes the HIST directory itself; creating the store has to bring it into being. The
    // store's files are named after the last part, DISK.
    path_ = dir_ / "HIST/DISK";
  }
  void TearDown() override {
    TSL_ClockSetOffset(0);
    TSL_ResetStatus(1);
  }

  // The key fields and the dictionary live only until this returns, while the store handed back is
  // used long after. An empty path stands for path_.
  StorePtr Create(const char* interval = "1 day", int32_t retain = 3, const std::string& path = "") {
    std::vector<TKEYFIELD> fields;
    TSTOREDEF def = StoreDefinition(path.empty() ? path_ : path, interval, retain, &fields);
    DictPtr dict = MakeDict();
    return StorePtr(TSTORE_Create(&def, dict.get()));
  }

  // The shared lock is held around the read, so the fields of the copy belong together even if the
  // catalog is in use elsewhere.
  TCATALOG_HEADER Header(TSTORE* s) {
    TCATALOG_HEADER h{};
    TCATALOG_Lock(TSTORE_GetCatalog(s), 0);
    TCATALOG_GetHeader(TSTORE_GetCatalog(s), &h);
    TCATALOG_Unlock(TSTORE_GetCatalog(s), 0);
    return h;
  }

  // The catalog as the independent reader sees it: the eleven numbers behind the id.
  std::string CatalogLine() {
    ReaderRun run = RunReader({"catalog", TSTORE_MakeCatalogName(path_.c_str())});
    EXPECT_EQ(run.Error(), "");
    return run.lines.empty() ? "" : run.lines[0];
  }

  // The files a store with these live partitions has, and its catalog.
  std::vector<std::string> LiveFiles(long first, long last) {
    // For one partition this gives the catalog, the partition file and one index file per key
    // field. The names are sorted because they are compared with Listing element by element.
    std::vector<std::string> names = {"DISK.cat"};
    for (long i = first; i <= last; ++i) {
      names.push_back(fs::path(TSTORE_MakePartitionName("DISK", i)).string());
      for (const TKEYFIELD& f : KeyFields()) names.push_back(TSTORE_MakeKeyIndexName("DISK", i, &f));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Records and their count in each live partition, read back through the catalog.
  std::map<long, long> CountsByPartition(TSTORE* s) {
    std::map<long, long> counts;
    TCATALOG_HEADER h = Header(s);
    for (long i = h.lastDeleted + 1; i <= h.currentPartition; ++i) {
      TPARTITION* p = TCATALOG_CheckOut(TSTORE_GetCatalog(s), i, 0);
      // A partition that cannot be checked out fails the test but not the walk; it is then absent
      // from the map, and the other counts are still gathered.
      EXPECT_NE(p, nullptr) << i;
      if (p == nullptr) continue;
      counts[i] = TPARTITION_GetCount(p);
      TCATALOG_CheckIn(TSTORE_GetCatalog(s), p);
    }
    return counts;
  }

  TempDir dir_{"store"};
  std::string path_;
};

// A result of 0 means the text was refused: unknown units, or no space between number and unit.
// Zero units are valid and give the base time itself, so such a partition is due at once. The sum
// is made in 64 bits: 100000 weeks are 60480000000 seconds, and it is left to TSTORE_Create to
// refuse a time that large.
TEST_F(StoreTest, NextPartitionTimeOfIntervalTexts) {
  const int64_t base = 1700000000;
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {
      {"1 day", base + 86400},       {"1 DAY", base + 86400},         {"1 days", base + 86400},
      {"2 weeks", base + 1209600},   {"3 Hours", base + 10800},       {"90 minute", base + 5400},
      {"1 sec", 0},                  {"0 minutes", base},             {"1day", 0},
      {"5 fortnights", 0},           {"100000 weeks", base + 100000LL * 604800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TSTORE_GetNextPartitionTime(c.text, base), c.want);
  }
  TSL_ResetStatus(1);
  EXPECT_EQ(TSTORE_GetNextPartitionTime("1 sec", base), 0);
  EXPECT_EQ(LastStatusText(), "Unknown units sec.");
  EXPECT_EQ(TSTORE_GetNextPartitionTime(nullptr, base), 0);
  EXPECT_EQ(LastStatusText(), "Null interval on getting time of next partition close.");
}

TEST_F(StoreTest, CreateWriteReopenAndDestroy) {
  // The clock runs on during the test, so times are checked against a bracket: the creation lies
  // between before and after, and the close time between the same two readings plus 86400.
  const int64_t before = TSL_ClockNow();
  std::map<long, long> acks;
  int64_t after = 0;
  {
    StorePtr s = Create();
    after = TSL_ClockNow();
    ASSERT_TRUE(s) << LastStatusText();
    for (long r = 0; r < 20; ++r) {
      ResultPtr rec = Record(r);
      ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << LastStatusText();
    }
    EXPECT_STREQ(TSTORE_GetStoreName(s.get()), "DiskStats");
    EXPECT_EQ(TSTORE_GetAccessMode(s.get()), 3);
  }
  std::istringstream line(CatalogLine());
  std::string word;
  std::vector<long> w;
  line >> word;
  for (long v; line >> v;) w.push_back(v);
  ASSERT_EQ(w.size(), 11u);
  // Of these, w[1] is the current partition, w[2] the closed records and w[7] the time of the last
  // roll-over, which is still 0 as none has happened. w[8] below is the close time.
  EXPECT_EQ((std::vector<long>{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]}),
            (std::vector<long>{0, 0, 0, -1, -1, -1, -1, 0}));
  EXPECT_GE(w[8], before + 86400);
  EXPECT_LE(w[8], after + 86400);
  EXPECT_EQ(w[9], 60);
  EXPECT_EQ(w[10], 3);

  EXPECT_EQ(TSTORE_Exists(path_.c_str()), 1);
  EXPECT_EQ(TSTORE_GetType(path_.c_str()), 4);
  EXPECT_EQ(TSTORE_CheckVersion(path_.c_str()), 0);
  {
    // The store was closed at the end of the block above, so this handle has to find everything,
    // its dictionary included, from the files. Appending goes on at record 20 in the same
    // partition.
    StorePtr s(TSTORE_Open(path_.c_str(), 2, nullptr));
    ASSERT_TRUE(s) << LastStatusText();
    EXPECT_EQ(TSTORE_GetAccessMode(s.get()), 2);
    EXPECT_EQ(tsl::DictColumnCount(TSTORE_GetStoreDictionary(s.get())), 5);
    for (long r = 20; r < 30; ++r) {
      ResultPtr rec = Record(r);
      ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << LastStatusText();
    }
  }
  // Every record is there and in every key index.
  {
    TPARTITION* p = TPARTITION_Open(path_.c_str(), 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(TPARTITION_Lock(p, 0), 0);
    std::vector<int32_t> offsets;
    ASSERT_EQ(TPARTITION_ListSnapshots(p, &offsets), 0);
    ASSERT_EQ(offsets.size(), 30u);
    // Records were written in the order of their numbers, so the position in the list is the
    // record number: the snapshot at index 20 is the first one written after the reopening.
    for (size_t i = 0; i < offsets.size(); ++i) acks[long(i)] = offsets[i];
    TPARTITION_Unlock(p, 0);
    TPARTITION_Close(p);
  }
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");

  EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(0, 0));
  EXPECT_EQ(TSTORE_Destroy(4, path_.c_str()), 0);
  EXPECT_TRUE(Listing(dir_.path / "HIST").empty());
  EXPECT_EQ(TSTORE_Exists(path_.c_str()), 0);
}

TEST_F(StoreTest, PathsAndArgumentsAreCheckedWithTheirTexts) {
  // A path of 127 characters is taken, 128 is not.
  const std::string dir = dir_.path.string() + "/";
  // Pads the path to exactly 127 characters; a directory prefix of 20, for instance, gets 107
  // times the letter p. This needs a temporary directory whose path is shorter than 127
  // characters.
  const std::string p127 = dir + std::string(127 - dir.size(), 'p');
  const std::string p128 = p127 + "q";
  ASSERT_EQ(p127.size(), 127u);
  {
    StorePtr s = Create("1 day", 3, p127);
    ASSERT_TRUE(s) << LastStatusText();
  }
  EXPECT_TRUE(StorePtr(TSTORE_Open(p127.c_str(), 0, nullptr)));
  TSL_ResetStatus(1);
  EXPECT_FALSE(StorePtr(TSTORE_Open(p128.c_str(), 0, nullptr)));
  EXPECT_EQ(LastStatusText(), Cut("Path is 128 characters, which overflows function buffer; path=" + p128));
  {
    std::vector<TKEYFIELD> fields;
    TSTOREDEF def = StoreDefinition(p127, "1 day", 3, &fields);
    std::memcpy(def.path, p128.data(), 128);  // fills the field: no NUL
    DictPtr dict = MakeDict();
    EXPECT_FALSE(StorePtr(TSTORE_Create(&def, dict.get())));
    EXPECT_EQ(LastStatusText(), Cut("Path is 128 characters, which overflows function buffer; path=" + p128));
  }
  EXPECT_EQ(TSTORE_GetType(p128.c_str()), 0);
  EXPECT_EQ(LastStatusText(), Cut("Path is 128 characters long, which overflows function buffer; path=" + p128));
  // No store was made at p128. The answers here and from TSTORE_CheckVersion are those for the
  // store at p127, which is p128 without its last character, whereas open, type and destroy refuse
  // the long path.
  EXPECT_EQ(TSTORE_Exists(p128.c_str()), 1);
  EXPECT_EQ(TSTORE_CheckVersion(p128.c_str()), 0);
  EXPECT_EQ(TSTORE_Destroy(4, p128.c_str()), -1);

  struct NullCase {
    const char* what;
    std::function<bool()> call;
    const char* text;
  } nulls[] = {
      {"open", [] { return TSTORE_Open(nullptr, 0, nullptr) == nullptr; }, "Null path used to open store."},
      {"type", [] { return TSTORE_GetType(nullptr) == 0; }, "Null path on store type get."},
      {"exists", [] { return TSTORE_Exists(nullptr) == 0; }, "Null path on store existence test."},
      {"destroy", [] { return TSTORE_Destroy(4, nullptr) == -1; }, "Null path on standard store destroy."},
      {"close", [] { return TSTORE_Close(nullptr) == -1; }, "Attempted to close a null TSTORE handle."},
      {"write", [] { return TSTORE_WriteResult(nullptr, nullptr) == -1; }, "Store handle is null."},
      {"name", [] { return std::string(TSTORE_GetStoreName(nullptr)) == "<unknown TSTORE name>"; },
       "Tried to get store name on null store."},
      {"convert", [] { return TSTORE_Convert(nullptr, nullptr) == -1; }, "Null path on store conversion."},
  };
  for (const NullCase& c : nulls) {
    SCOPED_TRACE(c.what);
    // Clearing the status first makes sure that the text compared below comes from this call and
    // not from the case before.
    TSL_ResetStatus(1);
    EXPECT_TRUE(c.call());
    EXPECT_EQ(LastStatusText(), c.text);
  }

  struct CreateCase {
    const char* what;
    std::function<void(TSTOREDEF&, std::vector<unsigned char>&)> change;
    std::string text;
  } creates[] = {
      {"store type", [](TSTOREDEF& d, auto&) { d.storeType = 1; }, "Cannot create TSTORE type 1."},
      {"key fields", [](TSTOREDEF& d, auto&) { d.keyFieldCount = 0; },
       "No key fields are defined for TSTORE " + path_ + "."},
      {"data blocks", [](TSTOREDEF&, auto& dict) { tsl::Store32(dict.data(), 12, 0); },
       "Dictionary given has no data blocks."},
      {"close time past the 32-bit times",
       [](TSTOREDEF& d, auto&) { std::snprintf(d.partitionInterval, 16, "100000 weeks"); },
       "Partition interval 100000 weeks closes beyond the 32-bit times of store " + path_ + "."},
  };
  for (const CreateCase& c : creates) {
    SCOPED_TRACE(c.what);
    std::vector<TKEYFIELD> fields;
    TSTOREDEF def = StoreDefinition(path_, "1 day", 3, &fields);
    DictPtr dict = MakeDict();
    // The dictionary is copied into plain bytes so that a case can damage it, as the data block
    // case does at offset 12. Definition and copy are made anew for each case, so one change
    // cannot leak into the next.
    std::vector<unsigned char> d(reinterpret_cast<unsigned char*>(dict.get()),
                                 reinterpret_cast<unsigned char*>(dict.get()) + tsl::DictSize(5));
    c.change(def, d);
    TSL_ResetStatus(1);
    EXPECT_FALSE(StorePtr(TSTORE_Create(&def, reinterpret_cast<TDICT*>(d.data()))));
    // HasStatus looks for the text among the statuses, since a refusal may be followed by further
    // ones. The check after it makes sure that a refused creation leaves no store behind.
    EXPECT_TRUE(HasStatus(c.text)) << LastStatusText();
    EXPECT_EQ(TSTORE_Exists(path_.c_str()), 0);
  }
  EXPECT_EQ(TSTORE_Destroy(1, path_.c_str()), -1);
  EXPECT_EQ(LastStatusText(), "Unknown store type 1 on store destruction.");

  // A path without a store: current format by type, and no catalog to open.
  const std::string none = dir_ / "none";
  // Type 4 is also the answer where nothing exists, so it does not show that a store is there;
  // TSTORE_Exists has to be asked for that.
  EXPECT_EQ(TSTORE_GetType(none.c_str()), 4);
  EXPECT_FALSE(StorePtr(TSTORE_Open(none.c_str(), 0, nullptr)));
  EXPECT_TRUE(HasStatus("Could not open catalog for path " + none + "."));
  EXPECT_EQ(TSTORE_Destroy(4, none.c_str()), -1);
  // Backslashes are path separators.
  std::string back = p127;
  std::replace(back.begin(), back.end(), '/', '\\');
  EXPECT_EQ(TSTORE_Exists(back.c_str()), 1);
}

TEST_F(StoreTest, ANullResultIsRefusedWithoutTouchingTheStore) {
  StorePtr s = Create();
  ResultPtr rec = Record(0);
  ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
  // Reads each file of the store in full, the catalog included, so that a single changed byte or
  // an added file makes the two maps differ.
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& name : Listing(dir_.path / "HIST")) {
      std::ifstream in(dir_.path / "HIST" / name, std::ios::binary);
      files[name] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return files;
  };
  auto before = snapshot();
  TSL_ResetStatus(1);
  EXPECT_EQ(TSTORE_WriteResult(s.get(), nullptr), -1);
  EXPECT_EQ(LastStatusText(), "Result object to write to TSTORE is null.");
  EXPECT_EQ(snapshot(), before);
}

// Results written together (runs of several sizes, the first ones fresh, a run that takes
// its static block from the record before the run) leave the same partition and key index
// files, byte for byte, as the same results written one by one; a run with a null result
// in it stores none of them.
TEST_F(StoreTest, ResultsWrittenTogetherLeaveTheFilesThatOneByOneLeaves) {
  const std::string one = (dir_.path / "ONE/DISK").string(), many = (dir_.path / "MANY/DISK").string();
  constexpr long kRecords = 250;
  {
    StorePtr a = Create("1 day", 3, one), b = Create("1 day", 3, many);
    ASSERT_TRUE(a && b) << LastStatusText();
    // Both stores are given the very same results. The vector owns them and must outlive the
    // batches, which hold plain pointers.
    std::vector<ResultPtr> records;
    for (long r = 0; r < kRecords; ++r) records.push_back(Record(r));
    for (const ResultPtr& rec : records) ASSERT_EQ(TSTORE_WriteResult(a.get(), rec.get()), 0) << LastStatusText();
    long at = 0;
    // The runs add up to 1 + 2 + 7 + 64 + 1 + 100 + 75 = 250, the number of records; the assertion
    // after the loop guards this when a size is changed.
    for (const long run : {1L, 2L, 7L, 64L, 1L, 100L, 75L}) {
      std::vector<const TRESULT*> batch;
      for (long r = at; r < at + run; ++r) batch.push_back(records[size_t(r)].get());
      ASSERT_EQ(TSTORE_WriteResults(b.get(), batch.data(), run), 0) << LastStatusText();
      at += run;
    }
    ASSERT_EQ(at, kRecords);
    ResultPtr last = Record(kRecords);
    // The good result comes first, so a store that wrote results before checking them all would
    // hold 251 records. The file comparison and the count of 250 below would both show it.
    const TRESULT* withNull[] = {last.get(), nullptr};
    TSL_ResetStatus(1);
    EXPECT_EQ(TSTORE_WriteResults(b.get(), withNull, 2), -1);
    EXPECT_EQ(LastStatusText(), "Result object to write to TSTORE is null.");
  }
  const auto files = [](const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& f : fs::directory_iterator(dir)) {
      if (f.path().extension() == ".cat") continue;  // its times are the clock's
      std::ifstream in(f.path(), std::ios::binary);
      out[f.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return out;
  };
  const auto written = files((dir_.path / "ONE").string());
  // With an interval of one day nothing rolls over, so there is one partition file and one index
  // file per key field; the catalog was left out above.
  EXPECT_EQ(written.size(), 1 + KeyFields().size());
  EXPECT_TRUE(written == files((dir_.path / "MANY").string()));
  std::map<long, long> acks;
  {
    PartitionPtr p(TPARTITION_Open(many.c_str(), 0));
    ASSERT_TRUE(p);
    ASSERT_EQ(TPARTITION_Lock(p.get(), 0), 0);
    std::vector<int32_t> offsets;
    ASSERT_EQ(TPARTITION_ListSnapshots(p.get(), &offsets), 0);
    ASSERT_EQ(offsets.size(), size_t(kRecords));
    for (size_t i = 0; i < offsets.size(); ++i) acks[long(i)] = offsets[i];
    TPARTITION_Unlock(p.get(), 0);
  }
  EXPECT_EQ(VerifyPartition(many, 0, acks), "");
}

TEST_F(StoreTest, ADamagedCatalogIsRefusedAndNothingIsRenamed) {
  { StorePtr s = Create(); }
  const std::string cat = TSTORE_MakeCatalogName(path_.c_str());
  for (const char* content : {"TSTOR", "XXXXXXXXXXXXXXXXXXXXXXXX"}) {
    SCOPED_TRACE(content);
    // The whole catalog is replaced, once by a text of 5 bytes and once by 24 wrong ones. The
    // stream is a temporary and closes at the end of this statement, so the bytes are in the file
    // before the store is asked.
    std::ofstream(cat, std::ios::binary | std::ios::trunc) << content;
    auto before = Listing(dir_.path / "HIST");
    TSL_ResetStatus(1);
    EXPECT_EQ(TSTORE_CheckVersion(path_.c_str()), -1);
    EXPECT_EQ(TSTORE_GetType(path_.c_str()), 0);
    EXPECT_FALSE(StorePtr(TSTORE_Open(path_.c_str(), 0, nullptr)));
    // The refusal leaves two texts: the type lookup reports the unknown format and yields 0, and
    // the open then refuses type 0.
    EXPECT_TRUE(HasStatus("Catalog file " + cat + " is of no known store format."));
    EXPECT_TRUE(HasStatus("Cannot open TSTORE type 0."));
    EXPECT_EQ(Listing(dir_.path / "HIST"), before);
  }
}

// ---- Roll-over and retention, with the clock moved ----

TEST_F(StoreTest, TenDaysOfHourlyRecordsAtOneDayKeepThreePartitions) {
  StorePtr s = Create("1 day", 3);
  ASSERT_TRUE(s);
  long written = 0;
  for (long h = 0; h < 240; ++h) {
    // Each step moves the clock by an hour. Record 24 is the first at or past the close time one
    // day after creation, so partitions start at records 0, 24, 48 and so on up to 216, ten in
    // all.
    TSL_ClockSetOffset(h * 3600);
    ResultPtr rec = Record(h);
    const int64_t before = TSL_ClockNow();
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << h << ": " << LastStatusText();
    const int64_t after = TSL_ClockNow();
    ++written;
    if (h % 24 == 0) {
      // The catalog after each roll-over, as the independent reader sees it.
      TCATALOG_HEADER hd = Header(s.get());
      EXPECT_EQ(hd.currentPartition, h / 24);
      std::istringstream line(CatalogLine());
      std::string word;
      long v[11];
      line >> word;
      for (long& x : v) line >> x;
      EXPECT_EQ(v[1], hd.currentPartition);
      EXPECT_EQ(v[2], hd.closedRecords);
      if (h > 0) {  // rolled over by this append, closing a day later
        // The new close time counts from the moment of the roll-over, not from the old close time,
        // hence exactly 86400 between the two.
        EXPECT_GE(v[7], before);
        EXPECT_LE(v[7], after);
        EXPECT_EQ(v[8], v[7] + 86400);
      }
    }
  }
  TCATALOG_HEADER h = Header(s.get());
  EXPECT_EQ(h.currentPartition, 9);
  EXPECT_EQ(h.firstClosed, 0);
  EXPECT_EQ(h.lastClosed, 8);
  EXPECT_EQ(h.firstDeleted, 0);
  // Retaining three includes the current partition: 7, 8 and 9 stay and 0 to 6 are gone. The
  // closed records are those of 7 and 8 only, 48, because deleted partitions are taken off the
  // count.
  EXPECT_EQ(h.lastDeleted, 6);
  EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(7, 9));
  auto counts = CountsByPartition(s.get());
  EXPECT_EQ(h.closedRecords, counts[7] + counts[8]);
  EXPECT_EQ(counts[7] + counts[8] + counts[9], 24 + 24 + 24);
}

TEST_F(StoreTest, RetentionOfOneAndTwoPartitions) {
  struct Case {
    int32_t retain;
    // Retaining 2 keeps the current partition and one closed one. Retaining 1 keeps the current
    // one alone, so a partition is removed in the same roll-over that closes it and no closed
    // records remain.
    std::vector<std::pair<long, long>> liveAfterEachRollOver;  // first and last live partition
  } cases[] = {
      {2, {{0, 1}, {1, 2}, {2, 3}}},
      {1, {{1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retain);
    fs::remove_all(dir_.path / "HIST");
    StorePtr s = Create("1 hour", c.retain);
    ASSERT_TRUE(s);
    long r = 0;
    for (size_t k = 0; k < c.liveAfterEachRollOver.size(); ++k) {
      // Offsets are 3601, 7201 and 10801. The first append of each round rolls over and sets the
      // close time 3600 seconds on; the second falls before that time and stays in the same
      // partition.
      TSL_ClockSetOffset(int64_t(k + 1) * 3600 + 1);
      for (int i = 0; i < 2; ++i) {
        ResultPtr rec = Record(r++, true);
        ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << LastStatusText();
      }
      auto [first, last] = c.liveAfterEachRollOver[k];
      EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(first, last)) << "after roll-over " << k + 1;
      TCATALOG_HEADER h = Header(s.get());
      auto counts = CountsByPartition(s.get());
      long closed = 0;
      for (auto& [n, count] : counts)
        if (n != h.currentPartition) closed += count;
      EXPECT_EQ(h.closedRecords, closed);
    }
    // The store is closed before the clock goes back, and before the next case deletes its
    // directory.
    s.reset();
    TSL_ClockSetOffset(0);
  }
}

// All three appends lie past the close time, yet each returns 0 and lands in partition 0. The
// refused roll-over shows only in the status, so a caller looking at return values does not learn
// of it.
TEST_F(StoreTest, RetainingNoPartitionNeverRollsOver) {
  StorePtr s = Create("1 hour", 0);
  ASSERT_TRUE(s);
  for (long r = 0; r < 3; ++r) {
    TSL_ClockSetOffset((r + 1) * 7200);
    ResultPtr rec = Record(r, true);
    TSL_ResetStatus(1);
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
    EXPECT_TRUE(HasStatus(
        "Cannot close current partition, because catalog says to retain 0 partitions (must retain at least 1.)"));
  }
  EXPECT_EQ(Header(s.get()).currentPartition, 0);
  EXPECT_EQ(CountsByPartition(s.get())[0], 3);
}

// Thirty days are 720 missed hours, but the store makes one new partition and not 720. Its close
// time is an hour after the late append; counted from the old close time it would already be past.
TEST_F(StoreTest, ARollOverFoundDueLongAfterItsCloseTimeMakesOnePartition) {
  StorePtr s = Create("1 hour", 5);
  ResultPtr first = Record(0);
  ASSERT_EQ(TSTORE_WriteResult(s.get(), first.get()), 0);
  TSL_ClockSetOffset(30 * 86400);
  const int64_t before = TSL_ClockNow();
  ResultPtr late = Record(1);
  ASSERT_EQ(TSTORE_WriteResult(s.get(), late.get()), 0);
  const int64_t after = TSL_ClockNow();
  TCATALOG_HEADER h = Header(s.get());
  EXPECT_EQ(h.currentPartition, 1);
  EXPECT_GE(h.closeTime, before + 3600);
  EXPECT_LE(h.closeTime, after + 3600);
  // Its first record took the static block along from the partition before.
  TPARTITION* p = TCATALOG_CheckOut(TSTORE_GetCatalog(s.get()), 1, 0);
  ASSERT_NE(p, nullptr);
  // The snapshot offset and the record are read under one shared lock, which keeps the two
  // consistent with each other.
  ASSERT_EQ(TPARTITION_Lock(p, 0), 0);
  ResultPtr back(TPARTITION_GetSnapshotAt(p, TPARTITION_GetLastSnapshot(p)));
  EXPECT_EQ(CheckRecord(back.get(), 1), "");
  TPARTITION_Unlock(p, 0);
  TCATALOG_CheckIn(TSTORE_GetCatalog(s.get()), p);
}

// The close time equals the time of the last roll-over, and a time that is reached counts as due.
// The first append already rolls over, so partition 0 stays empty and four appends end in
// partition 4. Partition 3 is the one closed partition left, with one record.
TEST_F(StoreTest, AnIntervalOfZeroMinutesRollsOverAtEveryAppend) {
  StorePtr s = Create("0 minutes", 2);
  for (long r = 0; r < 4; ++r) {
    ResultPtr rec = Record(r);
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << LastStatusText();
  }
  TCATALOG_HEADER h = Header(s.get());
  EXPECT_EQ(h.currentPartition, 4);
  EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(3, 4));
  EXPECT_EQ(h.closedRecords, 1);
}

TEST_F(StoreTest, RetentionStopsAtAPartitionItCannotRemoveAndTriesAgainLater) {
  StorePtr s = Create("1 hour", 2);
  auto append = [&](long r, int64_t offset) {
    // Successive offsets lie 3601 seconds apart, so every append after the first is due a
    // roll-over and each partition holds exactly one record.
    TSL_ClockSetOffset(offset);
    ResultPtr rec = Record(r, true);
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0) << LastStatusText();
  };
  append(0, 0);
  append(1, 3601);  // partitions 0 and 1 live
  // Closed partition 0 cannot be opened for a while: its registry is damaged.
  const std::string p0 = TSTORE_MakePartitionName(path_.c_str(), 0);
  std::fstream f(p0, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4);
  f.write("XXXX", 4);
  // The stream stays open for the repair later on, so the damage has to be flushed for the store
  // to meet it at the next append.
  f.flush();
  append(2, 7202);
  TCATALOG_HEADER h = Header(s.get());
  EXPECT_EQ(h.currentPartition, 2);
  // Partition 0 was due for removal here. The append and the roll-over succeed all the same, and
  // lastDeleted stays at -1. It marks the end of an unbroken run of deleted partitions, so it can
  // move on only after 0 has gone.
  EXPECT_EQ(h.lastDeleted, -1);
  EXPECT_EQ(h.closedRecords, 2);  // partition 0 still lives, and still counts
  EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(0, 2));
  // Mended, it goes at the next roll-over, with partition 1.
  f.seekp(4);
  f.write("TSTO", 4);
  f.close();
  append(3, 10803);
  h = Header(s.get());
  // With partition 3 current and two retained, 0 and 1 are both due. The one roll-over catches up
  // on both and leaves partition 2 with its single closed record.
  EXPECT_EQ(h.lastDeleted, 1);
  EXPECT_EQ(h.closedRecords, 1);
  EXPECT_EQ(Listing(dir_.path / "HIST"), LiveFiles(2, 3));
}

TEST_F(StoreTest, ARollOverClosesAPartitionOnlyWithItsKeysAllIn) {
  StorePtr s = Create("1 hour", 3);
  std::map<long, long> acks;
  for (long r = 0; r < 5; ++r) {
    ResultPtr rec = Record(r);
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
  }
  {
    // A reader holds the label index past the lock time-out: the next record's key is missing.
    Child holder({HelperPath("store_index_holder"), TSTORE_MakeKeyIndexName(path_.c_str(), 0, &KeyFields()[2])});
    ASSERT_EQ(holder.Line(), "locked");
    TSTORE_SetLockTimeout(1);
    ResultPtr rec = Record(5);
    // The append still reports success: the record is in the partition, and only its key in the
    // label index is left out. The time-out is then put back to 30, so that later appends wait as
    // before.
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
    TSTORE_SetLockTimeout(30);
  }
  // This handle stays open across the roll-over, so the two calls of TPARTITION_KeyIndexesComplete
  // show the same partition going from 0 to 1.
  TPARTITION* p0 = TPARTITION_Open(path_.c_str(), 0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(TPARTITION_KeyIndexesComplete(p0), 0);
  // The next append is due a roll-over: partition 0 is made whole before it closes.
  TSL_ClockSetOffset(3601);
  ResultPtr rec = Record(6);
  ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
  EXPECT_EQ(Header(s.get()).currentPartition, 1);
  EXPECT_EQ(TPARTITION_KeyIndexesComplete(p0), 1);
  ASSERT_EQ(TPARTITION_Lock(p0, 0), 0);
  std::vector<int32_t> offsets;
  ASSERT_EQ(TPARTITION_ListSnapshots(p0, &offsets), 0);
  TPARTITION_Unlock(p0, 0);
  TPARTITION_Close(p0);
  // Records 0 to 5 belong to partition 0. Record 6 caused the roll-over and went into partition 1,
  // so it must not be counted here.
  ASSERT_EQ(offsets.size(), 6u);
  for (size_t i = 0; i < offsets.size(); ++i) acks[long(i)] = offsets[i];
  EXPECT_EQ(VerifyPartition(path_, 0, acks), "");
}

TEST_F(StoreTest, CheckingOutAPartitionAboveTheCurrentOrADeletedOneFails) {
  // Three appends at this interval make partition 3 the current one, and retaining one leaves it
  // as the only live partition. Number 4 is thus the first one too high, while 0, 1 and 2 are
  // deleted.
  StorePtr s = Create("0 minutes", 1);
  for (long r = 0; r < 3; ++r) {
    ResultPtr rec = Record(r, true);
    ASSERT_EQ(TSTORE_WriteResult(s.get(), rec.get()), 0);
  }
  TCATALOG* c = TSTORE_GetCatalog(s.get());
  TSL_ResetStatus(1);
  EXPECT_EQ(TCATALOG_CheckOut(c, 4, 0), nullptr);
  EXPECT_TRUE(HasStatus("Tried to check out partition 4, when only 4 partitions exist."));
  EXPECT_EQ(TCATALOG_CheckOut(c, 1, 0), nullptr);
  EXPECT_EQ(TCATALOG_CheckOut(c, 0, 3), nullptr);
  // The status text contains the catalog handle as %p prints it, which differs from run to run, so
  // the expected text is put together here from the same pointer.
  EXPECT_TRUE(HasStatus("Invalid function arguments. " + [&] {
    char b[64];
    std::snprintf(b, sizeof b, "%p, 0, 3", static_cast<void*>(c));
    return std::string(b);
  }()));
}

}  // namespace
