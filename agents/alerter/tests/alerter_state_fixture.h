#pragma once
// One alerter state made from a real database in a folder of its own, with one event
// handler (S1.DB1 and the fixture's event id, none without one) whose actions the tests define, and the
// dispatcher run until the queued actions reach the state a test waits for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "alerter/alerter.h"
#include "alerter/cleanup_file.h"
#include "alerter/config_store.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/main_loop.h"
#include "testkit/install_tree.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace alerter_state {

namespace fs = std::filesystem;

inline std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out += std::string(s.text) + "\n";
  TSL_ResetStatus(0);
  return out;
}

template <size_t N>
void Set(char (&field)[N], const std::string& v) {
  std::memset(field, 0, N);
  std::memcpy(field, v.data(), std::min(v.size(), N - 1));
}

class AlerterFixture : public ::testing::Test {
 protected:
  explicit AlerterFixture(std::string eventId = "NOTIFY") : eventId_(std::move(eventId)) {}
  void SetUp() override {
    char templ[] = "/tmp/vzk_notify_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log", "template/input", "template/output", "pipe", "work"})
      fs::create_directories(root_ + "/" + d);
    cwd_ = fs::current_path();
    fs::current_path(root_ + "/bin");
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/system.cfg").c_str(), 1);
    cfg_ = TSL_CfgOpen((root_ + "/cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    String("QOR_INFO", "QorName", "QORT");
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    Long("LOGFILE/DEFAULT", "LEVEL", 9);
    String("LOGFILE/DEFAULT", "PATH", root_ + "/log");
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
    log_ = TSL_LogOpen(cfg_, "ALERTER");
    alert_ = TALERTER_Init("ALERTER", cfg_, (root_ + "/cfg/vzkscom.cfg").c_str(), log_, nullptr);
    ASSERT_NE(alert_, nullptr) << StatusTexts();
    if (eventId_.empty()) return;  // no handler of the fixture's own
    TALERTER_EVENTHANDLER h{};
    Set(h.mask, "S1.DB1");
    Set(h.eventId, eventId_);
    h.priority = 5;
    h.createIncident = 1;
    h.closeAfterLastAction = 1;
    Set(h.removeTime, "5 minutes");
    ASSERT_EQ(TALERTER_PutEventHandler(alert_, &h), 0) << StatusTexts();
  }
  void TearDown() override {
    TALERTER_KillExternalProcesses(alert_);
    TALERTER_FreeExternalProcesses(alert_);
    TALERTER_PurgeCleanupList();
    TALERTER_Free(alert_);
    if (log_ != nullptr) TSL_LogClose(log_);
    TSL_CfgClose(cfg_);
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
    unsetenv("VZK_REGISTRY_SYSTEM");
    fs::current_path(cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void String(const std::string& parent, const std::string& name, const std::string& v) {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  }
  void Long(const std::string& parent, const std::string& name, int32_t v) {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_LONG, 4, &v);
  }
  void Type(const std::string& name, const std::string& cmdLine, const std::string& outTempl = "",
            int32_t timeout = 0, const std::string& inTempl = "") {
    TALERTER_ACTIONTYPE t{};
    Set(t.name, name);
    t.interface = TALERTER_INTERFACE_EXTERNAL_COMMAND;
    Set(t.cmdLine, cmdLine);
    Set(t.outTempl, outTempl);
    Set(t.inTempl, inTempl);
    t.ipc = TALERTER_IPC_ANONYMOUS_PIPE;
    t.timeout = timeout;
    t.multiple = 1;
    ASSERT_EQ(TALERTER_PutActionType(alert_, &t), 0) << StatusTexts();
  }
  void Template(const std::string& kind, const std::string& name, int32_t source, const std::string& data,
                const std::string& delimiter) {
    std::vector<char> text(data.begin(), data.end());
    text.push_back('\0');
    TALERTER_TEMPLATE t{};
    t.data = text.data();
    t.length = static_cast<long>(data.size());
    t.sourceType = source;
    Set(t.delimiter, delimiter);
    ASSERT_EQ(TALERTER_PutTemplateConfig(alert_, name.c_str(), kind.c_str(), &t), 0) << StatusTexts();
  }
  void Action(const std::string& seq, const std::string& type, const std::string& data, const std::string& format = "",
              int32_t retries = 0) {
    TALERTER_EVENTACTION a{};
    Set(a.mask, "S1.DB1");
    Set(a.eventId, eventId_);
    Set(a.sequence, seq);
    Set(a.def.type, type);
    Set(a.def.data, data);
    Set(a.def.format, format);
    Set(a.def.retryInterval, "1 minute");
    a.def.retryCount = retries;
    ASSERT_EQ(TALERTER_PutEventAction(alert_, &a), 0) << StatusTexts();
  }
  int Event(const std::string& keys = "K=1", const std::string& text = "event text") {
    TALERTER_EVENT e{};
    Set(e.objectName, "S1.DB1.X");
    Set(e.eventId, eventId_);
    Set(e.eventKeys, keys);
    Set(e.eventText, text);
    e.notifyType = 2;
    e.notifyTime = static_cast<int32_t>(TSL_ClockNow());
    return TALERTER_ProcessEvent(alert_, &e);
  }
  std::vector<TALERTER_ACTIONQ_ENTRY> Queue() { return TALERTER_QueuedActions(alert_); }
  // The state of the one queued action (0 when there is none).
  int32_t OnlyStatus() {
    const auto q = Queue();
    return q.size() == 1 ? q[0].status : 0;
  }
  bool DispatchUntil(const std::function<bool()>& done, int seconds = 60) {
    return testkit::Eventually([&] {
      TALERTER_DispatchActions(alert_, 10);
      return done();
    }, seconds * 1000L, 20);
  }
  bool DispatchUntilStatus(int32_t status, int seconds = 60) {
    return DispatchUntil([&] { return OnlyStatus() == status; }, seconds);
  }
  std::string Log() {
    std::string all;
    for (const auto& f : fs::directory_iterator(root_ + "/log")) all += testkit::ReadFile(f.path().string());
    return all;
  }

  std::string eventId_;
  std::string root_;
  fs::path cwd_;
  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
  ALERTSTRUCT* alert_ = nullptr;
};

}  // namespace alerter_state
