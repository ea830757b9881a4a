// The Change Default Server dialog against a real vzkqornt: Find fills the name and domain
// with the tone and sets verified; OK searches again only when the address or port changed;
// 0.0.0.0 never searches; the message when nothing answers; the port's range; help.
#include <gtest/gtest.h>

#include "default_server_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/default_server_dlg.h"

namespace {

using admin_test::SetAddress;
constexpr long kWaitMs = 3000;  // Find's wait for answers here: the server is on loopback

class DefaultServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = admin_test::FreeBase();
    // A base of 0 means that no ports were found, and the assertion stops the test before a server
    // is started on them.
    ASSERT_NE(base_, 0);
    qor_.Start(base_);
  }
  std::unique_ptr<CTarnDefaultServerDlg> Dialog(int port) {
    auto d = std::make_unique<CTarnDefaultServerDlg>();
    d->SetIPAddress("127.0.0.1");
    d->SetPort(port);
    // Overrides the dialog's own wait, which keeps the test with the silent server short.
    d->findTimeoutMs = kWaitMs;
    return d;
  }
  int base_ = 0;
  admin_test::OneQor qor_;
  testkit::UiRecorder ui_;
};

TEST_F(DefaultServerTest, FindFillsNameAndDomainAndOkDoesNotSearchAgain) {
  testkit::DialogDriver driver(ui_);
  auto d = Dialog(base_ + 10);
  d->title = "Default Server";
  std::string shownName, shownDomain, title;
  // The starting values of -1 and 0 cannot be mistaken for the expected 1 and 1, so a step that
  // did not run shows up as a failure.
  int verifiedAfterFind = -1;
  size_t tonesAfterFind = 0;
  driver.Dialog(kDefaultServerDialogId)
      .Do([&](vzk::ui::Dialog& w) { title = w.windowTitle().toStdString(); })
      .Press(kIdcFind)
      .Do([&](vzk::ui::Dialog& w) {
        shownName = w.ItemText(kIdcServerName);
        shownDomain = w.ItemText(kIdcDomain);
        // The step runs inside DoModal, so this reads the dialog's state between Find and OK.
        // Checking only after DoModal could not tell which of the two had set it.
        verifiedAfterFind = d->verified;
        tonesAfterFind = ui_.tones.size();
      })
      .Press(vzk::ui::kIdOk);
  EXPECT_EQ(d->DoModal(), vzk::ui::kIdOk);
  EXPECT_EQ(title, "Default Server");
  EXPECT_EQ(shownName, "QORFIND");
  EXPECT_EQ(shownDomain, "SALES");
  EXPECT_EQ(verifiedAfterFind, 1);
  EXPECT_EQ(tonesAfterFind, 1u);
  // Each successful search sounds one tone, so the number of tones counts the searches. One entry
  // after OK means that the result of Find was reused.
  EXPECT_EQ(ui_.tones, (std::vector<std::pair<uint32_t, uint32_t>>{{4500, 100}})) << "OK searched again";
  EXPECT_EQ(d->verified, 1);
  EXPECT_EQ(d->serverName, "QORFIND");
  EXPECT_EQ(d->domain, "SALES");
  EXPECT_EQ(d->ipAddress, "127.0.0.1");
  EXPECT_EQ(d->port, base_ + 10);
  EXPECT_EQ(d->verifiedAddress, "127.0.0.1");
  EXPECT_EQ(d->connectString, qor_.server->connect());
  EXPECT_EQ(d->serialNumber, "31");
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(driver.Finished());
}

TEST_F(DefaultServerTest, AChangedPortSearchesAgainAtOk) {
  testkit::DialogDriver driver(ui_);
  auto d = Dialog(base_ + 10);
  // The enumeration port (as the default tree's 12204 beside 12203): no answer has it, the
  // server of the typed host is taken and the typed port stays.
  driver.Dialog(kDefaultServerDialogId).Press(kIdcFind).Type(kIdcPort, std::to_string(base_ + 11)).Press(vzk::ui::kIdOk);
  EXPECT_EQ(d->DoModal(), vzk::ui::kIdOk);
  // Typing a new port after Find makes the earlier result outdated, so OK has to search once more
  // before the dialog closes.
  EXPECT_EQ(ui_.tones.size(), 2u) << "Find, then the search at OK";
  EXPECT_EQ(d->verified, 1);
  EXPECT_EQ(d->port, base_ + 11);
  // The verified port follows the typed one, although the server was found through its other port.
  // The connect string still comes from the server's answer.
  EXPECT_EQ(d->verifiedPort, base_ + 11);
  EXPECT_EQ(d->serverName, "QORFIND");
  EXPECT_EQ(d->connectString, qor_.server->connect());
}

