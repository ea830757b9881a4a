#pragma once
// What the wizard's tests share: a real server named QOR1 whose agents ORACLE, SYBASE,
// MSSQLSERVER and REPOS are the database-agent stand-in of the testkit (steered by scenario files,
// every command it gets written to a file), or whose REPOS is the real repository agent, a user
// hive of their own, and a wizard state set up as the pages would leave it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbfinder/wizard_data.h"
#include "qelif.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"

namespace dbfinder_test {

namespace fs = std::filesystem;
using testkit::kAdminPassword;

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A temporary folder (the test kit's) with the registry hives of the test; removed at the end.
class TempDir : public testkit::TempDir {
 public:
  TempDir() : testkit::TempDir("dbfinder_test") {
    setenv("VZK_REGISTRY_SYSTEM", (path() + "/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (path() + "/user.cfg").c_str(), 1);
  }
};

class StandinQor {
 public:
  // realRepository: REPOS is the repository agent, listing the entities that the stand-ins keep
  // in the server's database.
  explicit StandinQor(bool realRepository = false) {
    standin_ = dir_.path() + "/standin";
    fs::create_directories(standin_);
    setenv("VZK_STANDIN_DIR", standin_.c_str(), 1);
    // The enumeration listener beside the client port, as installed: a client asking the
    // address finds it among the ports it asks.
    const int port = testkit::FreePortTriple();
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
    // REPOS: the repository agent as the entity name page asks it (the names it lists).
    for (const char* type : {"ORACLE", "SYBASE", "MSSQLSERVER", "REPOS"}) {
      if (realRepository && std::string(type) == "REPOS")
        tree_.DefineAgent(type, testkit::RootProgram("vzkrepos"), 1, "REPOSITORY");
      else
        tree_.DefineAgent(type, testkit::TestProgram("db_agent_standin"), 1, "PRIMARY");
      tree_.Long(std::string("Agents/") + type, "SleepIntervalMS", 5);
    }
  }
  void Start() {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] {
      testkit::Session s;
      return s.Login(server_, "ADMIN", kAdminPassword) && s.Resolve("QOR1.ORACLE", 2000).w[1] != 0 &&
             s.Resolve("QOR1.SYBASE", 2000).w[1] != 0 && s.Resolve("QOR1.MSSQLSERVER", 2000).w[1] != 0 &&
             s.Resolve("QOR1.REPOS", 2000).w[1] != 0;
    }, 60000)) << tree_.Log("QOR");
  }
  // "127.0.0.1,port", as /IP names it.
  std::string address() const { return "127.0.0.1," + std::to_string(server_.port()); }
  std::string connect() const { return server_.connect(); }
  int32_t Connect() const {
    int32_t h = 0;
    char errorText[400] = {};
    EXPECT_EQ(TQEL_ConnectByIP(connect().c_str(), "ADMIN", kAdminPassword, 20, nullptr, &h, errorText), 0) << errorText;
    return h;
  }
  void Scenario(const std::string& lines, const std::string& agent = "ORACLE") const {
    const std::string tmp = standin_ + "/" + agent + ".scenario.tmp";
    std::ofstream(tmp) << lines;
    fs::rename(tmp, standin_ + "/" + agent + ".scenario");
  }
  // Lets the agent send the answers its scenario's "held" lines keep back.
  void Release(const std::string& agent = "ORACLE") const { std::ofstream(standin_ + "/" + agent + ".release"); }
  // The commands the agent got, without the releases that the server sends it when a
  // session ends.
  std::vector<std::string> Commands(const std::string& agent = "ORACLE") const {
    std::vector<std::string> out;
    for (std::string& l : Lines(Slurp(standin_ + "/" + agent + ".commands")))
      if (l != "RELEASE") out.push_back(std::move(l));
    return out;
  }
  // Inserts an entity through the library, as an earlier run would have.
  void Insert(const std::string& name, const std::string& type = "ORACLE") const {
    const int32_t h = Connect();
    QEL_ENTITYSTRUCT e{};
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    std::snprintf(e.qorName, sizeof e.qorName, "QOR1");
    e.local = 1;
    e.typeCode = type == "SYBASE" ? 1 : type == "ORACLE" ? 2 : 3;
    std::snprintf(e.version, sizeof e.version, "1.0");
    char errorText[400] = {};
    EXPECT_EQ(TQEL_InsertEntity(&e, errorText, type.c_str(), h), 0) << errorText;
    TQEL_Disconnect(h);
  }
  // The entities the type's agent lists.
  std::vector<std::string> Entities(const std::string& type = "ORACLE") const {
    const int32_t h = Connect();
    char buffer[1024] = {};
    const int32_t n = TQEL_EnumEntitiesByType(h, type.c_str(), buffer, sizeof buffer);
    TQEL_Disconnect(h);
    std::vector<std::string> out;
    for (const char* p = buffer; n > 0 && *p != '\0' && p < buffer + sizeof buffer; p += std::strlen(p) + 1)
      out.emplace_back(p);
    return out;
  }
  size_t Logoffs() const {
    const std::string l = tree_.Log("QOR");
    size_t n = 0;
    for (size_t at = l.find("Logoff for "); at != std::string::npos; at = l.find("Logoff for ", at + 1)) ++n;
    return n;
  }
  testkit::InstallTree& tree() { return tree_; }
  const std::string& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string standin_;
  testkit::InstallTree tree_{"QOR1", 31};
  testkit::QorServer server_{tree_};
};

// Tests of a suite that share one server, started before its first test.
class WithStandinQor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qor_ = new StandinQor;
    qor_->Start();
  }
  static void TearDownTestSuite() {
    delete qor_;
    qor_ = nullptr;
  }
  inline static StandinQor* qor_ = nullptr;
};

// A wizard state for a QOR at address, logged in as the tests' administrator.
inline void Prepare(dbfinder::CWizardData& d, const std::string& address, int32_t type = dbfinder::kTypeOracle,
                    int32_t action = dbfinder::kActionInsert) {
  dbfinder::SetField(d.qorName, "QOR1");
  dbfinder::SetField(d.qorAddress, address);
  dbfinder::SetField(d.qorUser, "ADMIN");
  dbfinder::SetField(d.qorPassword, kAdminPassword);
  d.type = type;
  d.action = action;
  d.noAddress = 0;
}

// A loopback port where no server listens.
inline int DeadPort() { return testkit::UnusedPort(SOCK_STREAM); }

// A server that hangs: its port takes connections (the kernel's backlog) and nobody ever
// answers on them.
class HungServer {
 public:
  HungServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 16), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
  }
  ~HungServer() { close(fd_); }
  HungServer(const HungServer&) = delete;
  HungServer& operator=(const HungServer&) = delete;
  std::string address() const { return "127.0.0.1," + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace dbfinder_test
