// The server's side of command texts: the classification of a text by its first words and
// the listing result that a DESCRIBE answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tqor/server_commands.h"
#include "tsl/result.h"

namespace {

TEST(CommandClassification, CodesByFirstWords) {
  // Letter case doesn't matter. START and CREATE need their second word: with QOR or AGENT each
  // has a code of its own, while START ALERTER and CREATE USER get 9. RELEASE, an unknown word and
  // an empty text all give -1.
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"START AGENT ALERTER", 15}, {"start qor host_type=x", 20}, {"Stop Agent nuv", 16}, {"STOP QOR", 21},
      {"create qor q1 connect=x", 12}, {"CREATE AGENT a", 17}, {"delete qor q", 14}, {"delete agent a", 19},
      {"alter qor q", 13}, {"ALTER AGENT a", 18}, {"START ALERTER", 9}, {"CREATE USER x", 9},
      {"START USER x", 9}, {"quit", 1}, {"EXIT now", 1}, {"connect qor q1", 2}, {"SHUTDOWN", 3},
      {"list agents", 4}, {"ATTACH NUV.CPU", 6}, {"detach x", 7}, {"set x y", 8}, {"label:", 5},
      {"LOGONX a", 9}, {"describe users", 9}, {"DESCRIBEX", 9}, {"vlogintox q", 10}, {"PINGQOR q1", 11},
      {"subscribe q", 23}, {"UNSUBSCRIBE q", 24}, {"LISTBEATQORS", 25}, {"listmonitorqors", 26},
      {"SHOWBEATQOR", 27}, {"SHOWMONITORQOR x", 28}, {"GETVERSIONS", 30}, {"getqorversion", 31},
      {"release", -1}, {"RELEASE more", -1}, {"frobnicate", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(TQOR_ClassifyCommand(c.text), c.code) << c.text;
  // A first word is compared on its first 63 characters.
  EXPECT_EQ(TQOR_ClassifyCommand((std::string(70, 'x') + ":").c_str()), -1);
  // 62 letters and the colon make 63 characters, so the colon is still seen and the text counts as
  // a label, code 5. After 70 letters the colon lies past the limit and the word is unknown.
  EXPECT_EQ(TQOR_ClassifyCommand((std::string(62, 'x') + ":").c_str()), 5);
}

// Reads a little-endian 32-bit value at any offset. Nothing checks the range, so the caller makes
// sure that off + 4 bytes exist.
int32_t Load32(const std::string& b, size_t off) {
  uint32_t v = 0;
  // From the highest byte down: 02 00 00 00 gives 2. Without the unsigned cast, a byte from 0x80
  // up could be sign-extended and overwrite the higher bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

TEST(ListingResult, RowsColumnsAndNamesFromTheListingText) {
  const std::string data = TQOR_ListingToResultDict("<boss>    <logon>    <0x3>\n<tester>    <user>    <0x4>\nTYPE=USER");
  ASSERT_GE(data.size(), 4u);
  const int32_t r = Load32(data, 0);
  // The first word is the offset of the result part, counted from the start of data and so
  // including its own 4 bytes: 4 + 36 + 384 = 424.
  ASSERT_EQ(r, static_cast<int32_t>(4 + 36 + 3 * 128));
  const auto* dict = reinterpret_cast<const TDICT*>(data.data() + 4);
  ASSERT_EQ(tsl::DictColumnCount(dict), 3);
  EXPECT_EQ(tsl::ColName(tsl::DictColumn(dict, 0)), "UserName");
  EXPECT_EQ(tsl::ColName(tsl::DictColumn(dict, 1)), "Group");
  EXPECT_EQ(tsl::ColName(tsl::DictColumn(dict, 2)), "CapMask");
  EXPECT_EQ(tsl::ColType(tsl::DictColumn(dict, 1)), TSL_TYPE_STRING);
  EXPECT_EQ(tsl::ColSize(tsl::DictColumn(dict, 1)), 32);
  EXPECT_EQ(tsl::ColOffset(tsl::DictColumn(dict, 2)), 64);
  EXPECT_EQ(Load32(data, static_cast<size_t>(r)), 1);  // one block
  const size_t block = static_cast<size_t>(r) + 8;
  // The closing TYPE line is not a row; it selects the column names.
  EXPECT_EQ(Load32(data, block + 4), 2);   // rows
  EXPECT_EQ(Load32(data, block + 8), 96);  // row length
  const size_t rows = block + 20;
  // The cell reads below go through a raw pointer, so a wrong size has to end the test here.
  ASSERT_EQ(data.size(), rows + 2 * 96);
  // Cells are 32 bytes wide and end at their first NUL: cell(1, 2) starts 96 + 64 = 160 bytes into
  // the rows.
  auto cell = [&](int row, int col) { return std::string(data.c_str() + rows + 96 * row + 32 * col); };
  EXPECT_EQ(cell(0, 0), "boss");
  EXPECT_EQ(cell(0, 1), "logon");
  EXPECT_EQ(cell(1, 0), "tester");
  EXPECT_EQ(cell(1, 2), "0x4");

  // An empty field is a cell of its own: the rows keep their columns.
  const std::string gaps =
      TQOR_ListingToResultDict("<admin>    <>    <0x7>\n<user2>    <ops team>    <0x4>\n<>    <x>    <>\nTYPE=USER");
  const size_t gr = static_cast<size_t>(Load32(gaps, 0)) + 8 + 20;
  ASSERT_EQ(gaps.size(), gr + 3 * 96);
  auto gcell = [&](int row, int col) { return std::string(gaps.c_str() + gr + 96 * row + 32 * col); };
  // The blank in "ops team" doesn't split the field.
  const char* expected[3][3] = {{"admin", "", "0x7"}, {"user2", "ops team", "0x4"}, {"", "x", ""}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(gcell(row, col), expected[row][col]) << row << "," << col;
  }

  // Capability listings name their two columns.
  const std::string caps = TQOR_ListingToResultDict("<admin>    <0>\nTYPE=CAP");
  const auto* cd = reinterpret_cast<const TDICT*>(caps.data() + 4);
  ASSERT_EQ(tsl::DictColumnCount(cd), 2);
  EXPECT_EQ(tsl::ColName(tsl::DictColumn(cd, 1)), "BitNumber");
}

}  // namespace
