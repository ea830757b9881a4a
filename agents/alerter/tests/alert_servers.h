#pragma once
// A server with the real alerter for the tests that run them, alone or two logged in to each
// other: settings, handlers, events sent from the admin session, and the alerter's log and
// event-log rows read back. The alerter is started by the server, or by hand as a user
// (startedAs) whose password it logs in with, as the docs show.
#include <signal.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "alert_test_files.h"
#include "status_texts.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "tsl/result.h"

namespace alerttest {

namespace fs = std::filesystem;

constexpr const char* kSecret = "Q2q-alert-secret";

// One server with the real alerter (and, when asked, the test agent as NUV) on a fixed
// client port, so that its alert port (client port + 1) is known before it starts. The
// alerter's clock follows an offset file of the tree.
struct AlertServer {
  AlertServer(const std::string& name, int32_t id, bool withNuv, const std::string& startedAs = {},
              const std::string& password = {})
      : tree(name, id), user_(startedAs), password_(password) {
    port = testkit::FreePortTriple();
    tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
    tree.String("QOR_INFO", "Qor2QorSecret", kSecret);
    tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), user_.empty() ? 1 : 0, "ALERTER");
    tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);
    tree.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 1);
    if (withNuv) {
      fs::create_directories(agents());
      tree.DefineAgent("NUV", testkit::TestProgram("test_agent"), 1, "OS");
    }
    MoveClock(0);
  }
  std::string agents() const { return tree.root() + "/agents"; }
  std::string clock() const { return tree.root() + "/clock.txt"; }
  void MoveClock(long seconds) const {
    std::ofstream(clock() + ".new") << seconds << "\n";
    fs::rename(clock() + ".new", clock());
  }
  // The server with its agents, once the alerter answers a resolve.
  bool Start() {
    setenv("VZK_TEST_AGENT_DIR", agents().c_str(), 1);
    setenv("VZK_CLOCK_OFFSET_FILE", clock().c_str(), 1);
    if (!server.Start(60000)) return false;
    if (user_.empty() && server.AgentPid("ALERTER", 60000) == 0) return false;
    if (!admin.Login(server, "ADMIN", testkit::kAdminPassword)) return false;
    if (!user_.empty()) {
      if (!testkit::CreateUser(admin, user_, password_, "")) return false;
      handStarted_ = tree.Start({"bin/vzkalert", "/CFG", "cfg/vzkscom.cfg", "/NAME", "ALERTER", "/IPC", server.connect(),
                                 "/PASSWORD", "-"},
                                {"VZK_AGENT_PASSWORD=" + password_}, "alerter.out", tree.root());
      if (!handStarted_.started()) return false;
    }
    return testkit::Eventually([&] { return admin.Resolve(tree.qorName() + ".ALERTER", 2000).w[0] != 0; }, 60000);
  }
  ~AlertServer() {
    if (handStarted_.started() && !handStarted_.reaped()) {
      handStarted_.Signal(SIGTERM);
      testkit::InstallTree::Finish(handStarted_, 20000);
    }
  }
  // A handler of the alerter and its one action (key "<mask>.<event id>").
  void Handler(const std::string& key, const std::string& type, const std::string& data, int32_t retryCount = 0) const {
    const std::string h = "ALERTER/EVENTACTIONS/" + key;
    tree.Long(h, "PRIORITY", 3);
    tree.String(h, "REMOVETIME", "1 minute");
    tree.String(h + "/ACTIONS/1", "TYPE", type);
    tree.String(h + "/ACTIONS/1", "DATA", data);
    tree.String(h + "/ACTIONS/1", "RETRYINTERVAL", "1 minute");
    tree.Long(h + "/ACTIONS/1", "RETRYCOUNT", retryCount);
  }
  // An event (340, no answer wanted) from the admin session to this server's alerter.
  void SendEvent(const std::string& object, const std::string& id, const std::string& text) {
    std::string data(32, '\0');
    auto put = [&](size_t at, int32_t v) { tsl::Store32(data.data(), at, v); };
    put(0, 2);
    put(4, static_cast<int32_t>(std::time(nullptr)));
    const std::string texts[] = {object, id, "", text};
    for (size_t i = 0; i < 4; ++i) {
      if (texts[i].empty()) continue;
      put(16 + 4 * i, static_cast<int32_t>(data.size()));
      data += texts[i];
      data.push_back('\0');
    }
    admin.Send(TMSG_TYPE_EVENT, alerter(), data);
  }
  TMSG_TRIPLE alerter() {
    if (alerter_.w[0] == 0) alerter_ = admin.Resolve(tree.qorName() + ".ALERTER");
    return alerter_;
  }
  std::string Log() const { return tree.Log("ALERTER"); }
  size_t Count(const std::string& text) const {
    const std::string l = Log();
    size_t n = 0;
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }
  std::string EventLogRow(const std::string& text) const {
    return alerttest::EventLogRow(tree.root() + "/data/" + tree.qorName() + ".alerter", text);
  }
  std::string Alerts() const { return ReadAll(agents() + "/NUV.alerts"); }

  int port = 0;
  testkit::InstallTree tree;
  testkit::QorServer server{tree};
  testkit::Session admin;

 private:
  TMSG_TRIPLE alerter_{};
  std::string user_, password_;
  vzk::os::Process handStarted_;
};

}  // namespace alerttest
