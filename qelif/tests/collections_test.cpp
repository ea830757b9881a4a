// QelifCollections against the database-agent stand-in: attach, the pump, the rows and values
// of the results, row ids, releases and losses, and results that do not fit.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "standin_fixture.h"
#include "tmsg/data_object.h"
#include "tsl/result.h"

namespace {

using qelif_test::StandinServer;

std::vector<std::pair<int32_t, int32_t>> g_events;  // (handle, event) of collections
std::vector<int32_t> g_connectionEvents;

void Callback(int32_t handle, int32_t type, int32_t event) {
  if (type == 2) g_events.push_back({handle, event});
  if (type == 1) g_connectionEvents.push_back(event);
}

constexpr const char* kResult =
    "RESULT|list|NAME:S:12,N:L:4,D:D:8:8:3,U:U:2,T:T:4|ab,42,1.5,0AFF,1000/CD,-7,2.25,0102,2000/ef,0,0,FFFF,3000|NAME,N\n";

// Pumps until pred holds.
template <class F>
bool PumpUntil(int32_t connection, F pred) {
  return testkit::Eventually([&] {
    TQEL_ProcessServerMessages(connection);
    return pred();
  }, 30000, 10);
}

class QelifCollections : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Start();
    server_.Scenario(kResult);
    connection_ = server_.Connect("ADMIN", qelif_test::kAdminPassword, Callback);
    g_events.clear();
    g_connectionEvents.clear();
  }
  void TearDown() override {
    if (connection_ != 0) TQEL_Disconnect(connection_);
  }
  int32_t Attach(const char* options = nullptr, int32_t interval = 0, const char* type = "ORACLE") {
    int32_t h = 0;
    TDICT* d = nullptr;
    EXPECT_EQ(TQEL_AttachCollection(connection_, type, "DB1", "SESSIONS", options, interval, Callback, &h, &d), 0)
        << TQEL_GetLastStatusMsg();
    EXPECT_NE(d, nullptr);
    return h;
  }
  StandinServer server_;
  int32_t connection_ = 0;
};

