// storedump as a program over stores written through the store API: the file against a
// Python reference from the test's own list of records (read back by Python's csv, Miller
// and sqlite3), collection entries, old-format stores, writers at work, and every exit code
// that can be brought about from outside.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "testkit/host_tools.h"
#include "testkit/old_store_writer.h"
#include "testkit/run_program.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "vzk/os/process.h"

namespace {

namespace fs = std::filesystem;
using namespace dumptest;
using testkit::ProgramResult;
using testkit::RunProgram;

const std::string kTool = std::string(VZK_TEST_BIN_DIR) + "/../root/bin/storedump";
const std::string kReference = std::string(VZK_SOURCE_DIR) + "/tools/storedump/tests/export_reference.py";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Folder {
 public:
  Folder() {
    char templ[] = "/tmp/storedump_XXXXXX";
    path_ = mkdtemp(templ);
    TSL_InitLocks();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

int32_t Utc(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<int32_t>(timegm(&t));
}

Record Rec(long r, int32_t time, int rows) {
  Record rec{time, {}};
  for (int j = 0; j < rows; ++j) rec.rows.push_back(MakeRow(r, j));
  return rec;
}

// January and July 2021, both sides of the bounds the cases use (in Berlin and in UTC),
// equal time stamps, records of 0 and 3 rows.
std::vector<Record> TestRecords() {
  return {
      Rec(0, Utc(2021, 1, 4, 22, 59, 59), 1),  Rec(1, Utc(2021, 1, 4, 23, 0, 0), 3),
      Rec(2, Utc(2021, 1, 5, 12, 0, 0), 3),    Rec(3, Utc(2021, 1, 5, 12, 0, 0), 1),
      Rec(4, Utc(2021, 1, 6, 8, 15, 30), 0),   Rec(5, Utc(2021, 1, 7, 22, 59, 59), 2),
      Rec(6, Utc(2021, 1, 8, 10, 0, 0), 1),    Rec(7, Utc(2021, 7, 10, 9, 59, 59), 1),
      Rec(8, Utc(2021, 7, 10, 10, 0, 0), 3),   Rec(9, Utc(2021, 7, 11, 12, 34, 56), 3),
      Rec(10, Utc(2021, 7, 11, 12, 34, 56), 0), Rec(11, Utc(2021, 7, 12, 10, 0, 0), 2),
      Rec(12, Utc(2021, 7, 12, 10, 0, 1), 1),  Rec(13, Utc(2021, 7, 13, 0, 0, 0), 3),
  };
}

// A configuration database with the collection entry of server.entity/store.
void CollectionEntry(const std::string& cfg, const std::string& owner, const std::string& store,
                     const std::string& path) {
  HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
  const std::string key = "HISTORY/COLLECTIONS/" + owner + "/" + store;
  TSL_CfgWrite(h, key.c_str(), "COLLECTION", T_STRING, static_cast<long>(store.size() + 1), store.c_str());
  TSL_CfgWrite(h, key.c_str(), "PATH", T_STRING, static_cast<long>(path.size() + 1), path.c_str());
  const int32_t type = 4;
  TSL_CfgWrite(h, key.c_str(), "STORETYPE", T_LONG, 4, &type);
  TSL_CfgClose(h);
}

// The records' rows in an sqlite3 database, loaded by the sqlite3 program.
void LoadSqlite(const std::string& db, const std::vector<Record>& records) {
  auto sql = [](const std::string& s) {
    std::string o = "'";
    // The shell drops a carriage return from the lines it reads: it goes in as char(13).
    for (char c : s) o += c == '\'' ? std::string("''") : c == '\r' ? std::string("' || char(13) || '") : std::string(1, c);
    return o + "'";
  };
  std::string script = "CREATE TABLE rows(seq INTEGER, time INTEGER, id INTEGER, count INTEGER, text TEXT);\n";
  long seq = 0;
  for (const Record& r : records)
    for (const Row& w : r.rows)
      script += "INSERT INTO rows VALUES(" + std::to_string(seq++) + "," + std::to_string(r.time) + "," +
                std::to_string(w.id) + "," + std::to_string(w.count) + "," + sql(Cut(w.text, 24)) + ");\n";
  const ProgramResult r = RunProgram({"sqlite3", db}, 60000, script);
  ASSERT_EQ(r.status, 0) << r.err;
}

ProgramResult Export(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     const std::string& dir = "") {
  std::vector<std::string> argv = {"env"};
  if (!dir.empty()) argv.insert(argv.end(), {"-C", dir});
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(kTool);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, 120000);
}

// The local date and time texts of t in the zone tz.
std::pair<std::string, std::string> LocalTexts(int32_t t, const char* tz) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", tz, 1);
  tzset();
  const time_t tt = t;
  struct tm lt {};
  localtime_r(&tt, &lt);
  char d[16], h[16];
  std::strftime(d, sizeof d, "%Y/%m/%d", &lt);
  std::strftime(h, sizeof h, "%H:%M:%S", &lt);
  if (old != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  return {d, h};
}

class StoreExport : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = TestRecords();
    store_ = dir_ / "data/QOR1.HOST1/DISKSTATS";
    fs::create_directories(dir_ / "data/QOR1.HOST1");
    ASSERT_EQ(WriteStore(store_, records_), "");
    cfg_ = dir_ / "vzkscom.cfg";
    CollectionEntry(cfg_, "QOR1.HOST1", "DISKSTATS", store_);
    std::ofstream(dir_ / "model.json") << RecordsJson(records_);
    LoadSqlite(dir_ / "rows.db", records_);
  }
  // Ten arguments; the exit status.
  ProgramResult Run(const std::string& sd, const std::string& st, const std::string& ed, const std::string& et,
                    const std::string& separator, const std::string& tz, const std::string& out = "out.csv") {
    return Export({"QOR1.HOST1", "DISKSTATS", sd, st, ed, et, cfg_, dir_ / "dump", dir_ / out, separator},
                  {"TZ=" + tz});
  }
  std::string Log() const { return ReadFile(dir_ / "dump.log"); }

