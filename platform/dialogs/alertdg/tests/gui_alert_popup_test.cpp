// The alert popup (offscreen) fed with alerts that another session sends through the real
// server: the lines and their columns, the selection and its details, dismissing, messages
// that are not alerts, and the error boxes shown once until a reset.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "testkit/alert_data.h"

namespace alertdg_test = testkit::alerts;
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/fonts.h"
#include "vzk/ui/notifier.h"

namespace {

using alertdg_test::AlertData;
using alertdg_test::kTime;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;

const int kValues[] = {talertdg::kIdIncident, talertdg::kIdPriority, talertdg::kIdTime,
                       talertdg::kIdEventObject, talertdg::kIdAlertObject, talertdg::kIdMessage};

vzk::ui::Dialog* Popup() { return dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow()); }
TcTree* List() { return dynamic_cast<TcTree*>(Popup()->Item(talertdg::kIdList)); }
std::string Value(int id) { return Popup()->ItemAs<QLabel>(id)->text().toStdString(); }
std::vector<std::string> Values() {
  std::vector<std::string> v;
  for (int id : kValues) v.push_back(Value(id));
  return v;
}
std::vector<std::string> Lines() {
  std::vector<std::string> out;
  for (TcNode* n = List()->FirstNode(); n != nullptr; n = List()->NextSibling(n)) out.push_back(TcTree::NodeText(n));
  return out;
}
void Press(int id) { QTest::mouseClick(Popup()->ItemAs<QPushButton>(id), Qt::LeftButton); }

class AlertPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(sender_.Login(server_, "ADMIN", testkit::kAdminPassword));
  }
  void TearDown() override { TALERTDG_Destroy(); }

  // A message sent by the other session, as the console's session receives it.
  TIPC_MSG* Through(long type, const std::string& data) {
    sender_.Send(type, console_.own(), data);
    TIPC_MSG* m = TSESS_GetMessage(console_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 30000);
    EXPECT_FALSE(TIPC_IsBadPointer(m)) << "nothing reached the console";
    return TIPC_IsBadPointer(m) ? nullptr : m;
  }
  TIPC_MSG* Alert(int32_t incident, int32_t priority, int32_t time, const std::string& eo, const std::string& ao,
                  const std::string& msg) {
    return Through(TMSG_TYPE_ALERT, AlertData(incident, priority, time, eo, ao, msg));
  }

  testkit::UiRecorder ui_;
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session console_;
  testkit::Session sender_;
};

