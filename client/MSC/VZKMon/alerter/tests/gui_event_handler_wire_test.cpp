// Action lists no real alerter of this version gives, against the fake QOR of the testkit,
// as the Event Handlers dialog reads them: an older alerter's list without RunWhen, Include
// and Exclude, and one without a needed column.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/alert_event_handler.h"
#include "vzkmon/event_handler_dlg.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// The columns of an alerter older than 2.0.0.
const std::vector<Col> kOldCols = {
    {"ObjMask", 11, 128, 0},    {"EventID", 11, 32, 128},   {"Seq", 11, 4, 160},       {"UseTemplate", 3, 4, 164},
    {"Action", 11, 32, 168},    {"Type", 11, 32, 200},      {"Data", 11, 64, 232},     {"Format", 11, 32, 296},
    {"TimeDelay", 11, 16, 328}, {"RepeatInt", 11, 16, 344}, {"RepeatCount", 3, 4, 360}, {"RetryInt", 11, 16, 364},
    {"RetryCount", 3, 4, 380},  {"RepeatFlag", 3, 4, 384}};

class HandlerWire : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/handler_wire_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    std::ofstream(answers_) << "";
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0",
                                                              "--object", "QORF.ALERTER=7.50.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    ASSERT_TRUE(host_.Create());
    ASSERT_EQ(wrapper_.Init(host_.tree, kTarnAlertEventHandlerTreeKind), 1);
    CTarnEventHandlerValues v;
    v.priority = 5;
    v.displayTime = "5";
    v.displayTimeUnit = "Minutes";
    auto h = std::make_unique<CTarnAlertEventHandler>(
        "QORF.*.EV1", kTarnAlertEventHandlerBitmapA, kTarnAlertEventHandlerBitmapB, kTarnAlertEventHandlerMenu, s_,
        1000, 10000, &wrapper_, nullptr, 0, "QORF", "ALERTER", "QORF.*", "EV1", v, 2,
        wrapper_.GetBitmapIndex(kTarnAlertEventHandlerTreeKind, 0));
    h->SetVersion(1, 5, 0, 0);
    handler_ = h.get();
    host_.roots.AddItem(std::move(h), 1, 0);
  }
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Answer(const std::vector<Col>& cols, const std::vector<Block>& blocks) {
    std::ofstream(answers_) << "LIST EVENTACTIONS 310 " << Hex(Listing(cols, blocks)) << "\n";
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  admin_test::TreeHost host_;
  CTarnTCTree wrapper_;
  CTarnAlertEventHandler* handler_ = nullptr;
};

TEST_F(HandlerWire, AnOlderAlertersListShowsEveryActionEnabled) {
  Answer(kOldCols, {Block{1, kOldCols,
                          {{"QORF.*", "EV1", "010", 0, "", "STANDARD", "OBJECTNAME=QORF.ADMIN", "f", "5 Minutes", "",
                            0, "1   Hours", 9, 0},
                           {"QORF.*", "EV1", "020", 1, "TMPL", "FORWARD", "{OBJECTNAME=QORB.ALERTER;USEUDP=1}", "",
                            "", "", 0, "1 Minutes", 9, 1}}}});
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        CTarnCTreeItemList* list = d.GetActionList();
        ASSERT_EQ(list->GetCount(), 2);
        auto* a = static_cast<CTarnAlertEventAction*>(list->GetAt(0));
        auto* b = static_cast<CTarnAlertEventAction*>(list->GetAt(1));
        EXPECT_EQ(a->NodeText(), "010\tSTANDARD\tOBJECTNAME=QORF.ADMIN\t ");
        for (auto* x : {a, b}) {
          EXPECT_EQ(x->GetRunWhen(), 0);
          EXPECT_EQ(x->GetInclude(), "");
          EXPECT_EQ(x->GetExclude(), "");
          EXPECT_EQ(x->GetBitmapIdA(), kTarnAlertEventActionBitmapA);
          EXPECT_EQ(x->GetBitmapIndex(), x->GetTCTree()->GetBitmapIndex(kTarnAlertEventActionTreeKind, 0));
          EXPECT_NE(x->GetNode(), nullptr);
          int32_t v[4] = {};
          x->GetVersion(v);
          EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 150);
        }
        EXPECT_EQ(a->GetName(), "QORF.*.EV1.010");
        EXPECT_EQ(a->GetTimeDelay(), "5");
        EXPECT_EQ(a->GetTimeDelayUnit(), "Minutes");
        EXPECT_EQ(a->GetRepeatInterval(), "");
        EXPECT_EQ(a->GetRetryIntervalUnit(), "Hours");
        EXPECT_EQ(b->GetUseTemplate(), 1);
        EXPECT_EQ(b->GetTemplateName(), "TMPL");
        EXPECT_EQ(b->GetRepeatOnDups(), 1);
      })
      .End(kIdCancel);
  EXPECT_EQ(handler_->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

TEST_F(HandlerWire, AListWithoutANeededColumnLeavesTheTreeEmptyAndSaysWhy) {
  std::vector<Col> cols = kOldCols;
  cols.erase(cols.begin() + 4);  // Action
  Answer(cols, {Block{1, cols, {{"QORF.*", "EV1", "010", 0, "STANDARD", "d", "f", "", "", 0, "", 9, 0}}}});
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Box(std::string(kTextEhListActions) +
                 "\nThe alerter's list does not hold the columns of event actions as they were asked.",
             kIdOk);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        EXPECT_TRUE(d.GetActionList()->IsEmpty());
        EXPECT_EQ(d.GetTreeWindow()->FirstNode(), nullptr);
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcEhDisplayUnit)->count(), 4);
        EXPECT_FALSE(d.Item(kIdcEhServer)->isEnabled());
      })
      .End(kIdCancel);
  EXPECT_EQ(handler_->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
