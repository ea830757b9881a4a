// vzkqry under the real server, over stores written here as the repository lays them out
// (a folder per entity, <collection>.cat): ATTACH for one user, the listings as query objects,
// PREPARE, EXECUTE, FETCH in blocks, CLOSE, SET, and every reply compared byte for byte with
// layouts written out here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "select_fixture.h"
#include "store/tstore.h"
#include "store_fixture.h"
#include "testkit/data_words.h"
#include "testkit/install_tree.h"
#include "tsl/bytes.h"
#include "tsl/clock.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

// ---- Layouts written out by hand ----

void PutText(std::string& b, size_t at, const std::string& s) { std::memcpy(&b[at], s.data(), s.size()); }

struct Col {
  const char* name;
  int32_t type, format, size, width, offset;
};
std::string Dictionary(const std::vector<Col>& cols) {
  std::string d(36 + 128 * cols.size(), '\0');
  tsl::Store32(d.data(), 0, int32_t(cols.size()));
  tsl::Store32(d.data(), 4, 1);
  tsl::Store32(d.data(), 8, 2);
  tsl::Store32(d.data(), 12, 1);
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t c = 36 + 128 * i;
    tsl::Store32(d.data(), c + 0, cols[i].type);
    tsl::Store32(d.data(), c + 4, cols[i].format);
    tsl::Store32(d.data(), c + 12, cols[i].size);
    tsl::Store32(d.data(), c + 16, cols[i].width);
    tsl::Store32(d.data(), c + 28, cols[i].offset);
    PutText(d, c + 36, cols[i].name);
    PutText(d, c + 96, cols[i].name);  // the heading is the name
  }
  return d;
}
const std::string kTablesDict = Dictionary({{"TABLE_NAME", 11, 0, 128, 64, 0}});
const std::string kColumnsDict = Dictionary({{"TABLE_NAME", 11, 0, 128, 64, 0},
                                             {"COLUMN_NAME", 11, 0, 128, 64, 128},
                                             {"DATA_TYPE", 3, 5, 4, 9, 256},
                                             {"PRECISION", 3, 5, 4, 9, 260},
                                             {"LENGTH", 3, 5, 4, 6, 264},
                                             {"SCALE", 3, 5, 4, 5, 268}});

std::string TableRow(const std::string& name) {
  std::string r(128, '\0');
  PutText(r, 0, name);
  return r;
}
std::string ColumnRow(const std::string& table, const std::string& column, int32_t type, int32_t precision,
                      int32_t length, int32_t scale) {
  std::string r(272, '\0');
  PutText(r, 0, table);
  PutText(r, 128, column);
  tsl::Store32(r.data(), 256, type);
  tsl::Store32(r.data(), 260, precision);
  tsl::Store32(r.data(), 264, length);
  tsl::Store32(r.data(), 268, scale);
  return r;
}
// The column rows of one store of the store tests' layout: pseudo-columns, then its own.
std::vector<std::string> StoreColumnRows(const std::string& table) {
  std::vector<std::string> rows;
  for (const char* p : {"time_sec", "time_min", "time_hour", "time_mday", "time_mon", "time_year", "time_wday",
                        "time_yday", "time_isdst"})
    rows.push_back(ColumnRow(table, p, 3, 4, 4, 0));
  rows.push_back(ColumnRow(table, "time", 11, 16, 16, 0));
  rows.push_back(ColumnRow(table, "server", 11, 32, 32, 0));
  rows.push_back(ColumnRow(table, "entity", 11, 64, 64, 0));
  rows.push_back(ColumnRow(table, "SiteId", 3, 5, 4, 0));
  rows.push_back(ColumnRow(table, "SiteName", 11, 0, 16, 0));
  rows.push_back(ColumnRow(table, "Seq", 3, 5, 4, 0));
  rows.push_back(ColumnRow(table, "Value", 6, 10, 8, 2));
  rows.push_back(ColumnRow(table, "Label", 11, 0, storetest::kLabelSize, 0));
  return rows;
}

// A status reply: location, code, error number, 128 characters of text.
std::string Status(int32_t location, int32_t rc, const std::string& text) {
  std::string s(140, '\0');
  tsl::Store32(s.data(), 0, location);
  tsl::Store32(s.data(), 4, rc);
  PutText(s, 12, text);
  return s;
}

// The FETCH block's fixed parts: header words, rows from offset 28, four zero bytes. The
// two time words and the milliseconds are the agent's now and are checked for range.
std::string Block(const std::vector<std::string>& rows, int32_t rowLength, const std::string& got) {
  std::string b(32 + rows.size() * size_t(rowLength), '\0');
  tsl::Store32(b.data(), 0, 1);
  tsl::Store32(b.data(), 8, 0);
  tsl::Store32(b.data(), 12, int32_t(rows.size()));
  tsl::Store32(b.data(), 16, rowLength);
  for (size_t i = 0; i < rows.size(); ++i) PutText(b, 28 + i * size_t(rowLength), rows[i]);
  if (got.size() == b.size()) {
    std::memcpy(&b[4], got.data() + 4, 4);
    std::memcpy(&b[20], got.data() + 20, 6);
  }
  return b;
}