TEST_F(QelifCollections, AttachPumpReadAndDetach) {
  const int32_t h = Attach("MODE=fast", 1);
  EXPECT_EQ(server_.LastCommand(), "ATTACH .DB1.SESSIONS;REFRESH=1;MODE=fast");
  EXPECT_EQ(TQEL_GetRowCount(h), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Collection result pointer is invalid!");
  ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_events.empty(); })) << server_.Commands();
  EXPECT_EQ(g_events.front(), std::make_pair(h, 2));
  ASSERT_EQ(TQEL_GetRowCount(h), 3);

  // Cells by number, as the scenario sent them.
  char b[64];
  int32_t type = 0, size = 0;
  ASSERT_EQ(TQEL_GetData(h, 1, 0, &type, b, sizeof b, &size), 0);
  EXPECT_EQ(std::string(b), "CD");
  EXPECT_EQ(type, 11);
  EXPECT_EQ(size, 3);
  ASSERT_EQ(TQEL_GetData(h, 1, 1, &type, b, sizeof b, &size), 0);
  int32_t n = 0;
  std::memcpy(&n, b, 4);
  EXPECT_EQ(n, -7);
  EXPECT_EQ(TQEL_GetData(h, 0, 1, &type, b, 2, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(TQEL_GetData(h, 0, 0, &type, b, 2, &size), 0);
  EXPECT_EQ(std::string(b), "a");
  EXPECT_EQ(size, 2);
  EXPECT_EQ(TQEL_GetData(h, 0, 5, &type, b, sizeof b, &size), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "ColumnNumber 5 invalid. Current result range is 0 to 5.");
  EXPECT_EQ(TQEL_GetData(h, 3, 0, &type, b, sizeof b, &size), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Rownumber 3 invalid. Current result range is 0 to 3.");

  // Row ids: STRING and LONG, compared ignoring case.
  EXPECT_EQ(TQEL_GetRowIDLen(h), 12 + 4 + 10 + 4);
  char id[64];
  EXPECT_EQ(TQEL_GetRowID(h, 1, id, sizeof id), 6);
  EXPECT_STREQ(id, "CD:-7");
  EXPECT_EQ(TQEL_FindRowByRowID(h, "cd:-7"), 1);
  EXPECT_EQ(TQEL_FindRowByRowID(h, "zz:1"), -1);
  char* list = nullptr;
  ASSERT_EQ(TQEL_GetRowIDList(h, &list), 3);
  EXPECT_EQ(std::string(list, 16), std::string("ab:42\0CD:-7\0ef:0\0", 16));
  EXPECT_EQ(TQEL_FreeCharPtr(&list), 0);
  EXPECT_EQ(TQEL_GetValue(h, "EF:0", "d", &type, b, sizeof b, &size), 0);
  double d = 0;
  std::memcpy(&d, b, 8);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(TQEL_GetValue(h, "ab:42", "U", &type, b, sizeof b, &size), 0);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x0A);
  EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xFF);
  EXPECT_EQ(TQEL_GetValue(h, "ab:42", "nope", &type, b, sizeof b, &size), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Column nope not found");
  EXPECT_STREQ(TQEL_GetCollEntityName(h), "DB1");
  EXPECT_STREQ(TQEL_GetCollCollectionName(h), "SESSIONS");
  EXPECT_STREQ(TQEL_GetCollEntityType(h), "ORACLE");

  EXPECT_EQ(TQEL_Execute(h), 0);
  EXPECT_EQ(server_.LastCommand(), "NOW");
  EXPECT_EQ(TQEL_SetSynchInterval(connection_, "ORACLE", 30), 0);
  EXPECT_EQ(server_.LastCommand(), "set synch 30 sec");
  EXPECT_EQ(TQEL_DetachCollection(h), 0);
  EXPECT_EQ(server_.LastCommand(), "DETACH");
  EXPECT_EQ(TQEL_GetRowCount(h), -1);
  EXPECT_EQ(std::string(TQEL_GetLastStatusMsg()).rfind("Collect handle: ", 0), 0u);
}

TEST_F(QelifCollections, RowIdsByType) {
  const struct {
    const char* what;
    const char* result;
    int32_t room;
    const char* id;
  } cases[] = {
      {"UCHAR in hexadecimal", "RESULT|list|U:U:2,V:L:4|0AFF,1|U\n", 2 * 2 + 4, "0AFF"},
      {"DOUBLE by width and precision", "RESULT|list|D:D:8:7:2,V:L:4|3.14159,1|D\n", 34, "   3.14"},
      {"time", "RESULT|list|T:T:4|1700000000|T\n", 14, "1700000000"},
      {"no row-id columns", "RESULT|list|V:L:4|5\n", 16, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Scenario(c.result);
    g_events.clear();
    const int32_t h = Attach(nullptr, 0);
    EXPECT_EQ(TQEL_Execute(h), 0);
    ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_events.empty(); }));
    EXPECT_EQ(TQEL_GetRowIDLen(h), c.room);
    char id[64];
    TQEL_GetRowID(h, 0, id, sizeof id);
    EXPECT_STREQ(id, c.id);
    EXPECT_EQ(TQEL_FindRowByRowID(h, c.id), 0);
    EXPECT_EQ(TQEL_DetachCollection(h), 0);
  }
  // A DOUBLE whose format is wider than its room: no cut id is handed out or compared.
  server_.Scenario("RESULT|list|D:D:8:40:2|1.5|D\n");
  g_events.clear();
  const int32_t h = Attach(nullptr, 0);
  EXPECT_EQ(TQEL_Execute(h), 0);
  ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_events.empty(); }));
  char* list = nullptr;
  EXPECT_EQ(TQEL_GetRowIDList(h, &list), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(TQEL_FindRowByRowID(h, "1.50"), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Row id of row 0 of DB1.SESSIONS does not fit its room of 33 characters");
}

// What the data-object layer of a second session gives for the same result.
std::vector<long> g_dataEvents;
void DataEvent(HTDATA, long event) { g_dataEvents.push_back(event); }

TEST_F(QelifCollections, RowsEqualWhatTheDataObjectLayerGives) {
  const int32_t h = Attach(nullptr, 0);
  testkit::Session second;
  ASSERT_TRUE(second.Login(server_.server().qor(), "ADMIN", qelif_test::kAdminPassword));
  g_dataEvents.clear();
  TDATA_TARGET target;
  target.callback = DataEvent;
  HTDATA d = TDATA_Open(second.get(), "QORT.ORACLE.DB1.SESSIONS", 2, nullptr, target, TDATA_NOTIFY_CALLBACK);
  ASSERT_FALSE(TIPC_IsBadPointer(d)) << server_.Commands();
  // One result to every attachment, the library's and the data object's alike.
  testkit::Session tester;
  ASSERT_TRUE(tester.Login(server_.server().qor(), "ADMIN", qelif_test::kAdminPassword));
  const TMSG_TRIPLE oracle = tester.Resolve("QORT.ORACLE");
  g_events.clear();
  EXPECT_EQ(tester.Command("TEST RESULTS", &oracle).rc, 0);
  ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_events.empty(); }));
  ASSERT_TRUE(testkit::Eventually([&] {
    for (TIPC_MSG* m; (m = TSESS_GetMessage(second.get(), TMSGQ_OLDEST, nullptr, 1, 1, 0)) != nullptr &&
                      !TIPC_IsBadPointer(m);) {
      if (TDATA_ProcessMessage(second.get(), m) == 0) TSESS_FreeMessage(m);
    }
    return std::count(g_dataEvents.begin(), g_dataEvents.end(), TDATA_EVENT_DATA) > 0;
  }, 30000, 10)) << server_.Commands();

  const TDICT* dict = TDATA_GetDictionary(d);
  ASSERT_NE(dict, reinterpret_cast<const TDICT*>(-1));
  const int32_t rows = TQEL_GetRowCount(h), columns = tsl::DictColumnCount(TQEL_GetDictionaryPtr(h));
  ASSERT_EQ(rows, 3);
  ASSERT_EQ(TDATA_GetRowCount(d, 0), rows);
  ASSERT_EQ(tsl::DictColumnCount(dict), columns);
  for (int32_t r = 0; r < rows; ++r) {
    char key[64] = {};
    ASSERT_GT(TDATA_GetRowKey(d, 0, r, key, sizeof key), 0);
    char id[64] = {};
    TQEL_GetRowID(h, r, id, sizeof id);
    EXPECT_STREQ(id, key);
    for (int32_t c = 0; c < columns; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
      const TDICTCOL* col = tsl::DictColumn(dict, c);
      const size_t size = static_cast<size_t>(tsl::ColSize(col));
      const auto* cell = reinterpret_cast<const char*>(TDATA_GetCellPointer(TDATA_GetObject(d), 0, c, r));
      ASSERT_NE(cell, nullptr);
      char ours[64] = {};
      int32_t type = 0, got = 0;
      ASSERT_EQ(TQEL_GetData(h, r, c, &type, ours, sizeof ours, &got), 0);
      EXPECT_EQ(type, tsl::ColType(col));
      if (type == TSL_TYPE_STRING) {
        EXPECT_EQ(std::string(ours), std::string(cell, strnlen(cell, size)));
      } else {
        EXPECT_EQ(std::string(ours, size), std::string(cell, size));
      }
      // By row id and column name, against the data layer's value by key and name.
      const std::string name = tsl::ColName(col);
      char byName[64] = {};
      ASSERT_EQ(TQEL_GetValue(h, key, name.c_str(), &type, byName, sizeof byName, &got), 0);
      EXPECT_EQ(std::string(byName, sizeof byName), std::string(ours, sizeof ours));
      if (type == TSL_TYPE_UCHAR) continue;  // the data layer converts to the four types only
      char theirs[64] = {};
      ASSERT_GT(TDATA_GetValue(d, 0, name.c_str(), key, theirs, type, sizeof theirs), 0);
      if (type == TSL_TYPE_STRING) {
        EXPECT_STREQ(byName, theirs);
      } else {
        EXPECT_EQ(std::string(byName, size), std::string(theirs, size));
      }
    }
  }
  EXPECT_EQ(TDATA_Close(d), 0);
}

