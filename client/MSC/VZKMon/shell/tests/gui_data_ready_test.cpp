// Data-ready notices posted to their window: a data object opened against a scripted QOR and
// agent on loopback tells its window of the dictionary, new data and the release, and the
// window's handler runs from the event loop, in order, never inside the tick that took the
// message or inside another handler.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cstring>
#include <memory>
#include <vector>

#include "data_object_peer.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "tsl/status.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/data_ready.h"

namespace {

using dotest::kAgentSession;
using dotest::kQor;
using vzkmon::DataReadyTarget;

const std::vector<dotest::Col> kCols = {{"NAME", 11, 16, 0}, {"VALUE", 3, 4, 16}};
constexpr int32_t kRowLength = 20;

std::vector<std::vector<unsigned char>> Rows(int n) {
  std::vector<std::vector<unsigned char>> rows;
  for (int i = 0; i < n; ++i) {
    std::vector<unsigned char> r(kRowLength, 0);
    const std::string name = "row" + std::to_string(i);
    std::memcpy(r.data(), name.data(), name.size());
    std::memcpy(r.data() + 16, &i, 4);
    rows.push_back(r);
  }
  return rows;
}

struct Seen {
  HTDATA handle;
  long event;
  bool operator==(const Seen& o) const { return handle == o.handle && event == o.event; }
};

class DataReady : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    s_ = TSESS_Allocate();
    ASSERT_FALSE(TIPC_IsBadPointer(s_));
    TSESS_LOGIN l{};
    std::strcpy(l.loginId, "ops1");
    std::strcpy(l.password, "secret");
    ASSERT_EQ(TSESS_Login(s_, peer_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0);
    ASSERT_EQ(TDATA_SetNotifyMessage(s_, vzkmon::kDataReadyMessage), 0);
  }
  void TearDown() override {
    TDATA_CloseAll(s_);
    TSESS_Free(s_);
  }

  // The session's pump: takes messages for the data objects as the console's tick does; no
  // handler may run while it does.
  void Pump(size_t count) {
    size_t taken = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < count && std::chrono::steady_clock::now() < end) {
      TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 100);
      if (m == nullptr || TIPC_IsBadPointer(m)) continue;
      ++taken;
      inPump_ = true;
      if (TDATA_ProcessMessage(s_, m) == 0) TSESS_FreeMessage(m);
      inPump_ = false;
    }
    ASSERT_EQ(taken, count);
  }

  // The agent's side of one collection: the attach it saw.
  dotest::Received Attach() {
    EXPECT_TRUE(peer_.WaitCommands(2));
    for (const auto& r : peer_.Commands())
      if (r.text.rfind("attach Q1.AG1.CPU", 0) == 0) return r;
    ADD_FAILURE() << "no attach";
    return {};
  }
  void Round(const dotest::Received& a, int32_t synch, long type, const std::vector<unsigned char>& data) {
    const TMSG_TRIPLE agent{{kQor, kAgentSession, 0}};
    const TMSG_TRIPLE me{{a.from.w[0], a.from.w[1], 0}};
    peer_.Send(TMSG_TYPE_BEGINSYNCH, {0, 0}, agent, me, dotest::Long(synch));
    peer_.Send(type, a.id, {{kQor, kAgentSession, 5}}, a.from, data);
    peer_.Send(TMSG_TYPE_ENDSYNCH, {0, 0}, agent, me, dotest::Long(0));
    Pump(3);
  }
  void Release(const dotest::Received& a) {
    peer_.Send(TMSG_TYPE_COMMAND, a.id, {{kQor, kAgentSession, 5}}, a.from, {'R', 'E', 'L', 'E', 'A', 'S', 'E', 0});
    Pump(1);
  }
  std::vector<unsigned char> FirstResult() const {
    return dotest::ResultDict(dotest::Dict(kCols, {0}), dotest::Result({dotest::Block(0, kRowLength, Rows(3))}));
  }

  dotest::Peer peer_;
  HTSESS s_ = nullptr;
  bool inPump_ = false;
};

