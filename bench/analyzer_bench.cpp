// The analyzer's rule pass against SQLite doing the WHERE work of the same rules in the same
// run. Per collection pass, 50 rules evaluate a result of N rows (10,000 by default) that
// arrived as a real result in data objects over a loopback session:
//   30 multi-row count rules  TRUE 2 OF 5     WHERE PHASE = 0 AND ... (each row hits one pass in five)
//   10 multi-row time rules   SET IF TRUE FOR 600 s, at 60 s a result    WHERE ... (every row hits)
//    5 uni-row count rules and 5 uni-row time rules on 'rowNNNNN'.column
// Five results take turns (PHASE moves by one, the time stamp by 60 s), so that after the
// first passes every multi-row rule tracks all N keys and no rule raises an event: the pass
// is the steady state of a quiet system. SQLite runs each WHERE clause as a prepared
// statement over an in-memory table of the same rows (NAME its primary key, as the row key
// of ours), one per result:
//   SELECT NAME, (<where>) FROM tV        (multi-row: the key and the result of every row)
//   SELECT (<where>)                      (uni-row: key.column as a scalar subquery)
// Both rates are rules × rows per second; the sides take turns A B B A (bench_util.h).
//   analyzer_bench [--quick] [--rows N]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "data_object_peer.h"
#include "tanalyze/analyzer.h"
#include "tanalyze/colexpr.h"
#include "tanalyze/collections.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "tsl/status.h"

namespace {

constexpr int kVariants = 5;
constexpr int32_t kInterval = 60;
constexpr int32_t kBaseStamp = 1700000000;

// NAME STRING(16), VALUE LONG, LOAD DOUBLE, PHASE LONG, STATE STRING(12): 44 bytes a row.
constexpr int32_t kRowLength = 44;
const std::vector<dotest::Col> kCols = {
    {"NAME", TSL_TYPE_STRING, 16, 0}, {"VALUE", TSL_TYPE_LONG, 4, 16}, {"LOAD", TSL_TYPE_DOUBLE, 8, 20},
    {"PHASE", TSL_TYPE_LONG, 4, 28},  {"STATE", TSL_TYPE_STRING, 12, 32}};

std::string Name(long i) {
  char b[32];
  std::snprintf(b, sizeof b, "row%05ld", i % 100000);
  return b;
}
int32_t Value(long i) { return static_cast<int32_t>((i * 7919) % 1000); }
double Load(long i) { return static_cast<double>((i * 31) % 400) / 4; }
int32_t Phase(long i, int v) { return static_cast<int32_t>((i + v) % kVariants); }
const char* State(long i) { return i % 3 == 0 ? "sleeping" : "running"; }

struct Rule {
  std::string where;  // ours
  std::string sql;    // the same clause for SQLite ({t}: the result's table)
  bool multi;
  bool time;
};

std::vector<Rule> Rules(long rows) {
  std::vector<Rule> out;
  for (int k = 1; k <= 30; ++k) {
    std::string w;
    switch (k % 3) {
      case 0: w = "PHASE = 0 AND VALUE > -" + std::to_string(k); break;
      case 1: w = "PHASE = 0 AND (LOAD >= 0 OR STATE = 'none" + std::to_string(k) + "')"; break;
      default: w = "PHASE = 0 AND NAME LIKE 'row%' AND VALUE + " + std::to_string(k) + " > 0"; break;
    }
    out.push_back({w, w, true, false});
  }
  for (int k = 1; k <= 10; ++k) {
    const std::string w = k % 2 == 0 ? "VALUE >= 0 AND LOAD > -" + std::to_string(k)
                                     : "STATE != 'stopped' AND VALUE < " + std::to_string(1000 + k);
    out.push_back({w, w, true, true});
  }
  for (int k = 0; k < 10; ++k) {
    const std::string key = Name((k * 997) % rows);
    const bool time = k >= 5;
    const std::string column = time ? "VALUE" : "PHASE";
    const std::string test = time ? " >= 0" : " = 0";
    out.push_back({"'" + key + "'." + column + test,
                   "(SELECT " + column + " FROM {t} WHERE NAME = '" + key + "')" + test, false, time});
  }
  return out;
}

std::vector<std::vector<unsigned char>> RowsOf(long n, int v) {
  std::vector<std::vector<unsigned char>> rows;
  rows.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    std::vector<unsigned char> r(kRowLength, 0);
    const std::string name = Name(i);
    const int32_t value = Value(i), phase = Phase(i, v);
    const double load = Load(i);
    std::memcpy(r.data(), name.data(), name.size());
    std::memcpy(r.data() + 16, &value, 4);
    std::memcpy(r.data() + 20, &load, 8);
    std::memcpy(r.data() + 28, &phase, 4);
    std::memcpy(r.data() + 32, State(i), std::strlen(State(i)));
    rows.push_back(std::move(r));
  }
  return rows;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "analyzer_bench: %s\n", what.c_str());
  TSL_PrintStatus(stderr);
  std::exit(1);
}

