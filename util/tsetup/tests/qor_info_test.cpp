// The server identity in a server's database: read back from databases the configuration
// tool made, written with both listeners, and refused arguments.
#include <cstring>
#include <string>

#include "tsetup_fixture.h"

namespace {

using namespace tsetup_test;

struct QorInfo {
  char name[TSETUP_QORINFO_SIZE];
  char serial[TSETUP_QORINFO_SIZE];
  char domain[TSETUP_QORINFO_SIZE];
  char port[TSETUP_QORINFO_SIZE];
  QorInfo() {
    for (char* b : {name, serial, domain, port}) std::strcpy(b, "old");
  }
  int32_t Read(const std::string& db) { return T_CfgGetQorInfo(db.c_str(), name, serial, domain, port); }
  std::string Text() const { return std::string(name) + "|" + serial + "|" + domain + "|" + port; }
};

TEST(TsetupQorInfo, TheIdentityAndClientPortAreReadFromTheServersDatabase) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* text;
    const char* info;
  };
  const Case cases[] = {
      {"all of it",
       "QOR_INFO,QORNAME,STRING,QORA\nQOR_INFO,QORID,LONG,7\nQOR_INFO,DOMAINNAME,STRING,SALES\n"
       "LISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,127.0.0.1,2500\n",
       "QORA|7|SALES|2500"},
      {"no listener", "QOR_INFO,QORNAME,STRING,QORB\nQOR_INFO,QORID,LONG,0\n", "QORB|||12203"},
      {"port 0", "QOR_INFO,QORID,LONG,-4\nLISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,0,0\n",
       "|||12203"},
      {"a port without commas", "LISTENERS/CONN01,CONNECTSTRING,STRING,3001\n", "|||3001"},
      {"a port with a tail", "LISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,0, 4100 x\n", "|||4100"},
      {"empty", "", "|||12203"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorInfo q;
    EXPECT_EQ(q.Read(MakeDb(dir, std::string(c.what) + ".cfg", c.text)), 0);
    EXPECT_EQ(q.Text(), c.info);
  }
  // A database that cannot be opened empties all four.
  QorInfo q;
  EXPECT_EQ(q.Read(dir / "missing/vzkscom.cfg"), -1);
  EXPECT_EQ(q.Text(), "|||");
  EXPECT_EQ(T_CfgGetQorInfo(nullptr, q.name, q.serial, q.domain, q.port), -1);
  EXPECT_EQ(T_CfgGetQorInfo((dir / "x.cfg").c_str(), nullptr, q.serial, q.domain, q.port), -1);
  EXPECT_FALSE(fs::exists(dir / "x.cfg"));
}

TEST(TsetupQorInfo, SettingTheIdentityWritesBothListenersOnAllAddresses) {
  TempDir dir;
  struct Case {
    const char* serial;
    const char* port;
    const char* id;
    const char* client;
    const char* enumeration;
  };
  const Case cases[] = {
      {"4242", "2500", "4242", "2500", "2501"},
      {"12abc", "", "12", "12203", "12204"},  // the numbers the texts begin with; no port: the default
      {"x", "none", "0", "12203", "12204"},
      {" 99", "32767", "99", "32767", "32768"},  // the highest port the page takes, and the next one
      {"99999999999", "7000", "2147483647", "7000", "7001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + c.port);
    const std::string db = MakeDb(dir, std::string("s") + c.port + ".cfg",
                                  "QOR_INFO,IDLEMS,LONG,5\nLISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,"
                                  "127.0.0.1,12203\n");
    ASSERT_EQ(T_SetQorInfo(db.c_str(), "QORS", c.serial, "SALES", c.port), 0);
    EXPECT_EQ(Unload(db), std::string(",QOR_INFO,KEY,\n"
                                      ",LISTENERS,KEY,\n"
                                      "LISTENERS,CONN01,KEY,\n"
                                      "LISTENERS,ENUM01,KEY,\n"
                                      "LISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,0,") +
                              c.client +
                              "\n"
                              "LISTENERS/ENUM01,CONNECTSTRING,STRING,SOCKET,DGRAM,ENUM,0," +
                              c.enumeration +
                              ",CONN01\n"
                              "QOR_INFO,IDLEMS,LONG,5\n"
                              "QOR_INFO,QORNAME,STRING,QORS\n"
                              "QOR_INFO,QORID,LONG," +
                              c.id +
                              "\n"
                              "QOR_INFO,DOMAINNAME,STRING,SALES\n");
    // The values are stored with their ending zero; read back they are what was given.
    EXPECT_TRUE(Has(Dump(db), "QOR_INFO | QORNAME | STRING | 5 | QORS")) << Dump(db);
    QorInfo q;
    EXPECT_EQ(q.Read(db), 0);
    EXPECT_EQ(q.Text(), std::string("QORS|") + (std::string(c.id) == "0" ? "" : c.id) + "|SALES|" + c.client);
  }
}

TEST(TsetupQorInfo, SettingRefusesAnUnopenableDatabaseAndMissingArguments) {
  TempDir dir;
  EXPECT_EQ(T_SetQorInfo((dir / "missing/vzkscom.cfg").c_str(), "Q", "1", "D", "2500"), -1);
  const std::string db = dir / "vzkscom.cfg";
  EXPECT_EQ(T_SetQorInfo(nullptr, "Q", "1", "D", "2500"), -1);
  EXPECT_EQ(T_SetQorInfo("", "Q", "1", "D", "2500"), -1);
  EXPECT_EQ(T_SetQorInfo(db.c_str(), nullptr, "1", "D", "2500"), -1);
  EXPECT_EQ(T_SetQorInfo(db.c_str(), "Q", nullptr, "D", "2500"), -1);
  EXPECT_EQ(T_SetQorInfo(db.c_str(), "Q", "1", nullptr, "2500"), -1);
  EXPECT_EQ(T_SetQorInfo(db.c_str(), "Q", "1", "D", nullptr), -1);
  EXPECT_FALSE(fs::exists(db));
}

}  // namespace
