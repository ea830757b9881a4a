// Column expressions over a real data object: the test agent's collection attached through
// the real server, evaluated row by row.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tanalyze/colexpr.h"
#include "testkit/install_tree.h"
#include "tsl/status.h"

namespace {

// Opens a three-row collection through a started server and compares column expressions evaluated
// on it with expected rows, values and status texts. The callback counts data events in g_data,
// and the test pumps session messages until that count leaves zero or 30 seconds pass. The
// expressions then run on the handle's first result, so the message loop has to come before them.
long g_data = 0;
void Record(HTDATA, long event) { g_data += event == TDATA_EVENT_DATA; }

std::string Top() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return std::to_string(s.location) + " " + s.text;
}

TEST(ColumnExpressions, EvaluatedOnTheRowsOfACollection) {
  testkit::InstallTree tree;
  tree.DefineAgent("COLL", testkit::TestProgram("test_agent"), 1, "OS");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session s;
  ASSERT_TRUE(s.Login(server, "ADMIN", testkit::kAdminPassword));
  TDATA_TARGET target;
  target.callback = Record;
  HTDATA h = nullptr;
  // The agent logs in a moment after the server starts.
  ASSERT_TRUE(testkit::Eventually([&] {
    // Clears what a failed attempt left behind, so Top() in the failure message shows the last
    // attempt.
    TSL_ResetStatus(0);
    h = TDATA_Open(s.get(), "QORT.COLL.CPU", 2, nullptr, target, TDATA_NOTIFY_CALLBACK);
    return !TIPC_IsBadPointer(h);
  })) << Top() << tree.Log("QOR");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (g_data == 0 && std::chrono::steady_clock::now() < end) {
    TIPC_MSG* m = TSESS_GetMessage(s.get(), TMSGQ_OLDEST, nullptr, 1, 1, 1000);
    if (TIPC_IsBadPointer(m)) {
      continue;
    } else if (TDATA_ProcessMessage(s.get(), m) == 0) {
      TSESS_FreeMessage(m);
    }
  }
  // The first round: row<i> with VALUE 10 + i and LOAD 1 + i / 4.
  ASSERT_EQ(TDATA_GetRowCount(h, 0), 3) << tree.Log("QOR");

  // VALUE is 10, 11, 12 and LOAD is 1, 1.25, 1.5. SUM(VALUE) is therefore 33 for the whole result:
  // > 30 selects all three rows and > 33 none. 'row1'.LOAD is fixed at 1.25, which matches row 1
  // alone.
  const struct {
    const char* text;
    std::vector<int32_t> rows;    // TCOLEXPR_evaluate
    std::vector<int32_t> values;  // TCOLEXPR_evaluateEx, every row
  } cases[] = {
      {"VALUE > 10 AND NAME LIKE 'ROW%'", {1, 2}, {0, 1, 1}},
      {"VALUE > 10 AND NAME LIKE 'x%'", {}, {0, 0, 0}},
      {"SUM(VALUE) > 30", {0, 1, 2}, {1, 1, 1}},
      {"SUM(VALUE) > 33", {}, {0, 0, 0}},
      {"VALUE IN (10, 12)", {0, 2}, {1, 0, 1}},
      {"VALUE NOT IN (10, 12)", {1}, {0, 1, 0}},
      {"VALUE /* the value */ >= 11 // of the row\n", {1, 2}, {0, 1, 1}},
      {"'row1'.LOAD = LOAD", {1}, {0, 1, 0}},
      {"LOAD * 4", {0, 1, 2}, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> rows, values;
    EXPECT_EQ(TCOLEXPR_evaluate(h, 0, c.text, rows), static_cast<long>(c.rows.size())) << c.text << ": " << Top();
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(TCOLEXPR_evaluateEx(h, 0, c.text, values, 1), 3) << c.text;
    EXPECT_EQ(values, c.values) << c.text;
    // With 0 as the last argument one value comes back, that of the first row, and it replaces the
    // three left in the vector.
    EXPECT_EQ(TCOLEXPR_evaluateEx(h, 0, c.text, values, 0), 1) << c.text;
    EXPECT_EQ(values, std::vector<int32_t>{c.values[0]}) << c.text;
  }

  const struct {
    const char* text;
    const char* error;
  } errors[] = {
      {"", "8075020 Syntax Error(Unexpected eof): Incomplete request!"},
      {"NOPE > 1", "8075020 Could not find Column 'NOPE'"},
      {"'row9'.VALUE > 1", "8075020 Could not find Row.Column 'row9.VALUE'"},
      {"NAME > 1", "8075020 Error: Type Incompatibility!"},
  };
  for (const auto& e : errors) {
    TSL_ResetStatus(0);
    std::vector<int32_t> out;
    EXPECT_EQ(TCOLEXPR_evaluate(h, 0, e.text, out), -1) << e.text;
    EXPECT_EQ(Top(), e.error) << e.text;
    EXPECT_TRUE(out.empty());
    // Both calls must give the same text, so without this reset the second check could pass on the
    // first call's status.
    TSL_ResetStatus(0);
    EXPECT_EQ(TCOLEXPR_evaluateEx(h, 0, e.text, out, 1), -1) << e.text;
    EXPECT_EQ(Top(), e.error) << e.text;
  }
  // No such instance: no rows, nothing parsed.
  TSL_ResetStatus(0);
  std::vector<int32_t> out;
  EXPECT_EQ(TCOLEXPR_evaluate(h, 5, "VALUE > 0", out), -1);
  // The empty status stack tells this -1 from a parse error, which pushes a text.
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  TDATA_Close(h);
}

}  // namespace
