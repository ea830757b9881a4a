#pragma once
// An installation tree whose test agent TA serves scripted collections (agent_collection.h)
// through the real server, and a client session that opens data objects on them and takes
// their results one round at a time.
//
//   testkit::CollectionTree t;
//   t.Script("PS", testkit::PsTable(3).Script());     // testkit/host_tables.h
//   ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
//   HTDATA h = t.Open("PS");                             // QORT.TA.PS, round 1 arrived
//   ASSERT_TRUE(t.NextRound(h));                         // round 2 is instance 0 now
//
// A script without "pace" is served one round at the attach and one more on each NextRound
// (the fixture adds "pace 600000"), so a test reads every round it wrote. Tests that use
// this link tqorfiles and vzk_testkit and depend on vzkqornt and test_agent.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "testkit/install_tree.h"
#include "tmsg/data_object.h"

namespace testkit {

class CollectionTree {
 public:
  CollectionTree() {
    dir_ = tree.root() + "/agents";
    std::filesystem::create_directories(dir_);
    setenv("VZK_TEST_AGENT_DIR", dir_.c_str(), 1);
    tree.DefineAgent("TA", TestProgram("test_agent"), 1, "OS");
  }
  ~CollectionTree() {
    for (auto& [h, n] : Events()) TDATA_Close(h);
    Events().clear();
    unsetenv("VZK_TEST_AGENT_DIR");
  }
  CollectionTree(const CollectionTree&) = delete;
  CollectionTree& operator=(const CollectionTree&) = delete;

  InstallTree tree;
  QorServer server{tree};
  Session client;

  const std::string& dir() const { return dir_; }
  // The script of a collection, served from the agent's folder.
  void Script(const std::string& collection, std::string text) const {
    if (text.find("\npace ") == std::string::npos && text.rfind("pace ", 0) != 0) text = "pace 600000\n" + text;
    std::ofstream(dir_ + "/" + collection + ".script") << text;
  }

  // The server with its agent logged in, and the client logged in as the administrator.
  bool Start(long timeoutMs = 60000) {
    if (!server.Start(timeoutMs) || server.AgentPid("TA", timeoutMs) == 0) return false;
    if (!client.Login(server, "ADMIN", kAdminPassword)) return false;
    return Eventually([&] { return client.Resolve("QORT.TA", 2000).w[0] != 0; }, timeoutMs);
  }

  // Opens QORT.TA.<collection> and waits for its first result; nullptr when none came.
  HTDATA Open(const std::string& collection, const std::string& parms = {}, long timeoutMs = 30000) {
    TDATA_TARGET target;
    target.callback = &CollectionTree::Notified;
    HTDATA h = TDATA_Open(client.get(), ("QORT.TA." + collection).c_str(), 2, parms.empty() ? nullptr : parms.c_str(),
                          target, TDATA_NOTIFY_CALLBACK);
    if (TIPC_IsBadPointer(h)) return nullptr;
    Events()[h];
    if (!WaitData(h, 1, timeoutMs)) return nullptr;
    return h;
  }
  // Takes the session's messages until h has had n results in all.
  bool WaitData(HTDATA h, long n, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Events()[h] < n) {
      if (std::chrono::steady_clock::now() >= end) return false;
      TIPC_MSG* m = TSESS_GetMessage(client.get(), TMSGQ_OLDEST, nullptr, 1, 1, 200);
      if (TIPC_IsBadPointer(m)) continue;
      if (TDATA_ProcessMessage(client.get(), m) == 0) TSESS_FreeMessage(m);
    }
    return true;
  }
  // Asks for the next round and waits until it is the newest instance.
  bool NextRound(HTDATA h, long timeoutMs = 30000) {
    const long seen = Events()[h];
    if (TDATA_Now(client.get(), h) != 0) return false;
    return WaitData(h, seen + 1, timeoutMs);
  }

 private:
  static std::map<HTDATA, long>& Events() {
    static std::map<HTDATA, long> events;
    return events;
  }
  static void Notified(HTDATA h, long event) {
    if (event == TDATA_EVENT_DATA) ++Events()[h];
  }

  std::string dir_;
};

}  // namespace testkit
