#pragma once
// A real QOR on loopback for the console's logon: its installation tree, enumeration at a
// port of a free window (the console asks the ports port - 10 .. port + 9), users of its
// security store, and optionally the test agent as its agent TA1, which keeps its records in
// the tree's folder "agent".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"

namespace vzkmon_test {

class LogonServer {
 public:
  // A QOR named name that answers enumeration at EnumPort(); with agent, TA1 is the test
  // agent. listenOn: the address of its client listener.
  LogonServer(const std::string& name, int32_t id, bool agent = false) : tree_(name, id) {
    const int run = testkit::FreePortRun(20);
    EXPECT_NE(run, 0);
    enumPort_ = run + 10;
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(enumPort_) + ",CONN01");
    if (agent) {
      agentDir_ = tree_.root() + "/agent";
      std::filesystem::create_directories(agentDir_);
      setenv("VZK_TEST_AGENT_DIR", agentDir_.c_str(), 1);
      tree_.DefineAgent("TA1", testkit::TestProgram("test_agent"), 1, "TEST");
    }
    server_ = std::make_unique<testkit::QorServer>(tree_);
  }
  bool Start() { return server_->Start(); }
  // Users of the security store (name, password).
  bool AddUsers(std::initializer_list<std::pair<const char*, const char*>> users) {
    testkit::Session admin;
    if (!admin.Login(*server_, "ADMIN", testkit::kAdminPassword)) return false;
    for (const auto& [name, password] : users)
      if (!testkit::CreateUser(admin, name, password, "user")) return false;
    return true;
  }
  int EnumPort() const { return enumPort_; }
  testkit::InstallTree& tree() { return tree_; }
  testkit::QorServer& server() { return *server_; }
  std::string Log() const { return tree_.Log("QOR"); }
  // A record file of the test agent (commands, attach ...), whole.
  std::string AgentRecord(const std::string& suffix) const {
    return testkit::ReadFile(agentDir_ + "/TA1." + suffix);
  }
  const std::string& AgentDir() const { return agentDir_; }

 private:
  testkit::InstallTree tree_;
  int enumPort_ = 0;
  std::string agentDir_;
  std::unique_ptr<testkit::QorServer> server_;
};

}  // namespace vzkmon_test