TEST(QelifParseRowID, Values) {
  const struct {
    const char* id;
    int32_t count;
    std::string list;
  } cases[] = {
      {"a:b", 2, std::string("a\0b\0", 4)},
      {"a::b", 2, std::string("a\0b\0", 4)},
      {"\"x:y\":z", 2, std::string("x:y\0z\0", 6)},
      {"a:", 2, std::string("a\0\0", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    char* list = nullptr;
    EXPECT_EQ(TQEL_ParseRowID(c.id, &list), c.count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, c.list.size()), c.list);
    EXPECT_EQ(TQEL_FreeCharPtr(&list), 0);
  }
  char* list = nullptr;
  EXPECT_EQ(TQEL_ParseRowID("", &list), -1);
}

TEST_F(QelifCollections, ReleasesStatusesAndUnknownMessages) {
  const int32_t a = Attach(nullptr, 0);
  const int32_t b = Attach(nullptr, 0);
  const int32_t c = Attach(nullptr, 0, "SYBASE");
  EXPECT_EQ(TQEL_ExecuteAll(connection_), 0);
  EXPECT_EQ(server_.LastCommand(), "NOW");
  EXPECT_EQ(server_.LastCommand("SYBASE"), "NOW");
  testkit::Session tester;
  ASSERT_TRUE(tester.Login(server_.server().qor(), "ADMIN", qelif_test::kAdminPassword));
  const TMSG_TRIPLE oracle = tester.Resolve("QORT.ORACLE");
  // A collection's own release.
  g_events.clear();
  EXPECT_EQ(tester.Command("TEST RELEASE 1", &oracle).rc, 0);
  ASSERT_TRUE(PumpUntil(connection_, [&] { return g_events.size() >= 1; }));
  EXPECT_EQ(g_events.back(), std::make_pair(a, 1));
  EXPECT_EQ(TQEL_GetRowCount(a), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Collection DB1.SESSIONS has been released by ORACLE");
  EXPECT_STREQ(TQEL_GetCollEntityName(a), "DB1");
  // An unknown command ends one pump call; the next goes on.
  EXPECT_EQ(tester.Command("TEST COMMAND FROB", &oracle).rc, 0);
  EXPECT_EQ(tester.Command("TEST RELEASE 0", &oracle).rc, 0);
  g_events.clear();
  ASSERT_TRUE(testkit::Eventually([&] {
    TQEL_ProcessServerMessages(connection_);
    return std::string(TQEL_GetLastStatusMsg()) == "Unexpected Command FROB";
  }));
  ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_events.empty(); }));
  // Every collection of that agent, the one released before too; not SYBASE's.
  EXPECT_EQ(g_events, (std::vector<std::pair<int32_t, int32_t>>{{a, 1}, {b, 1}}));
  EXPECT_EQ(TQEL_GetRowCount(c), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Collection result pointer is invalid!");
  EXPECT_EQ(tester.Command("TEST TYPE 777", &oracle).rc, 0);
  ASSERT_TRUE(testkit::Eventually([&] {
    TQEL_ProcessServerMessages(connection_);
    return std::string(TQEL_GetLastStatusMsg()) == "Unhandled Message Type 777";
  }));
  // Disconnect detaches what is left (the released ones without a word to the agent).
  const size_t before = server_.CommandCount("SYBASE");
  EXPECT_EQ(TQEL_Disconnect(connection_), 0);
  connection_ = 0;
  // (The server then tells the agent that the session ended.)
  const std::vector<std::string> sent = qelif_test::Lines(server_.Commands("SYBASE"));
  ASSERT_GT(sent.size(), before);
  EXPECT_EQ(sent[before], "DETACH");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "DETACH"), 1);
}