  Folder dir_;
  std::vector<Record> records_;
  std::string store_, cfg_;
};

TEST_F(StoreExport, TheFileIsThePythonReferencesAndReadsBackInCsvMillerAndSqlite) {
  for (const char* tz : {"Europe/Berlin", "UTC"}) {
    const auto same = LocalTexts(records_[2].time, tz);
    struct Case {
      const char* name;
      std::string sd, st, ed, et, separator;
      int lines;  // data lines expected in Berlin, in UTC
      int linesUtc;
    } const cases[] = {
        {"January", "2021/01/05", "00:00:00", "2021/01/07", "23:59:59", "lf", 9, 6},
        {"July", "2021/07/10", "12:00:00", "2021/07/12", "12:00:00", "CRLF", 8, 6},
        {"start equal to end", same.first, same.second, same.first, same.second, "LF", 4, 4},
        {"none in range", "2021/03/01", "00:00:00", "2021/03/31", "23:59:59", "crlf", 0, 0},
        {"all", "1999/01/01", "00:00:00", "2033/12/31", "23:59:59", "LF", 24, 24},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tz) + ", " + c.name);
      const ProgramResult r = Run(c.sd, c.st, c.ed, c.et, c.separator, tz);
      ASSERT_EQ(r.status, 0) << r.out << r.err << Log();
      EXPECT_EQ(r.out, "");
      const ProgramResult check = RunProgram({"env", "TZ=" + std::string(tz), "python3", kReference, dir_ / "model.json",
                                              c.sd, c.st, c.ed, c.et, c.separator, dir_ / "out.csv", dir_ / "rows.db"});
      EXPECT_EQ(check.out, "ok " + std::to_string(std::string(tz) == "UTC" ? c.linesUtc : c.lines) + "\n")
          << check.err;
      const std::string log = Log();
      EXPECT_NE(log.find(",0,Config Structure initialized."), std::string::npos) << log;
      EXPECT_NE(log.find(",0,TSTORE_Open: Store DiskStats opened"), std::string::npos) << log;
      EXPECT_NE(log.find(",0,TSTORE_Close: Store DiskStats closed"), std::string::npos) << log;
      long exported = 0;
      for (const Record& rec : records_) {
        const auto t = LocalTexts(rec.time, tz);
        const std::string at = t.first + " " + t.second, from = c.sd + " " + c.st, to = c.ed + " " + c.et;
        if (at >= from && at <= to) ++exported;
      }
      EXPECT_NE(log.find(",0," + std::to_string(exported) + " records processed.\n"), std::string::npos) << log;
    }
  }
}

