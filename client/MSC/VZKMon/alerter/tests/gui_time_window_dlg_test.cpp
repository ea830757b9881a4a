// The "Include / Exclude Times" dialog, driven as a person would: what OK refuses (each
// message with the focus on its field), what it hands back, the day and time lists rebuilt
// as they open, and Help.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/start_end_time.h"
#include "vzkmon/time_window_dlg.h"

namespace {

using vzk::ui::Dialog;

// Reads the texts in list order, so comparing the result checks the order and the number of
// entries as well as the names.
std::vector<std::string> Entries(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// Builds "00:00" to "23:00". The padding below 10 matters: 8 gives "08:00", which keeps text order
// and time order the same.
std::vector<std::string> Hours() {
  std::vector<std::string> out;
  for (int h = 0; h < 24; ++h) out.push_back((h < 10 ? "0" : "") + std::to_string(h) + ":00");
  return out;
}

// Compared as a whole list, so Monday must stay first and Sunday last.
const std::vector<std::string> kDays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Each row fills the four fields, presses OK and expects one message with the focus on the field
// at fault. The rows for equal times show that the times are compared by value: "08:00" and "
// 8:00" differ as text but are refused as the same time, and so is one reference used for both
// ends.
TEST(TimeWindowDialog, EachRefusalShowsItsMessageAndFocusesItsField) {
  // 1 + 68 + 1 gives a reference of 70 characters.
  const std::string tooLong = "@" + std::string(68, 'T') + "@";
  const struct {
    std::string sd, st, ed, et;
    const char* message;
    int focus;
  } cases[] = {
      {"", "08:00", "Friday", "17:00", kTextStartDayMissing, kIdcStartDay},
      {"Monday", " ", "Friday", "17:00", kTextStartTimeMissing, kIdcStartTime},
      {"Monday", "08:00", "", "17:00", kTextEndDayMissing, kIdcEndDay},
      {"Monday", "08:00", "Friday", "", kTextEndTimeMissing, kIdcEndTime},
      {"Mon", "08:00", "Friday", "17:00", kTextStartDayInvalid, kIdcStartDay},
      {"Monday", "8.00", "Friday", "17:00", kTextStartTimeInvalid, kIdcStartTime},
      {"Monday", "08:00", "WEEKEND", "17:00", kTextEndDayInvalid, kIdcEndDay},
      {"Monday", "08:00", "Friday", "24:00", kTextEndTimeInvalid, kIdcEndTime},
      {"Monday", "08:00", "Friday", " 8:00", kTextTimesSame, kIdcEndTime},
      {"Monday", "@T@", "Friday", "@T@", kTextTimesSame, kIdcEndTime},
      // The order of the checks: what is missing before what is wrong.
      {"", "", "Friday", "nonsense", kTextStartDayMissing, kIdcStartDay},
      {"Monday", "8.00", "", "", kTextEndDayMissing, kIdcEndDay},
      // A reference too long for the window's item is refused, never cut.
      {"Monday", tooLong, "Friday", "17:00", kTextStartTimeInvalid, kIdcStartTime},
  };
  // Every row gets its own recorder, driver and dialog, so the count of boxes below belongs to
  // that row alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // The chain is kept in a variable so that the answer to the message box can be scripted
    // between the press of OK and the checks that follow it.
    auto step = driver.Dialog(kTimeWindowDialogId)
                    .Check(kIdcTimeInclude, 1)
                    .Type(kIdcStartDay, c.sd)
                    .Type(kIdcStartTime, c.st)
                    .Type(kIdcEndDay, c.ed)
                    .Type(kIdcEndTime, c.et)
                    .Press(vzk::ui::kIdOk);
    driver.Box(c.message, vzk::ui::kIdOk);
    // Runs once the box is answered: a refusal must leave the dialog open, and the script then
    // ends it with Cancel.
    step.Do([&](Dialog& d) {
          EXPECT_TRUE(d.isVisible());
          QWidget* focus = d.focusWidget();
          // The focus may be on a child of the field, such as the line edit inside an editable
          // combo box, so the parent is accepted too. The null test comes before the parent is
          // read.
          EXPECT_TRUE(focus == d.Item(c.focus) || (focus != nullptr && focus->parentWidget() == d.Item(c.focus)))
              << "focus on " << (focus != nullptr ? d.IdOf(focus) : 0);
        })
        .End(vzk::ui::kIdCancel);
    // The script has to be complete by now, because DoModal returns only when the dialog has been
    // closed.
    CTarnTimeWindowDlg dlg;
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    // Stops here if there is no box, since the next line reads the first one.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbOk);
  }
}

// Follows one edit all the way: members set by the caller, texts shown, changes made, members read
// back, and the window built from them.
TEST(TimeWindowDialog, OkHandsBackTheTrimmedTextsTheWindowTakes) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTimeWindowDialogId)
      .Do([](Dialog& d) {
        // What the caller set: Exclude, and an edited window's texts; a text that begins an
        // entry chooses it.
        EXPECT_EQ(d.IsButtonChecked(kIdcTimeExclude), 1);
        EXPECT_EQ(d.IsButtonChecked(kIdcTimeInclude), 0);
        // The caller passed "tues", which begins only this entry.
        EXPECT_EQ(d.ItemText(kIdcStartDay), "Tuesday");
        EXPECT_EQ(d.ItemText(kIdcStartTime), "@LUNCH_START@");
        EXPECT_EQ(d.ItemText(kIdcEndDay), "Friday");
        EXPECT_EQ(d.ItemText(kIdcEndTime), "17:00");
        EXPECT_EQ(Entries(d.ItemAs<QComboBox>(kIdcStartDay)), kDays);
        // The list holds the plain hours here, as "17:00" is already one of them.
        EXPECT_EQ(Entries(d.ItemAs<QComboBox>(kIdcEndTime)), Hours());
      })
      .Check(kIdcTimeInclude, 1)
      .Type(kIdcStartDay, "  monday ")
      .Choose(kIdcEndTime, "18:00")
      .Press(vzk::ui::kIdOk);
  CTarnTimeWindowDlg dlg;
  // 1 stands for Exclude and 0 for Include in this member, which is why choosing Include leaves 0
  // after OK.
  dlg.m_nIncludeExclude = 1;
  dlg.m_strStartDay = "tues";
  dlg.m_strStartTime = "@LUNCH_START@";
  dlg.m_strEndDay = "Friday";
  dlg.m_strEndTime = "17:00";
  ASSERT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(dlg.m_nIncludeExclude, 0);
  // Typed as "  monday ": the blanks are trimmed, but the case stays as typed and is not replaced
  // by the entry "Monday".
  EXPECT_EQ(dlg.m_strStartDay, "monday");
  EXPECT_EQ(dlg.m_strStartTime, "@LUNCH_START@");
  EXPECT_EQ(dlg.m_strEndDay, "Friday");
  EXPECT_EQ(dlg.m_strEndTime, "18:00");
  // As a caller turns it into a window.
  CTarnCStartEndTime w;
  // The flag is turned round on the way: the dialog's 0 for Include becomes the 1 that SetWindow
  // takes for an included window.
  ASSERT_EQ(w.SetWindow(dlg.m_nIncludeExclude == 0 ? 1 : 0, dlg.m_strStartDay, dlg.m_strStartTime, dlg.m_strEndDay,
                        dlg.m_strEndTime),
            0);
  std::string line;
  ASSERT_EQ(w.GetListText(&line, 0), 0);
  EXPECT_EQ(line, "+Include\tmonday through Friday @LUNCH_START@ to 18:00");
}

