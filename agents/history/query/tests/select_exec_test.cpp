// SELECTs run in-process over stores written here: what reaches the result rows, in which
// order, with which values, and the errors of preparation and execution.
#include <gtest/gtest.h>

#include <cmath>

#include "select_fixture.h"

namespace {

using namespace selecttest;

constexpr int32_t kBase = 1774746000;  // 2026-03-29 01:00:00 UTC

class SelectExec : public AgentTest {
 protected:
  void SetUp() override {
    StartAgent("exec");
    if (HasFatalFailure()) return;
    t_ = std::make_unique<TestStore>(agent_->data() + "/QOR1.HOST1/T",
                                     std::vector<Col>{{"a", TSL_TYPE_LONG, 4},
                                                      {"b", TSL_TYPE_LONG, 4},
                                                      {"s", TSL_TYPE_STRING, 12},
                                                      {"x", TSL_TYPE_DOUBLE, 8},
                                                      {"t", TSL_TYPE_TIME_T, 4},
                                                      {"f", TSL_TYPE_FLOAT, 4},
                                                      {"h", TSL_TYPE_SHORT, 2}});
    ASSERT_TRUE(t_->ok()) << LastStatus();
    // Result i at kBase + 600 i; b numbers the rows in order of arrival.
    const auto row = [](int64_t a, int64_t b, const char* s, double x) {
      return Row{a, b, std::string(s), x, int64_t(a * 10), double(a) / 2, int64_t(a % 3)};
    };
    ASSERT_TRUE(t_->Add(kBase, {row(2, 0, "alpha", -3), row(4, 1, "Beta", -7)}));
    ASSERT_TRUE(t_->Add(kBase + 600, {row(9, 2, "gamma_1", 1.5)}));
    ASSERT_TRUE(t_->Add(kBase + 1200, {}));
    TestStore::RollOver();
    ASSERT_TRUE(t_->Add(kBase + 1800, {row(4, 3, "ALPHA", 0), row(0, 4, "delta", 2.5), row(4, 5, "beta", 9)}));
    ASSERT_TRUE(t_->Add(kBase + 2400, {row(7, 6, "eps", -1)}));
    u_ = std::make_unique<TestStore>(agent_->data() + "/QOR1.HOST2/U",
                                     std::vector<Col>{{"a", TSL_TYPE_LONG, 4}, {"name", TSL_TYPE_STRING, 8}});
    ASSERT_TRUE(u_->ok()) << LastStatus();
    ASSERT_TRUE(u_->Add(kBase + 300, {Row{int64_t(100), std::string("u1")}, Row{int64_t(200), std::string("u2")}}));
    ASSERT_TRUE(u_->Add(kBase + 900, {Row{int64_t(300), std::string("u3")}}));
  }
  void TearDown() override {
    t_.reset();
    u_.reset();
    AgentTest::TearDown();
  }

  // The rows of a SELECT that must succeed, as text: values separated by "|", rows by ";".
  std::string Rows(const std::string& text) {
    Outcome o = agent_->Run(text);
    if (o.rows < 0) return "failed: " + o.error;
    std::string out;
    for (const auto& r : o.values) {
      if (!out.empty()) out += ";";
      for (size_t c = 0; c < r.size(); ++c) {
        if (c) out += "|";
        if (const auto* l = std::get_if<int64_t>(&r[c])) {
          out += std::to_string(*l);
        } else if (const auto* d = std::get_if<double>(&r[c])) {
          char b[40];
          std::snprintf(b, sizeof b, "%g", *d);
          out += b;
        } else {
          out += std::get<std::string>(r[c]);
        }
      }
    }
    return out;
  }

