// The data source over real dictionaries and results: the test agent serves scripted
// collections through the real server, and the cells read back as the rows were written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "testkit/collection_tree.h"
#include "testkit/host_tables.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/data_src.h"
#include "vzkmon/value_type.h"

namespace {

using defs_test::AsDict;
using defs_test::Dictionary;

// A data source over the newest instance of h.
struct Source {
  CTarnDataSrc src;
  // length is the byte length of the whole dictionary, header and column records, as DictLength
  // returns it; it is not a count of columns.
  Source(HTDATA h, long length) {
    const TDICT* d = TDATA_GetDictionary(h);
    built = src.BuildColumns(d, length);
    // The && skips LoadRows when the columns were refused, so loaded is non-zero only if both
    // steps succeeded. Tests can therefore check loaded alone.
    loaded = built && src.LoadRows(h);
  }
  int built = 0, loaded = 0;
  // Reads one row through GetCellText, one entry per column. A refused cell leaves its text alone
  // and so shows as "(unread)", which keeps index c of the result equal to column c.
  std::vector<std::string> Row(long row) const {
    std::vector<std::string> out;
    for (long c = 0; c < src.GetColumnCount(); ++c) {
      std::string t = "(unread)";
      src.GetCellText(row, c, t);
      out.push_back(t);
    }
    return out;
  }
};

long DictLength(HTDATA h) { return TDATA_GetDictionaryLength(h); }

// gtest builds a new fixture for each test, so t and its scripts are not shared. The tests here
// call Script for each collection first, then Start, then Open.
class DataSourceTree : public ::testing::Test {
 protected:
  testkit::CollectionTree t;
};

// Every type code of a dictionary, the cells of two rows, and the columns as the dictionary
// gave them.
TEST_F(DataSourceTree, EveryTypeCodeAndItsCellText) {
  // Three rounds: two rows, no rows, then two rows with equal keys. Values stand in column order.
  // FULL gets four characters in a four-byte field, which leaves no room for a terminating zero,
  // so its text has to end at the column size.
  t.Script("TYPES",
           "columns N:NULL S:SHORT US:USHORT L:LONG UL:ULONG F:FLOAT D:DOUBLE C:CHAR UC:UCHAR TM:TIME TT:TIME_T "
           "STR:STRING:8 SF:STRFLOAT:8 V:VOID:6 B:BLOB:6 FULL:STRING:4:FILL AFTER:STRING:8\n"
           "keys L STR\n"
           "round\n"
           "0 0xFFFF 0xFFFF 7 4000000000 2.5 -1.25 A 0xE9 5 0 db1 1.5 v b abcd zz\n"
           "1 -2 2 -7 0 0 1e300 z 65 0 86399 - - - - ab -\n"
           "round\n"
           "round\n"
           "0 1 1 3 0 0 0 a a 0 0 same - - - - -\n"
           "0 2 2 3 0 0 0 a a 0 0 same - - - - -\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  // TIME_T cells are written in local time, so the zone must be fixed before any cell is read;
  // tzset makes the C library take up the new TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  HTDATA h = t.Open("TYPES");
  ASSERT_NE(h, nullptr) << t.tree.Log("QOR");
  Source s(h, DictLength(h));
  ASSERT_TRUE(s.built);
  ASSERT_TRUE(s.loaded);

  // Name, type code and field size in dictionary order. VOID and BLOB columns both report code 13.
  const struct {
    const char* name;
    long type, size;
  } cols[] = {{"N", 0, 4},  {"S", 1, 2},   {"US", 2, 2},  {"L", 3, 4},  {"UL", 4, 4},  {"F", 5, 4},
              {"D", 6, 8},  {"C", 7, 1},   {"UC", 8, 1},  {"TM", 9, 4}, {"TT", 10, 4}, {"STR", 11, 8},
              {"SF", 12, 8}, {"V", 13, 6}, {"B", 13, 6},  {"FULL", 11, 4}, {"AFTER", 11, 8}};
  ASSERT_EQ(s.src.GetColumnCount(), static_cast<long>(std::size(cols)));
  // A loaded row is a table of pointer-sized slots, one per column whatever the field's size. With
  // 8-byte pointers the 17 columns take 136 bytes, and column 3 starts at 24 although its own size
  // is 4.
  EXPECT_EQ(s.src.GetRowSize(), s.src.GetColumnCount() * static_cast<long>(sizeof(void*)));
  for (size_t i = 0; i < std::size(cols); ++i) {
    const CTarnDataSrcCol* c = s.src.GetColumns().GetAt(static_cast<int>(i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), cols[i].name);
    EXPECT_EQ(c->GetLabel(), cols[i].name);
    EXPECT_EQ(c->GetType(), cols[i].type) << cols[i].name;
    EXPECT_EQ(c->GetSize(), cols[i].size) << cols[i].name;
    EXPECT_EQ(c->GetOffset(), static_cast<long>(i * sizeof(void*))) << cols[i].name;
  }
  // Zero-based column positions of L and STR, in the order of the keys line.
  EXPECT_EQ(s.src.GetKeyColumns(), (std::vector<int32_t>{3, 11}));
  EXPECT_EQ(s.src.GetDictLong12(), 1);  // the agent's one data block

  ASSERT_EQ(s.src.GetRowCount(), 2);
  // The same 0xFFFF reads as -1 in the signed SHORT and as 65535 in the USHORT. NULL, TIME,
  // STRFLOAT, VOID and BLOB cells give a fixed "Type ..." text instead of their value, and the
  // BLOB column says VOID because it shares that code.
  EXPECT_EQ(s.Row(0), (std::vector<std::string>{"Type NULL", "-1", "65535", "7", "4000000000", "2.500000",
                                                 "-1.250000", "A", "\xE9", "Type TIME", "Thu Jan  1 00:00:00 1970",
                                                 "db1", "Type STRFLOAT", "Type VOID", "Type VOID", "abcd", "zz"}));
  const std::vector<std::string> second = s.Row(1);
  EXPECT_EQ(second[1], "-2");
  EXPECT_EQ(second[3], "-7");
  EXPECT_EQ(second[6].substr(0, 2), "10");
  EXPECT_EQ(second[6].size(), 301u + 7u);  // 1e300 in %f: 301 digits, a point and six more
  EXPECT_EQ(second[8], "A");               // 65
  EXPECT_EQ(second[10], "Thu Jan  1 23:59:59 1970");
  // A "-" in the script stands for an empty string here.
  EXPECT_EQ(second[11], "");
  // A text shorter than its field comes back with its own two characters, nothing added up to the
  // size of four.
  EXPECT_EQ(second[15], "ab");

  std::string key;
  EXPECT_TRUE(s.src.GetRowKey(0, key));
  // The key is the text of the key cells joined by colons, here L and STR. An empty last part
  // still gets its colon, which is why row 1 gives "-7:".
  EXPECT_EQ(key, "7:db1");
  EXPECT_TRUE(s.src.GetRowKey(1, key));
  EXPECT_EQ(key, "-7:");
  EXPECT_EQ(s.src.FindRow("7:db1"), 0);
  EXPECT_EQ(s.src.FindRow("-7:"), 1);
  // The comparison minds upper and lower case; -1 means that no row matches.
  EXPECT_EQ(s.src.FindRow("7:DB1"), -1);

  // Outside the table nothing is read and the text stays.
  for (auto [row, col] : {std::pair{-1L, 0L}, {2L, 0L}, {0L, 17L}, {0L, -1L}}) {
    std::string text = "kept";
    EXPECT_FALSE(s.src.GetCellText(row, col, text)) << row << "," << col;
    EXPECT_EQ(text, "kept");
    // The two pairs with row 0 fail by their column alone. Row 0 does have a key, so GetRowKey is
    // asked only for rows -1 and 2.
    if (row != 0) {
      EXPECT_FALSE(s.src.GetRowKey(row, text));
    }
  }

  // An empty instance: no rows and no failure.
  ASSERT_TRUE(t.NextRound(h));
  // Made before LoadRows so that a beep during the load would be recorded.
  testkit::UiRecorder ui;
  EXPECT_TRUE(s.src.LoadRows(h));
  EXPECT_EQ(s.src.GetRowCount(), 0);
  // The two rows of the first round are gone as well: a load replaces the rows, it does not add to
  // them. The lookup of "7:db1" below, found a moment ago, now gives -1.
  EXPECT_EQ(s.src.GetRowTable(), nullptr);
  std::string text = "kept";
  EXPECT_FALSE(s.src.GetCellText(0, 0, text));
  EXPECT_EQ(s.src.FindRow("7:db1"), -1);
  EXPECT_TRUE(ui.beeps.empty());

  // Equal keys: the lower row is found.
  ASSERT_TRUE(t.NextRound(h));
  // The columns built at the start still serve; a new round needs LoadRows but no second
  // BuildColumns.
  ASSERT_TRUE(s.src.LoadRows(h));
  ASSERT_EQ(s.src.GetRowCount(), 2);
  EXPECT_EQ(s.src.FindRow("3:same"), 0);
}

// Key columns from one to four, and none.
TEST_F(DataSourceTree, RowKeysOfOneToFourColumns) {
  const char* columns = "columns A:LONG B:STRING:8 C:SHORT D:CHAR E:STRING:8\n";
  // The value a:b has a colon of its own, and "-" leaves E empty in the second row.
  const char* rows = "round\n7 db1 -3 x \"a:b\"\n8 db2 4 y -\n";
  // The positions follow the keys line, not the column order: "keys B A C" gives {1, 0, 2} and the
  // key "db1:7:-3". Colons inside a value are not escaped, so "7:db1:-3:a:b" comes from four
  // columns and cannot be split back into its parts.
  const struct {
    const char* keys;
    std::vector<int32_t> columns;
    const char* key0;
    const char* key1;
  } cases[] = {
      {"keys A\n", {0}, "7", "8"},
      {"keys A B\n", {0, 1}, "7:db1", "8:db2"},
      {"keys B A C\n", {1, 0, 2}, "db1:7:-3", "db2:8:4"},
      {"keys A B C E\n", {0, 1, 2, 4}, "7:db1:-3:a:b", "8:db2:4:"},
      {"keys A B C D E\n", {0, 1, 2, 3}, "7:db1:-3:x", "8:db2:4:y"},  // a fifth is not taken
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    t.Script("K" + std::to_string(i), std::string(columns) + cases[i].keys + rows);
  // A keys line without names: the collection has rows but nothing to identify them by.
  t.Script("NOKEYS", std::string(columns) + "keys\n" + rows);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].keys);
    HTDATA h = t.Open("K" + std::to_string(i));
    ASSERT_NE(h, nullptr);
    Source s(h, DictLength(h));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.src.GetKeyColumns(), cases[i].columns);
    std::string k0, k1;
    EXPECT_TRUE(s.src.GetRowKey(0, k0));
    EXPECT_TRUE(s.src.GetRowKey(1, k1));
    EXPECT_EQ(k0, cases[i].key0);
    EXPECT_EQ(k1, cases[i].key1);
    // Row 1 is looked up because a search that just returned the first row would pass with row 0.
    EXPECT_EQ(s.src.FindRow(cases[i].key1), 1);
  }
  HTDATA h = t.Open("NOKEYS");
  ASSERT_NE(h, nullptr);
  Source s(h, DictLength(h));
  ASSERT_TRUE(s.loaded);
  // Having no key columns is not an error of the load. Rows are there, but GetRowKey fails and
  // leaves its text alone, and even the empty key matches no row.
  EXPECT_EQ(s.src.GetKeyCount(), 0);
  std::string key = "kept";
  EXPECT_FALSE(s.src.GetRowKey(0, key));
  EXPECT_EQ(key, "kept");
  EXPECT_EQ(s.src.FindRow("7"), -1);
  EXPECT_EQ(s.src.FindRow(""), -1);
}

