// The NUV agent under the real server keeps its entities: connected at start (a changed
// version written back to the server's database), pinged every keep-alive interval, and a
// lost one raises ENTITY_DISCONNECT, ENTITY_DOWN and its reset at a session logged in as
// ALERTER. The agent runs with the test driver, steered through its control file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testkit/alerter_session.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tsl/cfg.h"
#include "tsl/entity.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using testkit::AlertEvent;

class NuvEntities : public ::testing::Test {
 protected:
  void SetUp() override {
    control_ = dir_.path() + "/driver.txt";
    Control("version 9.9.9\n");
    setenv("VZK_TDBC_FAIL_FILE", control_.c_str(), 1);
    tree_.DefineAgent("NUV", testkit::TestProgram("vzknuv_testdriver"), 1, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    tree_.DefineAgent("ALERTER", testkit::TestProgram("test_agent"), 0, "ALERTER");
    Entity("BOX", 2, "9.9.9");
    Entity("VER", 600, "0.1");
  }
  void TearDown() override { unsetenv("VZK_TDBC_FAIL_FILE"); }
  void Entity(const std::string& name, int32_t keepAlive, const std::string& version) {
    const std::string key = "ENTITIES/QORT." + name;
    tree_.Long(key, "Type", TSL_ENT_NUV);
    tree_.Long(key, "Remote", 0);
    tree_.Long(key, "KEEPALIVE", keepAlive);
    tree_.String(key, "ConnectString", "host");
    tree_.String(key, "Version", version);
  }
  // A new control file renamed over the old one, so the agent never reads half of it.
  void Control(const std::string& text) {
    const std::string tmp = control_ + ".new";
    std::ofstream(tmp) << text;
    fs::rename(tmp, control_);
  }
  std::optional<AlertEvent> Find(long notifyType, const std::string& object) {
    for (const AlertEvent& e : alerter_.records())
      if (e.notifyType == notifyType && e.object == object) return e;
    return std::nullopt;
  }

  testkit::TempDir dir_;
  std::string control_;
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session admin_;
  testkit::AlerterSession alerter_;
};

TEST_F(NuvEntities, ALostEntityIsReportedDownAndBackAndAChangedVersionIsWrittenBack) {
  ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
  ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=4000000")) << tree_.Log("NUV");
  ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
  ASSERT_TRUE(alerter_.Start(server_, admin_)) << tree_.Log("QOR");
  ASSERT_TRUE(tree_.WaitForLog("NUV", "Version changed on entity QORT.VER, updating")) << tree_.Log("NUV");

  // Its pings fail and so does the reconnection.
  Control("ping\nconnect\nerror 111 Connection refused by peer\n");
  ASSERT_TRUE(testkit::Eventually([&] { return Find(2, "QORT.BOX").has_value(); }, 60000))
      << alerter_.events() << tree_.Log("NUV");
  const auto lost = Find(1, "QORT.BOX");
  ASSERT_TRUE(lost) << alerter_.events();
  EXPECT_EQ(lost->id, "ENTITY_DISCONNECT");
  EXPECT_EQ(lost->text, "Connection to entity QORT.BOX is disconnected, resetting");
  const auto down = Find(2, "QORT.BOX");
  EXPECT_EQ(down->id, "ENTITY_DOWN");
  EXPECT_EQ(down->text, "Entity QORT.BOX is unavailable, Connect Error: 111, Connection refused by peer");
  EXPECT_GE(down->time, lost->time);
  EXPECT_TRUE(tree_.WaitForLog("NUV", "Error connecting to entity QORT.BOX: Error 111: Connection refused by peer"))
      << tree_.Log("NUV");
  EXPECT_TRUE(tree_.WaitForLog("NUV", "Error processing keepalive queue")) << tree_.Log("NUV");

  // The host answers again: the reset, with the id ENTITY_DOWN.
  Control("");
  ASSERT_TRUE(testkit::Eventually([&] { return Find(3, "QORT.BOX").has_value(); }, 60000))
      << alerter_.events() << tree_.Log("NUV");
  const auto back = Find(3, "QORT.BOX");
  EXPECT_EQ(back->id, "ENTITY_DOWN");
  EXPECT_EQ(back->text, "Entity QORT.BOX is back online");
  EXPECT_GE(back->time, down->time);
  // Each event was raised once, and none for the entity that stayed connected.
  long box = 0, ver = 0;
  for (const AlertEvent& e : alerter_.records()) {
    box += e.object == "QORT.BOX";
    ver += e.object == "QORT.VER";
  }
  EXPECT_EQ(box, 3) << alerter_.events();
  EXPECT_EQ(ver, 0) << alerter_.events();

  ASSERT_EQ(server_.Stop(), 0);
  HCFG cfg = TSL_CfgOpen(tree_.cfgPath().c_str(), 0);
  ASSERT_FALSE(TSL_CfgBadHandle(cfg));
  TSL_ENTITY e{};
  ASSERT_EQ(TSL_GetEntityInfo(cfg, "QORT.VER", &e), 0);
  EXPECT_STREQ(e.version, "9.9.9");
  ASSERT_EQ(TSL_GetEntityInfo(cfg, "QORT.BOX", &e), 0);
  EXPECT_STREQ(e.version, "9.9.9");
  TSL_CfgClose(cfg);
}

}  // namespace