TEST_F(DefaultServerTest, OkSearchesWhenNothingWasFoundYetButNeverAtNoAddress) {
  {
    testkit::DialogDriver driver(ui_);
    auto d = Dialog(base_ + 10);
    driver.Dialog(kDefaultServerDialogId).Press(vzk::ui::kIdOk);
    EXPECT_EQ(d->DoModal(), vzk::ui::kIdOk);
    EXPECT_EQ(ui_.tones.size(), 1u);
    EXPECT_EQ(d->verified, 1);
    EXPECT_EQ(d->serverName, "QORFIND");
  }
  // The recorder is shared by both halves of the test, so the tone of the first search must be
  // removed before checking that the second half makes none.
  ui_.tones.clear();
  testkit::DialogDriver driver(ui_);
  auto d = Dialog(base_ + 10);
  d->SetIPAddress("0.0.0.0");
  driver.Dialog(kDefaultServerDialogId).Press(vzk::ui::kIdOk);
  EXPECT_EQ(d->DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(ui_.tones.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(d->verified, 0);
  EXPECT_EQ(d->serverName, "");
}

TEST_F(DefaultServerTest, WhereNothingAnswersTheMessageSaysSo) {
  // Stop the server: its ports are now silent.
  qor_.server->Stop();
  testkit::DialogDriver driver(ui_);
  auto d = Dialog(base_ + 10);
  // Find reports the failure in a message box and then returns to the open dialog. The next step
  // can therefore still read the empty name before cancelling.
  driver.Dialog(kDefaultServerDialogId).Press(kIdcFind).Do([&](vzk::ui::Dialog& w) {
    EXPECT_EQ(w.ItemText(kIdcServerName), "");
    EXPECT_EQ(d->verified, 0);
  }).End(vzk::ui::kIdCancel);
  driver.Box(kTextNoServerFound, vzk::ui::kIdOk);
  EXPECT_EQ(d->DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(ui_.tones.empty());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "FAILED to find a Varnosk server ! \n\rPlease make sure that the server information is correct");
}

TEST_F(DefaultServerTest, PortRangeAndHelp) {
  // Both ends of the range belong to it: 2000 and 32768 are accepted, and their neighbours 1999
  // and 32769 are refused.
  const struct {
    int port;
    bool accepted;
  } cases[] = {{1999, false}, {32769, false}, {2000, true}, {32768, true}};
  for (const auto& c : cases) {
    ui_.boxes.clear();
    testkit::DialogDriver driver(ui_);
    auto d = Dialog(12203);
    d->SetIPAddress("0.0.0.0");  // no search at OK
    auto step = driver.Dialog(kDefaultServerDialogId).Type(kIdcPort, std::to_string(c.port)).Press(vzk::ui::kIdOk);
    // A refused port keeps the dialog open, so the script needs more steps to end it: it checks
    // that the window is still visible, asks for help and cancels. An accepted port closes the
    // dialog at OK.
    if (!c.accepted) {
      driver.Box("Enter a whole number from 2000 to 32768.", vzk::ui::kIdOk);
      step.Do([&](vzk::ui::Dialog& w) { EXPECT_TRUE(w.isVisible()); }).Press(kIdcDefaultServerHelp).End(vzk::ui::kIdCancel);
    }
    const int r = d->DoModal();
    EXPECT_EQ(r, c.accepted ? vzk::ui::kIdOk : vzk::ui::kIdCancel) << c.port;
    if (c.accepted) {
      EXPECT_EQ(d->port, c.port);
    }
    EXPECT_TRUE(driver.Finished()) << c.port;
  }
  // The boxes are cleared for each case but the help requests are not. The two entries come from
  // the two refused ports, the only cases that press Help.
  ASSERT_EQ(ui_.help.size(), 2u);
  EXPECT_EQ(ui_.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(ui_.help[0].keyword, "Change Default Server");
  EXPECT_EQ(ui_.help[0].command, vzk::ui::HelpCommand::kKeyword);
}

TEST_F(DefaultServerTest, AnAddressFieldOutOfRangeKeepsTheDialogOpen) {
  testkit::DialogDriver driver(ui_);
  auto d = Dialog(base_ + 10);
  driver.Dialog(kDefaultServerDialogId)
      .Do([](vzk::ui::Dialog& w) {
        auto* c = dynamic_cast<CIPAddrCtl*>(w.Item(kIdcIPAddress));
        // The text is set directly and not typed, which puts 999 into the field whatever the
        // control does with keys.
        c->GetField(3)->setText(QStringLiteral("999"));
      })
      .Press(vzk::ui::kIdOk)
      .Do([](vzk::ui::Dialog& w) { SetAddress(w, kIdcIPAddress, "0.0.0.0"); })
      .Press(vzk::ui::kIdOk);
  driver.Box("999 is not a valid entry.  Please specify a value between 0 and 255 for this field.", vzk::ui::kIdOk);
  EXPECT_EQ(d->DoModal(), vzk::ui::kIdOk);
  EXPECT_EQ(d->ipAddress, "0.0.0.0");
  EXPECT_TRUE(ui_.tones.empty());
}

}  // namespace