TEST(TimeWindowDialog, OpeningAListRebuildsItAndKeepsWhatWasTyped) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // F4 is the key that opens a combo box's list in Qt. The box is returned with its list still
  // open, so each caller hides it before the next step.
  const auto open = [](Dialog& d, int id) {
    auto* box = d.ItemAs<QComboBox>(id);
    QTest::keyClick(box, Qt::Key_F4);
    EXPECT_TRUE(box->view()->isVisible());
    return box;
  };
  driver.Dialog(kTimeWindowDialogId)
      .Type(kIdcEndTime, "@LUNCH_END@")
      .Do([&](Dialog& d) {
        QComboBox* box = open(d, kIdcEndTime);
        std::vector<std::string> want = Hours();
        want.push_back("@LUNCH_END@");  // after the digits, as a sorted list has it
        EXPECT_EQ(Entries(box), want);
        EXPECT_EQ(box->currentText().toStdString(), "@LUNCH_END@");
        box->hidePopup();
      })
      .Type(kIdcEndTime, " 12:30 ")
      .Do([&](Dialog& d) {
        QComboBox* box = open(d, kIdcEndTime);
        std::vector<std::string> want = Hours();
        // "00:00" to "12:00" take places 0 to 12, so "12:30" goes in at 13, ahead of "13:00". The
        // blanks typed around it are gone.
        want.insert(want.begin() + 13, "12:30");  // the earlier reference is gone
        EXPECT_EQ(Entries(box), want);
        EXPECT_EQ(box->currentIndex(), 13);
        box->hidePopup();
      })
      .Type(kIdcStartDay, "friDAY")
      .Do([&](Dialog& d) {
        QComboBox* box = open(d, kIdcStartDay);
        EXPECT_EQ(Entries(box), kDays);  // the day it equals is chosen, none added
        EXPECT_EQ(box->currentText().toStdString(), "Friday");
        box->hidePopup();
        // With nothing typed, the rebuilt list gains no empty entry and no day gets chosen.
        box = open(d, kIdcEndDay);
        EXPECT_EQ(Entries(box), kDays);
        EXPECT_EQ(box->currentText().toStdString(), "");
        box->hidePopup();
      })
      .Type(kIdcStartTime, "@LUNCH_START@")
      .Do([&](Dialog& d) {
        // Another list opening keeps this one's text as typed.
        open(d, kIdcEndTime)->hidePopup();
        EXPECT_EQ(d.ItemText(kIdcStartTime), "@LUNCH_START@");
        // The text stays trimmed from the earlier opening, although it was typed as " 12:30 ".
        EXPECT_EQ(d.ItemText(kIdcEndTime), "12:30");
      })
      .End(vzk::ui::kIdCancel);
  CTarnTimeWindowDlg dlg;
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

// Help must leave the dialog open, as the script still has to end it with Cancel afterwards.
TEST(TimeWindowDialog, HelpOpensItsTopic) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTimeWindowDialogId).Press(kIdcTimeWindowHelp).End(vzk::ui::kIdCancel);
  CTarnTimeWindowDlg dlg;
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, "vzkmon.hlp");
  EXPECT_EQ(ui.help[0].command, vzk::ui::HelpCommand::kKeyword);
  EXPECT_EQ(ui.help[0].keyword, "Alerter Include Exclude Times");
}

}  // namespace