TEST_F(StoreExport, NumbersStayInTheCLocaleWhateverTheEnvironmentSays) {
  const ProgramResult r =
      Export({"QOR1.HOST1", "DISKSTATS", "2021/07/13", "00:00:00", "2021/07/13", "00:00:00", cfg_, dir_ / "dump",
              dir_ / "de.csv", "LF"},
             {"TZ=UTC", "LC_ALL=de_DE.UTF-8"});
  ASSERT_EQ(r.status, 0) << Log();
  const std::string file = ReadFile(dir_ / "de.csv");
  const Row row = MakeRow(13, 1);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ",%.2f,%.2f,", static_cast<double>(row.ratio), row.value);
  EXPECT_NE(file.find(numbers), std::string::npos) << numbers << "\n" << file;
  EXPECT_NE(file.find(",\"3.14\","), std::string::npos) << file;
}

TEST_F(StoreExport, ACollectionEntryGivesTheStoreAndARelativePathIsTakenFromTheProgramsFolder) {
  // An installation tree of its own: storedump in bin/, the store under data/, the entry's
  // path relative to bin/ with the backslashes of the repository agent's default.
  Folder tree;
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "cfg");
  fs::create_directories(tree / "data/QOR1.HOST1");
  fs::copy_file(kTool, tree / "bin/storedump");
  const std::vector<Record> few = {Rec(20, Utc(2021, 1, 5, 12, 0, 0), 2), Rec(21, Utc(2021, 1, 5, 12, 0, 1), 1)};
  ASSERT_EQ(WriteStore(tree / "data/QOR1.HOST1/DISKSTATS", few), "");
  CollectionEntry(tree / "cfg/vzkscom.cfg", "QOR1.HOST1", "DISKSTATS", "..\\data\\QOR1.HOST1\\DISKSTATS");
  // Run from the tree's root: the typed paths are the working folder's.
  const ProgramResult r = RunProgram({"env", "-C", tree.path(), "TZ=UTC", tree / "bin/storedump", "QOR1.HOST1",
                                      "DISKSTATS", "2021/01/01", "00:00:00", "2021/01/31", "00:00:00",
                                      "cfg\\vzkscom.cfg", "dump", "out.csv", "LF"});
  ASSERT_EQ(r.status, 0) << ReadFile(tree / "dump.log");
  const std::string file = ReadFile(tree / "out.csv");
  // The header, three rows, and the line feed inside the second record's text.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5) << file;
  EXPECT_EQ(file.find("\"D\",2021,01,05,12,00,00,200,\"host-20-0\""), file.find('\n') + 1) << file;
  EXPECT_NE(ReadFile(tree / "dump.log").find("2 records processed."), std::string::npos);
}

