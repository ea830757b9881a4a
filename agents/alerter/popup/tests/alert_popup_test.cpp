// The alerter's side of its local popup against the real program vzkalertdg (offscreen): no
// desktop, alerts taken and refused, a program that dies or hangs ended and started again,
// and the shutdown.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "alerter/alert_popup.h"
#include "popup_children.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tmsg/message.h"
#include "tmsg/session.h"

namespace {

using alerttest::PopupChildren;

std::string AlertData(int32_t incident, const std::string& message) {
  std::string d(24, '\0');
  auto put = [&](size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); };
  put(0, incident);
  put(4, 1);
  put(8, 1700000000);
  put(12, 24);
  d += "QORT.DB1";
  d += '\0';
  put(16, static_cast<int32_t>(d.size()));
  d += "QORT.ALERTER";
  d += '\0';
  put(20, static_cast<int32_t>(d.size()));
  d += message;
  d += '\0';
  return d;
}

TIPC_MSG* Message(long type, const std::string& data) {
  const TMSG_TRIPLE own{{7, 3, 1}};
  return TMSG_WrapMessage(
      TMSG_BuildMessage(type, nullptr, nullptr, &own, 1, &own, static_cast<long>(data.size()), data.data()));
}

class AlertPopupClient : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) {
      const char* had = getenv(v);
      saved_.emplace_back(v, had != nullptr ? std::optional<std::string>(had) : std::nullopt);
      unsetenv(v);
    }
    TALERTDG_SetProgram(testkit::RootProgram("vzkalertdg").c_str());
  }
  void TearDown() override {
    TALERTDG_Shutdown();
    TALERTDG_SetProgram(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void Offscreen() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    chmod(runtime_.path().c_str(), 0700);
  }
  // An alert taken by the popup; the handle is the popup's then.
  // A program still starting has no window yet: the alert is then not shown and stays ours,
  // and is offered again.
  void Shown(int32_t incident) {
    TIPC_MSG* m = Message(TMSG_TYPE_ALERT, AlertData(incident, "alert " + std::to_string(incident)));
    const bool shown = testkit::Eventually([&] {
      EXPECT_EQ(TALERTDG_AddAlert(m), 0) << incident;
      return TALERTDG_LastAddShown() == 1;
    }, 60000, 10);
    if (!shown) TSESS_FreeMessage(m);
    ASSERT_TRUE(shown) << incident;
  }
  pid_t OnlyChild() {
    const auto kids = PopupChildren(getpid());
    EXPECT_EQ(kids.size(), 1u);
    return kids.empty() ? -1 : kids[0];
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  testkit::TempDir runtime_{"vzk_popup_xdg"};
};

TEST_F(AlertPopupClient, WithoutADesktopNoWindowExistsAndTheAlertStaysTheCallers) {
  EXPECT_EQ(TALERTDG_StartThread(), 0);
  EXPECT_EQ(TALERTDG_Exists(), 0);
  EXPECT_TRUE(PopupChildren(getpid()).empty());
  TIPC_MSG* m = Message(TMSG_TYPE_ALERT, AlertData(1, "nobody sees this"));
  EXPECT_EQ(TALERTDG_AddAlert(m), 0);
  EXPECT_EQ(TALERTDG_LastAddShown(), 0);
  TSESS_FreeMessage(m);

  // A program that is not there cannot be started.
  Offscreen();
  TALERTDG_SetProgram("/nonexistent/vzkalertdg");
  EXPECT_EQ(TALERTDG_StartThread(), -1);
  EXPECT_EQ(TALERTDG_Exists(), 0);
}

TEST_F(AlertPopupClient, AlertsAreTakenOrRefusedAndTheShutdownEndsTheProgram) {
  Offscreen();
  ASSERT_EQ(TALERTDG_StartThread(), 0);
  ASSERT_EQ(TALERTDG_Exists(), 1);
  EXPECT_EQ(TALERTDG_StartThread(), 0);  // one popup
  const pid_t child = OnlyChild();
  Shown(1);
  // The popup's own check refuses what is not an alert; the message stays ours.
  TIPC_MSG* event = Message(TMSG_TYPE_EVENT, AlertData(2, "an event"));
  EXPECT_EQ(TALERTDG_AddAlert(event), -1);
  TSESS_FreeMessage(event);
  EXPECT_EQ(TALERTDG_AddAlert(nullptr), -1);
  Shown(3);
  EXPECT_EQ(TALERTDG_Exists(), 1);
  TALERTDG_Shutdown();
  EXPECT_EQ(TALERTDG_Exists(), 0);
  EXPECT_EQ(kill(child, 0), -1);  // ended and reaped
}

TEST_F(AlertPopupClient, AProgramThatDiesOrHangsIsEndedAndStartedAgain) {
  Offscreen();
  ASSERT_EQ(TALERTDG_StartThread(), 0);
  Shown(1);
  const pid_t first = OnlyChild();
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_TRUE(testkit::Eventually([] { return TALERTDG_Exists() == 0; }, 30000));
  ASSERT_EQ(TALERTDG_StartThread(), 0);
  Shown(2);
  const pid_t second = OnlyChild();
  EXPECT_NE(second, first);

  // A program that stops answering costs the alerter one wait of 5 seconds, not more.
  ASSERT_EQ(kill(second, SIGSTOP), 0);
  TIPC_MSG* m = Message(TMSG_TYPE_ALERT, AlertData(3, "to a hung popup"));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(TALERTDG_AddAlert(m), -1);
  const auto waited = std::chrono::steady_clock::now() - before;
  TSESS_FreeMessage(m);
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::seconds(15));  // the 5 seconds and the kill, on a loaded machine
  EXPECT_EQ(TALERTDG_Exists(), 0);
  EXPECT_EQ(kill(second, 0), -1);  // killed and reaped
  ASSERT_EQ(TALERTDG_StartThread(), 0);
  Shown(4);
}

TEST_F(AlertPopupClient, AnAlertThatFindsTheProgramJustGoneStartsANewOne) {
  Offscreen();
  ASSERT_EQ(TALERTDG_StartThread(), 0);
  Shown(1);
  const pid_t first = OnlyChild();
  // Dead but not yet reaped by the alerter: only the broken pipe tells the next alert.
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_TRUE(testkit::Eventually([] { return PopupChildren(getpid()).empty(); }, 30000));
  TIPC_MSG* m = Message(TMSG_TYPE_ALERT, AlertData(2, "after the kill"));
  EXPECT_EQ(TALERTDG_AddAlert(m), 0);
  // A new window shows it, or (still starting) it stays ours for the logs.
  if (TALERTDG_LastAddShown() == 0) TSESS_FreeMessage(m);
  EXPECT_EQ(TALERTDG_Exists(), 1);
  const pid_t second = OnlyChild();
  EXPECT_NE(second, first);
  Shown(3);
}

}  // namespace