// TIME_T cells in the local time of two zones, against date(1).
TEST_F(DataSourceTree, TimeCellsAsDateWritesThemInTheSameZone) {
  // The list includes the epoch itself, the largest signed 32-bit value and a negative stamp from
  // before the epoch.
  const std::vector<long> stamps = {0, 951782400, 1700000000, 2147483647, -86400 * 365};
  std::string script = "columns T:TIME_T\nround\n";
  for (long s : stamps) script += std::to_string(s) + "\n";
  t.Script("TIMES", script);
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  HTDATA h = t.Open("TIMES");
  ASSERT_NE(h, nullptr);
  Source s(h, DictLength(h));
  ASSERT_TRUE(s.loaded);
  ASSERT_EQ(s.src.GetRowCount(), static_cast<long>(stamps.size()));
  for (const char* zone : {"UTC", "Asia/Kolkata"}) {
    // The rows were loaded once, before either zone was set. The second zone can pass only if
    // GetCellText converts the stamp at each call; a text kept from the load or from the first
    // zone would differ.
    setenv("TZ", zone, 1);
    tzset();
    for (size_t i = 0; i < stamps.size(); ++i) {
      // %e pads a one-digit day with a blank, as the cells do in "Thu Jan  1". The date program
      // has to see the TZ set above for the comparison to hold.
      const testkit::ProgramResult date =
          testkit::RunProgram({"date", "-d", "@" + std::to_string(stamps[i]), "+%a %b %e %H:%M:%S %Y"});
      ASSERT_EQ(date.status, 0) << date.err;
      std::string text;
      ASSERT_TRUE(s.src.GetCellText(static_cast<long>(i), 0, text));
      // date ends its output with a newline, which the cell does not have.
      EXPECT_EQ(text + "\n", date.out) << zone << " " << stamps[i];
    }
  }
  // The environment belongs to the whole test process, so a zone left set here would reach the
  // tests that run later.
  unsetenv("TZ");
  tzset();
}