TEST_F(StoreExport, AnOldFormatStoreIsConvertedWithItsProgressAndThenExported) {
  DictPtr dict = MakeDict();
  const auto* raw = reinterpret_cast<const unsigned char*>(dict.get());
  const std::vector<unsigned char> d(raw, raw + tsl::DictSize(static_cast<long>(Columns().size())));
  auto old = [](const Record& rec) {
    testkit::OldRecord o{rec.time, {}};
    for (long id : {0L, 1L}) {
      const auto b = BlockBytes(id, rec.rows);
      o.blocks.push_back({static_cast<int32_t>(id), static_cast<int32_t>(rec.rows.size()),
                          id == 0 ? kRow0 : kRow1, std::vector<unsigned char>(b.begin() + 20, b.end())});
    }
    return o;
  };
  const std::vector<Record> part0 = {Rec(30, Utc(2021, 1, 5, 1, 0, 0), 2), Rec(31, Utc(2021, 1, 5, 2, 0, 0), 1)};
  const std::vector<Record> part1 = {Rec(32, Utc(2021, 1, 6, 1, 0, 0), 3)};
  std::vector<testkit::OldPartition> parts(2);
  parts[0].number = 0;
  parts[1].number = 1;
  for (const Record& r : part0) parts[0].records.push_back(old(r));
  for (const Record& r : part1) parts[1].records.push_back(old(r));
  const std::string path = dir_ / "OLDSTATS";
  testkit::OldDefinition def;
  def.path = path;
  ASSERT_TRUE(testkit::WriteOldStore(path, def, d, parts));
  CollectionEntry(cfg_, "QOR1.HOST1", "OLDSTATS", path);

  const ProgramResult r = Export({"QOR1.HOST1", "OLDSTATS", "2021/01/01", "00:00:00", "2021/01/31", "00:00:00", cfg_,
                                  dir_ / "dump", dir_ / "old.csv", "LF"},
                                 {"TZ=UTC"});
  ASSERT_EQ(r.status, 0) << Log();
  EXPECT_EQ(r.out, "Converting TSTORE to new format.    0% done.\b\b\b\b\b\b\b\b\b\b100% done.\nConversion completed.\n");
  const std::string log = Log();
  const size_t a = log.find(",0,Converting TSTORE to new format.\n"), b = log.find(",0,Conversion completed.\n");
  EXPECT_NE(a, std::string::npos) << log;
  EXPECT_NE(b, std::string::npos) << log;
  EXPECT_LT(a, b);
  EXPECT_NE(log.find("3 records processed."), std::string::npos) << log;
  std::vector<Record> all = part0;
  all.insert(all.end(), part1.begin(), part1.end());
  std::ofstream(dir_ / "old.json") << RecordsJson(all);
  LoadSqlite(dir_ / "old.db", all);
  const ProgramResult check = RunProgram({"env", "TZ=UTC", "python3", kReference, dir_ / "old.json", "2021/01/01",
                                          "00:00:00", "2021/01/31", "00:00:00", "LF", dir_ / "old.csv", dir_ / "old.db"});
  EXPECT_EQ(check.out, "ok 6\n") << check.err;
}

