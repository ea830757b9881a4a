// The in-place cell editors on their own: the value edit takes digits only and ends by
// Enter, Esc or the loss of the focus; the drop list ends by a pick, or closes without a
// report on a click outside, Esc or the loss of the focus. However they end: one report,
// one destruction, and nothing more when their window then goes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "testkit/eventually.h"
#include "vzk/ui/message.h"
#include "vzkmon/end_label_edit.h"
#include "vzkmon/in_place_edit.h"
#include "vzkmon/in_place_list.h"

namespace {

struct Report {
  int wParam = 0;
  int id = 0;
  int code = 0;
  uint32_t mask = 0;
  int item = 0;
  int subItem = 0;
  std::optional<std::string> text;
  intptr_t lParam = 0;
};

// A window with a place for the editor and another control to take the focus; it keeps
// every report it gets.
class Host : public QWidget {
 public:
  Host() {
    resize(300, 200);
    other = new QLineEdit(this);  // a child of the window
    other->setGeometry(10, 150, 100, 20);
    vzk::ui::SetMessageHandler(this, kTarnWmNotify, [this](intptr_t w, intptr_t l) -> intptr_t {
      const auto* r = reinterpret_cast<const CTarnEndLabelEdit*>(l);
      reports.push_back({static_cast<int>(w), r->id, r->code, r->mask, r->item, r->subItem, r->text, r->lParam});
      return 1;
    });
    show();
    activateWindow();
  }
  QLineEdit* other = nullptr;
  std::vector<Report> reports;
};

// The editor's window is gone once the events of its end have run.
template <class W>
bool Destroyed(const QPointer<W>& w) {
  return testkit::Eventually([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return w == nullptr;
  }, 10000, 10);
}

class InPlaceEditors : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QTest::qWaitForWindowActive(&host_)); }
  CTarnInPlaceEdit* MakeEdit(const std::string& text = "60") {
    auto* e = new CTarnInPlaceEdit(2, 1, text);  // the window owns it; it deletes itself once ended
    EXPECT_EQ(e->Create(Qt::AlignRight, QRect(10, 10, 60, 20), &host_, kTarnInPlaceEditId, &host_), 1);
    QObject::connect(e, &QObject::destroyed, [this] { ++destroyed_; });
    return e;
  }
  CTarnInPlaceList* MakeList() {
    auto* l = new CTarnInPlaceList(3, 2, "120");  // the window owns it; it deletes itself once ended
    EXPECT_EQ(l->Create(QRect(100, 10, 16, 16), &host_, kTarnInPlaceListId, &host_), 1);
    l->addItems({"sec", "min", "hour"});
    QObject::connect(l, &QObject::destroyed, [this] { ++destroyed_; });
    l->Drop();
    return l;
  }
  Host host_;
  int destroyed_ = 0;
};

TEST_F(InPlaceEditors, TheEditTakesDigitsOnlyWithItsTextSelectedAndTheFocus) {
  QPointer<CTarnInPlaceEdit> e = MakeEdit("60");
  EXPECT_TRUE(e->hasFocus());
  EXPECT_EQ(e->selectedText(), "60");
  EXPECT_EQ(e->font(), host_.font());
  QTest::keyClicks(e, "1a2-b 3");
  EXPECT_EQ(e->text(), "123");
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClick(e, Qt::Key_Home);
  QTest::keyClick(e, Qt::Key_Delete);
  EXPECT_EQ(e->text(), "2");
  // What is pasted passes the same check.
  e->insert("4x");
  EXPECT_EQ(e->text(), "2");
  e->insert("45");
  EXPECT_EQ(e->text(), "452");
  EXPECT_TRUE(host_.reports.empty());
  e->Abandon();
  EXPECT_TRUE(Destroyed(e));
}

TEST_F(InPlaceEditors, TheEditReportsOnceHoweverItEnds) {
  struct Case {
    const char* name;
    std::function<void(CTarnInPlaceEdit*, Host&)> end;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"Enter", [](CTarnInPlaceEdit* e, Host&) { QTest::keyClick(e, Qt::Key_Return); }, "75"},
      {"keypad Enter", [](CTarnInPlaceEdit* e, Host&) { QTest::keyClick(e, Qt::Key_Enter, Qt::KeypadModifier); }, "75"},
      {"Esc", [](CTarnInPlaceEdit* e, Host&) { QTest::keyClick(e, Qt::Key_Escape); }, std::nullopt},
      {"focus lost", [](CTarnInPlaceEdit*, Host& h) { h.other->setFocus(); }, "75"},
      {"click elsewhere", [](CTarnInPlaceEdit*, Host& h) { QTest::mouseClick(h.other, Qt::LeftButton); }, "75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.reports.clear();
    destroyed_ = 0;
    QPointer<CTarnInPlaceEdit> e = MakeEdit("60");
    QTest::keyClicks(e, "75");
    c.end(e, host_);
    ASSERT_TRUE(Destroyed(e));
    ASSERT_EQ(host_.reports.size(), 1u);
    const Report& r = host_.reports[0];
    EXPECT_EQ(r.wParam, kTarnInPlaceEditId);
    EXPECT_EQ(r.id, kTarnInPlaceEditId);
    EXPECT_EQ(r.code, kTarnLvnEndLabelEdit);
    EXPECT_EQ(r.mask, kTarnLvifText);
    EXPECT_EQ(std::make_pair(r.item, r.subItem), std::make_pair(2, 1));
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.lParam, intptr_t{kTarnInPlaceEditId} << 16);
    EXPECT_EQ(destroyed_, 1);
    host_.other->clearFocus();
  }
}

