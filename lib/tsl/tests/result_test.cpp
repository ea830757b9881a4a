#include "tsl/result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
using ResultPtr = std::unique_ptr<TRESULT, Free>;
using DictPtr = std::unique_ptr<TDICT, Free>;

// A block built by hand: header words and rows as bytes.
std::vector<unsigned char> Block(int32_t id, int32_t rows, int32_t rowLength, unsigned char fill = 0) {
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + static_cast<size_t>(rows) * rowLength, fill);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), id, rows, rowLength, 1000, 250);
  return b;
}

const TDATABLOCK* AsBlock(const std::vector<unsigned char>& b) {
  return reinterpret_cast<const TDATABLOCK*>(b.data());
}

std::string Dump(const TRESULT* r, const TDICT* d) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  TRESULT_dump(r, d, f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

class ResultTest : public ::testing::Test {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
  void TearDown() override { TSL_ResetStatus(1); }
  static long LastLocation() {
    TSL_STATUS s;
    TSL_GetLastStatus(&s);
    return s.location;
  }
};

TEST_F(ResultTest, SizesBlocksAndLookups) {
  ResultPtr r(TRESULT_create(77));
  ASSERT_TRUE(r);
  EXPECT_EQ(TRESULT_getSize(r.get()), 32u);
  EXPECT_EQ(TRESULT_getBlockCount(r.get()), 0);
  EXPECT_EQ(TRESULT_getTimeStamp(r.get()), 77);

  TRESULT* raw = r.release();
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(0, 2, 12))), 0);
  r.reset(raw);
  EXPECT_EQ(TRESULT_getSize(r.get()), 8u + 20 + 24);

  raw = r.release();
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(2, 5, 4, 0xAB))), 0);
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(2, 3, 4))), 0);
  r.reset(raw);
  EXPECT_EQ(TRESULT_getBlockCount(r.get()), 3);
  EXPECT_EQ(TRESULT_getRowCount(r.get()), 5);  // the largest, not the sum
  EXPECT_EQ(TRESULT_getRawSize(r.get()), 44u + 40 + 32);

  const TDATABLOCK* two = TRESULT_getBlockById(r.get(), 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(tsl::BlockRowCount(two), 5);  // the first block with the id
  EXPECT_EQ(tsl::BlockRows(two)[0], 0xAB);
  EXPECT_EQ(TRESULT_getBlockById(r.get(), 9), nullptr);
  EXPECT_EQ(TSL_GetStatusCount(), 0);  // an absent id pushes nothing

  EXPECT_EQ(TRESULT_getBlockBySlot(r.get(), 1), two);
  EXPECT_EQ(TRESULT_getBlockBySlot(r.get(), 3), nullptr);
  EXPECT_EQ(LastLocation(), 32012075);
  EXPECT_EQ(TRESULT_getBlockByOffset(r.get(), 44), two);

  std::unique_ptr<long, Free> table(TRESULT_getBlockOffsetTable(r.get(), 4));
  ASSERT_TRUE(table);
  // Two blocks share id 2: the later wins.
  EXPECT_EQ(table.get()[0], 0);
  EXPECT_EQ(table.get()[1], -1);
  EXPECT_EQ(table.get()[2], 44 + 40);
  EXPECT_EQ(table.get()[3], -1);

  ResultPtr copy(TRESULT_dup(r.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::memcmp(copy.get(), r.get(), TRESULT_getSize(r.get())), 0);
}

TEST_F(ResultTest, OffsetsReachALastBlockWithoutRows) {
  ResultPtr r(TRESULT_create(5));
  TRESULT* raw = r.release();
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(0, 2, 12))), 0);
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(1, 0, 12))), 0);
  r.reset(raw);
  std::unique_ptr<long, Free> table(TRESULT_getBlockOffsetTable(r.get(), 2));
  ASSERT_TRUE(table);
  ASSERT_EQ(table.get()[1], 20 + 24);
  EXPECT_EQ(TRESULT_getBlockByOffset(r.get(), table.get()[1]), TRESULT_getBlockById(r.get(), 1));
  EXPECT_EQ(TRESULT_getBlockByOffset(r.get(), table.get()[1] + 1), nullptr) << "a header across the end";
  EXPECT_EQ(LastLocation(), 32006075);

  ResultPtr one(TRESULT_create(5));
  raw = one.release();
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(Block(0, 0, 8))), 0);
  one.reset(raw);
  EXPECT_EQ(TRESULT_getBlockByOffset(one.get(), 0), TRESULT_getBlockById(one.get(), 0));
  ResultPtr none(TRESULT_create(5));
  EXPECT_EQ(TRESULT_getBlockByOffset(none.get(), 0), nullptr);
}