TEST_F(StoreExport, EveryExitCodeThatCanBeBroughtAboutFromOutside) {
  fs::create_directories(dir_ / "ro");
  const std::string full = dir_ / "full.csv";
  CollectionEntry(dir_ / "nostore.cfg", "QOR1.HOST1", "DISKSTATS", dir_ / "nothing/here");
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program; "LOG" and "OUT" stand for the paths
    int status;
    std::vector<std::string> logged;  // in this order; "" when no log is expected
    bool stack;                       // the status stack follows in the log
    const char* wrapper = "";         // "full" writes to /dev/full, "fsize" under a size limit
  };
  auto ten = [&](std::string sd, std::string st, std::string ed, std::string et, std::string cfg, std::string log,
                 std::string out, std::string sep, std::string owner = "QOR1.HOST1") {
    return std::vector<std::string>{owner, "DISKSTATS", sd, st, ed, et, cfg, log, out, sep};
  };
  const std::string log = dir_ / "codes", out = dir_ / "codes.csv";
  const std::vector<Case> cases = {
      {"usage", {"a", "b", "c"}, 255, {}, false},
      {"help", {"--help"}, 0, {}, false},
      {"-h", {"-h"}, 0, {}, false},
      {"log", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, dir_ / "missing/dir/log", out, "LF"), 254,
       {}, false},
      {"start", ten("1999/02/29", "10:00:00", "2021/12/31", "00:00:00", cfg_, log, out, "LF"), 253,
       {"Error: Invalid Start YYYY/MM/DD (1999/02/29) and HH:MM:SS (10:00:00)!"}, false},
      {"end", ten("2021/01/01", "00:00:00", "2021/12/31", "24:00:00", cfg_, log, out, "LF"), 252,
       {"Error: Invalid End YYYY/MM/DD (2021/12/31) and HH:MM:SS (24:00:00)!"}, false},
      {"range", ten("2021/02/01", "00:00:00", "2021/01/31", "23:59:59", cfg_, log, out, "LF"), 251,
       {"Error: End YYYY/MM/DD (2021/01/31) and HH:MM:SS (23:59:59) < Start YYYY/MM/DD (2021/02/01) and HH:MM:SS "
        "(00:00:00)!"},
       false},
      {"separator", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, log, out, "CR"), 250,
       {"Error: Record separator must be either CRLF or LF!"}, false},
      {"no config file", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", dir_ / "none.cfg", log, out, "LF"), 249,
       {"Error: Opening Config File (" + dir_ / "none.cfg" + ")", "Error: Initialize Config Structure failed!"}, true},
      {"no collection",
       ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, log, out, "LF", "QOR9.NONE"), 249,
       {"Error: Collection QOR9.NONE.DISKSTATS not found", "Error: Initialize Config Structure failed!"}, true},
      {"no store", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", dir_ / "nostore.cfg", log, out, "LF"), 248,
       {"Config Structure initialized.", "Error: TSTORE_Open failed for '" + dir_ / "nothing/here" + "'"}, true},
      {"no output", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, log, dir_ / "ro/x/out.csv", "LF"), 244,
       {"TSTORE_Open: Store DiskStats opened", "Error: fopen output file (" + dir_ / "ro/x/out.csv" + ") failed!"},
       true},
      {"full disk", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, log, "/dev/full", "LF"), 243,
       {"TSTORE_Open: Store DiskStats opened", "Error: WriteOutputHeader failed!"}, true},
      {"file size limit", ten("2021/01/01", "00:00:00", "2021/12/31", "00:00:00", cfg_, log, full, "LF"), 242,
       {"TSTORE_Open: Store DiskStats opened", "Error: WriteOutputDetail failed!"}, true, "fsize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log + ".log");
    std::vector<std::string> argv;
    if (std::string(c.wrapper) == "fsize") {
      // The header fits under the limit, the records do not; the signal is ignored, so a
      // write fails instead of ending the program.
      argv = {"bash", "-c", "trap '' XFSZ; exec prlimit --fsize=1500:1500 \"$@\"", "bash", "env", "TZ=UTC", kTool};
    } else {
      argv = {"env", "TZ=UTC", kTool};
    }
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramResult r = RunProgram(argv, 120000);
    EXPECT_EQ(r.status, c.status) << r.out << r.err << ReadFile(log + ".log");
    if (c.status == 255 || c.args.size() == 1) {
      EXPECT_EQ(r.out,
                (c.status == 255 ? "Error  : Incorrect command line usage of StoreDump!\n" : "") + std::string(
                "Usage  : StoreDump <Server.Entity> <Store Name> <Start YYYY/MM/DD HH:MM:SS> <End YYYY/MM/DD HH:MM:SS> "
                "<Config File> <Log File> <Output File> <Record Separator>\n"
                "Example: StoreDump MyServer.MyEntity MyStore 1999/04/03 10:00:00 1999/04/03 13:00:00 "
                "..\\cfg\\vzkscom.cfg ..\\log\\StoreDump commadel.txt CRLF\n"));
    }
    const std::string text = ReadFile(log + ".log");
    size_t at = 0;
    for (const std::string& line : c.logged) {
      at = text.find(",0," + line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << text;
      if (at == std::string::npos) break;
    }
    if (c.stack) {
      EXPECT_NE(text.find(",0,StatusCnt = ", at == std::string::npos ? 0 : at), std::string::npos) << text;
      EXPECT_EQ(text.find(",0,StatusCnt = 0\n"), std::string::npos) << "a stack without the cause\n" << text;
    } else {
      EXPECT_EQ(text.find("StatusCnt"), std::string::npos) << text;
    }
    // No export file was made by a run that stopped before the store was open.
    if (c.status >= 248) {
      EXPECT_FALSE(fs::exists(out)) << c.name;
    }
  }
  // The file of the size limit holds the header whole.
  const std::string file = ReadFile(full);
  EXPECT_EQ(file.rfind("\"H\",\"Year\",", 0), 0u) << file.substr(0, 100);
  EXPECT_NE(file.find("\"Null\"\n"), std::string::npos);
}

// ---- Writers at work ----


long Progress(const std::string& file) { return std::atol(ReadFile(file).c_str()); }

