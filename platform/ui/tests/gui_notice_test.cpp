// Control notices come from the user: for every kind of control a dialog table makes, what
// the program does to it (filling, selecting, setting a text or check) and what a person
// does (mouse and keys) raise the notices the original platform raised, counted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QAbstractItemView>
#include <QTest>
#include <functional>
#include <map>

#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/message.h"

namespace {

using vzk::tctree::TcDefs;
using vzk::tctree::TcTree;
using vzk::ui::ControlDef;
using vzk::ui::ControlKind;
using vzk::ui::ControlNotify;
using vzk::ui::Dialog;
using vzk::ui::DialogDef;

constexpr int kId = 1000;
constexpr int kSelect = 100;  // the tree control's selection message, counted with the others

// A dialog of one control that counts the notices it is told, by code.
class CountingDialog : public Dialog {
 public:
  explicit CountingDialog(const DialogDef& d) : Dialog(d) {
    vzk::ui::SetMessageHandler(this, vzk::tctree::kTcNotifySelect, [this](intptr_t, intptr_t) -> intptr_t {
      ++counts[kSelect];
      return 0;
    });
  }
  std::map<int, int> counts;  // by ControlNotify value (kSelect for the tree)

 protected:
  void OnControlNotify(int id, ControlNotify code) override {
    if (id == kId) ++counts[static_cast<int>(code)];
    Dialog::OnControlNotify(id, code);
  }
};

int Code(ControlNotify c) { return static_cast<int>(c); }

DialogDef TableOf(ControlDef c) {
  DialogDef d;
  d.id = 4711;
  d.cx = 200;
  d.cy = 120;
  c.id = kId;
  d.controls = {c};
  return d;
}

void Click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); }
// On a check box's or radio button's indicator.
void ClickBox(QWidget* w) { Click(w, QPoint(6, w->height() / 2)); }

using Act = std::function<void(CountingDialog&)>;

struct Case {
  const char* what;
  ControlDef def;
  Act fill;  // the program fills the control (may be empty)
  Act set;   // the program selects in it or sets its text or check
  Act user;  // a person acts on it
  std::map<int, int> afterFill, afterSet, afterUser;  // notices so far, by code
};

template <class T>
T* The(CountingDialog& d) {
  return d.ItemAs<T>(kId);
}