TEST_F(ResultTest, InvalidArgumentsReportTheirLocations) {
  struct Case {
    const char* what;
    bool failed;
    long location;
  };
  std::vector<Case> cases;
  auto check = [&](const char* what, bool failed) {
    TSL_STATUS s;
    TSL_GetLastStatus(&s);
    cases.push_back({what, failed, s.location});
  };
  check("create -1", TRESULT_create(-1) == nullptr);
  check("createWithBlocks 2,1", TRESULT_createWithBlocks(2, 1, 5) == nullptr);
  check("destroy null", TRESULT_destroy(nullptr) == -1);
  check("block count null", TRESULT_getBlockCount(nullptr) == -1);
  check("set time -1", TRESULT_setTimeStamp(nullptr, 3) == -1);
  check("offset table n 0", TRESULT_getBlockOffsetTable(nullptr, 0) == nullptr);
  check("dup null", TRESULT_dup(nullptr) == nullptr);
  const long expected[] = {32001050, 32011050, 32002050, 32013050, 32015050, 32005050, 32003050};
  ASSERT_EQ(cases.size(), std::size(expected));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(cases[i].failed) << cases[i].what;
    EXPECT_EQ(cases[i].location, expected[i]) << cases[i].what;
  }
  ResultPtr ok(TRESULT_createWithBlocks(2, 2, 5));
  EXPECT_TRUE(ok);
}

TEST_F(ResultTest, DictionaryColumnsRowIdsAndDump) {
  TDICT* d = nullptr;
  unsigned size = 0;
  ASSERT_EQ(TSL_CreateDict(&d, &size, 4, 1, 2), 0);
  DictPtr dict(d);
  EXPECT_EQ(size, 36u + 4 * 128);
  long count = 0, offset = 0;
  TSL_AddDictCol(d, &count, &offset, "Count", TSL_TYPE_LONG, 4, 8);
  TSL_AddDictCol(d, &count, &offset, "Ratio", TSL_TYPE_DOUBLE, 8, 8);
  TSL_AddDictCol(d, &count, &offset, "Name", TSL_TYPE_STRING, 16, 16);
  TSL_AddDictCol(d, &count, &offset, "When", TSL_TYPE_TIME_T, 4, 20);
  tsl::Store32(d, 12, 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(offset, 32);
  EXPECT_EQ(TSL_GetRowLenFromDict(d), 32);
  EXPECT_EQ(tsl::ColFormat(tsl::DictColumn(d, 0)), 5);
  EXPECT_EQ(tsl::ColFormat(tsl::DictColumn(d, 2)), 0);
  EXPECT_EQ(tsl::ColLabel(tsl::DictColumn(d, 2)), "Name");
  EXPECT_EQ(TSL_GetDictColOffset(d, "ratio"), 1);
  EXPECT_EQ(TSL_GetDictColOffset(d, "nope"), -3);
  EXPECT_EQ(reinterpret_cast<intptr_t>(TSL_GetDictColPtr(d, "nope")), -3);

  EXPECT_EQ(TSL_SetDictRowID(d, "name, COUNT"), 0);
  EXPECT_EQ(tsl::DictRowIdCount(d), 2);
  EXPECT_EQ(tsl::DictRowIdColumn(d, 0), 2);
  EXPECT_EQ(tsl::DictRowIdColumn(d, 1), 0);
  EXPECT_EQ(TSL_SetDictRowID(d, "Name;Bogus;Count"), -1);
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 1110010);
  EXPECT_STREQ(s.text, "Invalid Column Name Bogus specified for RowID");
  EXPECT_EQ(tsl::DictRowIdCount(d), 1);

  auto row = Block(0, 2, 32);
  unsigned char* p = tsl::BlockRows(reinterpret_cast<TDATABLOCK*>(row.data()));
  tsl::Store32(p, 0, -12);
  double ratio = 0.5;
  std::memcpy(p + 4, &ratio, 8);
  std::memcpy(p + 12, "disk0", 5);
  tsl::Store32(p, 28, 0);
  tsl::Store32(p + 32, 0, 999);  // second row: not dumped
  ResultPtr r(TRESULT_create(1));
  TRESULT* raw = r.release();
  ASSERT_EQ(TRESULT_addBlock(&raw, AsBlock(row)), 0);
  r.reset(raw);
  std::string dump = Dump(r.get(), d);
  EXPECT_EQ(dump.substr(0, 20), "-12 0.500000 disk0 (") << dump;
  EXPECT_EQ(dump.substr(dump.size() - 3), ") \n");
  EXPECT_EQ(dump.find("999"), std::string::npos);
}