// Checks each line of an export of the writer's records: every record with all its three
// rows, in order, as the writer made them. The number of records, or -1.
long WholeRecords(const std::string& file, long base, std::string* why) {
  std::istringstream in(file);
  std::string line;
  std::getline(in, line);
  long records = 0, last = -1, rows = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string cur;
    for (char ch : line) {
      if (ch == ',') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    f.push_back(cur);
    if (f.size() < 9) {
      *why = "short line: " + line;
      return -1;
    }
    const long id = std::labs(std::atol(f[7].c_str()));
    const long r = id / 10, j = id % 10;
    const time_t t = base + r;
    struct tm g {};
    gmtime_r(&t, &g);
    char when[32];
    std::strftime(when, sizeof when, "%Y,%m,%d,%H,%M,%S", &g);
    if (f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[5] + "," + f[6] != when) {
      *why = "time of record " + std::to_string(r) + ": " + line;
      return -1;
    }
    if (r != last) {
      if (last >= 0 && rows != 3) {
        *why = "record " + std::to_string(last) + " has " + std::to_string(rows) + " rows";
        return -1;
      }
      last = r;
      rows = 0;
      ++records;
    }
    if (j != rows) {
      *why = "row " + std::to_string(j) + " out of order in record " + std::to_string(r);
      return -1;
    }
    ++rows;
  }
  if (last >= 0 && rows != 3) {
    *why = "the last record has " + std::to_string(rows) + " rows";
    return -1;
  }
  return records;
}

TEST(StoreExportWriters, AWriterAppendingAndAWriterKilledNeitherBreakNorHangTheExport) {
  Folder dir;
  const long base = static_cast<long>(std::time(nullptr)) - 100000;
  const std::string store = dir / "LIVE";
  ASSERT_EQ(WriteStore(store, {Rec(0, static_cast<int32_t>(base), 3)}), "");
  const std::string cfg = dir / "live.cfg";
  CollectionEntry(cfg, "QOR1.HOST1", "LIVE", store);
  const std::string writer = std::string(VZK_TEST_BIN_DIR) + "/storedump_test_writer";
  const std::string progress = dir / "progress";
  auto exportAll = [&](const std::string& name) {
    return RunProgram({"env", "TZ=UTC", "VZK_STORE_LOCK_TIMEOUT=10", kTool, "QOR1.HOST1", "LIVE", "1999/01/01",
                       "00:00:00", "2033/12/31", "23:59:59", cfg, dir / "dump", dir / name, "LF"},
                      60000);
  };

  vzk::os::SpawnSpec spec;
  spec.argv = {writer, store, "1", "-1", progress, std::to_string(base)};
  vzk::os::Process p;
  ASSERT_EQ(vzk::os::Spawn(spec, p), 0);
  long next = 1;
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(testkit::WaitFor([&] { return Progress(progress) >= 10 * (round + 1); }, 60000)) << round;
    const long before = Progress(progress);
    const ProgramResult r = exportAll("live.csv");
    ASSERT_EQ(r.status, 0) << ReadFile(dir / "dump.log");
    std::string why;
    const long n = WholeRecords(ReadFile(dir / "live.csv"), base, &why);
    EXPECT_GE(n, before + 1) << why;  // the first record and at least those written before the export
  }
  p.Signal(SIGKILL);
  p.Wait(-1);
  next += Progress(progress) + 1;

  // Writers killed at a moment of chance: the export ends within its deadline, whole or
  // with the broken-off walk reported.
  std::mt19937 rng(48);
  for (int round = 0; round < 4; ++round) {
    std::remove(progress.c_str());
    spec.argv = {writer, store, std::to_string(next), "-1", progress, std::to_string(base)};
    vzk::os::Process w;
    ASSERT_EQ(vzk::os::Spawn(spec, w), 0);
    int wstatus = 0;
    ASSERT_TRUE(testkit::WaitFor([&] { return Progress(progress) >= 3 || w.Wait(0, &wstatus) == 0; }, 60000));
    ASSERT_FALSE(w.reaped()) << "the writer ended with status " << wstatus;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    w.Signal(SIGKILL);
    w.Wait(-1);
    next += Progress(progress) + 5;
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = exportAll("killed.csv");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
    const std::string log = ReadFile(dir / "dump.log");
    if (r.status == 0) {
      std::string why;
      EXPECT_GE(WholeRecords(ReadFile(dir / "killed.csv"), base, &why), 1) << why;
    } else if (r.status == 248) {
      // Keys the writer left outstanding are met before the walk starts.
      EXPECT_NE(log.find("Error: reading the store's partitions failed"), std::string::npos) << log;
      EXPECT_NE(log.find("are incomplete"), std::string::npos) << log;
    } else {
      EXPECT_EQ(r.status, 242) << log;
      EXPECT_NE(log.find("Error: reading the store failed after"), std::string::npos) << log;
    }
  }
}

}  // namespace
