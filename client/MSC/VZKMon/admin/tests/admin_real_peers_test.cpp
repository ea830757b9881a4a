// The client lists and the collection list against the real peers: the NUV agent's entities
// and collections, and the alerter's event ids, each compared with what the agent lists
// itself and with what the operator's console prints for the same list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "agent_sessions_fixture.h"
#include "alert_servers.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/client_lists.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/entity.h"

namespace {

constexpr int32_t kWaitMs = 20000;

// The output of the operator's console running commands against server, logged in as ADMIN.
std::string ConsolePrints(const testkit::InstallTree& tree, const testkit::QorServer& server, const std::string& commands) {
  const std::string file = tree.root() + "/console.txt";
  // The temporary stream closes at the end of this statement, so the commands are in the file
  // before the console opens it; each call overwrites the commands of the one before.
  std::ofstream(file) << commands;
  auto p = tree.Start({testkit::RootProgram("console"), "-f", file, "127.0.0.1," + std::to_string(server.port()),
                       std::string("ADMIN/") + testkit::kAdminPassword},
                      {}, "console.out", tree.root());
  EXPECT_EQ(testkit::InstallTree::Finish(p), 0);
  return tree.Output("console.out");
}

// The words of the console's table lines that name one of the wanted.
std::set<std::string> Printed(const std::string& out, const std::set<std::string>& candidates) {
  // Words are split at white space and must equal a candidate exactly, case included. The result
  // can only be a subset of candidates, so headings and other columns drop out and repeated names
  // count once.
  std::set<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    for (std::string w; words >> w;)
      if (candidates.count(w) != 0) found.insert(w);
  }
  return found;
}

// The text cells of one column of a listing that went through the session library.
std::vector<std::string> Column(HTSESS s, const TMSG_TRIPLE& to, const std::string& command, const char* name) {
  // The call hands back two raw buffers through d and rows, and r takes them over right after it.
  // The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value.
  CTarnResultSet r;
  unsigned char* d = nullptr;
  unsigned char* rows = nullptr;
  EXPECT_EQ(TSESS_ExecuteCommand(s, &to, command.c_str(), kWaitMs, &d, &r.dictLength, &rows, &r.rowsLength), 0);
  r.dict.reset(d);
  r.rows.reset(rows);
  std::vector<std::string> out;
  TarnReadRows(r, {{name, kTarnColumnText}}, [&](const CTarnRowView& row) {
    out.push_back(row.Text(0));
    return true;
  });
  return out;
}

class NuvPeer : public nuvtest::NuvAgentSessions {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(NuvPeer, TheEntityListHoldsWhatTheAgentListsAndTheConsolePrints) {
  CTarnCLEntList list;
  ASSERT_EQ(list.Load(admin_.get(), kWaitMs, "QORT", "NUV"), 1) << tree_.Log("NUV");
  const std::vector<std::string> listed = Column(admin_.get(), agent_, "List Entities", "EntityID");
  // The loop below indexes listed by the list's positions, so unequal sizes must end the test
  // here.
  ASSERT_EQ(list.GetCount(), listed.size());
  std::set<std::string> ids;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    // Ids are kept in upper case and in the agent's order: entry i must be the upper-cased row i.
    EXPECT_EQ(list.GetAt(i)->GetEntityId(), CTarnUpper(listed[i]));
    ids.insert(list.GetAt(i)->GetEntityId());
  }
  for (const char* e : {"V3", "V10", "NOVER"}) {
    ASSERT_NE(list.FindByName(e), nullptr) << e;
    EXPECT_EQ(list.FindByName(e)->GetType(), "NUV") << e;
  }
  EXPECT_EQ(list.FindByName("V10")->GetVersion(), "10");
  const std::string out = ConsolePrints(tree_, server_, "TARGET QORT.NUV\nLIST ENTITIES\nWAIT 2\nEXIT\n");
  // Printed returns only names taken from ids, so equality means that the console showed every one
  // of them.
  EXPECT_EQ(Printed(out, ids), ids) << out;
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(NuvPeer, TheCollectionIdsAreThoseOfTheAgentsOwnList) {
  CTarnCCollectionList list;
  // The names are given in lower case here, while the direct listing below asks for NUV; both must
  // give the same ids.
  ASSERT_EQ(list.LoadForType(admin_.get(), 0, kWaitMs, "nuv", "qort", ""), 1) << tree_.Log("NUV");
  const std::vector<std::string> own = Column(admin_.get(), agent_, "list collections;type=NUV", "CollectionID");
  // Two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(own.empty());
  // Compares order and repeats too, not only membership.
  EXPECT_EQ(list.Ids(), own);
  EXPECT_TRUE(ui_.boxes.empty());
}

class AlerterPeer : public ::testing::Test {
 protected:
  // The rules are written and the file is closed before srv_.Start(), so that both are complete
  // when the server comes up.
  void SetUp() override {
    const std::string file = srv_.tree.root() + "/cfg/NUV.cfg";
    HCFG h = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    for (const auto& r : std::vector<std::vector<std::string>>{{"R1", "CPU_HIGH"}, {"R2", "DISK_FULL"}}) {
      const std::string key = "ANALYZER/RULES/" + r[0];
      // The length counts the terminating zero: CPU_HIGH has 8 characters and is written with 9,
      // as NUV is with 4 below.
      TSL_CfgWrite(h, key.c_str(), "EVENTID", T_STRING, static_cast<long>(r[1].size() + 1), r[1].c_str());
      TSL_CfgWrite(h, key.c_str(), "ENTTYPE", T_STRING, 4, "NUV");
      const int32_t editable = 1;
      TSL_CfgWrite(h, key.c_str(), "EDITABLE", T_LONG, 4, &editable);
    }
    TSL_CfgClose(h);
    srv_.tree.Long("AGENTS/NUV", "AutoStart", 0);
    srv_.tree.String("AGENTS/NUV", "CFGFILE", file);
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
  }
  alerttest::AlertServer srv_{"QORT", 7, false};
  testkit::UiRecorder ui_;
};

TEST_F(AlerterPeer, TheEventIdListHoldsWhatTheAlerterListsAndTheConsolePrints) {
  CTarnCLEventIDList list;
  ASSERT_EQ(list.Load(srv_.admin.get(), kWaitMs, "QORT"), 1) << srv_.Log();
  const TMSG_TRIPLE alerter = srv_.admin.Resolve("QORT.ALERTER");
  const std::vector<std::string> listed = Column(srv_.admin.get(), alerter, "List EventIDs", "EventID");
  ASSERT_EQ(list.GetCount(), listed.size());
  std::set<std::string> ids;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    EXPECT_EQ(list.GetAt(i)->GetEventId(), CTarnUpper(listed[i]));
    ids.insert(list.GetAt(i)->GetEventId());
  }
  ASSERT_NE(list.FindByName("CPU_HIGH"), nullptr);
  EXPECT_EQ(list.FindByName("CPU_HIGH")->GetType(), "NUV");
  // Traces back to SetUp: the rule name is the last part of the key ANALYZER/RULES/R1, and the
  // type above is its ENTTYPE value.
  EXPECT_EQ(list.FindByName("CPU_HIGH")->GetRuleName(), "R1");
  const std::string out =
      ConsolePrints(srv_.tree, srv_.server, "TARGET QORT.ALERTER\nLIST EVENTIDS\nWAIT 2\nEXIT\n");
  EXPECT_EQ(Printed(out, ids), ids) << out;
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