TEST_F(ResultTest, InversionTurnsColumnsIntoRows) {
  TDICT* d = nullptr;
  ASSERT_EQ(TSL_CreateDict(&d, nullptr, 3, 1, 2), 0);
  DictPtr dict(d);
  TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_SHORT, 5, 0, 2, 8, 0, 7, 0, "Cpu", "", 0);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_ULONG, 5, 0, 4, 8, 0, 8, 2, "Pages", "Paged", 0);
  TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_FLOAT, 5, 0, 4, 8, 0, 9, 6, "Load", nullptr, 0);
  tsl::Store32(tsl::DictColumn(d, 0), tsl::kColLabelOffset, 0);  // empty label: use the name

  TDICT* inv = nullptr;
  EXPECT_EQ(TSL_InvertDictionary(&inv), 420);
  DictPtr invPtr(inv);
  EXPECT_EQ(tsl::ColName(tsl::DictColumn(inv, 2)), "Value");
  EXPECT_EQ(tsl::ColScale(tsl::DictColumn(inv, 2)), 2);
  EXPECT_EQ(tsl::ColOffset(tsl::DictColumn(inv, 2)), 68);

  auto src = Block(4, 1, 10);
  unsigned char* p = tsl::BlockRows(reinterpret_cast<TDATABLOCK*>(src.data()));
  int16_t cpu = -3;
  uint32_t pages = 4000000000u;
  float load = 1.5f;
  std::memcpy(p, &cpu, 2);
  std::memcpy(p + 2, &pages, 4);
  std::memcpy(p + 6, &load, 4);
  TDATABLOCK* out = nullptr;
  EXPECT_EQ(TSL_InvertDataBlock(d, AsBlock(src), &out), 24 + 76 * 3);
  std::unique_ptr<TDATABLOCK, Free> outPtr(out);
  EXPECT_EQ(tsl::BlockRowCount(out), 3);
  EXPECT_EQ(tsl::BlockRowLength(out), 76);
  EXPECT_EQ(tsl::BlockSeconds(out), 1000);
  struct Expect {
    const char* name;
    int32_t metric;
    double value;
  } expect[] = {{"Cpu", 7, -3}, {"Paged", 8, 4000000000.0}, {"Load", 9, 1.5}};
  for (int i = 0; i < 3; ++i) {
    const unsigned char* row = tsl::BlockRows(out) + 76 * i;
    EXPECT_STREQ(reinterpret_cast<const char*>(row), expect[i].name);
    EXPECT_EQ(tsl::Load32(row, 64), expect[i].metric);
    double v;
    std::memcpy(&v, row + 68, 8);
    EXPECT_DOUBLE_EQ(v, expect[i].value);
  }

  auto two = Block(0, 2, 10);
  EXPECT_EQ(TSL_InvertDataBlock(d, AsBlock(two), &out), -1);
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 1190040);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_STRING, 0, 0, 4, 8, 0, 0, 2, "Text", nullptr, 0);
  EXPECT_EQ(TSL_InvertDataBlock(d, AsBlock(src), &out), -1);
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 1190060);
}

}  // namespace

