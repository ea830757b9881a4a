// What a person sees: the popup program (in this process, on a real X server) after three
// alerts arrived on its pipe. Every row's time, event object and message must hold text
// pixels in its column; the picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <string>

#include "alertpopup/popup_program.h"
#include "popup_records.h"
#include "testkit/screenshot.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

// The program under test shares this process and its qApp, so the test can ask the live widgets
// where each cell lies and then look at those places in the screenshot.
TEST(PopupProgramScreenshot, RowsArrivedOnThePipeAreDrawn) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  popuptest::Pipes pipes;
  talertpopup::PopupProgram program(qApp, pipes.in, pipes.answers);
  ASSERT_TRUE(program.Start());
  ASSERT_EQ(pipes.ReadAnswer(), talertpopup::kAnswerReady);
  // The window can be looked up only after the ready answer, which the program sends once it
  // exists.
  auto* popup = dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow());
  ASSERT_NE(popup, nullptr);
  popup->move(40, 40);
  // The times differ so that each row shows its own: 75 seconds turn 22:13:20 into 22:14:35, and
  // 3661 turn it into 23:14:21.
  const struct {
    int32_t incident, time;
    const char *eo, *msg;
  } alerts[] = {
      {1, popuptest::kTime, "QORT.DB1", "Log device is 95% full"},
      {2, popuptest::kTime + 75, "QORT.DB2", "Blocked process for 5 minutes"},
      {3, popuptest::kTime + 3661, "QORT.HOST", "Swap space below 10%"},
  };
  for (const auto& a : alerts)
    ASSERT_EQ(pipes.Send(popuptest::Record(TMSG_TYPE_ALERT, popuptest::AlertData(a.incident, 3, a.time, a.eo,
                                                                                  "QORT.ALERTER", a.msg))),
              talertpopup::kAnswerTaken);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));

  auto* list = dynamic_cast<TcTree*>(popup->Item(talertdg::kIdList));
  ASSERT_NE(list, nullptr);
  // Gives a cell's place on the screen, since the picture is not relative to the list. Two pixels
  // stay free on each side and the width ends at 120: a column of 80 gives 76, one of 200 gives
  // 120. setLeft keeps the right edge and so changes the width, which is why setWidth comes after
  // it.
  auto cell = [&](QTreeWidgetItem* item, int column) {
    QRect r = list->visualItemRect(item);
    r.setLeft(list->header()->sectionViewportPosition(column) + 2);
    r.setWidth(std::min(list->header()->sectionSize(column) - 4, 120));
    return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
  };
  QTreeWidgetItem* last = TcTree::ItemOf(list->NextSibling(list->NextSibling(list->FirstNode())));
  ASSERT_NE(last, nullptr);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/alert_popup_program_screenshot.png";
  QImage img;
  // Exposed does not yet mean painted, so the capture is repeated until the last row's message
  // shows; the loop below then checks that same picture.
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, cell(last, 2)) > 8;
  })) << "the last row's message was not drawn within the deadline";
  int row = 0;
  for (TcNode* n = list->FirstNode(); n != nullptr; n = list->NextSibling(n), ++row) {
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      EXPECT_GT(testkit::ContrastPixels(img, cell(TcTree::ItemOf(n), column)), 8);
    }
  }
  // The loop checks whatever rows it finds, so only this count notices a missing or extra one.
  EXPECT_EQ(row, 3);
}

}  // namespace