// ---- The fixture ----

class QueryAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("QUERY", testkit::RootProgram("vzkqry"), 1, "QUERY");
    tree_.String("AGENTS/QUERY", "CFGFILE", "\"" + tree_.root() + "/cfg/vzkqry.cfg\" (the agent's own)");
    tree_.Long("Agents/QUERY", "SleepIntervalMS", 20);
    tree_.Long("QUERY", "Made", 1, tree_.root() + "/cfg/vzkqry.cfg");
    tree_.Long("Agents/QUERY", "ObjectArraySize", 2);  // so that the table has to grow
    tree_.String("/", "HostAddr", "127.0.0.1");
    // Something a killed run left in the agent's folder.
    fs::create_directories(tree_.root() + "/tmp/QUERY");
    std::ofstream(tree_.root() + "/tmp/QUERY/result.stale") << "old rows";
  }
  void TearDown() override { TSL_ClockSetOffset(0); }

  // A store as the repository writes it: data/<folder>/<collection>.
  void MakeStore(const std::string& folder, const std::string& collection) {
    std::vector<TKEYFIELD> fields;
    const std::string path = tree_.root() + "/data/" + folder + "/" + collection;
    TSTOREDEF def = storetest::StoreDefinition(path, "1 day", 3, &fields);
    storetest::DictPtr dict = storetest::MakeDict();
    TSTORE* s = TSTORE_Create(&def, dict.get());
    ASSERT_NE(s, nullptr) << path;
    TSTORE_Close(s);
  }

  void StartAll() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("QUERY", "QUERY (Version 02.00.08:21) started")) << tree_.Log("QUERY");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] {
      agent_ = admin_.Resolve("QORT.QUERY");
      return agent_.w[1] != 0;
    })) << tree_.Log("QOR");
  }

  // The replies to one statement, up to and including the first status reply at or after
  // `statuses` of them.
  std::vector<Reply> Run(Session& s, const std::string& text, int statuses = 1) {
    const TMSG_CMDID id = s.SendCommand(text, &agent_);
    std::vector<Reply> out;
    for (;;) {
      Reply r = s.Wait(id, 30000);
      out.push_back(r);
      if (r.type == -1 || ((r.type == TMSG_TYPE_STATUS || r.type == TMSG_TYPE_STATUSARRAY) && --statuses == 0)) break;
    }
    return out;
  }
  Reply One(Session& s, const std::string& text) { return Run(s, text).back(); }

  InstallTree tree_;
  QorServer server_{tree_};
  Session admin_;
  TMSG_TRIPLE agent_{};
};

TEST_F(QueryAgent, AttachServesOneUserUntilItDetaches) {
  StartAll();
  ASSERT_TRUE(testkit::CreateUser(admin_, "ANALYST", "An4lyst-Pw", "user"));
  Session analyst;
  ASSERT_TRUE(analyst.Login(server_, "ANALYST", "An4lyst-Pw"));
  const std::string ok = Status(22130030, 0, "OK");
  const std::string refused = Status(22130031, -1, "Attach Failed!  Agent Already In Use");

  EXPECT_EQ(One(admin_, "ATTACH").data, ok);
  EXPECT_EQ(One(analyst, "attach;").data, refused);
  // The attach message itself (140) and RESOLVE are the same request.
  EXPECT_EQ(analyst.Wait(analyst.Send(TMSG_TYPE_ATTACH, agent_)).data, refused);
  EXPECT_EQ(One(analyst, "RESOLVE").data, refused);
  EXPECT_EQ(One(admin_, "attach").data, ok);  // the attached user again
  // Everything else is served to anyone.
  EXPECT_EQ(One(analyst, "close 5").data, Status(22130040, -1, "Close Object Failed!  Object 5 does not exist"));
  // A DETACH of another user changes nothing, yet is answered.
  EXPECT_EQ(One(analyst, "DETACH").data, Status(22130050, 0, "OK"));
  EXPECT_EQ(One(analyst, "ATTACH").data, refused);
  EXPECT_EQ(admin_.Wait(admin_.Send(TMSG_TYPE_DETACH, agent_)).data, Status(22130050, 0, "OK"));
  EXPECT_EQ(One(analyst, "ATTACH").data, ok);
  EXPECT_EQ(One(admin_, "ATTACH").data, refused);
}

// The agent's open result files: descriptors of its process on files of its private folder.
int OpenResultFiles(pid_t agent, const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(agent) + "/fd", ec)) {
    std::error_code ec2;
    if (fs::read_symlink(e.path(), ec2).string().rfind(folder + "/", 0) == 0) ++n;
  }
  return n;
}