// The five results as data objects of one session, each holding one instance.
struct Results {
  dotest::Peer peer;
  HTSESS s = nullptr;
  HTDATA data[kVariants] = {};

  explicit Results(long n) {
    s = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::strcpy(l.loginId, "bench");
    std::strcpy(l.password, "bench");
    if (TSESS_Login(s, peer.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000) != 0) Fail("no login");
    const auto dict = dotest::Dict(kCols, {0});
    for (int v = 0; v < kVariants; ++v) {
      const std::string path = "Q1.AG1.T" + std::to_string(v);
      data[v] = TDATA_Open(s, path.c_str(), 2, "REFRESH=60", TDATA_TARGET{}, TDATA_NOTIFY_CALLBACK);
      if (TIPC_IsBadPointer(data[v])) Fail("no data object " + path);
      dotest::Received attach;
      for (int i = 0; i < 500 && attach.type == 0; ++i) {
        for (const auto& r : peer.Commands())
          if (r.text.rfind("attach " + path, 0) == 0) attach = r;
        if (attach.type == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (attach.type == 0) Fail("no attach of " + path);
      const auto result = dotest::Result({dotest::Block(0, kRowLength, RowsOf(n, v))}, kBaseStamp + kInterval * v);
      peer.Send(TMSG_TYPE_RESULTDICT, attach.id, {{dotest::kQor, dotest::kAgentSession, 5 + v}}, attach.from,
                dotest::ResultDict(dict, result));
      for (int i = 0; i < 3000 && TDATA_GetInstanceCount(data[v]) < 1; ++i) {
        TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 10);
        if (m != nullptr && !TIPC_IsBadPointer(m) && TDATA_ProcessMessage(s, m) == 0) TSESS_FreeMessage(m);
      }
      if (TDATA_GetInstanceCount(data[v]) != 1 || TDATA_GetRowCount(data[v], 0) != n) Fail("no result in " + path);
    }
    TSL_ResetStatus(0);
  }
  ~Results() {
    TDATA_CloseAll(s);
    TSESS_Free(s);
  }
};

// Our side: one collection entry with the 50 rules, evaluated on the results in turn.
struct Ours {
  TANALYZE a;
  TANALYZE_COLLENTRY e;
  int next = 0;

  explicit Ours(const std::vector<Rule>& rules) {
    e.inUse = 1;
    e.entityPath = "Q1.NUV.Q1.HOST";
    e.collection = "T";
    e.interval = kInterval;
    e.resultCount = 1;
    for (size_t i = 0; i < rules.size(); ++i) {
      TANALYZE_RULESLOT s;
      s.inUse = 1;
      s.name = "R" + std::to_string(i);
      s.rowMode = rules[i].multi ? TRULESPEC_MULTIROW : TRULESPEC_UNIROW;
      s.where = rules[i].where;
      s.eventId = s.name;
      if (TRULECOND_Compile(rules[i].time ? "SET IF TRUE FOR 600" : "TRUE 2 OF 5", &s.condition) != 0)
        Fail("no condition");
      if (rules[i].time) {
        // As the activation sizes them: the duration over the interval, and two more.
        s.condition.matchWindow = s.condition.resetWindow = 600.0 / kInterval + 2;
      }
      e.slots.push_back(std::move(s));
    }
    e.slotCount = static_cast<int32_t>(e.slots.size());
  }
  void Pass(const Results& r) {
    e.data = r.data[next];
    next = (next + 1) % kVariants;
    if (TANALYZE_EvaluateEntry(&a, &e) != 0) Fail("a pass failed");
  }
};

// SQLite's side: the same clauses as prepared statements over one table per result.
struct Theirs {
  sqlite3* db = nullptr;
  std::vector<std::vector<sqlite3_stmt*>> statements;  // [variant][rule]
  int next = 0;
  long sink = 0;

