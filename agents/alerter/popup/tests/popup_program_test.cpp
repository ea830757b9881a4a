// The popup program run in this process (offscreen) on real pipes: alerts arriving as
// records become the popup's rows, each answered; the operator's buttons; the end of the
// program with Close or with its input; records that are not what they claim refused in step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "alertpopup/popup_program.h"
#include "popup_records.h"
#include "testkit/ui_recorder.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"

namespace {

using popuptest::AlertData;
using popuptest::kTime;
using popuptest::Record;
using talertpopup::kAnswerReady;
using talertpopup::kAnswerRefused;
using talertpopup::kAnswerTaken;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

vzk::ui::Dialog* Popup() { return dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow()); }
TcTree* List() { return dynamic_cast<TcTree*>(Popup()->Item(talertdg::kIdList)); }
std::vector<std::string> Values() {
  std::vector<std::string> v;
  for (int id : {talertdg::kIdIncident, talertdg::kIdPriority, talertdg::kIdTime, talertdg::kIdEventObject,
                 talertdg::kIdAlertObject, talertdg::kIdMessage})
    v.push_back(Popup()->ItemAs<QLabel>(id)->text().toStdString());
  return v;
}
std::vector<std::string> Lines() {
  std::vector<std::string> out;
  for (TcNode* n = List()->FirstNode(); n != nullptr; n = List()->NextSibling(n)) out.push_back(TcTree::NodeText(n));
  return out;
}
void Press(int id) { QTest::mouseClick(Popup()->ItemAs<QPushButton>(id), Qt::LeftButton); }

std::string Alert(int32_t incident, const std::string& eo, const std::string& msg, int32_t time = kTime) {
  return Record(TMSG_TYPE_ALERT, AlertData(incident, 2, time, eo, "QORT.ALERTER", msg));
}

class PopupProgram : public ::testing::Test {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override { program_.reset(); }
  // A new program on new pipes, as the alerter starts one: ready once its window exists.
  void Begin() {
    program_.reset();
    pipes_ = std::make_unique<popuptest::Pipes>();
    program_ = std::make_unique<talertpopup::PopupProgram>(qApp, pipes_->in, pipes_->answers);
    ASSERT_TRUE(program_->Start());
    ASSERT_EQ(pipes_->ReadAnswer(), kAnswerReady);
    ASSERT_NE(Popup(), nullptr);
  }

  testkit::UiRecorder ui_;
  std::unique_ptr<popuptest::Pipes> pipes_;
  std::unique_ptr<talertpopup::PopupProgram> program_;
};

TEST_F(PopupProgram, AlertsBecomeRowsTheFirstSelectedEachOneBeeping) {
  EXPECT_EQ(Popup()->windowTitle(), QStringLiteral("Alerts"));
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(pipes_->Send(Alert(42, "TA1.DISK", "Disk C is full")), kAnswerTaken);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tTA1.DISK\tDisk C is full\t "}));
  EXPECT_EQ(List()->CurrentNode(), List()->FirstNode());
  EXPECT_EQ(Values(), (std::vector<std::string>{"42", "2", "11/14/23 22:13:20", "TA1.DISK", "QORT.ALERTER",
                                                "Disk C is full"}));
  EXPECT_EQ(ui_.beeps.size(), 1u);

  // The second goes in below and beeps; an empty message leaves its column and field empty.
  ASSERT_EQ(pipes_->Send(Alert(43, "TA2.CPU", "", kTime + 3661)), kAnswerTaken);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tTA1.DISK\tDisk C is full\t ", "23:14:21\tTA2.CPU\t\t "}));
  EXPECT_EQ(ui_.beeps, (std::vector<uint32_t>{vzk::ui::kBeepDefault, vzk::ui::kBeepDefault}));
  List()->SelectIndex(1);
  EXPECT_EQ(Values(), (std::vector<std::string>{"43", "2", "11/14/23 23:14:21", "TA2.CPU", "QORT.ALERTER", ""}));
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_FALSE(program_->ended());
}

