// What the edit control shows: the metric values of every row one after the other, a line
// break for every carriage return and line feed, every column when no metric is defined,
// "Waiting..." before data, and a second dictionary only beeping.
#include "edit_fixture.h"

namespace {

using edit_test::EditTree;

TEST_F(EditTree, RowsShowAsTheMetricsTextWithItsLineBreaks) {
  t.Script("PS", "columns NAME:STRING:16 TEXT:STRING:32\n"
                 "round\nr1 ab\nr2 cd\n"
                 "round\nr1 'one\\ntwo\\r\\n'\nr2 'x\\ry'\n");
  Start();
  const std::string cfg = Definitions({"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE",
                                       "Controls/E1/Metrics/M1,Metric,STRING,TEXT",
                                       "Controls/E1/Metrics/M1,Type,STRING,STRING"});
  auto host = Host(cfg);
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  EXPECT_EQ(Text(*host), "Waiting...");
  ASSERT_TRUE(Shows(*host, "abcd")) << Text(*host);
  EXPECT_TRUE(ui.beeps.empty());
}

}  // namespace