TEST_F(AlertPopup, AlertsAreListedTheFirstSelectedWithItsDetails) {
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->windowTitle(), QStringLiteral("Alerts"));
  EXPECT_TRUE(Popup()->isVisible());
  EXPECT_FALSE(Popup()->isModal());
  // The tab stops 50, 225 and 1500 of the original face, scaled to this one: each column
  // starts a little before its label.
  const int cx = Popup()->BaseUnits().cx;
  EXPECT_EQ(List()->TabStops(), (std::vector<int>{vzk::ui::MulDivRound(50, cx, 6), vzk::ui::MulDivRound(225, cx, 6),
                                                  vzk::ui::MulDivRound(1500, cx, 6)}));
  for (int i = 0; i < 2; ++i) {
    const int column = List()->mapTo(Popup(), QPoint(List()->TabStops()[static_cast<size_t>(i)], 0)).x();
    const int label = Popup()->Item(8001 + i)->x();
    EXPECT_GE(label - column, 0) << i;
    EXPECT_LE(label - column, 12) << i;
  }
  EXPECT_EQ(TALERTDG_Create(qApp, nullptr), 0);  // one popup a process
  EXPECT_EQ(Lines().size(), 0u);

  ASSERT_EQ(TALERTDG_AddAlert(Alert(42, 2, kTime, "TA1.DISK", "DISKWATCH", "Disk C is full")), 0);
  EXPECT_EQ(Values(), (std::vector<std::string>{"42", "2", "11/14/23 22:13:20", "TA1.DISK", "DISKWATCH",
                                                "Disk C is full"}));
  ASSERT_EQ(TALERTDG_AddAlert(Alert(43, 5, kTime + 3661, "", "CPUWATCH", "CPU <b>busy</b> & %s %n")), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tTA1.DISK\tDisk C is full\t ",
                                               "23:14:21\t\tCPU <b>busy</b> & %s %n\t "}));
  // The second went in below without moving the selection.
  EXPECT_EQ(List()->CurrentNode(), List()->FirstNode());
  EXPECT_EQ(Value(talertdg::kIdIncident), "42");
  EXPECT_EQ(ui_.beeps, (std::vector<uint32_t>{vzk::ui::kBeepDefault, vzk::ui::kBeepDefault}));
  // Each tab-separated part stands in its own column.
  QTreeWidgetItem* second = TcTree::ItemOf(List()->NextSibling(List()->FirstNode()));
  EXPECT_EQ(second->text(0), QStringLiteral("23:14:21"));
  EXPECT_EQ(second->text(2), QStringLiteral("CPU <b>busy</b> & %s %n"));
  // The time fits its column whole (with the few pixels a cell keeps free at its sides).
  EXPECT_LT(QFontMetrics(List()->font()).horizontalAdvance(second->text(0)) + 8, List()->columnWidth(0));

  // The operator clicks the second line: its details, its texts as they came.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup(), 30000));
  const QRect row = List()->visualItemRect(second);  // all columns, wider than the view
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
  EXPECT_EQ(TcTree::ItemOf(List()->CurrentNode()), second);
  EXPECT_EQ(Values(), (std::vector<std::string>{"43", "5", "11/14/23 23:14:21", "", "CPUWATCH",
                                                "CPU <b>busy</b> & %s %n"}));
  EXPECT_EQ(Popup()->ItemAs<QLabel>(talertdg::kIdMessage)->textFormat(), Qt::PlainText);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(AlertPopup, DismissOneAndDismissAll) {
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  // Dismiss All on an empty list only clears the values.
  Popup()->ItemAs<QLabel>(talertdg::kIdMessage)->setText(QStringLiteral("stale"));
  Press(talertdg::kIdDismissAll);
  EXPECT_EQ(Values(), std::vector<std::string>(6));
  EXPECT_TRUE(Lines().empty());

  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(TALERTDG_AddAlert(Alert(i, 1, kTime, "EO" + std::to_string(i), "AO", "M" + std::to_string(i))), 0);
  Press(talertdg::kIdDismiss);  // the first, selected
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tEO2\tM2\t ", "22:13:20\tEO3\tM3\t "}));
  EXPECT_EQ(Values(), std::vector<std::string>(6));
  // Nothing is chosen now: Dismiss takes nothing away.
  Press(talertdg::kIdDismiss);
  EXPECT_EQ(Lines().size(), 2u);
  List()->SelectIndex(1);
  EXPECT_EQ(Value(talertdg::kIdMessage), "M3");
  Press(talertdg::kIdDismiss);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"22:13:20\tEO2\tM2\t "}));
  ASSERT_EQ(TALERTDG_AddAlert(Alert(4, 1, kTime, "EO4", "AO", "M4")), 0);
  List()->SelectIndex(0);
  Press(talertdg::kIdDismissAll);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Values(), std::vector<std::string>(6));
  // The popup freed every message it took (the sanitizer's leak check says so at the end).
}

