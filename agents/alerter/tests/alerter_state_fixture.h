/*
 * Builds on the database fixture: SetUp makes the tree and the state and stores one handler, and a
 * test then adds types, templates and actions as records put straight into that state. Event feeds
 * an event in, and nothing here runs the actions it queues until one of the Dispatch calls does so
 * in the test's own thread. The handler, the actions and the events share eventId_, which ties
 * them together. TearDown ends external processes before the state and the folder go.
 */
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
#include "alerter_database.h"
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

// Reading empties the status list, so a second call returns only what was reported since.
inline std::string StatusTexts() {
  std::string out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out += std::string(s.text) + "\n";
  TSL_ResetStatus(0);
  return out;
}

// Zeroing first leaves no old bytes behind, and copying at most N - 1 keeps the terminator: in a
// field of 8, "ABCDEFGHIJ" becomes "ABCDEFG", cut without an error.
template <size_t N>
void Set(char (&field)[N], const std::string& v) {
  std::memset(field, 0, N);
  std::memcpy(field, v.data(), std::min(v.size(), N - 1));
}

// What an external action type sets (the rest as a fresh record has it).
struct TypeSpec {
  std::string name{};
  int32_t interface = TALERTER_INTERFACE_EXTERNAL_COMMAND;
  std::string cmdLine{}, inPath{}, outPath{}, inTempl{}, outTempl{}, pipeName{};
  int32_t ipc = TALERTER_IPC_ANONYMOUS_PIPE;
  int32_t timeout = 0;
  int32_t multiple = 1;
};

class AlerterFixture : public AlerterDatabase {
 protected:
  explicit AlerterFixture(std::string eventId = "NOTIFY") : eventId_(std::move(eventId)) {}
  void SetUp() override {
    MakeTree("/tmp/vzk_notify_XXXXXX", {"template/input", "template/output", "pipe", "work"});
    // root_ has its value only once MakeTree has run.
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/system.cfg").c_str(), 1);
    ASSERT_NE(Init(), nullptr) << StatusTexts();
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
    // The process calls need alert_, which RemoveTree frees and sets to null, so they come first.
    TALERTER_KillExternalProcesses(alert_);
    TALERTER_FreeExternalProcesses(alert_);
    TALERTER_PurgeCleanupList();
    RemoveTree();
    unsetenv("VZK_REGISTRY_SYSTEM");
  }
  void Type(const TypeSpec& s) {
    TALERTER_ACTIONTYPE t{};
    Set(t.name, s.name);
    t.interface = s.interface;
    Set(t.cmdLine, s.cmdLine);
    Set(t.inPath, s.inPath);
    Set(t.outPath, s.outPath);
    Set(t.inTempl, s.inTempl);
    Set(t.outTempl, s.outTempl);
    Set(t.pipeName, s.pipeName);
    t.ipc = s.ipc;
    t.timeout = s.timeout;
    t.multiple = s.multiple;
    // A failed ASSERT leaves only this helper; the test calling it goes on, marked as failed.
    ASSERT_EQ(TALERTER_PutActionType(alert_, &t), 0) << StatusTexts();
  }
  void Type(const std::string& name, const std::string& cmdLine, const std::string& outTempl = "",
            int32_t timeout = 0, const std::string& inTempl = "") {
    // Designated initializers must keep TypeSpec's member order; members left out take its
    // defaults, such as the anonymous pipe.
    Type({.name = name, .cmdLine = cmdLine, .inTempl = inTempl, .outTempl = outTempl, .timeout = timeout});
  }
  void Template(const std::string& kind, const std::string& name, int32_t source, const std::string& data,
                const std::string& delimiter) {
    // A writable copy with a terminator that length leaves out: "abc" gives 4 bytes and length 3.
    // It lives only until this method returns.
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
    // Mask and event id repeat those of the handler SetUp stored.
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
    // Taken from the TSL clock, whose offset MakeTree sets to 0.
    e.notifyTime = static_cast<int32_t>(TSL_ClockNow());
    return TALERTER_ProcessEvent(alert_, &e);
  }
  std::vector<TALERTER_ACTIONQ_ENTRY> Queue() { return TALERTER_QueuedActions(alert_); }
  // The state of the one queued action (0 when there is none).
  int32_t OnlyStatus() {
    const auto q = Queue();
    // Two or more queued actions also give 0, so waiting for status 0 can't tell them from an
    // empty queue.
    return q.size() == 1 ? q[0].status : 0;
  }
  bool DispatchUntil(const std::function<bool()>& done, int seconds = 60) {
    return testkit::Eventually([&] {
      // Dispatching comes before the check, so done() sees what this round changed.
      TALERTER_DispatchActions(alert_, 10);
      return done();
    }, seconds * 1000L, 20);
  }
  bool DispatchUntilStatus(int32_t status, int seconds = 60) {
    return DispatchUntil([&] { return OnlyStatus() == status; }, seconds);
  }
  std::string Log() {
    std::string all;
    // Directory order is unspecified, so text from different log files may come in any order.
    for (const auto& f : fs::directory_iterator(root_ + "/log")) all += testkit::ReadFile(f.path().string());
    return all;
  }

  std::string eventId_;
};

}  // namespace alerter_state