  std::unique_ptr<TestStore> t_, u_;
};

TEST_F(SelectExec, RowsValuesAndOrder) {
  struct Case {
    const char* select;
    const char* rows;
  };
  const Case cases[] = {
      // Time order, then arrival; a result without rows gives none.
      {"SELECT b, a FROM qor1.host1.t", "0|2;1|4;2|9;3|4;4|0;5|4;6|7"},
      {"SELECT time, time_hour, time_min, time_yday, time_wday, server, entity FROM QOR1.HOST1.T WHERE b = 2",
       "20260329011000|1|10|87|0|QOR1|HOST1"},
      // Running aggregates over the rows so far, without GROUP BY.
      {"SELECT a, AVG(a), MAX(a), MIN(a), COUNT(*), SUM(a)/COUNT(*) FROM QOR1.HOST1.T WHERE b < 3",
       "2|2|2|2|1|2;4|3|4|2|2|3;9|5|9|2|3|5"},
      {"SELECT AVG(a), COUNT(*) FROM QOR1.HOST1.T WHERE b < 3", "5|3"},
      {"SELECT COUNT(*) FROM QOR1.HOST1.T WHERE a > 100", ""},
      {"SELECT 2^3^2, 5, a+b*2, (a-1)/2 FROM QOR1.HOST1.T WHERE b = 1", "512|5|6|1.5"},
      {"SELECT a, COUNT(*), SUM(x) FROM QOR1.HOST1.T GROUP BY a", "0|1|2.5;2|1|-3;4|3|2;7|1|-1;9|1|1.5"},
      // ORDER BY is not used with GROUP BY.
      {"SELECT a, COUNT(*) FROM QOR1.HOST1.T ORDER BY a DESC GROUP BY a", "0|1;2|1;4|3;7|1;9|1"},
      // Descending, equal values in their order of arrival.
      {"SELECT a, b FROM QOR1.HOST1.T ORDER BY a DESC", "9|2;7|6;4|1;4|3;4|5;2|0;0|4"},
      {"SELECT s, b FROM QOR1.HOST1.T ORDER BY s", "ALPHA|3;Beta|1;alpha|0;beta|5;delta|4;eps|6;gamma_1|2"},
      {"SELECT b FROM QOR1.HOST1.T ORDER BY h, x DESC", "4;2;5;3;6;1;0"},
      // WHERE: conversions, failures that leave a row out, strings without case.
      {"SELECT b FROM QOR1.HOST1.T WHERE x > -5", "0;2;3;4;5;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE a / h > 1", "1;3;5;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE a LIKE 4", "1;3;5"},
      {"SELECT b FROM QOR1.HOST1.T WHERE s = 'ALPHA' OR s LIKE 'b%' OR s CONTAINS 'MA_'", "0;1;2;3;5"},
      {"SELECT b FROM QOR1.HOST1.T WHERE s NOT IN ('alpha', 'BETA') AND a NOT IN (0, 9)", "6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE s > 'beta' AND s <= 'EPS'", "4;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE t >= 70 OR h = 2", "0;2;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE f > 3.4", "2;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE -a < -5 AND a + 1 != 10", "6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE s AND s", ""},
      {"SELECT b FROM QOR1.HOST1.T WHERE a + 1", ""},
      // Time bounds: incomplete times, and a range that leaves out a partition.
      {"SELECT b FROM QOR1.HOST1.T WHERE time >= '2026032901' AND time < '20260329014'", "0;1;2;3;4;5"},
      // A text of a part-minute bounds nothing; the texts still compare.
      {"SELECT b FROM QOR1.HOST1.T WHERE time < '20260329013'", "0;1;2"},
      {"SELECT b FROM QOR1.HOST1.T WHERE time > '20260329011000'", "3;4;5;6"},
      {"SELECT b FROM QOR1.HOST1.T WHERE time <= '20260329011000' AND a > 2", "1;2"},
      // Two tables, the last turning fastest; per-table pseudo-columns and time bounds.
      {"SELECT t.b, u.a FROM QOR1.HOST1.T t, QOR1.HOST2.U u WHERE t.b < 2",
       "0|100;0|200;0|300;1|100;1|200;1|300"},
      {"SELECT t.b, u.a, u.time_min FROM QOR1.HOST1.T t, QOR1.HOST2.U u WHERE t.b >= 5 AND u.time > '20260329010500'",
       "5|300|15;6|300|15"},
      {"SELECT u.entity, t.entity, u.name FROM QOR1.HOST1.T t, QOR1.HOST2.U u WHERE t.b = 0 AND u.a = 200",
       "HOST2|HOST1|u2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    EXPECT_EQ(Rows(c.select), c.rows);
  }
}

TEST_F(SelectExec, FailuresOfPreparationAndExecution) {
  struct Case {
    const char* select;
    long location;
    const char* error;
  };
  const Case cases[] = {
      {"SELECT a, SUM(b) FROM QOR1.HOST1.T GROUP BY s", 22150020, "a is not a GROUP BY expression"},
      {"SELECT SUM(b) FROM QOR1.HOST1.T GROUP BY zz", 22150030, "zz in GROUP BY is invalid"},
      {"SELECT a FROM QOR1.HOST1.T ORDER BY zz", 22150040, "zz in ORDER BY is invalid"},
      {"SELECT a FROM QOR1.NOPE", 22150010, "Cannot open QOR1.NOPE or table does not exist"},
      // Only listed tables: names that would lead out of the data folder open nothing.
      {"SELECT a FROM \"../QOR1.HOST1.T\"", 22150010, "Cannot open ../QOR1.HOST1.T or table does not exist"},
      {"SELECT a FROM \"QOR1.HOST1/T\"", 22150010, "Cannot open QOR1.HOST1/T or table does not exist"},
      {"SELECT a FROM \"/etc/passwd\"", 22150010, "Cannot open /etc/passwd or table does not exist"},
      {"SELECT a/0 FROM QOR1.HOST1.T", 22180010, "Data Conversion Error: divide by zero"},
      {"SELECT t + 1 FROM QOR1.HOST1.T", 22180010, "Data Conversion Error: t is not numeric"},
      {"SELECT a FROM QOR1.HOST1.T WHERE s = \"it's\"", 22140100,
       "Internal error: could not get optimize information on preprocessed WHERE clause."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    const Outcome o = agent_->Run(c.select);
    EXPECT_EQ(o.rows, -1);
    EXPECT_EQ(o.location, c.location);
    EXPECT_EQ(o.error, c.error);
  }
}

TEST_F(SelectExec, ATimeRangeWithoutResultsReadsNone) {
  const long before = TQRY_GetStoreReads(agent_->state());
  EXPECT_EQ(Rows("SELECT a FROM QOR1.HOST1.T WHERE time > '20260329010001' AND time < '20260329010959'"), "");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM QOR1.HOST1.T WHERE time = '2026'"), "");
  EXPECT_EQ(TQRY_GetStoreReads(agent_->state()), before);
  // A bounded SELECT reads the results of its range only.
  EXPECT_EQ(Rows("SELECT b FROM QOR1.HOST1.T WHERE time >= '20260329011000' AND time <= '20260329013000'"),
            "2;3;4;5");
  EXPECT_EQ(TQRY_GetStoreReads(agent_->state()), before + 2);
}

}  // namespace

namespace {

// Not-a-number sorts above every number and groups with its like, so that a sort has one
// order to follow.
TEST_F(SelectExec, NotANumberSortsAboveEveryNumber) {
  TestStore n(agent_->data() + "/QOR1.HOST3/N", {{"v", TSL_TYPE_DOUBLE, 8}, {"i", TSL_TYPE_LONG, 4}});
  ASSERT_TRUE(n.ok());
  std::vector<Row> rows;
  const double values[] = {2, NAN, -1, NAN, 5, 0, NAN, 2};
  for (int i = 0; i < 8; ++i) rows.push_back(Row{values[i], int64_t(i)});
  ASSERT_TRUE(n.Add(kBase, rows));
  EXPECT_EQ(Rows("SELECT i FROM QOR1.HOST3.N ORDER BY v"), "2;5;0;7;4;1;3;6");
  EXPECT_EQ(Rows("SELECT i FROM QOR1.HOST3.N ORDER BY v DESC"), "1;3;6;4;0;7;5;2");
  EXPECT_EQ(Rows("SELECT i FROM QOR1.HOST3.N ORDER BY v DESC, i DESC"), "6;3;1;4;7;0;5;2");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM QOR1.HOST3.N GROUP BY v"), "1;1;2;1;3");
}

}  // namespace
