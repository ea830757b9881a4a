// vzkrepos under the real server: start-up, lists, the config commands, restarts.
#include "repos_fixture.h"

namespace {

using namespace repostest;

TEST(ReposAgent, StartsSuspendedResumesStoresResultsAndReleasesAtShutdown) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.Collection("H2", "C2", 0);
  r.t.Script("C1", "dialog Please\x01 look\n" + Rounds(3, 200));
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.WaitRounds("C1", 3)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach"), std::vector<std::string>{"attach QORT.E1.C1;refresh = 60 seconds;SUSPEND"});
  const std::string log = r.t.tree.Log("REPOS");
  EXPECT_NE(log.find("Collector wants user attention. msg=Please  look"), std::string::npos) << log;
  EXPECT_NE(log.find("E1.H1 started"), std::string::npos) << log;
  EXPECT_EQ(r.Stored("H1"), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::exists(r.StorePath("H1") + ".cat"));
  EXPECT_FALSE(std::filesystem::exists(r.StorePath("H2") + ".cat"));

  // LIST STORES: the 428-byte rows.
  const TMSG_CMDID id = r.t.admin.SendCommand("LIST STORES", &r.agent);
  const testkit::Reply dict = r.t.admin.Wait(id);
  const testkit::Reply rows = r.t.admin.Wait(id);
  ASSERT_EQ(dict.type, TMSG_TYPE_DICT);
  ASSERT_EQ(rows.type, TMSG_TYPE_RESULT);
  EXPECT_EQ(Word(dict.data, 0), 14);
  EXPECT_EQ(Text(dict.data, 36 + 128 * 4 + 36, 60), "StoreType");
  EXPECT_EQ(Text(dict.data, 36 + 128 * 4 + 96, 32), "SType");
  EXPECT_EQ(Word(rows.data, 12), 2);
  EXPECT_EQ(Word(rows.data, 16), 428);
  const size_t row0 = 28;
  EXPECT_EQ(Word(rows.data, row0), 1);
  EXPECT_EQ(Text(rows.data, row0 + 4, 64), "E1");
  EXPECT_EQ(Text(rows.data, row0 + 68, 32), "H1");
  EXPECT_EQ(Text(rows.data, row0 + 100, 128), "C1");
  EXPECT_EQ(Text(rows.data, row0 + 232, 128), "..\\data\\E1\\H1");
  EXPECT_EQ(Word(rows.data, row0 + 424), 2);
  EXPECT_EQ(Word(rows.data, row0 + 428 + 424), 0);

  // CATALOG: 1,516-byte rows; the collection without a store comes last, zero.
  const auto [first, last] = r.Times("H1");
  ASSERT_GT(first, 0);
  ASSERT_GE(last, first);
  Row cat(1516);
  cat.S(0, "E1").S(64, "H1").S(96, "C1").L(224, first).L(228, last).L(232, 3).S(236, "VALUE");
  for (const char* command : {"LIST CATALOG", "LIST C ENTITY=e1"}) {
    SCOPED_TRACE(command);
    const auto [cd, cr] = r.List(command);
    ASSERT_EQ(cd.type, TMSG_TYPE_DICT);
    ASSERT_EQ(cr.type, TMSG_TYPE_RESULT);
    EXPECT_EQ(Word(cd.data, 0), 8);
    EXPECT_EQ(Word(cd.data, 4), 1);
    EXPECT_EQ(Word(cd.data, 8), 1);
    EXPECT_EQ(Word(cd.data, 36 + 128 * 5 + 4), 0);  // NumCollects: no format
    EXPECT_EQ(Word(cr.data, 0), 1);
    EXPECT_EQ(Word(cr.data, 12), 2);
    EXPECT_EQ(Word(cr.data, 16), 1516);
    ASSERT_EQ(cr.data.size(), 28u + 2 * 1516);
    EXPECT_TRUE(cr.data.substr(28, 1516) == cat.b);
    EXPECT_TRUE(cr.data.substr(28 + 1516) == std::string(1516, '\0'));
  }
  const auto [none, noRows] = r.List("LIST STORES ENTITY=E2");
  EXPECT_EQ(Word(noRows.data, 12), 0);
  // ENTITIES: 240-byte rows of the agent's database; texts not set read "None Specified".
  const auto [ed, er] = r.List("LIST ENTITIES");
  ASSERT_EQ(ed.type, TMSG_TYPE_DICT);
  EXPECT_EQ(Word(ed.data, 0), 10);
  EXPECT_EQ(Word(ed.data, 4), 1);
  EXPECT_EQ(Word(ed.data, 8), 2);
  EXPECT_EQ(Text(ed.data, 36 + 128 * 2 + 96, 32), "Entity ID");
  EXPECT_EQ(Word(ed.data, 36 + 4), 5);  // Type: LONG, format 5
  ASSERT_EQ(er.type, TMSG_TYPE_RESULT);
  EXPECT_EQ(Word(er.data, 12), 1);
  EXPECT_EQ(Word(er.data, 16), 240);
  Row ent(240);
  ent.L(0, 6).S(4, "QORT").S(36, "E1").S(104, "None Specified").S(136, "local").S(168, "None Specified")
      .S(200, "None Specified");
  ASSERT_EQ(er.data.size(), 28u + 240);
  EXPECT_TRUE(er.data.substr(28) == ent.b);

