// The execution's shortcuts give the rows of the plain path: a WHERE clause that reads only
// pseudo-columns is run once per result instead of once per row, and the qualifying rows
// stay in memory unless they outgrow the write buffer.
#include <gtest/gtest.h>

#include "select_fixture.h"

namespace {

using namespace selecttest;

constexpr int32_t kBase = 1774746000;  // 2026-03-29 01:00:00 UTC

class SelectShortcuts : public AgentTest {
 protected:
  void SetUp() override {
    StartAgent("shortcuts");
    if (HasFatalFailure()) return;
    t_ = std::make_unique<TestStore>(agent_->data() + "/QOR1.HOST1/T",
                                     std::vector<Col>{{"a", TSL_TYPE_LONG, 4}, {"s", TSL_TYPE_STRING, 8}});
    ASSERT_TRUE(t_->ok()) << LastStatus();
    // Results 60 s apart, three rows each (a = 10 i + row), two partitions, one empty result.
    for (int32_t i = 0; i < 8; ++i) {
      if (i == 4) TestStore::RollOver();
      std::vector<Row> rows;
      if (i != 5) {
        for (int64_t r = 0; r < 3; ++r) rows.push_back(Row{int64_t(10 * i + r), std::string(r == 1 ? "x" : "y")});
      }
      ASSERT_TRUE(t_->Add(kBase + 60 * i, rows));
    }
    u_ = std::make_unique<TestStore>(agent_->data() + "/QOR1.HOST2/U", std::vector<Col>{{"b", TSL_TYPE_LONG, 4}});
    ASSERT_TRUE(u_->ok()) << LastStatus();
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(u_->Add(kBase + 90 * i, {Row{int64_t(i)}, Row{int64_t(100 + i)}}));
  }
  void TearDown() override {
    t_.reset();
    u_.reset();
    AgentTest::TearDown();
  }

  struct Run {
    Outcome outcome;
    long evaluations = 0;
  };
  Run RunWith(const std::string& text, bool perResult) {
    VZKQRYSTRUCT* st = agent_->state();
    st->whereOncePerResult = perResult;
    const long before = st->whereEvaluations;
    Run r;
    r.outcome = agent_->Run(text);
    r.evaluations = st->whereEvaluations - before;
    st->whereOncePerResult = true;
    return r;
  }

