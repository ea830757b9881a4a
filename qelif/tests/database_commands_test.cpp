// The entity and database commands through the real server and the database-agent
// stand-in: the command each export sends, what the agent's reply makes of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "standin_fixture.h"

namespace {

using qelif_test::StandinServer;

class QelifDatabaseCommands : public ::testing::Test {
 protected:
  // gtest calls this once, before the suite's first test, which is why the members are static. The
  // connection needs a started server.
  static void SetUpTestSuite() {
    server_ = new StandinServer();
    server_->Start();
    connection_ = server_->Connect();
  }
  // Disconnects first, while there is still a server to answer.
  static void TearDownTestSuite() {
    TQEL_Disconnect(connection_);
    delete server_;
  }
  static StandinServer* server_;
  static int32_t connection_;
};
StandinServer* QelifDatabaseCommands::server_ = nullptr;
int32_t QelifDatabaseCommands::connection_ = 0;

// Takes the length explicitly, since these lists hold NULs and a plain C string conversion would
// stop after the first value.
std::string List(const char* b, size_t n) { return std::string(b, n); }

TEST(QelifEntityTypes, BufferOf26And27Bytes) {
  char b[32];
  std::memset(b, 'x', sizeof b);
  // The names with their NULs take 7 + 7 + 12 = 26 bytes and the closing NUL makes 27. At 26 the
  // call fails and writes nothing, not even the names that would fit.
  EXPECT_EQ(TQEL_EnumEntityTypes(b, 26), -1);
  EXPECT_EQ(b[0], 'x');
  EXPECT_EQ(TQEL_EnumEntityTypes(b, 27), 3);
  EXPECT_EQ(List(b, 27), std::string("ORACLE\0SYBASE\0MSSQLSERVER\0\0", 27));
  // The fill byte just past the given size shows that nothing was written beyond it.
  EXPECT_EQ(b[27], 'x');
}

TEST_F(QelifDatabaseCommands, EnumEntitiesByTypeLists) {
  const struct {
    const char* what;
    // Gives the command, the kind of reply and its data. For a list the columns come first as
    // name:type:size, then the rows, split by '/' with ',' between values: "1,E1/2,E2" under X and
    // EntityID yields E1 and E2.
    const char* scenario;
    const char* type;
    int32_t size;
    // The count is of the values listed, not of those that fit: with a size of 4 the buffer gets
    // "A", a NUL and "BB" without an end mark, and the call still returns 3.
    int32_t rc;
    std::string list;
    // A negative status from the agent is returned and described in the text. A positive one, such
    // as 4, is returned too but leaves the text empty.
    std::string status;
  } cases[] = {
      {"three values", "LIST ENTITIES|list|EntityID:S:16|A/BB/CCC\n", "ORACLE", 64, 3, std::string("A\0BB\0CCC\0\0", 10), ""},
      {"cut to the buffer", "LIST ENTITIES|list|EntityID:S:16|A/BB/CCC\n", "ORACLE", 4, 3, std::string("A\0BB", 4), ""},
      {"column at any place, 310", "LIST ENTITIES|list310|X:L:4,EntityID:S:8|1,E1/2,E2\n", "oracle", 64, 2,
       std::string("E1\0E2\0\0", 7), ""},
      {"no column", "LIST ENTITIES|list|Other:S:8|a\n", "ORACLE", 64, -1, "", "Could not find EntityID Column in Dictionary!"},
      {"negative status", "LIST ENTITIES|status|-5|no list\n", "ORACLE", 64, -5, "",
       "GetMessage for Dict 'LIST ENTITIES' returned status -5: no list"},
      {"positive status", "LIST ENTITIES|status|4|later\n", "ORACLE", 64, 4, "", ""},
      {"status 0: empty list", "LIST ENTITIES|status|0|none\n", "ORACLE", 64, 0, std::string("\0", 1), ""},
      {"array", "LIST ENTITIES|array|-3|1|arr\n", "ORACLE", 64, -3, "",
       "GetMessage for Dict 'LIST ENTITIES' returned status -3: arr"},
      {"wrong type", "LIST ENTITIES|type|160\n", "ORACLE", 64, -1, "",
       "Unexpected Message type 160 on GetMessage for Dict 'LIST ENTITIES'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_->Scenario(c.scenario);
    const size_t before = server_->CommandCount();
    char b[64];
    std::memset(b, 'x', sizeof b);
    EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, c.type, b, c.size), c.rc);
    EXPECT_EQ(TQEL_GetLastStatusMsg(), c.status);
    // Exactly one command goes out per call, whether the reply is a list, a status or an
    // unexpected type.
    EXPECT_EQ(server_->CommandCount(), before + 1);
    EXPECT_EQ(server_->LastCommand(), "LIST ENTITIES");
    // An empty expectation means that the buffer is not looked at. The empty list therefore
    // expects one NUL byte, which differs from no expectation.
    if (!c.list.empty()) {
      EXPECT_EQ(List(b, c.list.size()), c.list);
    }
    // A size of 64 is the whole array, so the byte after it may be read only for the smaller size.
    if (c.size < 64) {
      EXPECT_EQ(b[c.size], 'x');
    }
  }
  // Refused before anything is sent.
  const size_t before = server_->CommandCount();
  char b[64];
  // The type is checked in the library, so an unknown one never reaches the agent.
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, "NUV", b, sizeof b), -1);
  EXPECT_EQ(std::string(TQEL_GetLastStatusMsg()), "Invalid entity type 'NUV'!");
  EXPECT_EQ(server_->CommandCount(), before);
}