// The processes of the host, three snapshots of ps, read back cell by cell as ps printed them.
TEST_F(DataSourceTree, ProcessTableFromPsReadsBackAsPsPrintedIt) {
  // Each snapshot becomes one round of the collection.
  const testkit::HostTable ps = testkit::PsTable(3);
  ASSERT_GT(ps.rounds[0].size(), 3u);
  t.Script("PS", ps.Script());
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  HTDATA h = t.Open("PS");
  ASSERT_NE(h, nullptr);
  CTarnDataSrc src;
  ASSERT_TRUE(src.BuildColumns(TDATA_GetDictionary(h), DictLength(h)));
  for (size_t r = 0; r < ps.rounds.size(); ++r) {
    // Open already stands on the first round, so the handle moves on only from the second one.
    if (r > 0) {
      ASSERT_TRUE(t.NextRound(h));
    }
    ASSERT_TRUE(src.LoadRows(h));
    const auto& rows = ps.rounds[r];
    ASSERT_EQ(src.GetRowCount(), static_cast<long>(rows.size())) << "round " << r;
    for (size_t i = 0; i < rows.size(); ++i) {
      for (size_t c = 0; c < rows[i].size(); ++c) {
        std::string text;
        ASSERT_TRUE(src.GetCellText(static_cast<long>(i), static_cast<long>(c), text));
        EXPECT_EQ(text, rows[i][c]) << "round " << r << " row " << i << " column " << c;
      }
      // The first column is the key. The row found must be i itself, so its values have to be
      // unique within a snapshot.
      EXPECT_EQ(src.FindRow(rows[i][0]), static_cast<long>(i));
    }
  }
  // Every ps run was a process of its own: the last one is in its round only.
  const std::string last = ps.rounds[2].back()[0];
  // src still holds the third round, where that process is the final row.
  EXPECT_EQ(src.FindRow(last), static_cast<long>(ps.rounds[2].size() - 1));
}