TEST_F(DataReady, NoticesReachTheirWindowInOrderFromTheEventLoop) {
  QWidget window;
  std::vector<Seen> seen;
  long rowsAtDictionary = -1;
  auto* target = new DataReadyTarget(&window, [&](HTDATA h, long event) {
    EXPECT_FALSE(inPump_) << "a notice handler ran inside the pump";
    seen.push_back({h, event});
    if (event == TDATA_EVENT_DICTIONARY) rowsAtDictionary = TDATA_GetRowCount(h, 0);
  });
  HTDATA h = target->Open(s_, "Q1.AG1.CPU", 2, nullptr);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  const dotest::Received a = Attach();
  Round(a, 100, TMSG_TYPE_RESULTDICT, FirstResult());
  Round(a, 200, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(2))}));
  Release(a);
  EXPECT_TRUE(seen.empty());  // nothing handled inside the pump
  EXPECT_EQ(target->Pending(), 4u);
  ASSERT_TRUE(QTest::qWaitFor([&]() { return seen.size() == 4; }, 20000));
  const std::vector<Seen> want = {
      {h, TDATA_EVENT_DICTIONARY}, {h, TDATA_EVENT_DATA}, {h, TDATA_EVENT_DATA}, {h, TDATA_EVENT_RELEASED}};
  EXPECT_EQ(seen, want);
  // The handler reads the object as it is when the handler runs: both rounds are in.
  EXPECT_EQ(rowsAtDictionary, 2);
  EXPECT_EQ(target->Close(h), 0);
}

// A handle closed with notices queued has them dropped; a window closed with notices queued
// takes them with it (the sanitizer sees any use of either afterwards).
TEST_F(DataReady, NoticesOfAClosedHandleOrAClosedWindowAreDropped) {
  int handled = 0;
  auto window = std::make_unique<QWidget>();
  auto* target = new DataReadyTarget(window.get(), [&](HTDATA, long) { ++handled; });
  HTDATA h = target->Open(s_, "Q1.AG1.CPU", 2, nullptr);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  const dotest::Received a = Attach();
  Round(a, 100, TMSG_TYPE_RESULTDICT, FirstResult());
  ASSERT_EQ(target->Pending(), 2u);
  EXPECT_EQ(target->Close(h), 0);
  EXPECT_EQ(target->Pending(), 0u);
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 0);

  // The window goes while its notices wait and its handle is still open.
  HTDATA h2 = target->Open(s_, "Q1.AG1.CPU", 2, nullptr);
  ASSERT_FALSE(TIPC_IsBadPointer(h2));
  TDATA_NotifyUser(h2, TDATA_EVENT_DATA);
  TDATA_NotifyUser(h2, TDATA_EVENT_STATUS);
  window.reset();
  TDATA_NotifyUser(h2, TDATA_EVENT_DATA);  // its registration ended with it: nothing is posted
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(TDATA_Close(h2), 0);
}

// A handler that opens a modal dialog: the notices that come meanwhile wait for it to return
// and then arrive in their order.
TEST_F(DataReady, AHandlerThatOpensAModalDialogIsNotEnteredAgain) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  QWidget window;
  std::vector<long> events;
  int depth = 0;
  vzk::ui::DialogDef def;
  def.id = 880;
  def.caption = "New data";
  def.cx = 100;
  def.cy = 40;
  def.controls = {{vzk::ui::kIdOk, vzk::ui::ControlKind::kDefPushButton, "OK", 25, 20, 50, 14}};
  HTDATA h = nullptr;
  auto* target = new DataReadyTarget(&window, [&](HTDATA, long event) {
    EXPECT_EQ(depth, 0) << "a notice handler ran inside another";
    ++depth;
    events.push_back(event);
    if (event == TDATA_EVENT_DICTIONARY) {
      // More notices come while the dialog runs its loop.
      TDATA_NotifyUser(h, TDATA_EVENT_STATUS);
      TDATA_NotifyUser(h, TDATA_EVENT_DATA);
      vzk::ui::Dialog dlg(def);
      dlg.DoModal();
    }
    --depth;
  });
  driver.Dialog(880).Do([&](vzk::ui::Dialog&) {
    QCoreApplication::processEvents();  // the dialog's loop delivers what is posted
    EXPECT_EQ(events, (std::vector<long>{TDATA_EVENT_DICTIONARY}));
  }).Press(vzk::ui::kIdOk);
  h = target->Open(s_, "Q1.AG1.CPU", 2, nullptr);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  const dotest::Received a = Attach();
  Round(a, 100, TMSG_TYPE_RESULTDICT, FirstResult());
  ASSERT_TRUE(QTest::qWaitFor([&]() { return events.size() == 4; }, 20000));
  EXPECT_EQ(events, (std::vector<long>{TDATA_EVENT_DICTIONARY, TDATA_EVENT_DATA, TDATA_EVENT_STATUS,
                                       TDATA_EVENT_DATA}));
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(target->Close(h), 0);
}

}  // namespace