TEST_F(QueryAgent, ASessionsEndReleasesItsAttachmentAndClosesItsObjects) {
  MakeStore("QOR1.ORA1", "SESSIONS");
  StartAll();
  ASSERT_TRUE(testkit::CreateUser(admin_, "ANALYST", "An4lyst-Pw", "user"));
  const std::string ok = Status(22130030, 0, "OK");
  const std::string refused = Status(22130031, -1, "Attach Failed!  Agent Already In Use");
  const std::string folder = tree_.root() + "/tmp/QUERY";
  const pid_t agent = server_.AgentPid("QUERY");
  ASSERT_NE(agent, 0);

  // Two ends: a logoff with the agent attached and an executed object, and a logoff after
  // a DETACH with an object left prepared.
  for (const bool detachFirst : {false, true}) {
    SCOPED_TRACE(detachFirst ? "detached first" : "attached");
    auto analyst = std::make_unique<Session>();
    ASSERT_TRUE(analyst->Login(server_, "ANALYST", "An4lyst-Pw"));
    EXPECT_EQ(One(*analyst, "ATTACH").data, ok);
    // The server tells every session of another's end: replies are taken by their ids.
    const auto prepare = [&](Session& s) {
      const TMSG_CMDID id = s.SendCommand("prepare list tables", &agent_);
      const Reply status = s.Wait(id);
      EXPECT_EQ(status.type, TMSG_TYPE_STATUS);
      EXPECT_EQ(s.Wait(id).type, TMSG_TYPE_DICT);
      return int32_t(status.rc);
    };
    const int32_t mine = prepare(*analyst);
    // An object of the administrator's, which the analyst's end leaves alone.
    const int32_t theirs = prepare(admin_);
    EXPECT_EQ(One(admin_, "ATTACH").data, refused);
    if (detachFirst) {
      EXPECT_EQ(One(*analyst, "DETACH").data, Status(22130050, 0, "OK"));
    } else {
      EXPECT_EQ(One(*analyst, "execute " + std::to_string(mine)).data, Status(22130061, 1, "OK! Rows=1"));
      EXPECT_EQ(OpenResultFiles(agent, folder), 1);
    }

    const int32_t session = analyst->own().w[1];
    const size_t mark = tree_.Log("QUERY").size();
    analyst.reset();  // a logoff, no DETACH
    const std::string line = "Session 7." + std::to_string(session) + " released:" +
                             (detachFirst ? "" : " its attachment ended,") + " 1 query objects closed";
    ASSERT_TRUE(tree_.WaitForLog("QUERY", line, 30000, mark)) << tree_.Log("QUERY");
    EXPECT_EQ(OpenResultFiles(agent, folder), 0);
    const std::string id = std::to_string(mine);
    EXPECT_EQ(One(admin_, "execute " + id).data,
              Status(22130060, -1, "Execute Command Failed!  Object " + id + " does not exist"));
    EXPECT_EQ(One(admin_, "execute " + std::to_string(theirs)).data, Status(22130061, 1, "OK! Rows=1"));
    EXPECT_EQ(One(admin_, "close " + std::to_string(theirs)).rc, 0);
    EXPECT_EQ(One(admin_, "ATTACH").data, ok);
    EXPECT_EQ(admin_.Wait(admin_.Send(TMSG_TYPE_DETACH, agent_)).data, Status(22130050, 0, "OK"));
  }
}

TEST_F(QueryAgent, ListTablesWithoutPrepareRunsToItsEndAndIsGone) {
  MakeStore("QOR1.ORA1", "SESSIONS");
  MakeStore("QOR1.HOST1", "DISKSTATS");
  MakeStore("QOR2.ora1x", "LOCKS");
  fs::create_directories(tree_.root() + "/data/QOR1.EMPTY");
  std::ofstream(tree_.root() + "/data/QOR1.HOST1/notes.txt") << "not a store";
  StartAll();

  const std::vector<Reply> r = Run(admin_, "list tables %ora1%", 3);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].type, TMSG_TYPE_STATUS);
  EXPECT_EQ(r[0].data, Status(22130080, 1, "OK! ObjID=1"));
  EXPECT_EQ(r[0].from.w[2], 1);  // replies about an object carry its id
  EXPECT_EQ(r[1].type, TMSG_TYPE_DICT);
  EXPECT_EQ(r[1].data, kTablesDict);
  EXPECT_EQ(r[2].data, Status(22130061, 2, "OK! Rows=2"));
  EXPECT_EQ(r[3].type, TMSG_TYPE_RESULT);
  const std::string want = Block({TableRow("QOR1.ORA1.SESSIONS"), TableRow("QOR2.ora1x.LOCKS")}, 128, r[3].data);
  EXPECT_EQ(r[3].data, want);
  const int32_t now = int32_t(time(nullptr));
  EXPECT_NEAR(testkit::Word(r[3].data, 4), now, 120);
  EXPECT_EQ(testkit::Word(r[3].data, 20), testkit::Word(r[3].data, 4));
  EXPECT_EQ(r[4].data, Status(22040030, -7, "End of file on result set for Fetch Command"));
  EXPECT_EQ(One(admin_, "CLOSE 1").data, Status(22130040, -1, "Close Object Failed!  Object 1 does not exist"));

  // The pattern in any case, no pattern, and a pattern that matches nothing.
  const std::vector<Reply> all = Run(admin_, "LIST TABLE", 3);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].data, Status(22130080, 2, "OK! ObjID=2"));
  EXPECT_EQ(all[3].data, Block({TableRow("QOR1.HOST1.DISKSTATS"), TableRow("QOR1.ORA1.SESSIONS"),
                                TableRow("QOR2.ora1x.LOCKS")},
                               128, all[3].data));
  const std::vector<Reply> upper = Run(admin_, "list tables '%ORA1.SESS%'", 3);
  ASSERT_EQ(upper.size(), 5u);
  EXPECT_EQ(upper[3].data, Block({TableRow("QOR1.ORA1.SESSIONS")}, 128, upper[3].data));
  const std::vector<Reply> none = Run(admin_, "list tables nothing%", 3);
  ASSERT_EQ(none.size(), 4u);
  EXPECT_EQ(none[2].data, Status(22130061, 0, "OK! Rows=0"));
  EXPECT_EQ(none[3].data, Status(22040030, -7, "End of file on result set for Fetch Command"));
}