TEST_F(QelifCollections, ServerKilled) {
  const int32_t a = Attach(nullptr, 0);
  const int32_t b = Attach(nullptr, 0);
  const pid_t qor = server_.server().qor().pid();
  ASSERT_GT(qor, 0);
  kill(qor, SIGKILL);
  ASSERT_TRUE(PumpUntil(connection_, [&] { return !g_connectionEvents.empty(); }));
  EXPECT_EQ(g_events, (std::vector<std::pair<int32_t, int32_t>>{{a, 1}, {b, 1}}));
  EXPECT_EQ(g_connectionEvents, std::vector<int32_t>{1});
  EXPECT_EQ(TQEL_GetRowCount(a), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Collection DB1.SESSIONS has been released by ORACLE");
  EXPECT_STREQ(TQEL_GetCollEntityName(b), "DB1");
  EXPECT_EQ(TQEL_ProcessServerMessages(connection_), 0);
}

TEST_F(QelifCollections, ResultsThatDoNotFitAreRefused) {
  // Rows of 8 bytes where the dictionary's columns need 16.
  server_.Scenario("RESULT|list|NAME:S:12,N:L:4|ab,1|NAME|8\n");
  const int32_t h = Attach(nullptr, 0);
  EXPECT_EQ(TQEL_Execute(h), 0);
  ASSERT_TRUE(testkit::Eventually([&] {
    TQEL_ProcessServerMessages(connection_);
    return std::string(TQEL_GetLastStatusMsg()).rfind("Result for DB1.SESSIONS refused: ", 0) == 0;
  })) << TQEL_GetLastStatusMsg();
  EXPECT_EQ(TQEL_GetRowCount(h), -1);
}

TEST_F(QelifCollections, AttachFailuresAndLimits) {
  int32_t h = 0;
  TDICT* d = nullptr;
  const std::string longOptions(250, 'x');
  EXPECT_EQ(TQEL_AttachCollection(connection_, "ORACLE", "DB1", "S", longOptions.c_str(), 0, nullptr, &h, &d), -1);
  EXPECT_EQ(std::string(TQEL_GetLastStatusMsg()).rfind("ATTACH command of ", 0), 0u);
  EXPECT_EQ(TQEL_AttachCollection(connection_, "NUV", "DB1", "S", nullptr, 0, nullptr, &h, &d), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Invalid Entity Type NUV!");
  server_.Scenario(std::string("ATTACH|status|-6|no such collection\n") + kResult);
  EXPECT_EQ(TQEL_AttachCollection(connection_, "ORACLE", "DB1", "S", nullptr, 0, nullptr, &h, &d), -6);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Status(-6) on GetMessage from command 'ATTACH .DB1.S;REFRESH=0': no such collection");
  server_.Scenario(kResult);
  for (int i = 0; i < 128; ++i) Attach();
  EXPECT_EQ(TQEL_AttachCollection(connection_, "ORACLE", "DB1", "S", nullptr, 0, nullptr, &h, &d), -1);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Could not find an available slot out of 128 to add CollHandle to array");
  // Released by their agent, they leave without a DETACH each.
  testkit::Session tester;
  ASSERT_TRUE(tester.Login(server_.server().qor(), "ADMIN", qelif_test::kAdminPassword));
  const TMSG_TRIPLE oracle = tester.Resolve("QORT.ORACLE");
  g_events.clear();
  EXPECT_EQ(tester.Command("TEST RELEASE 0", &oracle).rc, 0);
  ASSERT_TRUE(PumpUntil(connection_, [&] { return g_events.size() == 128; }));
}

TEST_F(QelifCollections, EnumCollections) {
  server_.Scenario("LIST COLLECTIONS|list310|CollectionID:S:16|SESSIONS/LOCKS\n");
  char b[64];
  EXPECT_EQ(TQEL_EnumCollections(connection_, "ORACLE", "DB1", b, sizeof b), 2);
  EXPECT_EQ(std::string(b, 16), std::string("SESSIONS\0LOCKS\0\0", 16));
  EXPECT_EQ(server_.LastCommand(), "LIST COLLECTIONS;ENTITY=DB1");
  server_.Scenario("LIST COLLECTIONS|status|-3|gone\n");
  EXPECT_EQ(TQEL_EnumCollections(connection_, "ORACLE", "DB1", b, sizeof b), -3);
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Status (-3) returned from SendCommand 'LIST COLLECTIONS;ENTITY=DB1': gone");
}

}  // namespace
