// What the alerter does with Forward event actions made in their editor: two real servers,
// QORA logged in to QORB, each with its alerter (QORA's started by hand as the user "alerter",
// whom both servers know, so that its forward by session is let in at QORB). The console
// edits QORA's handlers; the events then arrive at QORB's alerter, through the session and,
// with UDP, through its alert port.
#include <QApplication>
#include <QTest>

#include "alert_test_files.h"
#include "editor_fixture.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/forward_action_dlg.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/new_action_dlg.h"

namespace {

using alerttest::AlertServer;
using alerttest::Field;
using vzk::ui::kIdOk;

constexpr const char* kUser = "alerter";
constexpr const char* kPassword = "Fwd-Pw42";
constexpr int kFwaTarget = 9324;

class ForwardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<AlertServer>("QORB", 2, false);
    ASSERT_TRUE(b_->Start()) << b_->tree.Log("QOR") << b_->Log();
    ASSERT_TRUE(testkit::CreateUser(b_->admin, kUser, kPassword, ""));
    a_ = std::make_unique<AlertServer>("QORA", 1, false, kUser, kPassword);
    a_->tree.Long("QORS/QORB", "AutoLogin", 1);
    a_->tree.Long("QORS/QORB", "QorID", 2);
    a_->tree.String("QORS/QORB", "ConnectString", b_->server.connect());
    ASSERT_TRUE(a_->Start()) << a_->tree.Log("QOR") << a_->Log();
    ASSERT_TRUE(testkit::Eventually([&] { return a_->admin.Resolve("QORB.ALERTER", 2000).w[0] != 0; }, 60000))
        << a_->tree.Log("QOR");
    ASSERT_TRUE(console_.Login(a_->server, "ADMIN", testkit::kAdminPassword));
    alerter_ = a_->alerter();
    TarnRegisterAlerterMenus();
    ASSERT_TRUE(host_.Create());
    ASSERT_EQ(wrapper_.Init(host_.tree, kTarnAlertEventActionTreeKind), 1);
    LoggedInQorName() = "QORA";
  }
  void TearDown() override {
    LoggedInQorName().clear();
    a_.reset();
    b_.reset();
    unsetenv("VZK_TEST_AGENT_DIR");
    unsetenv("VZK_CLOCK_OFFSET_FILE");
  }
  void CommandOk(const std::string& text) {
    const testkit::Reply r = a_->admin.Command(text, &alerter_);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << text;
    ASSERT_EQ(r.rc, 0) << text << ": " << r.text;
  }
  // A first action of the handler mask.event, on QORA's alerter, on which Insert is called.
  CTarnAlertEventAction* Parent(const std::string& mask, const std::string& event) {
    CommandOk("create eventhandler " + mask + "." + event);
    CTarnActionSettings s;
    s.type = "SYSTEMLOG";
    s.data = "{TYPE=INFO;MSG={@EVENT_TEXT@}}";
    s.retryInterval = "1";
    s.retryIntervalUnit = "Minutes";
    CTarnAlertEventAction::Key k{mask, event, "001", 0, ""};
    auto a = std::make_unique<CTarnAlertEventAction>(
        mask + "." + event + ".001", kTarnAlertEventActionBitmapA, kTarnAlertEventActionBitmapB,
        kTarnAlertEventActionMenu, console_.get(), 1000, 20000, &wrapper_, nullptr, "qora", "alerter", k, s,
        wrapper_.GetBitmapIndex(kTarnAlertEventActionTreeKind, TarnAlertEventActionBitmapPair(s.runWhen)));
    a->SetVersion(2, 0, 8, 0);
    CTarnAlertEventAction* raw = a.get();
    host_.roots.AddItem(std::move(a), 1, 0);
    testkit::UiRecorder ui;
    EXPECT_EQ(raw->CreateOnServer(), 1) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    return raw;
  }
  // The row of QORB's event log whose text is text, once it is there.
  std::string ArrivedAtB(const std::string& text) {
    std::string row;
    testkit::Eventually([&] {
      row = b_->EventLogRow(text);
      return row.size() == 540;
    }, 60000);
    return row;
  }
  std::unique_ptr<AlertServer> b_, a_;
  testkit::Session console_;
  TMSG_TRIPLE alerter_{};
  admin_test::TreeHost host_;
  CTarnTCTree wrapper_;
};

TEST_F(ForwardEndToEnd, TheEditorsTargetReceivesTheEventThroughTheSessionAndByUdp) {
  const struct {
    const char* event;
    bool udp;
    const char* text;
    const char* sequence;  // the New Action dialog wants one unique among the listed actions
  } cases[] = {{"FWD", false, "by session", "2"}, {"UDP", true, "by datagram", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CTarnAlertEventAction* parent = Parent("Q1.*", c.event);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Press(kIdcNewActionFromType)
        .Choose(kIdcNewActionTypes, "FORWARD")
        .Type(kIdcNewActionSequence, c.sequence)
        .Press(kIdOk);
    auto step = driver.Dialog(kForwardActionDlgId);
    step.Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kFwaTarget), "QORA.alerter"); })
        .Type(kFwaTarget, "QORB.alerter");
    if (c.udp) step.Check(kForwardActionUdp, 1);
    step.Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
    std::vector<alertadmin::Row> rows;
    ASSERT_TRUE(alertadmin::List(console_.get(), "QORA.ALERTER", std::string("list eventactions for Q1.*.") + c.event,
                                 editortest::kActionColumns, &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("Data"), std::string("{OBJECTNAME=QORB.alerter;USEUDP=") + (c.udp ? "1}" : "0}"));

    a_->SendEvent("Q1.DB1", c.event, c.text);
    const std::string row = ArrivedAtB(c.text);
    ASSERT_EQ(row.size(), 540u) << a_->Log() << b_->Log() << a_->tree.Log("QOR") << b_->tree.Log("QOR");
    EXPECT_EQ(Field(row, 52, 64), "QORA.ALERTER");
    EXPECT_EQ(Field(row, 124, 128), "Q1.DB1");
    EXPECT_EQ(Field(row, 252, 32), c.event);
  }
  EXPECT_EQ(a_->Count("Could not forward event"), 0u) << a_->Log();
}

}  // namespace