TEST_F(PopupProgram, DismissDismissAllAndCloseWhichEndsTheProgram) {
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(pipes_->Send(Alert(i, "EO" + std::to_string(i), "M" + std::to_string(i))), kAnswerTaken);
  Press(talertdg::kIdDismiss);  // the selected first
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tEO2\tM2\t ", "22:13:20\tEO3\tM3\t "}));
  // With no row selected Dismiss only clears the fields.
  Popup()->ItemAs<QLabel>(talertdg::kIdMessage)->setText(QStringLiteral("stale"));
  Press(talertdg::kIdDismiss);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Values(), std::vector<std::string>(6));
  Press(talertdg::kIdDismissAll);
  EXPECT_TRUE(Lines().empty());

  ASSERT_EQ(pipes_->Send(Alert(4, "EO4", "before Close")), kAnswerTaken);
  Press(talertdg::kIdClose);
  ASSERT_TRUE(pipes_->ServeUntil([&] { return program_->ended(); })) << "Close did not end the program";
  EXPECT_EQ(TALERTDG_GetWindow(), nullptr);
  // The next program (the alerter's next local alert) opens a new window with an empty list.
  Begin();
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(pipes_->Send(Alert(5, "EO5", "after Close")), kAnswerTaken);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tEO5\tafter Close\t "}));
}

TEST_F(PopupProgram, RecordsThatAreNotWhatTheyClaimAreRefusedInStep) {
  const std::string good = popuptest::BytesOf(popuptest::Message(TMSG_TYPE_ALERT, AlertData(1, 1, kTime, "E", "A", "M")));
  std::string longerThanItsMessage = good + "xx";
  std::string outside = AlertData(1, 1, kTime, "E", "A", "M");
  popuptest::Put32(outside, 16, 4000);
  const struct {
    const char* name;
    std::string record;
  } cases[] = {
      {"shorter than a header", popuptest::Prefixed(10, std::string(10, 'x'))},
      {"empty", popuptest::Prefixed(0, "")},
      {"more than its message", popuptest::Prefixed(static_cast<uint32_t>(longerThanItsMessage.size()),
                                                     longerThanItsMessage)},
      {"text offset outside its data", Record(TMSG_TYPE_ALERT, outside)},
      {"over the size bound, skipped whole",
       popuptest::Prefixed(talertpopup::kMaxRecordBytes + 1, std::string(talertpopup::kMaxRecordBytes + 1, 'z'))},
      {"an event, not an alert", Record(TMSG_TYPE_EVENT, std::string(32, '\0'))},
      {"a second event", Record(TMSG_TYPE_EVENT, std::string(40, '\0'))},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pipes_->Send(c.record), kAnswerRefused);
    // The next record is read from where the refused one ended.
    ASSERT_EQ(pipes_->Send(Alert(++n, "EO", c.name)), kAnswerTaken);
  }
  EXPECT_EQ(Lines().size(), std::size(cases));
  // Only the popup's own refusal shows its box, once until the window goes.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Add Alert failed!.");
  EXPECT_EQ(ui_.boxes[0].caption, "Error");
}

TEST_F(PopupProgram, InputThatEndsInsideARecordEndsTheProgramWithoutIt) {
  ASSERT_EQ(pipes_->Send(Alert(1, "EO", "whole")), kAnswerTaken);
  const std::string cut = Alert(2, "EO", "cut short");
  ASSERT_EQ(write(pipes_->toProgram, cut.data(), cut.size() - 3), static_cast<ssize_t>(cut.size() - 3));
  pipes_->CloseInput();
  ASSERT_TRUE(pipes_->ServeUntil([&] { return program_->ended(); }));
  EXPECT_EQ(pipes_->ReadAnswer(), -1);  // no answer for what never arrived whole
  EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
