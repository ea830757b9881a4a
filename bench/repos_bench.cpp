// The repository agent's ingest: results streamed by the test agent through the real server
// into a store of vzkrepos, against a sink session of this program that takes the same kind
// of stream (the same script, the same server, the same attach) and inserts its rows into
// SQLite in WAL mode with synchronous=NORMAL, one transaction per result, in a table
// indexed on time (the store keeps a time key). A block is one collection of N results of R
// rows each: ours from the START command until the store counts N results, the reference
// from its attach until its N-th result is committed. The sides take turns, A B B A in each
// round (bench_util.h); the ratio is of rows stored per second.
// Both times hold one-off costs (ours: the agent's loop taking the command,
// the sender's capability check and the attach; the reference: the attach), so the streams
// are long enough for those to weigh little.
//   repos_bench [--quick] [--results N] [--rows R]      (default 5,000 results of 20 rows)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "history/tstore_iter.h"
#include "store/tstore.h"
#include "testkit/analyzer_tree.h"
#include "testkit/data_words.h"
#include "tsl/result.h"

namespace {

struct Run;
std::unique_ptr<Run> g_run;  // ended before exit so that the server and its agents stop

[[noreturn]] void Fail(const std::string& why);

using testkit::Word;

// N rounds of R rows, served as fast as the test agent's loop turns.
std::string Script(long results, long rows, long seed) {
  std::string s = "reply status\ncolumns NAME:STRING:16 VALUE:LONG LOAD:DOUBLE\npace 0\n";
  s.reserve(static_cast<size_t>(results * rows * 24));
  char line[64];
  for (long k = 0; k < results; ++k) {
    s += "round\n";
    for (long i = 0; i < rows; ++i) {
      std::snprintf(line, sizeof line, "row%ld %ld %ld.25\n", i, seed * 1000000 + k * rows + i, (k + i) % 977);
      s += line;
    }
  }
  return s;
}

struct Sqlite {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  explicit Sqlite(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite open");
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE history(t INTEGER, seq INTEGER, name TEXT, value INTEGER, load REAL);"
        "CREATE INDEX history_t ON history(t);";
    if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(std::string("sqlite: ") + sqlite3_errmsg(db));
    if (sqlite3_prepare_v2(db, "INSERT INTO history VALUES (?,?,?,?,?)", -1, &insert, nullptr) != SQLITE_OK)
      Fail(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
  ~Sqlite() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  // One result of one block, rows of NAME (16), VALUE (4), LOAD (8): one transaction.
  bool Insert(const std::string& r) {
    if (Word(r, 0) < 1 || r.size() < 8 + 20) return false;
    const int32_t time = Word(r, 4), rows = Word(r, 12), length = Word(r, 16);
    if (rows < 0 || length < 28 || r.size() < 28 + static_cast<size_t>(rows) * static_cast<size_t>(length)) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int32_t i = 0; i < rows; ++i) {
      const char* row = r.data() + 28 + static_cast<size_t>(i) * static_cast<size_t>(length);
      int32_t value = 0;
      double load = 0;
      std::memcpy(&value, row + 16, 4);
      std::memcpy(&load, row + 20, 8);
      sqlite3_bind_int(insert, 1, time);
      sqlite3_bind_int(insert, 2, i);
      sqlite3_bind_text(insert, 3, row, static_cast<int>(strnlen(row, 16)), SQLITE_STATIC);
      sqlite3_bind_int(insert, 4, value);
      sqlite3_bind_double(insert, 5, load);
      if (sqlite3_step(insert) != SQLITE_DONE) return false;
      sqlite3_reset(insert);
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
};

struct Run {
  testkit::AnalyzerTree t;
  TMSG_TRIPLE agent{};
  testkit::Session sink;
  long results = 0, rows = 0;
  int nextOurs = 0, nextRef = 0;

  std::string StorePath(int i) const { return t.tree.root() + "/data/E1/H" + std::to_string(i); }

  // Ours: the repository attaches collection R<i> at START and writes every result.
  double Ours() {
    const int i = nextOurs++;
    const std::string name = "E1.H" + std::to_string(i);
    const testkit::Reply created = t.admin.Command("CREATE STORE " + name + ";COLLECTION=R" + std::to_string(i), &agent);
    if (created.rc != 0) Fail("create: " + created.text);
    const auto t0 = bench::Clock::now();
    const testkit::Reply started = t.admin.Command("START " + name, &agent, 60000);
    if (started.rc != 0) Fail("start: " + started.text + "\n" + t.tree.Log("REPOS"));
    const double startSecs = bench::Since(t0);
    double existSecs = -1;
    TSTORE* store = nullptr;
    const auto deadline = t0 + std::chrono::minutes(5);
    long count = 0;
    while (count < results) {
      if (bench::Clock::now() > deadline) Fail("the store of " + name + " holds " + std::to_string(count) + " results\n" + t.tree.Log("REPOS"));
      if (store == nullptr && TSTORE_Exists(StorePath(i).c_str())) {
        store = TSTORE_Open(StorePath(i).c_str(), 0, nullptr);
        existSecs = bench::Since(t0);
      }
      if (store != nullptr) count = TSTORE_getCollectionCount(store);
      if (count < results) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double secs = bench::Since(t0);
    TSTORE_Close(store);
    if (t.admin.Command("STOP " + name, &agent).rc != 0) Fail("stop " + name);
    std::printf("  ours: %ld results in %.3f s (started after %.3f s, store there after %.3f s)\n", results, secs,
                startSecs, existSecs);
    return static_cast<double>(results * rows) / secs;
  }

  // The reference: this program attaches S<i> as the repository does and inserts the rows.
  double Reference() {
    const int i = nextRef++;
    Sqlite db(t.tree.root() + "/ref" + std::to_string(i) + ".db");
    const auto t0 = bench::Clock::now();
    const TMSG_CMDID id = sink.SendCommand("attach QORT.NUV.QORT.E1.S" + std::to_string(i) + ";refresh = 60 seconds");
    const testkit::Reply ok = sink.Wait(id, 60000);
    if (ok.type != TMSG_TYPE_STATUS || ok.rc != 0) Fail("attach: " + ok.text);
    long count = 0;
    bool dict = false;
    while (count < results) {
      // Taken in arrival order, as the agent's loop takes them (the synch messages too).
      const testkit::Reply m = sink.Next(60000);
      const bool ours = m.cmdId.session == id.session && m.cmdId.sequence == id.sequence;
      if (m.type == TMSG_TYPE_BEGINSYNCH || m.type == TMSG_TYPE_ENDSYNCH) {
        continue;
      } else if (m.type == TMSG_TYPE_DICT && ours) {
        dict = true;
      } else if (m.type == TMSG_TYPE_RESULT && ours && dict) {
        if (!db.Insert(m.data)) Fail(std::string("insert: ") + sqlite3_errmsg(db.db));
        ++count;
      } else {
        Fail("the stream of S" + std::to_string(i) + " stopped after " + std::to_string(count) + " results");
      }
    }
    const double secs = bench::Since(t0);
    sink.Command("RELEASE", &ok.from);
    std::printf("  reference: %ld results in %.3f s\n", results, secs);
    return static_cast<double>(results * rows) / secs;
  }
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "repos_bench: %s\n", why.c_str());
  std::fflush(stderr);
  g_run.reset();
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--results", -1}, {"--rows", -1}};
  args.Parse(argc, argv);
  const int rounds = args.quick ? 1 : 3;
  g_run = std::make_unique<Run>();
  Run& run = *g_run;
  run.results = args.Number("--results") > 0 ? args.Number("--results") : args.quick ? 200 : 5000;
  run.rows = args.Number("--rows") > 0 ? args.Number("--rows") : 20;

  testkit::AnalyzerTree& t = run.t;
  t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
  t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
  t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  for (int i = 0; i < 2 * rounds; ++i) {
    t.Script("R" + std::to_string(i), Script(run.results, run.rows, i));
    t.Script("S" + std::to_string(i), Script(run.results, run.rows, i));
  }
  if (!t.Start(false)) Fail("the server did not start: " + t.tree.Log("QOR"));
  if (t.admin.Command("start agent REPOS").rc != 0) Fail("start agent REPOS: " + t.tree.Log("QOR"));
  if (!testkit::Eventually([&] { return t.Resolved("QORT.REPOS"); }, 60000)) Fail("REPOS did not come up");
  run.agent = t.admin.Resolve("QORT.REPOS");
  if (!run.sink.Login(t.server, "ADMIN", testkit::kAdminPassword)) Fail("sink login");

  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, rounds, [&] { return run.Ours(); }, [&] { return run.Reference(); });
  std::printf("results per block: %ld of %ld rows, spread of the rounds' ratios %.2f\n", run.results, run.rows,
              p.Spread(0, 1));
  std::printf("figure: repos_ingest %.0f rows/s\n", p.Rate(0));
  std::printf("figure: sqlite_wal_ingest %.0f rows/s\n", p.Rate(1));
  std::printf("ratio: repos_ingest_vs_sqlite_wal %.3f\n", p.Ratio(0, 1));
  std::fflush(stdout);
  g_run.reset();
  return 0;
}