TEST_F(AlertPopup, MessagesThatAreNoAlertsAreRefusedAndStayTheCallers) {
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  std::unique_ptr<TIPC_MSG, int (*)(TIPC_MSG*)> event(Through(TMSG_TYPE_EVENT, AlertData(1, 1, kTime, "A", "B", "C")),
                                                      TSESS_FreeMessage);
  EXPECT_EQ(TALERTDG_AddAlert(event.get()), -1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Add Alert failed!.");
  EXPECT_EQ(ui_.boxes[0].caption, "Error");
  EXPECT_EQ(ui_.boxes[0].icon(), vzk::ui::kMbIconExclamation);

  // Records whose texts lie outside their data, made here (the server would not pass them).
  std::string d = AlertData(1, 1, kTime, "EO", "AO", "MSG");
  const std::string outside = [&] {
    std::string b = d;
    alertdg_test::Put32(b, 16, 4000);
    return b;
  }();
  const std::string unended = d.substr(0, d.size() - 1);
  for (const std::string& bad : {outside, unended}) {
    std::unique_ptr<TIPC_MSG, int (*)(TIPC_MSG*)> m(alertdg_test::LocalMessage(TMSG_TYPE_ALERT, bad), TSESS_FreeMessage);
    EXPECT_EQ(TALERTDG_AddAlert(m.get()), -1);
  }
  EXPECT_EQ(TALERTDG_AddAlert(nullptr), -1);
  EXPECT_EQ(ui_.boxes.size(), 1u);  // shown once until a reset
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(ui_.beeps.empty());

  TALERTDG_Destroy();
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  EXPECT_EQ(TALERTDG_AddAlert(nullptr), -1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Add Alert failed!\r\nInvalid alert.");
}

TEST_F(AlertPopup, WithoutAPopupTheMessageIsNotTaken) {
  EXPECT_EQ(TALERTDG_GetWindow(), nullptr);
  TIPC_MSG* m = Alert(7, 1, kTime, "EO", "AO", "before the popup");
  EXPECT_EQ(TALERTDG_AddAlert(m), 0);
  EXPECT_EQ(TALERTDG_GetWindow(), nullptr);
  EXPECT_TRUE(ui_.beeps.empty());
  TSESS_FreeMessage(m);  // still the caller's
}

TEST_F(AlertPopup, CreationFailuresAreShownOnceUntilAReset) {
  QObject notAWindow;
  EXPECT_EQ(TALERTDG_Create(nullptr, nullptr), -1);
  EXPECT_EQ(TALERTDG_Create(nullptr, nullptr), -1);
  EXPECT_EQ(TALERTDG_Create(qApp, &notAWindow), -1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Alert Popup dialog creation failed!\r\nNULL instance handle.");
  EXPECT_EQ(ui_.boxes[0].caption, "Error");
  EXPECT_EQ(ui_.boxes[0].icon(), vzk::ui::kMbIconExclamation);
  TALERTDG_Destroy();
  EXPECT_EQ(TALERTDG_Create(qApp, &notAWindow), -1);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Alert Popup dialog creation failed!\r\nInvalid parent window.");

  // Close is a reset too, and destroys the window with its alerts.
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  ASSERT_EQ(TALERTDG_AddAlert(Alert(1, 1, kTime, "EO", "AO", "closed with it")), 0);
  QPointer<QWidget> window = TALERTDG_GetWindow();
  Press(talertdg::kIdClose);
  EXPECT_EQ(TALERTDG_GetWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(TALERTDG_Create(qApp, &notAWindow), -1);
  EXPECT_EQ(ui_.boxes.size(), 3u);
  TIPC_MSG* m = Alert(2, 1, kTime, "EO", "AO", "after Close");
  EXPECT_EQ(TALERTDG_AddAlert(m), 0);  // no popup: not taken
  TSESS_FreeMessage(m);
}

TEST_F(AlertPopup, AWindowThatIsGone) {
  auto parent = std::make_unique<QWidget>();
  parent->show();
  ASSERT_EQ(TALERTDG_Create(qApp, parent.get()), 0);
  EXPECT_EQ(TALERTDG_GetWindow()->parentWidget(), parent.get());
  ASSERT_EQ(TALERTDG_AddAlert(Alert(1, 1, kTime, "EO", "AO", "goes with the parent")), 0);
  parent.reset();  // takes the popup and its alert with it

  TIPC_MSG* m = Alert(2, 1, kTime, "EO", "AO", "too late");
  EXPECT_EQ(TALERTDG_AddAlert(m), -1);
  TSESS_FreeMessage(m);
  TALERTDG_Destroy();
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Add Alert failed!\r\nInvalid window handle.");
  EXPECT_EQ(ui_.boxes[1].text, "Destroy Alert Popup dialog failed!\r\nInvalid window handle.");
  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  EXPECT_NE(TALERTDG_GetWindow(), nullptr);
}

}  // namespace