TEST_F(QelifDatabaseCommands, ValueListStaysWithin1024Bytes) {
  std::string rows;
  // Builds 100 values of 15 letters, with the separator before each value but the first.
  for (int i = 0; i < 100; ++i) rows += (i ? "/" : "") + std::string(15, static_cast<char>('a' + i % 26));
  server_->Scenario("LIST ENTITIES|list|EntityID:S:16|" + rows + "\n");
  std::vector<char> b(2048, 'x');
  // 16 bytes per value: 63 fit with the final NUL.
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, "ORACLE", b.data(), 2048), 63);
  // The closing NUL stands at offset 1008, and the byte after it still has the fill value.
  EXPECT_EQ(b[63 * 16], '\0');
  EXPECT_EQ(b[63 * 16 + 1], 'x');
}

TEST_F(QelifDatabaseCommands, DiscoverPingConnectGrant) {
  char errorText[400];
  // Serves as input and output of the ping: it goes in as "db1,db2" and comes back as a list of
  // NUL-ended values.
  char names[1024];
  char version[16];
  char listBuffer[64];
  // The discover export takes the address of a pointer, so it needs a variable that points at the
  // buffer.
  char* list = listBuffer;
  const struct {
    const char* what;
    // The scenario names just the start of the command it answers: "GRANT" also serves the longer
    // "GRANT ROLE;Connect=...".
    const char* scenario;
    int which;  // 0 discover, 1 ping, 2 connect, 3 grant
    // For connect, 0 stands for a Security value of exactly "No"; "no" and "yes" both give 1, so
    // case matters. Swapping the two columns gives -1, so their order matters as well. For grant,
    // a status 0 with the text "ok" gives 1 and with another text 0.
    int32_t rc;
    // Null where an earlier case of the same export has already checked the command. The braces
    // round the values let "ti;ger" keep its semicolon.
    const char* command;
    const char* error;
    std::string out;
  } cases[] = {
      {"discover two rows", "DISCOVER|list|DBNameID:S:8|db1/db2\n", 0, 2, "DISCOVER ENTITIES", "",
       std::string("db1\0db2\0\0", 9)},
      {"discover two columns", "DISCOVER|list|DBNameID:S:8,X:S:4|db1,a\n", 0, -1, "DISCOVER ENTITIES",
       "Could not find DBNameID Column in Dictionary.", ""},
      {"discover status", "DISCOVER|status|-9|cannot\n", 0, -9, "DISCOVER ENTITIES", "GetMessage returned status -9: cannot", ""},
      {"ping", "PING|list|DBNameID:S:8|db1 G/db2 R\n", 1, 2, "PING DBNAMES;LIST=db1,db2;", "",
       std::string("db1 G\0db2 R\0\0", 13)},
      {"connect No", "CONNECT|list|Version#:S:16,Security:S:4|11.2,No\n", 2, 0,
       "CONNECT DATABASE;Entity=db1;UserId={scott};Password={ti;ger}", "", "11.2"},
      {"connect no", "CONNECT|list|Version#:S:16,Security:S:4|11.2,no\n", 2, 1, nullptr, "", "11.2"},
      {"connect yes", "CONNECT|list|Version#:S:16,Security:S:4|9,yes\n", 2, 1, nullptr, "", "9"},
      {"connect other order", "CONNECT|list|Security:S:4,Version#:S:16|No,9\n", 2, -1, nullptr,
       "Could not connect to desired database!", ""},
      {"grant ok", "GRANT|status|0|ok\n", 3, 1,
       "GRANT ROLE;Connect={db1};DBAId={sys};DBAPassword={p/w};Version={9};UserId={mon}", "", ""},
      {"grant other", "GRANT|status|0|done\n", 3, 0, nullptr, "", ""},
      {"grant refused", "GRANT|status|-4|no rights\n", 3, -4, nullptr, "GetMessage returned status -4: no rights", ""},
      {"grant wrong type", "GRANT|type|160\n", 3, -1, nullptr, "Unexpected Message type 160 on GetMessage", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_->Scenario(c.scenario);
    std::memset(errorText, 0, sizeof errorText);
    std::memset(listBuffer, 'x', sizeof listBuffer);
    // Written anew for each case, because a ping replaces the names with its result.
    std::strcpy(names, "db1,db2");
    int32_t rc = 0;
    switch (c.which) {
      case 0: rc = TQEL_DiscoverEntitiesByType(connection_, "ORACLE", &list, 64, errorText); break;
      case 1: rc = TQEL_PingDBNamesByType(connection_, "ORACLE", names, errorText); break;
      case 2: rc = TQEL_ConnectDBByType("db1", "scott", "ti;ger", version, "ORACLE", connection_, errorText); break;
      default: rc = TQEL_GrantRole("db1", "sys", "p/w", "9", "ORACLE", "mon", connection_, errorText);
    }
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(std::string(errorText), c.error);
    if (c.command != nullptr) {
      EXPECT_EQ(server_->LastCommand(), c.command);
    }
    // Picks the buffer the called export fills. The two lists are taken by the expected length to
    // keep their NULs, the version as an ordinary string; a grant has no output but its code and
    // text.
    const std::string out = c.which == 0   ? List(listBuffer, c.out.size())
                            : c.which == 1 ? List(names, c.out.size())
                            : c.which == 2 ? std::string(version)
                                           : std::string();
    if (!c.out.empty()) {
      EXPECT_EQ(out, c.out);
    }
  }
}

TEST_F(QelifDatabaseCommands, ValuesThatWouldAddOptionsAreRefusedBeforeSending) {
  char errorText[400] = {};
  char version[16];
  char names[1024];
  // Taken once before the four refused calls, so the comparison at the end covers them together.
  const size_t before = server_->CommandCount();
  // Placed in Password={...}, this value would read Password={x};Extra={1} and add an option. It
  // has one brace of each kind, so counting them is not enough; their order decides.
  EXPECT_EQ(TQEL_ConnectDBByType("db1", "scott", "x};Extra={1", version, "ORACLE", connection_, errorText), -1);
  EXPECT_EQ(std::string(errorText), "Value of Password refused: its braces or double quotes do not pair up");
  // The entity name stands in the command without braces, so a semicolon would end it there.
  EXPECT_EQ(TQEL_ConnectDBByType("db1;x=1", "scott", "p", version, "ORACLE", connection_, errorText), -1);
  EXPECT_EQ(std::string(errorText), "Invalid entity name 'db1;x=1'");
  // The names follow LIST= without braces, so "db1;LIST=x" would put a second LIST option into the
  // command.
  std::strcpy(names, "db1;LIST=x");
  EXPECT_EQ(TQEL_PingDBNamesByType(connection_, "ORACLE", names, errorText), -1);
  EXPECT_EQ(std::string(errorText), "Database names refused: ';', braces and double quotes cannot be in the list");
  EXPECT_EQ(TQEL_GrantRole("db1", "sys", "a}b", "9", "ORACLE", "mon", connection_, errorText), -1);
  EXPECT_EQ(server_->CommandCount(), before);
  // Passwords reach neither the trace nor the texts.
}

TEST_F(QelifDatabaseCommands, EntityCommands) {
  QEL_ENTITYSTRUCT e{};
  std::strcpy(e.name, "DB1");
  std::strcpy(e.qorName, "QORT");
  // The type in the command comes from this code, not from the "ORACLE" argument: 3 is sent as
  // MSSQLSERVER and, in the edit below, 2 as ORACLE.
  e.typeCode = 3;
  e.local = 0;
  std::strcpy(e.connectString, "host=a;port=1");
  std::strcpy(e.publicUserId, "mon");
  std::strcpy(e.publicPassword, "pw;x");
  std::strcpy(e.version, "9");
  e.keepAlive = 60;
  std::strcpy(e.attributes, "A=1;B=2");
  char errorText[400] = {};
  server_->Scenario("");
  EXPECT_EQ(TQEL_InsertEntity(&e, errorText, "ORACLE", connection_), 0) << errorText;
  // The user and password share one pair of braces, and the connect string is in double quotes, so
  // the semicolons inside them do not split the command. The local flag becomes the last word: 0
  // gives remote, 1 gives local.
  EXPECT_EQ(server_->LastCommand(), "create entity QORT.DB1;type=MSSQLSERVER;version={9};connect=\"host=a;port=1\";"
                                    "public={mon/pw;x};attr={A=1;B=2};keepalive=60;remote;");
  e.local = 1;
  e.typeCode = 2;
  EXPECT_EQ(TQEL_EditEntity(&e, errorText, "ORACLE", connection_), 0) << errorText;
  EXPECT_EQ(server_->LastCommand(), "alter entity QORT.DB1;type=ORACLE;version={9};connect=\"host=a;port=1\";"
                                    "public={mon/pw;x};attr={A=1;B=2};keepalive=60;local;");
  char b[256];
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, "ORACLE", b, sizeof b), 1);
  // This agent lists the entity with its QOR name in front; the repository agent in the test below
  // returns the bare name.
  EXPECT_EQ(std::string(b), "QORT.DB1");

  // A plain user is refused by the agent, and nothing changes.
  const int32_t plain = server_->Connect(qelif_test::kUser, qelif_test::kUserPassword);
  EXPECT_EQ(TQEL_DeleteEntity(&e, errorText, "ORACLE", plain), -1);
  EXPECT_NE(std::string(errorText).find("lacks the config capability"), std::string::npos) << errorText;
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, "ORACLE", b, sizeof b), 1);
  TQEL_Disconnect(plain);

  server_->Scenario("install objects|dialog|0|0\nuninstall objects|status|-2|busy\n");
  EXPECT_EQ(TQEL_InstallObjects(&e, errorText, "ORACLE", connection_), 0);
  EXPECT_EQ(server_->LastCommand(), "install objects ;QORT.DB1");
  // The agent's status is -2, but the entity commands return -1 and hand on just its text; the
  // list export would return the -2 itself.
  EXPECT_EQ(TQEL_UninstallObjects(&e, errorText, "ORACLE", connection_), -1);
  EXPECT_EQ(std::string(errorText), "busy");
  server_->Scenario("");
  EXPECT_EQ(TQEL_DeleteEntity(&e, errorText, "ORACLE", connection_), 0) << errorText;
  EXPECT_EQ(server_->LastCommand(), "delete entity QORT.DB1");
  // Shows that the delete took effect and leaves no entity behind on the shared server.
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection_, "ORACLE", b, sizeof b), 0);

  // A connect string that would leave its double quotes, an entity name with a separator.
  std::strcpy(e.connectString, "a\";x=1");
  // The quote would end connect="a" early and turn the rest, x=1, into an option. Semicolons alone
  // are fine there, as "host=a;port=1" above shows.
  EXPECT_EQ(TQEL_InsertEntity(&e, errorText, "ORACLE", connection_), -1);
  EXPECT_EQ(std::string(errorText), "Connect string refused: it cannot hold a double quote");
  std::strcpy(e.name, "DB1;x");
  // The connect string still holds its quote, but a delete sends just the name, so the name is
  // what gets refused.
  EXPECT_EQ(TQEL_DeleteEntity(&e, errorText, "ORACLE", connection_), -1);
  EXPECT_EQ(std::string(errorText), "Invalid entity name 'DB1;x'");
}

