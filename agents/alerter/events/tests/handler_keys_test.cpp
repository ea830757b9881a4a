// What the alerter keeps of its handler keys between events: every change of the database,
// made through the alerter's own handle or by another process (cfgtool), decides the next
// event; and a list of handler keys longer than one name-list buffer is read whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "alerter/config_store.h"
#include "alerter/events.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out += std::string(s.text) + "\n";
  TSL_ResetStatus(0);
  return out;
}

class HandlerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vzk_handlerkeys_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log"}) fs::create_directories(root_ + "/" + d);
    cwd_ = fs::current_path();
    fs::current_path(root_ + "/bin");
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/system.cfg").c_str(), 1);
    cfg_ = TSL_CfgOpen(Cfg().c_str(), TSL_CFG_READWRITE);
    String("QOR_INFO", "QorName", "QORT");
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    String("LOGFILE/DEFAULT", "PATH", root_ + "/log");
    log_ = TSL_LogOpen(cfg_, "ALERTER");
    alert_ = TALERTER_Init("ALERTER", cfg_, Cfg().c_str(), log_, nullptr);
    ASSERT_NE(alert_, nullptr) << StatusTexts();
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    TALERTER_Free(alert_);
    if (log_ != nullptr) TSL_LogClose(log_);
    TSL_CfgClose(cfg_);
    TSL_ResetStatus(0);
    unsetenv("VZK_REGISTRY_SYSTEM");
    fs::current_path(cwd_);
    fs::remove_all(root_);
  }
  std::string Cfg() const { return root_ + "/cfg/vzkscom.cfg"; }
  void String(const std::string& parent, const std::string& name, const std::string& v) const {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  }
  void Long(const std::string& parent, const std::string& name, int32_t v) const {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_LONG, 4, &v);
  }
  // The handler an event of object and id goes to, as "<key> <DATA of its first action>"
  // ("-" when none; "" without a handler).
  std::string Chosen(const std::string& object, const std::string& id) {
    TALERTER_EVENT e{};
    std::snprintf(e.objectName, sizeof e.objectName, "%s", object.c_str());
    std::snprintf(e.eventId, sizeof e.eventId, "%s", id.c_str());
    e.notifyType = 2;
    TALERTER_EVENTHANDLER h{};
    std::vector<TALERTER_EVENTACTION> actions;
    const int r = TALERTER_FindEventHandler(alert_, &e, &h, &actions);
    if (r == -3) return "";
    EXPECT_EQ(r, 0) << StatusTexts();
    return std::string(h.mask) + "." + h.eventId + " " + (actions.empty() ? "-" : actions[0].def.data);
  }
  // cfgtool, another process, on the database the alerter has open.
  void Cfgtool(const std::string& option) const {
    const auto r = testkit::RunProgram({testkit::RootProgram("cfgtool"), Cfg(), option}, 60000);
    ASSERT_EQ(r.status, 0) << option << "\n" << r.out << r.err;
  }

  std::string root_;
  fs::path cwd_;
  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
  ALERTSTRUCT* alert_ = nullptr;
};

TEST_F(HandlerKeys, EveryChangeOfTheDatabaseDecidesTheNextEvent) {
  const std::string h = "ALERTER/EVENTACTIONS/S1.DB1.CPU";
  Long(h, "PRIORITY", 5);
  String(h + "/ACTIONS/1", "TYPE", "SYSTEMLOG");
  String(h + "/ACTIONS/1", "DATA", "MSG={first}");
  ASSERT_EQ(Chosen("S1.DB1.X", "CPU"), "S1.DB1.CPU MSG={first}");

  TALERTER_EVENTHANDLER own{};
  std::snprintf(own.mask, sizeof own.mask, "S1.*");
  std::snprintf(own.eventId, sizeof own.eventId, "CPU");
  own.priority = 2;
  own.createIncident = 1;
  std::snprintf(own.removeTime, sizeof own.removeTime, "5 minutes");
  const struct {
    const char* what;
    std::function<void()> change;
    std::string chosen;
  } steps[] = {
      {"another process changes an action's data",
       [&] { Cfgtool("-write=" + h + "/ACTIONS/1,DATA,string,MSG={second}"); }, "S1.DB1.CPU MSG={second}"},
      {"another process adds a key of a better priority",
       [&] { Cfgtool("-write=ALERTER/EVENTACTIONS/*.*.CPU,PRIORITY,long,1"); }, "*.*.CPU -"},
      {"another process changes a priority", [&] { Cfgtool("-write=ALERTER/EVENTACTIONS/*.*.CPU,PRIORITY,long,9"); },
       "S1.DB1.CPU MSG={second}"},
      {"the alerter's own handle adds a handler", [&] { ASSERT_EQ(TALERTER_PutEventHandler(alert_, &own), 0); },
       "S1.*.CPU -"},
      {"the alerter's own handle deletes it", [&] { ASSERT_EQ(TALERTER_DeleteEventHandler(alert_, "S1.*", "CPU"), 0); },
       "S1.DB1.CPU MSG={second}"},
      {"another process deletes every handler of the event",
       [&] {
         Cfgtool("-delete=ALERTER/EVENTACTIONS,S1.DB1.CPU,DELETESUBTREE");
         Cfgtool("-delete=ALERTER/EVENTACTIONS,*.*.CPU,DELETESUBTREE");
       },
       ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_EQ(Chosen("S1.DB1.X", "CPU"), s.chosen);
    // And again, from what was kept.
    EXPECT_EQ(Chosen("S1.DB1.Y", "CPU"), s.chosen);
  }
}

TEST_F(HandlerKeys, KeysBeyondOneNameListAreAllLookedAt) {
  // 1,500 keys of 30 characters and more fill one name list of 32,000 bytes half again;
  // the handler that the event needs comes last in the database's order.
  char key[96];
  for (int i = 0; i < 1500; ++i) {
    std::snprintf(key, sizeof key, "ALERTER/EVENTACTIONS/H%04d.PADDED_OBJECT_MASK.EV", i);
    Long(key, "PRIORITY", 5);
  }
  Long("ALERTER/EVENTACTIONS/Z9.DB1.CPU", "PRIORITY", 5);
  EXPECT_EQ(Chosen("Z9.DB1.X", "CPU"), "Z9.DB1.CPU -");
  EXPECT_EQ(Chosen("H1499.PADDED_OBJECT_MASK.X", "EV"), "H1499.PADDED_OBJECT_MASK.EV -");
}

}  // namespace