TEST_F(QueryAgent, PreparedListColumnsFetchesInBlocks) {
  // 16 tables of 17 column rows: 272 rows, more than one block of 240.
  std::vector<std::string> tables;
  for (int i = 0; i < 16; ++i) {
    const std::string folder = "QOR1.E" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    MakeStore(folder, "STATS");
    tables.push_back(folder + ".STATS");
  }
  StartAll();
  std::vector<std::string> rows;
  for (const std::string& t : tables)
    for (const std::string& row : StoreColumnRows(t)) rows.push_back(row);
  ASSERT_EQ(rows.size(), 272u);

  const std::vector<Reply> p = Run(admin_, "PREPARE LIST COLUMNS FROM %");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].data, Status(22130080, 1, "OK! ObjID=1"));
  const Reply dict = admin_.Next(30000);  // the dictionary follows the status
  EXPECT_EQ(dict.type, TMSG_TYPE_DICT);
  EXPECT_EQ(dict.data, kColumnsDict);

  EXPECT_EQ(One(admin_, "FETCH 1").data, Status(22040010, -1, "FETCH called before execute"));
  EXPECT_EQ(One(admin_, "execute 1").data, Status(22130061, 272, "OK! Rows=272"));
  auto fetch = [&](const std::string& text) { return admin_.Wait(admin_.SendCommand(text, &agent_)); };
  const Reply b0 = fetch("fetch 1 0");
  ASSERT_EQ(b0.type, TMSG_TYPE_RESULT);
  EXPECT_EQ(b0.from.w[2], 1);
  EXPECT_EQ(b0.data, Block(std::vector<std::string>(rows.begin(), rows.begin() + 240), 272, b0.data));
  const Reply b1 = fetch("FETCH 1 FOR 5 ROWS");
  EXPECT_EQ(b1.data, Block(std::vector<std::string>(rows.begin() + 240, rows.begin() + 245), 272, b1.data));
  const Reply b2 = fetch("fetch 1 100000");  // at most the rows there are
  EXPECT_EQ(b2.data, Block(std::vector<std::string>(rows.begin() + 245, rows.end()), 272, b2.data));
  const std::string eof = Status(22040030, -7, "End of file on result set for Fetch Command");
  EXPECT_EQ(fetch("fetch 1").data, eof);
  EXPECT_EQ(fetch("fetch 1").data, eof);
  // EXECUTE again starts a new result from its first row.
  EXPECT_EQ(One(admin_, "execute 1").data, Status(22130061, 272, "OK! Rows=272"));
  const Reply again = fetch("fetch 1 1");
  EXPECT_EQ(again.data, Block({rows[0]}, 272, again.data));

  // A column pattern, a table that only a path would name, a second prepared object.
  const std::vector<Reply> site = Run(admin_, "list columns site% from QOR1.E03.STATS", 3);
  ASSERT_EQ(site.size(), 5u);
  EXPECT_EQ(site[0].data, Status(22130080, 2, "OK! ObjID=2"));
  EXPECT_EQ(site[3].data, Block({ColumnRow("QOR1.E03.STATS", "SiteId", 3, 5, 4, 0),
                                 ColumnRow("QOR1.E03.STATS", "SiteName", 11, 0, 16, 0)},
                                272, site[3].data));
  for (const char* outside : {"list columns from '../data/QOR1.E03/STATS'", "list columns from '/etc/passwd'",
                              "list columns from 'QOR1.E03/../QOR1.E04.STATS'"}) {
    const std::vector<Reply> o = Run(admin_, outside, 3);
    ASSERT_EQ(o.size(), 4u) << outside;
    EXPECT_EQ(o[2].data, Status(22130061, 0, "OK! Rows=0")) << outside;
  }
  // The table grew past its two slots: objects 1 and 6 are both there.
  const std::vector<Reply> p6 = Run(admin_, "prepare list tables");
  EXPECT_EQ(p6[0].data, Status(22130080, 6, "OK! ObjID=6"));
  EXPECT_EQ(admin_.Next(30000).type, TMSG_TYPE_DICT);
  EXPECT_EQ(One(admin_, "close 1").data, Status(22130040, 0, "OK!, ObjID 1 Closed"));
  EXPECT_EQ(One(admin_, "fetch 1").data, Status(22130070, -1, "Fetch Command Failed!  Object 1 does not exist"));
  EXPECT_EQ(One(admin_, "execute 1").data,
            Status(22130060, -1, "Execute Command Failed!  Object 1 does not exist"));
  EXPECT_EQ(One(admin_, "execute 6").data, Status(22130061, 16, "OK! Rows=16"));
  EXPECT_EQ(One(admin_, "close 6").data, Status(22130040, 0, "OK!, ObjID 6 Closed"));
}