  Theirs(long n, const std::vector<Rule>& rules) {
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) Fail("no SQLite");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int v = 0; v < kVariants; ++v) {
      const std::string t = "t" + std::to_string(v);
      const std::string create = "CREATE TABLE " + t +
                                 "(NAME TEXT PRIMARY KEY COLLATE NOCASE, VALUE INTEGER, LOAD REAL, PHASE INTEGER, "
                                 "STATE TEXT COLLATE NOCASE)";
      if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db, ("INSERT INTO " + t + " VALUES (?, ?, ?, ?, ?)").c_str(), -1, &insert, nullptr);
      for (long i = 0; i < n; ++i) {
        const std::string name = Name(i);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, Value(i));
        sqlite3_bind_double(insert, 3, Load(i));
        sqlite3_bind_int(insert, 4, Phase(i, v));
        sqlite3_bind_text(insert, 5, State(i), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      }
      sqlite3_finalize(insert);
      std::vector<sqlite3_stmt*> list;
      for (const Rule& r : rules) {
        std::string where = r.sql;
        if (const size_t at = where.find("{t}"); at != std::string::npos) where.replace(at, 3, t);
        const std::string q = r.multi ? "SELECT NAME, (" + where + ") FROM " + t : "SELECT (" + where + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(q + ": " + sqlite3_errmsg(db));
        list.push_back(st);
      }
      statements.push_back(list);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Theirs() {
    for (auto& list : statements)
      for (sqlite3_stmt* st : list) sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The hits of one pass.
  long Pass() {
    long hits = 0;
    for (sqlite3_stmt* st : statements[static_cast<size_t>(next)]) {
      sqlite3_reset(st);
      const bool multi = sqlite3_column_count(st) == 2;
      while (sqlite3_step(st) == SQLITE_ROW) {
        if (multi) {
          const auto* key = sqlite3_column_text(st, 0);
          sink += key != nullptr ? key[0] : 0;
          hits += sqlite3_column_int(st, 1) != 0;
        } else {
          hits += sqlite3_column_int(st, 0) != 0;
        }
      }
    }
    next = (next + 1) % kVariants;
    return hits;
  }
};

// The hits of our pass on result v: each rule's WHERE results summed (what SQLite counts).
long OurHits(const Ours& o, const Results& r, int v) {
  long hits = 0;
  std::vector<int32_t> values;
  for (const TANALYZE_RULESLOT& s : o.e.slots) {
    const long n = TCOLEXPR_evaluateEx(r.data[v], 0, s.where.c_str(), values, s.rowMode == TRULESPEC_MULTIROW ? 1 : 0);
    for (long i = 0; i < n; ++i) hits += values[static_cast<size_t>(i)] != 0;
  }
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  const long n = args.Number("--rows") > 0 ? std::max(1000L, args.Number("--rows")) : args.quick ? 2000 : 10000;
  TSL_ResetStatus(1);
  const std::vector<Rule> rules = Rules(n);
  Results results(n);
  Ours ours(rules);
  Theirs theirs(n, rules);

  // The two sides agree on every result, and our rules settle: every key tracked, none raised.
  for (int v = 0; v < kVariants; ++v) {
    const long a = OurHits(ours, results, v), b = theirs.Pass();
    if (a != b) Fail("the sides disagree on result " + std::to_string(v) + ": " + std::to_string(a) + " against " +
                     std::to_string(b) + " hits");
  }
  for (int i = 0; i < 2 * kVariants; ++i) ours.Pass(results);
  long tracked = 0;
  for (const TANALYZE_RULESLOT& s : ours.e.slots) {
    if (s.rowMode != TRULESPEC_MULTIROW) continue;
    if (s.keys.count != n) Fail(s.name + " tracks " + std::to_string(s.keys.count) + " keys");
    for (const TANALYZE_KEYENTRY& k : s.keys.entries)
      if (k.raised != 0) Fail(s.name + " raised " + k.key);
    tracked += s.keys.count;
  }

  const double work = static_cast<double>(rules.size()) * static_cast<double>(n);
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5,
                    [&] { return bench::Rate([&] { ours.Pass(results); return work; }); },
                    [&] { return bench::Rate([&] { theirs.Pass(); return work; }); });
  std::printf("rules: %zu over %ld rows, tracked keys: %ld, spread of the rounds' ratios %.2f (sink %ld)\n",
              rules.size(), n, tracked, p.Spread(0, 1), theirs.sink);
  std::printf("figure: analyzer_pass_rule_rows_per_sec %.0f rule-rows/s\n", p.Rate(0));
  std::printf("figure: sqlite_where_rule_rows_per_sec %.0f rule-rows/s\n", p.Rate(1));
  std::printf("ratio: analyzer_pass_50x10k_vs_sqlite %.3f\n", p.Ratio(0, 1));
  return 0;
}