TEST(UiNotices, ProgramChangesRaiseNoneAndTheUsersRaiseTheirsForEveryKindOfControl) {
  TcTree::RegisterWindowClass();
  const int sel = Code(ControlNotify::kSelChange), chg = Code(ControlNotify::kChanged),
            clk = Code(ControlNotify::kClicked);
  const Case cases[] = {
      {"list box", {0, ControlKind::kListBox, "", 4, 4, 150, 80},
       [](CountingDialog& d) { The<QListWidget>(d)->addItems({"alpha", "beta", "gamma"}); },
       [](CountingDialog& d) {
         The<QListWidget>(d)->setCurrentRow(1);
         The<QListWidget>(d)->item(2)->setSelected(true);
       },
       [](CountingDialog& d) {
         QListWidget* l = The<QListWidget>(d);
         Click(l->viewport(), l->visualItemRect(l->item(0)).center());
         QTest::keyClick(l, Qt::Key_Down);
       },
       {}, {}, {{sel, 2}}},
      {"drop-down list combo box", {0, ControlKind::kComboBox, "", 4, 4, 150, 80, vzk::ui::kStyleDropDownList},
       [](CountingDialog& d) { The<QComboBox>(d)->addItems({"CRLF", "LF"}); },
       [](CountingDialog& d) {
         d.SetItemText(kId, "LF");
         The<QComboBox>(d)->setCurrentIndex(0);
       },
       [](CountingDialog& d) { QTest::keyClick(The<QComboBox>(d), Qt::Key_Down); },
       {}, {}, {{sel, 1}}},
      {"drop-down combo box", {0, ControlKind::kComboBox, "", 4, 4, 150, 80},
       [](CountingDialog& d) { The<QComboBox>(d)->addItems({"Arial", "Courier"}); },
       [](CountingDialog& d) {
         d.SetItemText(kId, "Times");
         The<QComboBox>(d)->setCurrentIndex(1);
       },
       [](CountingDialog& d) {
         QTest::keyClicks(The<QComboBox>(d)->lineEdit(), "ab");
         QTest::keyClick(The<QComboBox>(d), Qt::Key_Up);
       },
       {}, {}, {{chg, 2}, {sel, 1}}},
      {"single-line edit", {0, ControlKind::kEdit, "", 4, 4, 150, 12}, nullptr,
       [](CountingDialog& d) { d.SetItemText(kId, "filled"); },
       [](CountingDialog& d) { QTest::keyClicks(The<QLineEdit>(d), "ab"); },
       {}, {{chg, 1}}, {{chg, 3}}},
      {"multi-line edit", {0, ControlKind::kEdit, "", 4, 4, 150, 40, vzk::ui::kStyleMultiLine}, nullptr,
       [](CountingDialog& d) {
         d.SetItemText(kId, "line 1\nline 2");
         The<QPlainTextEdit>(d)->appendPlainText("line 3");
       },
       [](CountingDialog& d) { QTest::keyClicks(The<QPlainTextEdit>(d), "ab"); },
       {}, {}, {{chg, 2}}},
      {"check box", {0, ControlKind::kCheckBox, "&Bold", 4, 4, 60, 10}, nullptr,
       [](CountingDialog& d) { d.CheckButton(kId, 1); },
       [](CountingDialog& d) {
         ClickBox(The<QCheckBox>(d));
         EXPECT_EQ(d.IsButtonChecked(kId), 0);  // it checked itself off
       },
       {}, {}, {{clk, 1}}},
      {"automatic radio button", {0, ControlKind::kRadioButton, "&Seconds", 4, 4, 60, 10}, nullptr,
       [](CountingDialog& d) { d.CheckButton(kId, 0); },
       [](CountingDialog& d) {
         QTest::keyClick(The<QRadioButton>(d), Qt::Key_Space);
         EXPECT_EQ(d.IsButtonChecked(kId), 1);
       },
       {}, {}, {{clk, 1}}},
      {"plain radio button", {0, ControlKind::kRadioButton, "&Minutes", 4, 4, 60, 10, vzk::ui::kStyleNoAutoCheck},
       nullptr, [](CountingDialog& d) { d.CheckButton(kId, 0); },
       [](CountingDialog& d) {
         ClickBox(The<QRadioButton>(d));
         EXPECT_EQ(d.IsButtonChecked(kId), 0);  // the dialog checks it, not the click
       },
       {}, {}, {{clk, 1}}},
      {"plain check box", {0, ControlKind::kCheckBox, "&Italic", 4, 4, 60, 10, vzk::ui::kStyleNoAutoCheck}, nullptr,
       [](CountingDialog& d) { d.CheckButton(kId, 1); },
       [](CountingDialog& d) {
         ClickBox(The<QCheckBox>(d));
         EXPECT_EQ(d.IsButtonChecked(kId), 1);
       },
       {}, {}, {{clk, 1}}},
      {"tab control", {0, ControlKind::kTabControl, "", 4, 4, 180, 14},
       [](CountingDialog& d) {
         for (const char* t : {"General", "Fonts", "Colors"}) The<QTabBar>(d)->addTab(QString::fromLatin1(t));
       },
       [](CountingDialog& d) { The<QTabBar>(d)->setCurrentIndex(2); },
       [](CountingDialog& d) {
         QTabBar* t = The<QTabBar>(d);
         Click(t, t->tabRect(1).center());
         Click(t, t->tabRect(1).center());  // the tab already chosen: nothing changes
         EXPECT_EQ(d.ItemText(kId), "Fonts");
       },
       {}, {}, {{sel, 1}}},
      {"tree control", ControlDef::Custom(0, "TCTREE", 4, 4, 150, 80, 0x2400),
       [](CountingDialog& d) {
         TcDefs defs(3);
         for (int i = 0; i < 3; ++i) defs.SetText(i, "QOR" + std::to_string(i));
         dynamic_cast<TcTree*>(d.Item(kId))->InsertChildren(nullptr, 3, defs);
       },
       [](CountingDialog& d) {
         auto* t = dynamic_cast<TcTree*>(d.Item(kId));
         t->MakeCurrent(t->FirstNode());
         t->Mark(t->NextSibling(t->FirstNode()), true);
       },
       [](CountingDialog& d) {
         auto* t = dynamic_cast<TcTree*>(d.Item(kId));
         Click(t->viewport(), t->visualItemRect(TcTree::ItemOf(t->NextSibling(t->FirstNode()))).center());
       },
       {}, {}, {{kSelect, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingDialog dlg(TableOf(c.def));
    ASSERT_TRUE(dlg.IsBuilt()) << dlg.BuildError();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    if (c.fill) c.fill(dlg);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.counts, c.afterFill) << "after the program filled it";
    c.set(dlg);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.counts, c.afterSet) << "after the program set it";
    c.user(dlg);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.counts, c.afterUser) << "after the user acted";
  }
}

// A notice the dialog posts arrives later, as the user's would; one posted by a dialog that
// is gone by then is dropped.
TEST(UiNotices, PostedNoticesArriveFromTheEventLoopAndDieWithTheirDialog) {
  CountingDialog dlg(TableOf({0, ControlKind::kListBox, "", 4, 4, 150, 80}));
  int handled = 0;
  dlg.OnNotify(kId, ControlNotify::kSelChange, [&]() { ++handled; });
  dlg.PostNotify(kId, ControlNotify::kSelChange);
  EXPECT_EQ(handled, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1);
  {
    auto gone = std::make_unique<CountingDialog>(TableOf({0, ControlKind::kListBox, "", 4, 4, 150, 80}));
    gone->OnNotify(kId, ControlNotify::kSelChange, [&]() { ++handled; });
    gone->PostNotify(kId, ControlNotify::kSelChange);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1);
}

// Opening a combo box's list tells the dialog first: what its handler puts into the list is
// what the list shows, for the mouse on the arrow as for the keyboard.
TEST(UiNotices, OpeningAComboListNotifiesTheDialogBeforeTheListShows) {
  for (const bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "arrow clicked" : "F4");
    CountingDialog dlg(TableOf({0, ControlKind::kComboBox, "", 4, 4, 150, 80}));
    int opened = 0;
    dlg.OnNotify(kId, ControlNotify::kDropDown, [&]() {
      ++opened;
      QComboBox* c = The<QComboBox>(dlg);
      EXPECT_FALSE(c->view()->isVisible());
      c->clear();
      c->addItems({"Monday", "Tuesday"});
    });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QComboBox* c = The<QComboBox>(dlg);
    c->addItem("stale");
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0) << "filling the list is no notice";
    if (mouse) Click(c, QPoint(c->width() - 5, c->height() / 2));
    else QTest::keyClick(c, Qt::Key_F4);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(c->view()->isVisible());
    EXPECT_EQ(c->view()->model()->rowCount(), 2);
    c->hidePopup();
  }
}

}  // namespace