namespace {

// Little-endian words written out by hand, as the layouts give them.
void Word(std::vector<unsigned char>& b, int32_t v) {
  b.resize(b.size() + 4);
  tsl::StoreLE32(b.data(), b.size() - 4, v);
}

TEST(ResultLayout, HandWrittenBytesReadBack) {
  // Result: blockCount 2, timeStamp 900; block id 7 with 1 row of 8 bytes at 1000 s 250 ms,
  // then block id 3 with 2 rows of 4 bytes.
  std::vector<unsigned char> r;
  Word(r, 2);
  Word(r, 900);
  for (int32_t v : {7, 1, 8, 1000, 250}) Word(r, v);
  for (int c : {0x61, 0x62, 0x63, 0, 0x2A, 0, 0, 0}) r.push_back(static_cast<unsigned char>(c));
  for (int32_t v : {3, 2, 4, 1001, 0}) Word(r, v);
  Word(r, -5);
  Word(r, 6);
  auto* result = reinterpret_cast<TRESULT*>(r.data());
  EXPECT_EQ(TRESULT_getBlockCount(result), 2);
  EXPECT_EQ(TRESULT_getTimeStamp(result), 900);
  EXPECT_EQ(TRESULT_getRawSize(result), 28u + 28u);
  EXPECT_EQ(TRESULT_getSize(result), r.size());
  const TDATABLOCK* b = TRESULT_getBlockById(result, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(b) - r.data(), 8 + 28);
  EXPECT_EQ(tsl::BlockRowCount(b), 2);
  EXPECT_EQ(tsl::Load32(tsl::BlockRows(b), 4), 6);

  // Dictionary: 1 column, creator values 1 and 2, 2 blocks, row id column 0; the column is
  // a LONG of format 5, size 4, width 8, metric type 9, offset 4 in block 7, "Count"/"Cnt".
  std::vector<unsigned char> d;
  for (int32_t v : {1, 1, 2, 2, 1, 0, 0, 0, 0}) Word(d, v);
  for (int32_t v : {3, 5, 0, 4, 8, 0, 9, 4, 7}) Word(d, v);
  std::string name = "Count", label = "Cnt";
  name.resize(60, '\0');
  label.resize(32, '\0');
  d.insert(d.end(), name.begin(), name.end());
  d.insert(d.end(), label.begin(), label.end());
  ASSERT_EQ(d.size(), 36u + 128u);
  auto* dict = reinterpret_cast<TDICT*>(d.data());
  EXPECT_EQ(tsl::DictColumnCount(dict), 1);
  EXPECT_EQ(tsl::DictBlockCount(dict), 2);
  EXPECT_EQ(tsl::DictRowIdCount(dict), 1);
  const TDICTCOL* c = tsl::DictColumn(dict, 0);
  EXPECT_EQ(tsl::ColType(c), 3);
  EXPECT_EQ(tsl::ColFormat(c), 5);
  EXPECT_EQ(tsl::ColSize(c), 4);
  EXPECT_EQ(tsl::ColWidth(c), 8);
  EXPECT_EQ(tsl::ColMetricType(c), 9);
  EXPECT_EQ(tsl::ColOffset(c), 4);
  EXPECT_EQ(tsl::ColBlock(c), 7);
  EXPECT_EQ(tsl::ColName(c), "Count");
  EXPECT_EQ(tsl::ColLabel(c), "Cnt");
  EXPECT_EQ(TSL_GetDictColOffset(dict, "COUNT"), 0);

  // The library writes the same bytes for the same column.
  std::vector<unsigned char> made(128, 0xEE);
  TSL_SetDictCol(reinterpret_cast<TDICTCOL*>(made.data()), 3, 5, 0, 4, 8, 0, 9, 4, "Count", "Cnt", 7);
  EXPECT_TRUE(std::equal(made.begin(), made.end(), d.begin() + 36));
}

}  // namespace
