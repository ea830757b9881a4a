// What the edit control shows: the metric values of every row one after the other, a line
// break for every carriage return and line feed, every column when no metric is defined,
// "Waiting..." before data, and a second dictionary only beeping.
#include <QPainter>
#include <fstream>

#include "edit_fixture.h"

namespace {

using edit_test::EditTree;

std::vector<std::string> EditDefs(const std::string& control, const std::vector<std::string>& metrics) {
  std::vector<std::string> lines = {"Controls/" + control + ",Type,STRING,EDIT",
                                    "Controls/" + control + "/DataObjects/PS,Type,STRING,TABLE"};
  for (size_t i = 0; i < metrics.size(); ++i) {
    // NAME or NAME:TYPE (STRING unless given)
    const std::string m = "Controls/" + control + "/Metrics/M" + std::to_string(i + 1);
    const size_t colon = metrics[i].find(':');
    lines.push_back(m + ",Metric,STRING," + metrics[i].substr(0, colon));
    lines.push_back(m + ",Type,STRING," + (colon == std::string::npos ? "STRING" : metrics[i].substr(colon + 1)));
  }
  return lines;
}

TEST_F(EditTree, RowsShowAsTheMetricsTextWithItsLineBreaks) {
  t.Script("PS", "columns NAME:STRING:16 TEXT:STRING:32\n"
                 "round\nr1 ab\nr2 cd\n"
                 "round\nr1 'one\\ntwo\\r\\n'\nr2 'x\\ry'\n"
                 "round\n");
  Start();
  auto host = Host(Definitions(EditDefs("E1", {"TEXT"})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  EXPECT_EQ(Text(*host), "Waiting...");
  // Nothing stands between the values of two rows.
  ASSERT_TRUE(Shows(*host, "abcd")) << Text(*host);
  // Printing draws the window's own painting from the top of the page, scaled to its width,
  // within the page's height less the heading's (800 by 1000 dots at 96 an inch, 8 inches).
  QImage page(800, 1000, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    EXPECT_EQ(host->Call(tarnctl::CtlMember::PrintCtl, {vzk::ole::Variant::Pointer(&painter), vzk::ole::Variant::Int32(1),
                                                        vzk::ole::Variant::Float(8.0f), vzk::ole::Variant::Float(0.5f)}),
              vzk::ole::kOleOk);
  }
  auto dark = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < page.width(); ++x) n += qGray(page.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_GT(dark(0, 40), 20);                          // "abcd" at the top
  EXPECT_EQ(dark(1000 - 8 * page.logicalDpiY(), 1000), 0);  // the heading's height stays empty
  EXPECT_EQ(page.logicalDpiY(), 96);

  // A line feed and a carriage return are a line break each: a value ending in both leaves an
  // empty line after it.
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(Shows(*host, "one\ntwo\n\nx\ny")) << Text(*host);
  EXPECT_EQ(Edit(*host)->document()->blockCount(), 5);
  // A result without rows shows nothing.
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  EXPECT_TRUE(Shows(*host, "")) << Text(*host);
  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(EditTree, WithoutMetricsEveryColumnOfEveryRowShowsInColumnOrder) {
  t.Script("PS", "columns NAME:STRING:8 COUNT:LONG LOAD:DOUBLE\nround\na 7 1.5\nb -2 0\nround\nc 3 2.25\n");
  Start();
  auto host = Host(Definitions(EditDefs("E1", {})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  EXPECT_TRUE(Shows(*host, "a71.500000b-20.000000")) << Text(*host);
  // Metrics chosen in another order show in that order.
  auto picked = Host(Definitions(EditDefs("E2", {"LOAD:DOUBLE", "NAME"}), "picked.cfg"), "E2");
  picked->Start(t.client.get());
  ASSERT_NE(picked->Show(), nullptr);
  ASSERT_TRUE(picked->Instruction("TDATA_NOW;"));
  EXPECT_TRUE(Shows(*picked, "2.250000c")) << Text(*picked);
  EXPECT_TRUE(Shows(*host, "c32.250000")) << Text(*host);
  EXPECT_TRUE(ui.beeps.empty());
}

// The column set is the first dictionary's: a later one only beeps and the text stays.
TEST_F(EditTree, ASecondDictionaryOnlyBeeps) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\n");
  Start();
  auto host = Host(Definitions(EditDefs("E1", {"NAME"})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1"));

  // The agent answers the next refresh with a dictionary (its own, once more).
  TDATA_TARGET none;
  HTDATA mine = TDATA_Open(t.client.get(), "QORT.TA.SRV1.DB1.PS", 0, "ENTITY_TYPE=ORACLE;PERSIST;", none, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(mine));
  const auto* dict = reinterpret_cast<const unsigned char*>(TDATA_GetDictionary(mine));
  const long length = TDATA_GetDictionaryLength(mine);
  ASSERT_GT(length, 0);
  std::string hex;
  static const char kHex[] = "0123456789abcdef";
  for (long i = 0; i < length; ++i) hex += std::string{kHex[dict[i] >> 4], kHex[dict[i] & 15]};
  std::ofstream(t.dir() + "/TA.answers") << "NOW 300 " << hex << "\n";

  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.beeps.empty(); }, 30000));
  EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kBeepSimple});
  EXPECT_EQ(Text(*host), "r1");
  TDATA_Close(mine);
}

}  // namespace