TEST_F(QueryAgent, SetReleaseParseErrorsAndResultFiles) {
  MakeStore("QOR1.ORA1", "SESSIONS");
  StartAll();
  // The stale file of a killed run is gone; the folder is the agent's alone.
  const std::string folder = tree_.root() + "/tmp/QUERY";
  EXPECT_FALSE(fs::exists(folder + "/result.stale"));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_EQ(One(admin_, "SET statusreport_interval = 10").data,
            Status(22130100, 0, "OK. Option statusreport_interval set to 10."));
  EXPECT_EQ(One(admin_, "set STATUSREPORT_INTERVAL = 0.5;").data,
            Status(22130100, 0, "OK. Option STATUSREPORT_INTERVAL set to 0.5."));
  EXPECT_EQ(One(admin_, "set timeout = 5").data, Status(22183800, -1, "Invalid option timeout."));

  // A statement that does not parse: the status stack with the parser's entry.
  const Reply bad = One(admin_, "select a from t;;");
  ASSERT_EQ(bad.type, TMSG_TYPE_STATUSARRAY);
  ASSERT_GE(bad.data.size(), 8u + 140u);
  EXPECT_EQ(testkit::Word(bad.data, 0), 1);
  EXPECT_EQ(bad.data.substr(8, 140), Status(22110020, -1, "Syntax Error(Missing eof): Near ';'."));
  const Reply deep = One(admin_, "select " + std::string(40, '(') + "a from t");
  ASSERT_EQ(deep.type, TMSG_TYPE_STATUSARRAY);
  EXPECT_EQ(testkit::Word(deep.data, 8), 22110021);

  // RELEASE has no answer: the next message is the answer to the ping after it.
  admin_.SendCommand("RELEASE", &agent_);
  const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, agent_);
  const Reply next = admin_.Next(30000);
  EXPECT_EQ(next.type, TMSG_TYPE_PING_RTN);
  EXPECT_TRUE(testkit::SameId(next.cmdId, ping));

  // An empty command text is left to the common answer, which only reports it.
  const size_t mark = tree_.Log("QUERY").size();
  admin_.SendCommand("   ", &agent_);
  EXPECT_TRUE(tree_.WaitForLog("QUERY", "Invalid message type 501", 30000, mark)) << tree_.Log("QUERY");

  // A prepared and executed object's result file has no name in the folder.
  Run(admin_, "prepare list tables");
  admin_.Next(30000);
  EXPECT_EQ(One(admin_, "execute 1").data, Status(22130061, 1, "OK! Rows=1"));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(One(admin_, "close 1").data, Status(22130040, 0, "OK!, ObjID 1 Closed"));

  EXPECT_EQ(One(admin_, "select a from t").data, Status(22150010, -1, "Cannot open t or table does not exist"));
  EXPECT_EQ(server_.Stop(), 0);
  EXPECT_TRUE(tree_.WaitForLog("QUERY", "QUERY shut down")) << tree_.Log("QUERY");
}

// ---- SELECT ----

// A store of rows {a LONG, s STRING(8)}: results of `rows` rows each, a counting up.
void SelectStore(const std::string& data, const std::string& folder, const std::string& name, int results, int rows,
                 int32_t time0 = 1774746000) {
  selecttest::TestStore t(data + "/" + folder + "/" + name,
                          {{"a", TSL_TYPE_LONG, 4}, {"s", TSL_TYPE_STRING, 8}});
  ASSERT_TRUE(t.ok());
  int64_t a = 0;
  for (int r = 0; r < results; ++r) {
    std::vector<selecttest::Row> rs;
    for (int i = 0; i < rows; ++i, ++a) rs.push_back({a, std::string(a % 2 ? "odd" : "EVEN")});
    ASSERT_TRUE(t.Add(time0 + r * 60, rs));
  }
}

std::string SelectRow(int32_t a, const std::string& s) {
  std::string r(12, '\0');
  tsl::Store32(r.data(), 0, a);
  PutText(r, 4, s);
  return r;
}

class QuerySelect : public QueryAgent {
 protected:
  void SetUp() override {
    clock_ = tree_.root() + "/clock.offset";
    MoveClock(0);
    setenv("VZK_CLOCK_OFFSET_FILE", clock_.c_str(), 1);
    QueryAgent::SetUp();
  }
  void TearDown() override {
    unsetenv("VZK_CLOCK_OFFSET_FILE");
    QueryAgent::TearDown();
  }
  // The agent's clock: a new offset file renamed over the old one.
  void MoveClock(long seconds) {
    const std::string next = clock_ + ".new";
    std::ofstream(next) << seconds << "\n";
    fs::rename(next, clock_);
  }
  std::string clock_;
};