// The file systems of df: texts as df printed them, sizes as numbers, and of rows with equal
// names (tmpfs, most often) the first is found.
TEST_F(DataSourceTree, FileSystemsFromDfFindTheFirstOfEqualNames) {
  const testkit::HostTable df = testkit::DfTable(1);
  const auto& rows = df.rounds[0];
  ASSERT_FALSE(rows.empty());
  t.Script("DF", df.Script());
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  HTDATA h = t.Open("DF");
  ASSERT_NE(h, nullptr);
  Source s(h, DictLength(h));
  ASSERT_TRUE(s.loaded);
  ASSERT_EQ(s.src.GetRowCount(), static_cast<long>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> cells = s.Row(static_cast<long>(i));
    EXPECT_EQ(cells[0], rows[i][0]);
    // Compared as numbers because the cell may spell the same size differently, such as
    // 1024.000000 for 1024.
    for (size_t c : {1u, 2u, 3u}) EXPECT_EQ(std::strtod(cells[c].c_str(), nullptr), std::strtod(rows[i][c].c_str(), nullptr));
    EXPECT_EQ(cells[4], rows[i][4]);
    EXPECT_EQ(cells[5], rows[i][5]);
    // Works out the expected row independently of FindRow. The scan needs no bound, since it stops
    // at row i at the latest.
    size_t first = 0;
    while (rows[first][0] != rows[i][0]) ++first;
    EXPECT_EQ(s.src.FindRow(rows[i][0]), static_cast<long>(first)) << rows[i][0];
  }
}

