#pragma once
// A real QOR on loopback for the console's logon: its installation tree, enumeration at a
// port of a free window (the console asks the ports port - 10 .. port + 9), users of its
// security store, and optionally the test agent as its agent TA1, which keeps its records in
// the tree's folder "agent".
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>

#include "testkit/free_ports.h"
#include "tmsg/ipc.h"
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
      // A database agent's type: the console's Servers / Entities bar lists it as one.
      tree_.DefineAgent("TA1", testkit::TestProgram("test_agent"), 1, "PRIMARY");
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
  // A second clients' listener on address (port chosen by the system); its connect string
  // once the server runs.
  void AlsoListenOn(const std::string& address) {
    // The last stream listener opened announces the server's address (ipaddr.txt): the
    // loopback one comes last.
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER," + address + ",0");
    tree_.Listener("CONN02", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    extraAddress_ = address;
  }
  std::string ExtraConnect() const {
    const std::string log = Log(), mark = "Added Listener at address SOCKET,STREAM,SERVER," + extraAddress_ + ",";
    const size_t at = log.find(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    return "SOCKET,STREAM,CLIENT," + extraAddress_ + "," + log.substr(from, log.find_first_of("\r\n", from) - from);
  }
  // A record file of the test agent (commands, attach ...), whole.
  std::string AgentRecord(const std::string& suffix) const {
    return testkit::ReadFile(agentDir_ + "/TA1." + suffix);
  }
  const std::string& AgentDir() const { return agentDir_; }

 private:
  testkit::InstallTree tree_;
  int enumPort_ = 0;
  std::string agentDir_;
  std::string extraAddress_;
  std::unique_ptr<testkit::QorServer> server_;
};

// Answers server enumeration at a port of a free window as a QOR on another computer would:
// not local, with the connect string given (a real server's listener on an address of no
// local interface).
class RemoteEnumAnswer {
 public:
  RemoteEnumAnswer(const std::string& name, int32_t id, const std::string& connect)
      : reply_("TSESS_QOR_REPLY,0," + name + ",DEFAULT," + std::to_string(id) + "," + connect) {
    const int run = testkit::FreePortRun(20);
    port_ = run + 10;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    thread_ = std::thread([this]() { Serve(); });
  }
  ~RemoteEnumAnswer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int Port() const { return port_; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[600];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      if (recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) <= 0) continue;
      // One frame a datagram: the magic and the length (big-endian), then the text.
      ++requests_;
      if (std::strncmp(buf + kPrefix, "TSESS_QOR_REQUEST", 17) != 0) continue;
      std::string frame(kPrefix, '\0');
      const uint32_t magic = htonl(TIPC_FRAME_MAGIC), length = htonl(static_cast<uint32_t>(reply_.size() + 1));
      std::memcpy(frame.data(), &magic, 4);
      std::memcpy(frame.data() + 4, &length, 4);
      frame.append(reply_.c_str(), reply_.size() + 1);
      sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
  static constexpr size_t kPrefix = TIPC_FRAME_PREFIX;
  std::string reply_;
  int port_ = 0;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace vzkmon_test
