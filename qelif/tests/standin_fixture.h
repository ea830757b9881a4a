#pragma once
// A real server whose agent ORACLE is the database-agent stand-in of the testkit, steered
// by a scenario file, and a library connection to it as ADMIN.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "qelif_fixture.h"

namespace qelif_test {

class StandinServer {
 public:
  StandinServer() {
    dir_ = root_.path() + "/standin";
    fs::create_directories(dir_);
    setenv("VZK_STANDIN_DIR", dir_.c_str(), 1);
    for (const char* type : {"ORACLE", "SYBASE", "MSSQLSERVER"}) {
      server_.tree().DefineAgent(type, testkit::TestProgram("db_agent_standin"), 1, "PRIMARY");
      // Answers come on the next pass of the agent's loop: keep its idle sleep short.
      server_.tree().Long(std::string("Agents/") + type, "SleepIntervalMS", 5);
    }
  }
  void Start() {
    server_.Start();
    ASSERT_TRUE(testkit::Eventually([&] {
      testkit::Session s;
      return s.Login(server_.qor(), "ADMIN", kAdminPassword) && s.Resolve("QORT.ORACLE", 2000).w[1] != 0 &&
             s.Resolve("QORT.SYBASE", 2000).w[1] != 0 && s.Resolve("QORT.MSSQLSERVER", 2000).w[1] != 0;
    }, 60000)) << server_.log();
  }
  // Scenario lines for an agent (replaces what was there).
  void Scenario(const std::string& lines, const std::string& agent = "ORACLE") const {
    const std::string tmp = dir_ + "/" + agent + ".scenario.tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    fs::rename(tmp, dir_ + "/" + agent + ".scenario");
  }
  std::string Commands(const std::string& agent = "ORACLE") const { return Slurp(dir_ + "/" + agent + ".commands"); }
  // The last command line the agent received.
  std::string LastCommand(const std::string& agent = "ORACLE") const {
    const std::vector<std::string> l = Lines(Commands(agent));
    return l.empty() ? std::string() : l.back();
  }
  size_t CommandCount(const std::string& agent = "ORACLE") const { return Lines(Commands(agent)).size(); }
  int32_t Connect(const std::string& user = "ADMIN", const std::string& password = kAdminPassword,
                  TQEL_CALLBACK cb = nullptr) const {
    int32_t h = 0;
    char errorText[400] = {};
    EXPECT_EQ(TQEL_ConnectByIP(server_.connect().c_str(), user.c_str(), password.c_str(), 20, cb, &h, errorText), 0)
        << errorText;
    return h;
  }
  TestServer& server() { return server_; }
  const std::string& dir() const { return dir_; }
  const std::string& root() const { return root_.path(); }

 private:
  TempRoot root_;
  std::string dir_;
  TestServer server_;
};

}  // namespace qelif_test
