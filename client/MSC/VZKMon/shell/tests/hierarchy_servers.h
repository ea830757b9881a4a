#pragma once
// Two real QORs on loopback that know each other from one QOR data file, for the Servers /
// Entities bar: QORA (domain DEFAULT) answers the console's logon enumeration and runs the
// test agent as its agents NUV (type OS), ALERTER, SYBASE (PRIMARY), ANLZ (ANALYZER) and
// REPOS (REPOSITORY), with SYB and MSSQL (PRIMARY) and ALERT2 (ALERTER) defined and stopped; QORB (DEFAULT) runs
// beside it; QORC (domain OPS) is only in the data file. The agents answer "List Entities"
// from their scripted answers (<name>.answers in AgentDir()). Users: ADMIN, carol (config)
// and bob (user).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "logon_server.h"
#include "qorfiles/qordata.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "tsl/entity.h"

namespace vzkmon_test {

inline const std::vector<admin_test::Col> kEntityCols = {
    {"QOR", 11, 32, 0},          {"EntityID", 11, 64, 32},    {"Type", 3, 4, 96},          {"Version", 11, 32, 100},
    {"ConnectString", 11, 128, 132}, {"PublicUser", 11, 32, 260}, {"Attributes", 11, 128, 292}};

// One entity row: QOR, name, type code, version, connect string, public user, attributes.
using EntityRow = std::vector<admin_test::Cell>;

// The answer line of "List Entities" with these rows.
inline std::string EntitiesAnswer(const std::vector<EntityRow>& rows) {
  return "LIST ENTITIES 310 " +
         admin_test::Hex(admin_test::Listing(kEntityCols, {admin_test::Block{1, kEntityCols, rows}})) + "\n";
}

class HierarchyServers {
 public:
  struct Agent {
    const char* name;
    const char* type;
    int32_t autoStart;
  };
  static inline const std::vector<Agent> kAgents = {
      {"NUV", "OS", 1},          {"ALERTER", "ALERTER", 1}, {"SYBASE", "PRIMARY", 1}, {"ANLZ", "ANALYZER", 1},
      {"REPOS", "REPOSITORY", 1}, {"SYB", "PRIMARY", 0},    {"MSSQL", "PRIMARY", 0},  {"ALERT2", "ALERTER", 0}};

  HierarchyServers() {
    char templ[] = "/tmp/vzkmon_hier_XXXXXX";
    dir_ = mkdtemp(templ);
    qorData_ = dir_ + "/qordata.txt";
    a_ = std::make_unique<LogonServer>("QORA", 11, false);
    b_ = std::make_unique<testkit::InstallTree>("QORB", 12);
    portA_ = testkit::FreePortTriple();
    portB_ = testkit::FreePortTriple();
    a_->tree().Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(portA_));
    b_->Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(portB_));
    b_->Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(portB_ + 1) + ",CONN01");
    for (testkit::InstallTree* t : {&a_->tree(), b_.get()}) {
      t->String("QOR_INFO", "DomainName", "DEFAULT");
      t->String("QOR_INFO", "QorDataPath", qorData_);
    }
    agentDir_ = a_->tree().root() + "/agent";
    std::filesystem::create_directories(agentDir_);
    setenv("VZK_TEST_AGENT_DIR", agentDir_.c_str(), 1);
    for (const Agent& g : kAgents) a_->tree().DefineAgent(g.name, testkit::TestProgram("test_agent"), g.autoStart, g.type);
    Answer("NUV", EntitiesAnswer({{"QORA", "HOST1", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "host1", "watcher", "A=1"}}));
    Answer("SYBASE", EntitiesAnswer({{"QORA", "SYB1", static_cast<int32_t>(TSL_ENT_SYBASE), "12", "syb1", "sa", ""}}));
    Answer("ANLZ", EntitiesAnswer({{"QORA", "AN1", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "an1", "", ""}}));
    Answer("REPOS", EntitiesAnswer({{"QORA", "RP1", static_cast<int32_t>(TSL_ENT_NUV), "1.0", "rp1", "", ""}}));
  }
  ~HierarchyServers() {
    serverB_.reset();
    a_.reset();
    b_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes the QOR data file (QORC only in it) and starts both servers with the users.
  bool Start() {
    TQORDATA* d = TQORDATA_create(qorData_.c_str());
    if (d == nullptr) return false;
    for (const auto& [id, name, domain, cs] : std::vector<std::tuple<long, std::string, std::string, std::string>>{
             {11, "QORA", "DEFAULT", Cs(portA_)}, {12, "QORB", "DEFAULT", Cs(portB_)},
             {13, "QORC", "OPS", Cs(testkit::FreePortTriple())}}) {
      TQORINFO* i = TQORINFO_create(id, name.c_str(), domain.c_str(), cs.c_str());
      TQORDATA_putQorInfo(d, i);
      TQORINFO_destroy(i);
    }
    TQORDATA_destroy(d);
    if (!a_->Start()) return false;
    serverB_ = std::make_unique<testkit::QorServer>(*b_);
    if (!serverB_->Start()) return false;
    testkit::Session admin;
    if (!admin.Login(a_->server(), "ADMIN", testkit::kAdminPassword)) return false;
    for (const Agent& g : kAgents)
      if (g.autoStart != 0 &&
          !testkit::Eventually([&] { return admin.Resolve(std::string("QORA.") + g.name, 2000).w[1] != 0; }))
        return false;
    return testkit::CreateUser(admin, "carol", "Carol-Pw12", "config") &&
           testkit::CreateUser(admin, "bob", "Bob-Pw1234", "user");
  }
  // The scripted answers of an agent, whole.
  void Answer(const std::string& agent, const std::string& lines) const {
    std::ofstream(agentDir_ + "/" + agent + ".answers") << lines;
  }
  static std::string Cs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

  LogonServer& a() { return *a_; }
  int EnumPort() const { return a_->EnumPort(); }
  const std::string& AgentDir() const { return agentDir_; }
  std::string Log() const { return a_->Log(); }

 private:
  std::string dir_, qorData_, agentDir_;
  int portA_ = 0, portB_ = 0;
  std::unique_ptr<LogonServer> a_;
  std::unique_ptr<testkit::InstallTree> b_;
  std::unique_ptr<testkit::QorServer> serverB_;
};

}  // namespace vzkmon_test