TEST_F(InPlaceEditors, AnEditThatEndedReportsNothingMoreAndOneDestroyedUnendedReportsNothing) {
  QPointer<CTarnInPlaceEdit> e = MakeEdit("60");
  // Esc gives the focus away while it ends: that loss is not a second end.
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_TRUE(e->Ended());
  e->EndEdit();
  e->Abandon();
  ASSERT_TRUE(Destroyed(e));
  EXPECT_EQ(host_.reports.size(), 1u);
  EXPECT_EQ(destroyed_, 1);
  // Destroyed with its window before it ended: no report from a half-gone editor.
  host_.reports.clear();
  auto parent = std::make_unique<QWidget>(&host_);
  parent->setGeometry(0, 0, 200, 100);
  parent->show();
  auto* inner = new CTarnInPlaceEdit(0, 3, "5");  // owned by parent
  ASSERT_EQ(inner->Create(Qt::AlignLeft, QRect(0, 0, 50, 20), parent.get(), kTarnInPlaceEditId, &host_), 1);
  ASSERT_TRUE(inner->hasFocus());
  parent.reset();
  QApplication::processEvents();
  EXPECT_TRUE(host_.reports.empty());
}

// A click on an entry of the drop window, through the window system. The release of a click
// that comes right after the window opened is taken as the end of the opening click: the
// caller clicks again until the pick is taken.
void ClickEntry(CTarnInPlaceList* l, int pick) {
  QAbstractItemView* view = l->view();
  const int y = view->visualRect(view->model()->index(pick, 0)).center().y();
  const QPoint at = view->viewport()->mapTo(view->window(), QPoint(view->viewport()->width() / 2, y));
  QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {}, at);
}

TEST_F(InPlaceEditors, APickReportsItsPositionAndTextOnce) {
  for (const bool mouse : {false, true}) {
    for (int pick : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(pick) + (mouse ? " by the mouse" : " by a key"));
      host_.reports.clear();
      destroyed_ = 0;
      QPointer<CTarnInPlaceList> l = MakeList();
      QAbstractItemView* view = l->view();
      ASSERT_TRUE(testkit::Eventually([&] { QApplication::processEvents(); return view->isVisible(); }, 10000, 10));
      EXPECT_EQ(l->currentIndex(), -1);
      ASSERT_EQ(l->count(), 3);
      if (mouse) {
        ASSERT_TRUE(testkit::Eventually([&] {
          if (l != nullptr && !l->Ended()) ClickEntry(l, pick);
          QApplication::processEvents();
          return l == nullptr || l->Ended();
        }, 10000, 100));
      } else {
        view->setCurrentIndex(view->model()->index(pick, 0));
        QTest::keyClick(view, Qt::Key_Return);
      }
      ASSERT_TRUE(Destroyed(l));
      ASSERT_EQ(host_.reports.size(), 1u);
      const Report& r = host_.reports[0];
      EXPECT_EQ(r.wParam, kTarnInPlaceListId);
      EXPECT_EQ(r.mask, kTarnLvifText | kTarnLvifParam);
      EXPECT_EQ(std::make_pair(r.item, r.subItem), std::make_pair(3, 2));
      EXPECT_EQ(r.text, std::vector<std::string>({"sec", "min", "hour"})[static_cast<size_t>(pick)]);
      EXPECT_EQ(r.lParam, (intptr_t{kTarnInPlaceListId} << 16) | (pick + 1));
      EXPECT_EQ(destroyed_, 1);
    }
  }
}

TEST_F(InPlaceEditors, TheListClosesWithoutAReportOnAClickOutsideEscOrTheLossOfFocus) {
  struct Case {
    const char* name;
    std::function<void(CTarnInPlaceList*, Host&)> end;
  };
  const std::vector<Case> cases = {
      // Through the window system, which hands a click outside to the open drop window.
      {"click outside",
       [](CTarnInPlaceList*, Host& h) { QTest::mouseClick(h.windowHandle(), Qt::LeftButton, {}, QPoint(250, 100)); }},
      {"Esc in the drop window",
       [](CTarnInPlaceList* l, Host&) { QTest::keyClick(l->view(), Qt::Key_Escape); }},
      {"Esc in the closed box",
       [](CTarnInPlaceList* l, Host&) {
         l->hidePopup();
         QTest::keyClick(l, Qt::Key_Escape);
       }},
      {"focus lost",
       [](CTarnInPlaceList* l, Host& h) {
         l->hidePopup();
         h.other->setFocus();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.reports.clear();
    destroyed_ = 0;
    QPointer<CTarnInPlaceList> l = MakeList();
    ASSERT_TRUE(testkit::Eventually([&] { QApplication::processEvents(); return l->view()->isVisible(); }, 10000, 10));
    c.end(l, host_);
    ASSERT_TRUE(Destroyed(l));
    EXPECT_TRUE(host_.reports.empty());
    EXPECT_EQ(destroyed_, 1);
    host_.other->clearFocus();
  }
}

}  // namespace