TEST_F(QuerySelect, SelectAnswersItsObjectDictionaryRowsAndEnd) {
  SelectStore(tree_.root() + "/data", "QOR1.HOST1", "T", 3, 2);
  StartAll();
  const std::string dict = [] {
    std::string d = Dictionary({{"s", 11, 0, 8, 10, 0}, {"a", 3, 5, 4, 10, 8}, {"a*2", 6, 10, 8, 12, 12}});
    tsl::Store32(d.data(), 36 + 2 * 128 + 8, 2);     // a computed column's scale
    tsl::Store32(d.data(), 36 + 2 * 128 + 20, 1);    // and its sixth value
    std::memset(&d[36 + 2 * 128 + 96], 0, 32);  // no heading without an alias
    return d;
  }();
  const auto row = [](const std::string& s, int32_t a) {
    std::string r(20, '\0');
    PutText(r, 0, s);
    tsl::Store32(r.data(), 8, a);
    const double d = a * 2.0;
    std::memcpy(&r[12], &d, 8);
    return r;
  };
  const std::vector<Reply> r = Run(admin_, "SELECT s, a, a*2 FROM qor1.host1.t WHERE a > 1 ORDER BY a DESC", 3);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].data, Status(22130090, 1, "OK! ObjID=1"));
  EXPECT_EQ(r[0].from.w[2], 1);
  EXPECT_EQ(r[1].type, TMSG_TYPE_DICT);
  EXPECT_EQ(r[1].data, dict);
  EXPECT_EQ(r[2].data, Status(22130061, 4, "OK! Rows=4"));
  EXPECT_EQ(r[3].type, TMSG_TYPE_RESULT);
  EXPECT_EQ(r[3].data, Block({row("odd", 5), row("EVEN", 4), row("odd", 3), row("EVEN", 2)}, 20, r[3].data));
  EXPECT_EQ(r[4].data, Status(22040030, -7, "End of file on result set for Fetch Command"));
  EXPECT_EQ(One(admin_, "CLOSE 1").data, Status(22130040, -1, "Close Object Failed!  Object 1 does not exist"));

  // Prepared: EXECUTE and FETCH as often as asked; a failure to prepare leaves no object.
  const std::vector<Reply> p = Run(admin_, "PREPARE SELECT a, s FROM QOR1.HOST1.T WHERE s = 'even'");
  EXPECT_EQ(p[0].data, Status(22130090, 2, "OK! ObjID=2"));
  EXPECT_EQ(admin_.Next(30000).type, TMSG_TYPE_DICT);
  EXPECT_EQ(One(admin_, "EXECUTE 2").data, Status(22130061, 3, "OK! Rows=3"));
  const Reply b = admin_.Wait(admin_.SendCommand("FETCH 2 FOR 2 ROWS", &agent_));
  EXPECT_EQ(b.data, Block({SelectRow(0, "EVEN"), SelectRow(2, "EVEN")}, 12, b.data));
  EXPECT_EQ(One(admin_, "EXECUTE 2").data, Status(22130061, 3, "OK! Rows=3"));
  const Reply all = admin_.Wait(admin_.SendCommand("FETCH 2", &agent_));
  EXPECT_EQ(all.data, Block({SelectRow(0, "EVEN"), SelectRow(2, "EVEN"), SelectRow(4, "EVEN")}, 12, all.data));
  EXPECT_EQ(One(admin_, "select a, SUM(a) from QOR1.HOST1.T GROUP BY s").data,
            Status(22150020, -1, "a is not a GROUP BY expression"));
  EXPECT_EQ(One(admin_, "select a from QOR1.HOST1.T, '../data/QOR1.HOST1/T'").data,
            Status(22150010, -1, "Cannot open ../data/QOR1.HOST1/T or table does not exist"));
  EXPECT_EQ(One(admin_, "prepare select a from QOR1.HOST1.T").data, Status(22130090, 5, "OK! ObjID=5"));
  EXPECT_EQ(admin_.Next(30000).type, TMSG_TYPE_DICT);
}

// A SELECT over eight copies of one store of 20 rows runs on until it is ended.
constexpr const char* kEndless =
    "SELECT t1.a FROM QOR1.HOST1.T t1, QOR1.HOST1.T t2, QOR1.HOST1.T t3, QOR1.HOST1.T t4, QOR1.HOST1.T t5, "
    "QOR1.HOST1.T t6, QOR1.HOST1.T t7, QOR1.HOST1.T t8 WHERE t1.a < 0";