// Rows that do not fit the columns (a data source built from another dictionary) and a bad
// handle: no rows, one beep each.
TEST_F(DataSourceTree, RowsThatDoNotFitLeaveNoRowsAndBeep) {
  t.Script("TWO", "columns A:LONG B:LONG\nround\n1 2\n3 4\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
  HTDATA h = t.Open("TWO");
  ASSERT_NE(h, nullptr);
  testkit::UiRecorder ui;
  CTarnDataSrc wrong;
  // Three LONG columns, while the rows of TWO carry two. The dictionary is valid in itself, so
  // BuildColumns takes it and the mismatch shows only in LoadRows.
  const auto three = Dictionary({{"A", 3, 4}, {"B", 3, 4}, {"C", 3, 4}}, {0});
  ASSERT_TRUE(wrong.BuildColumns(AsDict(three), static_cast<long>(three.size())));
  EXPECT_FALSE(wrong.LoadRows(h));
  EXPECT_EQ(wrong.GetRowCount(), 0);
  EXPECT_EQ(wrong.GetRowTable(), nullptr);
  EXPECT_EQ(ui.beeps.size(), 1u);
  // The same handle loads through its own dictionary, so the failure above came from the columns.
  // The total of two beeps below also shows that this load made none.
  Source right(h, DictLength(h));
  ASSERT_TRUE(right.loaded);
  EXPECT_EQ(right.src.GetRowCount(), 2);
  // right held two rows until now; the failed load drops them.
  EXPECT_FALSE(right.src.LoadRows(reinterpret_cast<HTDATA>(-1)));
  EXPECT_EQ(right.src.GetRowCount(), 0);
  EXPECT_EQ(ui.beeps.size(), 2u);
}

// Dictionaries that the data source refuses build nothing; one it takes gives its fields.
TEST(DataSourceDictionaries, RefusedUnlessEveryRecordAndKeyFits) {
  // Words that the cases below patch: the column count at byte 0, the key count at 16 and four key
  // slots at 20, 24, 28 and 32. The slots end at byte 36, so a length of 35 cuts into the last
  // one.
  const auto good = Dictionary({{"A", 3, 4, "Label A"}, {"B", 11, 16}, {"C", 14, 8}}, {0, 1});
  const long size = static_cast<long>(good.size());
  // Patches 4-byte words at byte offsets in a copy of good, so no case sees the changes of
  // another.
  const auto with = [&](std::vector<std::pair<size_t, int32_t>> words) {
    auto d = good;
    for (auto [at, v] : words) std::memcpy(d.data() + at, &v, 4);
    return d;
  };
  // The four accepted keys are 0, 1, 2 and 0 again: a repeated column is allowed. With three
  // columns, index 3 is the first one out of range, and a count of 4 asks for a record beyond the
  // given length.
  const struct {
    const char* what;
    std::vector<unsigned char> dict;
    long length;
    bool built;
  } cases[] = {
      {"as sent", good, size, true},
      {"four key columns", with({{16, 4}, {28, 2}, {32, 0}}), size, true},
      {"one byte short of its last record", good, size - 1, false},
      {"shorter than its header", good, 35, false},
      {"a negative column count", with({{0, -1}}), size, false},
      {"more columns than records", with({{0, 4}}), size, false},
      {"five key columns", with({{16, 5}}), size, false},
      {"a negative key count", with({{16, -1}}), size, false},
      {"a key index past the columns", with({{24, 3}}), size, false},
      {"a negative key index", with({{20, -1}}), size, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTarnDataSrc src;
    EXPECT_EQ(src.BuildColumns(AsDict(c.dict), c.length), c.built ? 1 : 0);
    if (!c.built) {
      EXPECT_EQ(src.GetColumnCount(), 0);
      EXPECT_EQ(src.GetKeyCount(), 0);
      EXPECT_EQ(src.GetRowSize(), 0);
    }
  }
  CTarnDataSrc nothing;
  // A null dictionary is refused even with a length that would cover a header.
  EXPECT_EQ(nothing.BuildColumns(nullptr, 100), 0);

  CTarnDataSrc src;
  ASSERT_TRUE(src.BuildColumns(AsDict(good), size));
  // 41, 42 and 1 are the words that Dictionary writes at bytes 4, 8 and 12.
  EXPECT_EQ(src.GetDictLong4(), 41);
  EXPECT_EQ(src.GetDictLong8(), 42);
  EXPECT_EQ(src.GetDictLong12(), 1);
  const CTarnDataSrcCol* a = src.GetColumns().GetAt(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetLabel(), "Label A");
  // Also constants of Dictionary, from the first record; the width is 10 plus the column's index,
  // so 10 for column 0.
  EXPECT_EQ((std::vector<long>{a->GetFormat(), a->GetDictAttr8(), a->GetWidth(), a->GetDictAttr20(),
                               a->GetDictAttr24(), a->GetBlock()}),
            (std::vector<long>{5, 2, 10, 20, 24, 0}));
  // This column was sent with code 14 and is reported under the VOID code.
  EXPECT_EQ(src.GetColumns().GetAt(2)->GetType(), kTarnTypeVoid);
  // A refused dictionary leaves the columns as they were.
  EXPECT_FALSE(src.BuildColumns(AsDict(with({{16, 5}})), size));
  EXPECT_EQ(src.GetColumnCount(), 3);
  EXPECT_EQ(src.GetKeyColumns(), (std::vector<int32_t>{0, 1}));

  // The column's archive form: name, label, then the nine longs.
  vzk::ui::Archive out;
  // a points to a const column, so a copy is serialized. The same Serialize writes into an empty
  // archive and reads from one made over bytes.
  CTarnDataSrcCol copy(*a);
  copy.Serialize(out);
  vzk::ui::Archive in(out.bytes());
  CTarnDataSrcCol back;
  back.Serialize(in);
  EXPECT_EQ(back.GetName(), "A");
  EXPECT_EQ(back.GetLabel(), "Label A");
  EXPECT_EQ(back.GetWidth(), 10);
  // Each text takes one byte more than its characters: 2 for "A", 8 for "Label A". With nine
  // 4-byte longs that makes 46 bytes.
  EXPECT_EQ(out.bytes().size(), 2u + 8u + 9u * 4u);
}

}  // namespace