  const testkit::Reply version = r.t.admin.Command("GETVERSION", &r.agent);
  ASSERT_EQ(version.type, TMSG_TYPE_VERSION);
  EXPECT_EQ(Word(version.data, 0), 2);
  EXPECT_EQ(Word(version.data, 12), 21);
  const testkit::Reply bad = r.t.admin.Command("FROBNICATE now", &r.agent);
  EXPECT_NE(bad.data.find("  Invalid Command: FROBNICATE now"), std::string::npos);

  ASSERT_EQ(r.t.admin.Command("stop agent REPOS").rc, 0);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Agent QORT.REPOS shut down")) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Lines("NUV.release").size() == 1; }))
      << r.t.tree.Log("REPOS") << r.t.tree.Log("QOR");
  EXPECT_EQ(r.t.Lines("NUV.release"), std::vector<std::string>{"QORT.E1.C1"});
}

TEST(ReposAgent, ConfigCommandsNeedTheConfigCapabilityAndMaintainTheDatabase) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", Rounds(1, 200));
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.WaitRounds("C1", 1)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::CreateUser(r.t.admin, "ops1", "Ops-Pw1", "user"));
  testkit::Session ops;
  ASSERT_TRUE(ops.Login(r.t.server, "ops1", "Ops-Pw1"));
  const std::string refused = "Command refused: user QORT.ops1 lacks the config capability";
  struct Case {
    bool admin;
    const char* command;
    long rc;             // 0: "OK"; -1: the text is among the replies' texts
    std::string text;
    // key ("NAME" of E1.H1, "E1/H9:NAME" of another collection, "@PARENT:NAME" of any), value afterwards
    std::vector<std::pair<std::string, std::string>> keys;
  };
  const std::vector<Case> cases = {
      {false, "CREATE STORE E1.H9", -1, refused, {{"PATH", ""}}},
      {false, "ALTER STORE E1.H1;REFRESH=2 minutes", -1, refused, {{"REFRESHINT", "60 seconds"}}},
      {false, "DELETE STORE E1.H1", -1, refused, {{"COLLECTION", "C1"}}},
      {false, "STOP E1.H1 PERMANENT", -1, refused, {{"ENABLED", "1"}}},
      {false, "START E1.H1", -1, refused, {}},
      // A new store is kept under the entity's full name (QOR and entity, as LIST ENTITIES
      // shows it), whichever form the command gives: its folder then reads as QORT.E1.
      {true, "CREATE STORE e1.h9", 0, "OK",
       {{"QORT.E1/H9:PATH", "..\\data\\QORT.E1\\H9"}, {"QORT.E1/H9:REFRESHINT", "60 seconds"},
        {"QORT.E1/H9:PARTITIONINT", "1 Day"}, {"QORT.E1/H9:PARTITIONSTORETAIN", "1"}, {"QORT.E1/H9:ENABLED", "0"},
        {"E1/H9:PATH", ""}}},
      {true, "CREATE STORE E1.H9", -1, "Duplicate object name E1.H9", {}},
      {true, "CREATE STORE QORT.E1.H9", -1, "Duplicate object name QORT.E1.H9", {}},
      {true, "CREATE STORE E1.H8;PATH=/etc/h8", -1, "Invalid path /etc/h8 specified", {{"QORT.E1/H8:PATH", ""}}},
      {true, "CREATE STORE E1.H8;PATH=..\\..\\h8", -1, "Invalid path ..\\..\\h8 specified", {{"QORT.E1/H8:PATH", ""}}},
      {true, "CREATE STORE E1.H8;TYPE=FAST", -1, "Invalid type FAST specified", {}},
      {true, "CREATE STORE E1.H8;COLOUR=red", -1, "Invalid parameter specified COLOUR", {}},
      {true, "CREATE STORE E1.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", -1,
       "Object name E1.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 is too long (entity 63, name 31 characters)", {}},
      {true, "CREATE STORE QORT.E1.H8;COLLECTION=C8;REFRESH=2 minutes;RETAIN=3;ENABLE", 0, "OK",
       {{"QORT.E1/H8:COLLECTION", "C8"}, {"QORT.E1/H8:REFRESHINT", "2 minutes"}, {"QORT.E1/H8:PARTITIONSTORETAIN", "3"},
        {"QORT.E1/H8:ENABLED", "1"}, {"QORT.E1/H8:PATH", "..\\data\\QORT.E1\\H8"}}},
      // Either form names it afterwards.
      {true, "ALTER STORE E1.H8;REFRESH=3 minutes", 0, "OK",
       {{"QORT.E1/H8:REFRESHINT", "3 minutes"}, {"QORT.E1/H8:ENABLED", "0"}}},
      {true, "ALTER STORE QORT.E1.H8 REFRESH=4 minutes ; RETAIN=2", 0, "OK",
       {{"QORT.E1/H8:REFRESHINT", "4 minutes"}, {"QORT.E1/H8:PARTITIONSTORETAIN", "2"}}},
      {true, "CREATE STORE E1.H7;TEMPORARY", -1, "Unable to resolve object QORT.E1.H7 after its creation",
       {{"QORT.E1/H7:PATH", ""}}},
      {false, "CREATE ENTITY E5 TYPE=NUV", -1, refused, {{"@ENTITIES/QORT.E5:TYPE", ""}}},
      {true, "CREATE ENTITY E5 TYPE=NUV;CONNECTSTRING=host5", 0, "OK",
       {{"@ENTITIES/QORT.E5:TYPE", "6"}, {"@ENTITIES/QORT.E5:CONNECTSTRING", "host5"}}},
      {true, "CREATE ENTITY E5 TYPE=NUV", -1, "Entity E5 already exists", {}},
      {true, "ALTER ENTITY E5 CONNECTSTRING=host6", 0, "OK", {{"@ENTITIES/QORT.E5:CONNECTSTRING", "host6"}}},
      {true, "ALTER ENTITY E6 CONNECTSTRING=host6", -1, "Entity E6 does not exist", {{"@ENTITIES/QORT.E6:TYPE", ""}}},
      {true, "DELETE ENTITY E5", 0, "OK", {{"@ENTITIES/QORT.E5:TYPE", ""}}},
      {true, "DELETE STORE E1.H8", 0, "OK", {{"QORT.E1/H8:COLLECTION", ""}}},
      {true, "DELETE STORE E1.H8", -1, "Object E1.H8 not found", {}},
      {true, "STOP E1.H1 PE", 0, "OK", {{"ENABLED", "1"}}},
      {true, "STOP E1.H1 PERM", 0, "OK", {{"ENABLED", "0"}}},
      {true, "START E1.H1 PERMANENT", 0, "OK", {{"ENABLED", "1"}}},
      {true, "FROBNICATE now", -1, "  Invalid Command: FROBNICATE now", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testkit::Session& s = c.admin ? r.t.admin : ops;
    const testkit::Reply reply = s.Command(c.command, &r.agent);
    const std::vector<std::string> texts = Texts(reply);
    if (c.rc == 0) {
      EXPECT_EQ(reply.type, TMSG_TYPE_STATUS);
      EXPECT_EQ(reply.rc, 0);
      EXPECT_EQ(texts, std::vector<std::string>{"OK"});
    } else {
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end()) << testing::PrintToString(texts);
    }
    for (const auto& [k, v] : c.keys) {
      const size_t colon = k.find(':');
      const std::string name = colon == std::string::npos ? k : k.substr(colon + 1);
      if (k[0] == '@') EXPECT_EQ(CfgKey(r.t.tree, k.substr(1, colon - 1), name), v) << k;
      else EXPECT_EQ(Key(r.t.tree, colon == std::string::npos ? "E1/H1" : k.substr(0, colon), name), v) << k;
    }
  }
  // The open commands answer every session.
  const testkit::Reply version = ops.Command("GETVERSION", &r.agent);
  ASSERT_EQ(version.type, TMSG_TYPE_VERSION);
  const TMSG_CMDID list = ops.SendCommand("LIST STORES", &r.agent);
  EXPECT_EQ(ops.Wait(list).type, TMSG_TYPE_DICT);
  const testkit::Reply rows = ops.Wait(list);
  ASSERT_EQ(rows.type, TMSG_TYPE_RESULT);
  EXPECT_EQ(Word(rows.data, 12), 2);  // H1 and H9
  // Refusals leave a line in the agent's log.
  EXPECT_NE(r.t.tree.Log("REPOS").find(refused), std::string::npos) << r.t.tree.Log("REPOS");

  // The entity's key goes with its last store: no empty key is left behind.
  ASSERT_EQ(r.t.admin.Command("DELETE STORE QORT.E1.H9", &r.agent).rc, 0);
  const auto children = [&](const std::string& parent) {
    std::vector<std::string> out;
    HCFG h = TSL_CfgOpen(r.t.tree.cfgPath().c_str(), 0);
    std::vector<char> names(4096, 0);
    if (TSL_CfgBldNameList(h, parent.c_str(), T_KEY, static_cast<long>(names.size()), names.data()) > 0)
      for (const char* n = names.data(); *n != '\0'; n += std::strlen(n) + 1) out.emplace_back(n);
    TSL_CfgClose(h);
    return out;
  };
  EXPECT_EQ(children("HISTORY/COLLECTIONS"), std::vector<std::string>{"E1"});
  // Every change names who made it; refused and failed commands change nothing and log none.
  const std::string log = r.t.tree.Log("REPOS");
  for (const char* line : {"store QORT.E1.H9 created by QORT.admin", "store QORT.E1.H8 altered by QORT.admin",
                           "store QORT.E1.H8 deleted by QORT.admin", "store QORT.E1.H9 deleted by QORT.admin",
                           "entity E5 created by QORT.admin", "entity E5 deleted by QORT.admin",
                           "store E1.H1 stopped by QORT.admin", "store E1.H1 stopped PERMANENT by QORT.admin",
                           "store E1.H1 started PERMANENT by QORT.admin"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("by QORT.ops1"), std::string::npos) << log;
}