TEST_F(QuerySelect, ALongSelectAnswersMeanwhileAndEndsOnCloseOrStop) {
  SelectStore(tree_.root() + "/data", "QOR1.HOST1", "T", 2, 10);
  StartAll();
  EXPECT_EQ(One(admin_, "SET STATUSREPORT_INTERVAL = 1").data,
            Status(22130100, 0, "OK. Option STATUSREPORT_INTERVAL set to 1."));
  const std::vector<Reply> p = Run(admin_, std::string("PREPARE ") + kEndless);
  ASSERT_EQ(p[0].data, Status(22130090, 1, "OK! ObjID=1"));
  ASSERT_EQ(admin_.Next(30000).type, TMSG_TYPE_DICT);
  const TMSG_CMDID exec = admin_.SendCommand("EXECUTE 1", &agent_);

  // Progress: a report to the EXECUTE, from the object, once a second of the agent's clock.
  Reply report = admin_.Wait(exec, 30000);
  ASSERT_EQ(report.type, TMSG_TYPE_STATUSREPORT);
  ASSERT_EQ(report.data.size(), 152u);
  EXPECT_EQ(testkit::Word(report.data, 0), -1);
  EXPECT_EQ(testkit::Word(report.data, 4), 0);
  EXPECT_EQ(std::string(report.data.data() + 24, strnlen(report.data.data() + 24, 128)),
            "Still executing object 1.  row count=0");
  EXPECT_EQ(report.from.w[2], 1);

  // Messages wait for the check every 15 seconds of the agent's clock: a ping is answered
  // then; EXECUTE and FETCH of any object are refused as busy; the agent's clock moves on.
  const TMSG_CMDID ping = admin_.Send(TMSG_TYPE_PING, agent_);
  const TMSG_CMDID again = admin_.SendCommand("EXECUTE 1", &agent_);
  const TMSG_CMDID fetch = admin_.SendCommand("FETCH 1", &agent_);
  long offset = 0;
  std::map<std::string, Reply> got;
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        MoveClock(offset += 20);
        for (Reply r = admin_.Next(200); r.type != -1; r = admin_.Next(0)) {
          if (r.type == TMSG_TYPE_STATUSREPORT) continue;
          if (testkit::SameId(r.cmdId, ping)) got["ping"] = r;
          if (testkit::SameId(r.cmdId, again)) got["execute"] = r;
          if (testkit::SameId(r.cmdId, fetch)) got["fetch"] = r;
        }
        return got.size() == 3;
      },
      60000, 300))
      << tree_.Log("QUERY");
  EXPECT_EQ(got["ping"].type, TMSG_TYPE_PING_RTN);
  EXPECT_EQ(got["execute"].data,
            Status(22020005, -1, "Query agent is currently busy, so cannot EXECUTE object 1."));
  EXPECT_EQ(got["fetch"].data,
            Status(22040005, -1, "Query agent is currently busy, so cannot do a FETCH on object 1."));

  // A CLOSE of the running object is answered and ends the SELECT without a reply to it.
  const TMSG_CMDID close = admin_.SendCommand("CLOSE 1", &agent_);
  Reply closed;
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        MoveClock(offset += 20);
        for (Reply r = admin_.Next(200); r.type != -1; r = admin_.Next(0)) {
          if (testkit::SameId(r.cmdId, close)) closed = r;
        }
        return closed.type != -1;
      },
      60000, 300))
      << tree_.Log("QUERY");
  EXPECT_EQ(closed.data, Status(22130040, 0, "OK!, ObjID 1 Closed"));
  const TMSG_CMDID after = admin_.SendCommand("FETCH 1", &agent_);
  Reply next = admin_.Next(30000);
  while (next.type == TMSG_TYPE_STATUSREPORT) next = admin_.Next(30000);
  EXPECT_TRUE(testkit::SameId(next.cmdId, after)) << "a reply to the ended EXECUTE: " << next.text;
  EXPECT_EQ(next.data, Status(22130070, -1, "Fetch Command Failed!  Object 1 does not exist"));

  // A stop of the server during a SELECT ends the SELECT and the agent.
  admin_.SendCommand(kEndless, &agent_);
  ASSERT_TRUE(testkit::Eventually([&] { return admin_.Next(200).type == TMSG_TYPE_STATUSREPORT; }, 30000));
  const pid_t pid = server_.AgentPid("QUERY");
  // The SELECT's clock runs on while the stop waits for the agent.
  std::future<int> stopped = std::async(std::launch::async, [&] { return server_.Stop(); });
  EXPECT_TRUE(testkit::Eventually(
      [&] {
        MoveClock(offset += 20);
        return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      },
      120000, 200));
  EXPECT_EQ(stopped.get(), 0);
  EXPECT_TRUE(tree_.WaitForLog("QUERY", "QUERY shut down")) << tree_.Log("QUERY");
  EXPECT_TRUE(testkit::Eventually([&] { return kill(pid, 0) != 0; }, 30000));
}

TEST_F(QuerySelect, ARunningSelectOfASessionThatEndsStopsAtItsNextCheck) {
  SelectStore(tree_.root() + "/data", "QOR1.HOST1", "T", 2, 10);
  StartAll();
  ASSERT_TRUE(testkit::CreateUser(admin_, "ANALYST", "An4lyst-Pw", "user"));
  auto analyst = std::make_unique<Session>();
  ASSERT_TRUE(analyst->Login(server_, "ANALYST", "An4lyst-Pw"));
  const TMSG_CMDID run = analyst->SendCommand(kEndless, &agent_);
  ASSERT_EQ(analyst->Wait(run).data, Status(22130090, 1, "OK! ObjID=1"));
  ASSERT_EQ(analyst->Wait(run).type, TMSG_TYPE_DICT);  // then it runs
  const int32_t session = analyst->own().w[1];
  const size_t mark = tree_.Log("QUERY").size();
  analyst.reset();
  // The notice waits for the SELECT's message check, every 15 seconds of the agent's clock.
  long offset = 0;
  const std::string line = "Session 7." + std::to_string(session) + " released: 1 query objects closed";
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        MoveClock(offset += 20);
        return tree_.Log("QUERY").find(line, mark) != std::string::npos;
      },
      60000, 300))
      << tree_.Log("QUERY");
  EXPECT_EQ(One(admin_, "execute 1").data, Status(22130060, -1, "Execute Command Failed!  Object 1 does not exist"));
  EXPECT_EQ(One(admin_, "ATTACH").data, Status(22130030, 0, "OK"));
}