  std::unique_ptr<TestStore> t_, u_;
};

// Time texts of the results: T(i) is result i's time.
std::string T(int i) {
  static const char* texts[] = {"20260329010000", "20260329010100", "20260329010200", "20260329010300",
                                "20260329010400", "20260329010500", "20260329010600", "20260329010700"};
  return std::string("'") + texts[i] + "'";
}

TEST_F(SelectShortcuts, AWhereOnPseudoColumnsRunOncePerResultKeepsTheRowsOfTheRunPerRow) {
  struct Case {
    std::string where;
    bool perResult;  // whether the clause reads only pseudo-columns
    size_t rows;     // qualifying rows of the plain run
  };
  const std::string from = "SELECT a, s, time FROM QOR1.HOST1.T";
  const std::vector<Case> cases = {
      // Bounds exactly on results, inclusive and exclusive, open on either side.
      {"time >= " + T(1) + " AND time <= " + T(3), true, 9},
      {"time > " + T(1) + " AND time < " + T(3), true, 3},
      {"time >= " + T(6), true, 6},
      {"time < " + T(2), true, 6},
      {"time <= " + T(0), true, 3},
      {"time > " + T(7), true, 0},
      // Equal bounds, and a bound between two results.
      {"time = " + T(4), true, 3},
      {"time >= " + T(4) + " AND time <= " + T(4), true, 3},
      {"time >= '20260329010130' AND time < '20260329010330'", true, 6},
      // Crossed bounds, partial texts, texts that give no bound.
      {"time > " + T(5) + " AND time < " + T(2), true, 0},
      {"time >= '2026032901' AND time < '202603290103'", true, 9},
      {"time < '20260329'", true, 0},
      {"time LIKE '20260329010%'", true, 21},
      {"time NOT LIKE '%0200'", true, 18},
      {"time CONTAINS '0103'", true, 3},
      // OR of time bounds only; other pseudo-columns; an operator failing on every row.
      {"time < " + T(1) + " OR time > " + T(6), true, 6},
      {"time_min = 2 OR time_min = 7", true, 6},
      {"server = 'QOR1' AND entity = 'HOST1' AND time_min IN (0, 5, 6)", true, 6},
      {"time_min / 0 = 1 OR time_min > 5", true, 0},
      // A stored column anywhere: every row is evaluated.
      {"time >= " + T(1) + " AND time <= " + T(3) + " AND a > 11", false, 7},
      {"time >= " + T(6) + " OR a = 1", false, 7},
      {"time < " + T(2) + " AND s = 'x'", false, 2},
      {"a NOT IN (1, 2, 40) AND time <= " + T(4), false, 12},
      {"s LIKE 'x' OR time = " + T(7), false, 9},
      {"a / 0 = 1 OR time = " + T(0), false, 0},
  };
  for (const Case& c : cases) {
    const std::string text = from + " WHERE " + c.where;
    SCOPED_TRACE(text);
    const Run plain = RunWith(text, false);
    const Run fast = RunWith(text, true);
    ASSERT_GE(plain.outcome.rows, 0) << plain.outcome.error;
    ASSERT_GE(fast.outcome.rows, 0) << fast.outcome.error;
    EXPECT_EQ(plain.outcome.values.size(), c.rows);
    EXPECT_EQ(fast.outcome.values, plain.outcome.values);
    if (c.perResult) {
      // At most once per result read (7 results with rows), and never more than per row.
      EXPECT_LE(fast.evaluations, 7);
      EXPECT_LE(fast.evaluations, plain.evaluations);
    } else {
      EXPECT_EQ(fast.evaluations, plain.evaluations);
    }
  }
}

// Two tables: a clause over both tables' times is run again whenever either moves to
// another result, and one over a stored column of either on every combination.
TEST_F(SelectShortcuts, TwoTablesAreEvaluatedAgainWhenEitherMoves) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"x.time >= " + T(2) + " AND x.time <= " + T(4) + " AND y.time < '20260329010300'", 36},
      {"x.time_min = y.time_min", 18},
      {"x.time_min > y.time_min OR y.time > '20260329010200'", 108},
      {"x.time_min = y.time_min AND y.b > 100", 6},
      {"x.time >= " + T(6) + " AND x.a = y.b + 60", 3},
  };
  for (const auto& [where, rows] : cases) {
    const std::string text = "SELECT x.a, y.b FROM QOR1.HOST1.T x, QOR1.HOST2.U y WHERE " + where;
    SCOPED_TRACE(text);
    const Run plain = RunWith(text, false);
    const Run fast = RunWith(text, true);
    ASSERT_GE(plain.outcome.rows, 0) << plain.outcome.error;
    EXPECT_EQ(plain.outcome.values.size(), rows);
    EXPECT_EQ(fast.outcome.values, plain.outcome.values);
  }
}

// Qualifying rows beyond the write buffer (1 MiB) go through the intermediate file; those
// that fit stay in memory. Both sort and aggregate alike.
TEST_F(SelectShortcuts, RowsBeyondTheWriteBufferGoThroughTheIntermediateFile) {
  TestStore w(agent_->data() + "/QOR1.HOST3/W", {{"i", TSL_TYPE_LONG, 4}, {"pad", TSL_TYPE_STRING, 4000}});
  ASSERT_TRUE(w.ok()) << LastStatus();
  constexpr int kRows = 600;  // 600 records of 4,004 bytes: about 2.3 MiB
  for (int k = 0; k < kRows / 100; ++k) {
    std::vector<Row> rows;
    for (int r = 0; r < 100; ++r) {
      const int64_t i = (k * 100 + r) * 7 % kRows;
      rows.push_back(Row{i, std::string("p") + std::to_string(i)});
    }
    ASSERT_TRUE(w.Add(kBase + k, rows));
  }
  for (const char* where : {"", " WHERE i < 200"}) {
    SCOPED_TRACE(where);
    const Outcome big = agent_->Run(std::string("SELECT i, pad FROM QOR1.HOST3.W") + where + " ORDER BY i DESC");
    ASSERT_GE(big.rows, 0) << big.error;
    const int64_t expected = *where != '\0' ? 200 : kRows;
    ASSERT_EQ(big.values.size(), size_t(expected));
    for (int64_t n = 0; n < expected; ++n) {
      const int64_t i = expected - 1 - n;
      ASSERT_EQ(big.values[size_t(n)], (std::vector<Value>{i, std::string("p") + std::to_string(i)}));
    }
  }
  const Outcome sums = agent_->Run("SELECT SUM(i), COUNT(*) FROM QOR1.HOST3.W WHERE i >= 100");
  ASSERT_GE(sums.rows, 0) << sums.error;
  EXPECT_EQ(sums.values, (std::vector<std::vector<Value>>{{double(599 * 600 / 2 - 99 * 100 / 2), double(500)}}));
}

}  // namespace