TEST(ReposAgent, OverdueAndFailedStartsAreRestartedOnTheClock) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", "reply status\nrefuse 2\ncolumns NAME:STRING:16 VALUE:LONG\npace 100000\nround\nA 1\nround\nA 2\n");
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.Settle());
  // Refused at start-up: tried again one refresh interval after each attempt.
  r.t.MoveClock(30);
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 1u);
  r.t.MoveClock(61);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Attempting, again, to start Repository Collection E1.H1"))
      << r.t.tree.Log("REPOS");
  // The next try is due a refresh interval after this one: move on once it has failed.
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Agent will continue trying to start it.")) << r.t.tree.Log("REPOS");
  r.t.MoveClock(122);
  ASSERT_TRUE(r.t.WaitRounds("C1", 1)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 1; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 3u);
  // The store was opened at about 122 s: 120 s later nothing happens, 121 s later a restart.
  r.t.MoveClock(122 + 119);
  ASSERT_TRUE(r.Settle());
  ASSERT_TRUE(r.Settle());
  const std::string before = r.t.tree.Log("REPOS");
  EXPECT_EQ(before.find("because collection is overdue"), std::string::npos);
  r.t.MoveClock(122 + 125);
  // The restart comes after the second move: not one of the first that was merely late.
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Restarting repository collection E1.H1, because collection is overdue:",
                                  30000, before.size()))
      << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.t.WaitRounds("C1", 2)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 2; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(r.Stored("H1"), (std::vector<int32_t>{1, 2}));
}

}  // namespace
