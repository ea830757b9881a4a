/*
 * Gives each test a running server and takes it down afterwards. SetUp writes the settings and the
 * user into the tree, starts the server, and then asks for the client port, because the listener
 * is configured with port 0. ConnectString is therefore usable only once SetUp has passed.
 * TearDown stops the server before it kills the processes that left a pid file in the tree.
 */
#pragma once
// The real server in a temporary tree with the test agent TA1 started by it, and a user.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testkit/server_agent_client.h"

namespace consoletest {

inline constexpr const char* kQorName = "QORT";
inline constexpr const char* kUser = "ops";
inline constexpr const char* kPassword = "opspw";

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.String("QOR_INFO", "QorName", kQorName);
    tree_.Long("QOR_INFO", "QorID", 7);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    program_ = tree_.root() + "/bin/test_agent";
    std::filesystem::copy_file(std::string(VZK_TEST_BIN_DIR) + "/test_agent", program_);
    const std::string key = "AGENTS/TA1";
    tree_.Long(key.c_str(), "AutoStart", 1);
    tree_.Long(key.c_str(), "TerminateIntervalSEC", 1);
    tree_.String(key.c_str(), "PGMFile", program_);
    tree_.String(key.c_str(), "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    // Set before Start, since a process gets its environment when it is spawned.
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    ASSERT_TRUE(AddUser(tree_, kUser, kPassword, 0xFFFFFFFFu));
    server_ = tree_.Start({"-debug"});
    ASSERT_TRUE(tree_.WaitForLog("started successfully!")) << tree_.log() << tree_.output();
    port_ = ClientPort(tree_);
    ASSERT_GT(port_, 0);
    // The agent is there once its process wrote its pid and the server took its login.
    for (int i = 0; i < 400 && !AgentUp(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(AgentUp()) << tree_.log();
  }
  void TearDown() override {
    // gtest runs TearDown even when an ASSERT ended SetUp early, so the server may not have been
    // started.
    if (server_.started() && !server_.reaped()) {
      server_.Signal(SIGTERM);
      ServerTree::Finish(server_, 20000);
    }
    for (const auto& e : std::filesystem::directory_iterator(tree_.root())) {
      if (e.path().extension() == ".pid") {
        const pid_t pid = std::atoi(ReadAll(e.path()).c_str());
        // atoi gives 0 for an empty file, and kill with pid 0 would signal the test's own process
        // group.
        if (pid > 0) kill(pid, SIGKILL);
      }
    }
    unsetenv("VZK_TEST_AGENT_DIR");
  }
  bool AgentUp() const {
    return std::filesystem::exists(tree_.root() + "/TA1.pid") &&
           tree_.log().find("TA1") != std::string::npos;
  }
  std::string ConnectString() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }

  ServerTree tree_;
  std::string program_;
  vzk::os::Process server_;
  int port_ = 0;
};

}  // namespace consoletest