TEST_F(QuerySelect, ProgressReportsOfAllThreePasses) {
  // 5 copies of 12 rows: 248,832 rows, sorted and written while the clock runs fast.
  SelectStore(tree_.root() + "/data", "QOR1.HOST1", "T", 1, 12);
  StartAll();
  EXPECT_EQ(One(admin_, "SET STATUSREPORT_INTERVAL = 1").data,
            Status(22130100, 0, "OK. Option STATUSREPORT_INTERVAL set to 1."));
  long offset = 0;
  const TMSG_CMDID id = admin_.SendCommand(
      "SELECT t1.a, t5.s FROM QOR1.HOST1.T t1, QOR1.HOST1.T t2, QOR1.HOST1.T t3, QOR1.HOST1.T t4, QOR1.HOST1.T t5 "
      "ORDER BY t5.a DESC, t4.a",
      &agent_);
  std::vector<Reply> reports;
  Reply r;
  // The agent's clock runs fast until the SELECT's answer, so every pass reports.
  ASSERT_TRUE(testkit::Eventually(
      [&] {
        MoveClock(offset += 2);
        for (r = admin_.Wait(id, 0); r.type == TMSG_TYPE_STATUSREPORT; r = admin_.Wait(id, 0)) reports.push_back(r);
        return r.type != -1;
      },
      120000, 5))
      << tree_.Log("QUERY");
  EXPECT_EQ(r.data, Status(22130090, 1, "OK! ObjID=1"));
  for (r = admin_.Wait(id, 120000); r.type == TMSG_TYPE_STATUSREPORT || r.type == TMSG_TYPE_DICT;
       r = admin_.Wait(id, 120000)) {
    if (r.type == TMSG_TYPE_STATUSREPORT) reports.push_back(r);
  }
  EXPECT_EQ(r.data, Status(22130061, 248832, "OK! Rows=248832"));
  ASSERT_FALSE(reports.empty());
  // Every report has a text and a percentage of its pass, in order.
  int32_t last = -1;
  for (const Reply& rep : reports) {
    const int32_t pct = testkit::Word(rep.data, 0), count = testkit::Word(rep.data, 4);
    const std::string text(rep.data.data() + 24, strnlen(rep.data.data() + 24, 128));
    char want[160];
    if (pct == -1) {
      std::snprintf(want, sizeof want, "Still executing object 1.  row count=%d", count);
      EXPECT_EQ(last, -1) << text;
    } else if (pct < 67) {
      std::snprintf(want, sizeof want, "Still executing object 1.  Second pass.  count=%d (%d%% done)", count, pct);
      EXPECT_GE(pct, 34);
    } else {
      std::snprintf(want, sizeof want, "Still executing object 1.  Third pass.  count=%d (%d%% done)", count, pct);
      EXPECT_LE(pct, 100);
    }
    EXPECT_EQ(text, want);
    EXPECT_GE(pct, last);
    last = pct;
  }
}

TEST(QueryAgentStart, MissingAgentDatabaseEndsTheStart) {
  InstallTree tree;
  tree.DefineAgent("QUERY_2", testkit::RootProgram("vzkqry"), 0, "QUERY");
  tree.String("/", "HostAddr", "127.0.0.1");
  // No CFGFILE under QUERY_2 or QUERY: the agent stops before its login.
  auto p = tree.Start({tree.bin() + "/vzkqry", "/CFG", tree.cfgPath(), "/NAME", "QUERY_2", "/IPC",
                       "SOCKET,STREAM,CLIENT,127.0.0.1,1"},
                      {"VZK_AGENT_PASSWORD=x"});
  InstallTree::Finish(p);
  EXPECT_NE(tree.Output().find("Error opening agent config database"), std::string::npos) << tree.Output();
  EXPECT_NE(tree.Log("QUERY_2").find("Error opening agent config database"), std::string::npos);
}

TEST(QueryAgentDefaultInstallation, GeneratedConfigurationStartsTheQueryAgentWithTheServer) {
  InstallTree tree;
  tree.UseGeneratedConfiguration();
  tree.Install(testkit::RootProgram("vzkqry"));
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  // Under the object name the ODBC driver resolves.
  EXPECT_GT(server.AgentPid("VZKQRY"), 0) << tree.Log("QOR");
  EXPECT_TRUE(tree.WaitForLog("VZKQRY", "VZKQRY (Version 02.00.08:21) started")) << tree.Log("QOR");
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(tree.WaitForLog("VZKQRY", "VZKQRY shut down"));
}

}  // namespace