// The repository agent keeps the entities it is told of in the server's database and
// lists them under its own type; its list names an entity by the part after the QOR.
TEST(QelifRepositoryEntities, EnumEntitiesByTypeListsWhatItsEntityCommandsCreated) {
  StandinServer server;
  server.server().tree().DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 1, "REPOSITORY");
  server.server().tree().Long("Agents/REPOS", "SleepIntervalMS", 20);
  server.Start();
  // Polls for up to 60 seconds until an administrator can log in and the new agent's name
  // resolves. Each attempt uses a new session, so a failed one does not affect the next.
  ASSERT_TRUE(testkit::Eventually([&] {
    testkit::Session s;
    return s.Login(server.server().qor(), "ADMIN", qelif_test::kAdminPassword) && s.Resolve("QORT.REPOS", 2000).w[1] != 0;
  }, 60000)) << server.server().log() << server.server().tree().Log("REPOS");
  const int32_t connection = server.Connect();
  char b[256];
  std::memset(b, 'x', sizeof b);
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection, "REPOS", b, sizeof b), 0) << TQEL_GetLastStatusMsg();
  // The buffer was filled with 'x', so this NUL was written by the call: an empty list is still
  // ended.
  EXPECT_EQ(b[0], '\0');

  QEL_ENTITYSTRUCT e{};
  std::strcpy(e.qorName, "QORT");
  e.typeCode = 2;
  e.local = 1;
  std::strcpy(e.connectString, "host=a;port=1");
  std::strcpy(e.publicUserId, "mon");
  std::strcpy(e.publicPassword, "pw;x");
  std::strcpy(e.version, "9");
  e.keepAlive = 60;
  // Braces that pair up are accepted inside a value, even within the braces the command puts round
  // the attributes.
  std::strcpy(e.attributes, "A={1};B=2");
  char errorText[400] = {};
  for (const char* name : {"DB1", "HIST_2"}) {
    std::strcpy(e.name, name);
    ASSERT_EQ(TQEL_InsertEntity(&e, errorText, "REPOS", connection), 0) << errorText << server.server().tree().Log("REPOS");
  }
  std::strcpy(e.name, "DB1");
  e.typeCode = 3;
  // Changes the type of an entity that exists; the count of 2 checked next shows that an edit does
  // not add another.
  EXPECT_EQ(TQEL_EditEntity(&e, errorText, "REPOS", connection), 0) << errorText;
  std::memset(b, 'x', sizeof b);
  ASSERT_EQ(TQEL_EnumEntitiesByType(connection, "repos", b, sizeof b), 2) << TQEL_GetLastStatusMsg();
  // Listed in the database's order; what matters is that both are there, once.
  const std::string list(b, 12);
  // Both orders take the same 12 bytes: 4 for DB1, 7 for HIST_2, each with its NUL, and one for
  // the end.
  EXPECT_TRUE(list == std::string("DB1\0HIST_2\0\0", 12) || list == std::string("HIST_2\0DB1\0\0", 12)) << list;

  // A plain user is refused, and the list stays as it was.
  const int32_t plain = server.Connect(qelif_test::kUser, qelif_test::kUserPassword);
  std::strcpy(e.name, "HIST_2");
  EXPECT_EQ(TQEL_DeleteEntity(&e, errorText, "REPOS", plain), -1);
  EXPECT_NE(std::string(errorText).find("lacks the config capability"), std::string::npos) << errorText;
  // Asked over the plain user's own connection: listing is allowed to that user, deleting is not.
  EXPECT_EQ(TQEL_EnumEntitiesByType(plain, "REPOS", b, sizeof b), 2) << TQEL_GetLastStatusMsg();
  TQEL_Disconnect(plain);

  EXPECT_EQ(TQEL_DeleteEntity(&e, errorText, "REPOS", connection), 0) << errorText;
  std::memset(b, 'x', sizeof b);
  EXPECT_EQ(TQEL_EnumEntitiesByType(connection, "REPOS", b, sizeof b), 1) << TQEL_GetLastStatusMsg();
  // Five bytes cover the name, its NUL and the list's end, so a leftover second entry would show.
  EXPECT_EQ(std::string(b, 5), std::string("DB1\0\0", 5));
  TQEL_Disconnect(connection);
}

TEST_F(QelifDatabaseCommands, HandlesOfTheWrongKindAndUnknownHandles) {
  char errorText[400] = {};
  char* list = nullptr;
  // The handle is looked up before the buffer is used, so the null list pointer does no harm here.
  // 42 cannot be a real handle, as the numbers start at 100001.
  EXPECT_EQ(TQEL_DiscoverEntitiesByType(42, "ORACLE", &list, 10, errorText), -1);
  EXPECT_EQ(std::string(errorText), "Connect handle: Handle 42 not found in the Handle Table!");
  QEL_ENTITYSTRUCT e{};
  // The zeroed entity is not what the text complains about: here too the handle is checked first.
  EXPECT_EQ(TQEL_InsertEntity(&e, errorText, "ORACLE", 42), -1);
  EXPECT_EQ(std::string(errorText), "Connect handle: Handle 42 not found in the Handle Table!");
}

}  // namespace
